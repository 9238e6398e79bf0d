/*
 * Checks what destroying objects and behaviours does to hooks, to Refs and to the rest of the
 * scene, including destruction that starts inside an Update, OnDisable or OnDestroy hook. The
 * tests attach Probes that write into one shared journal, let a Probe callback do the damage, then
 * read the journal, the Refs and the scene's lookups. A Ref reads absent once Destroy has
 * returned, while reclaiming waits for the frame, so tests that look at what is left step a frame
 * first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Ref.h"
#include "tests/engine/core/Probe.h"

namespace stage {
namespace {

using ::testing::ElementsAre;
using testing::Probe;

constexpr double kDestroyDt = 1.0 / 60;

// Matches whole entries, so counting "a.OnDestroy" does not pick up another tag that ends in "a".
int Count(const std::vector<std::string>& journal, const std::string& entry) {
    return int(std::count(journal.begin(), journal.end(), entry));
}

class DestroyTest : public ::testing::Test {
protected:
    std::vector<std::string> journal;  // outlives the scene, whose hooks write here
    Scene scene;
};

TEST_F(DestroyTest, RefReadsAbsentWithinTheDestroyCall) {
    SceneObject& object = scene.CreateObject("A");
    Probe& probe = object.AddBehaviour<Probe>(journal, "a");
    Ref<SceneObject> objectRef = &object;
    Ref<Probe> probeRef = &probe;
    // A Ref to a derived type converts to a Ref of its base by itself; the way back down needs
    // RefCast.
    Ref<Behaviour> baseRef = probeRef;
    ASSERT_TRUE(objectRef && probeRef && baseRef);
    EXPECT_EQ(RefCast<Probe>(baseRef).get(), &probe);

    bool sawItselfDuringDestroy = false;
    // OnDestroy runs inside the Destroy call, so this flag records what the Ref says at that
    // moment: still present. The expectations after the call show it absent.
    probe.OnDestroyed = [&](Probe&) { sawItselfDuringDestroy = bool(probeRef); };
    scene.Destroy(object);
    EXPECT_TRUE(sawItselfDuringDestroy);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(probeRef);
    EXPECT_FALSE(baseRef);
    EXPECT_EQ(probeRef.get(), nullptr);

    // A new object may take the freed slot; the old Ref must not see it.
    scene.Frame(kDestroyDt);
    SceneObject& next = scene.CreateObject("B");
    EXPECT_FALSE(objectRef);
    // The Ref keeps the id of its lost target, and the newcomer's id must differ even if it took
    // over the same slot.
    EXPECT_NE(next.Id(), objectRef.Id());
}

// Each row destroys something from inside a hook of the updating behaviour.
struct SelfDestroyCase {
    const char* name;
    // The target is named from the point of view of the behaviour whose Update does the
    // destroying.
    enum Target { Itself, Parent, OtherHost, ItsBehaviourOnly } target;
};

class DestroyFromUpdateTest : public DestroyTest,
                              public ::testing::WithParamInterface<SelfDestroyCase> {};

TEST_P(DestroyFromUpdateTest, HooksRunOnceAndRefsReadAbsent) {
    SceneObject& parent = scene.CreateObject("Parent");
    SceneObject& object = scene.CreateObject("Object", &parent);
    SceneObject& other = scene.CreateObject("Other");
    Probe& self = object.AddBehaviour<Probe>(journal, "self");
    other.AddBehaviour<Probe>(journal, "other");
    parent.AddBehaviour<Probe>(journal, "parent");

    // Stays null for ItsBehaviourOnly, and the rest of the test reads null as "destroy the
    // behaviour, not an object".
    SceneObject* victim = nullptr;
    switch (GetParam().target) {
        case SelfDestroyCase::Itself:
            victim = &object;
            break;
        case SelfDestroyCase::Parent:
            victim = &parent;
            break;
        case SelfDestroyCase::OtherHost:
            victim = &other;
            break;
        case SelfDestroyCase::ItsBehaviourOnly:
            break;
    }
    Ref<SceneObject> victimRef = victim;
    Ref<Probe> selfRef = &self;
    self.OnUpdated = [&](Probe& me) {
        // Through the Ref: after the frame's reclaim a raw pointer to the victim would dangle.
        if (victim) {
            // In the OtherHost row the updating behaviour survives and this callback runs again in
            // the second and third frames, when the Ref is already empty and there is nothing left
            // to destroy.
            if (SceneObject* target = victimRef.get()) {
                scene.Destroy(*target);
                scene.Destroy(*target);  // a second destroy within the call is harmless
            }
        } else {
            scene.Destroy(me);
            scene.Destroy(me);
        }
        // Still inside the hook: the behaviour's memory must be intact.
        me.Tag += "";
    };

    // The first frame does the destroying; the next two would expose a hook that runs again or an
    // update of something already gone.
    scene.Frame(kDestroyDt);
    scene.Frame(kDestroyDt);
    scene.Frame(kDestroyDt);

    if (victim) {
        EXPECT_FALSE(victimRef);
        // In the Parent row this looks for the child, not for the victim itself, so it also proves
        // that the subtree went with its root.
        EXPECT_EQ(scene.Find(victim == &other ? "Other" : "Object"), nullptr);
    } else {
        EXPECT_FALSE(selfRef);
        EXPECT_NE(scene.Find("Object"), nullptr);
    }
    // At most one rather than exactly one, because the scene is still alive here and survivors
    // have had neither hook. In the OtherHost row "other" may show one of each while "self" and
    // "parent" show none.
    for (const char* tag : {"self", "other", "parent"}) {
        EXPECT_LE(Count(journal, std::string(tag) + ".OnDestroy"), 1) << tag;
        EXPECT_LE(Count(journal, std::string(tag) + ".OnDisable"), 1) << tag;
    }
}

// The last argument turns the row's name into the test's suffix, as in
// Targets/DestroyFromUpdateTest.HooksRunOnceAndRefsReadAbsent/Parent, so names must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(Targets, DestroyFromUpdateTest,
                         ::testing::Values(SelfDestroyCase{"Itself", SelfDestroyCase::Itself},
                                           SelfDestroyCase{"Parent", SelfDestroyCase::Parent},
                                           SelfDestroyCase{"OtherHost", SelfDestroyCase::OtherHost},
                                           SelfDestroyCase{"ItsBehaviourOnly",
                                                           SelfDestroyCase::ItsBehaviourOnly}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first two entries come from attaching and the last two from Destroy; the frame afterwards
// must add no Start.
TEST_F(DestroyTest, DestroyedBeforeItsFirstFrameNeverStarts) {
    SceneObject& object = scene.CreateObject("A");
    object.AddBehaviour<Probe>(journal, "a");
    scene.Destroy(object);
    scene.Frame(kDestroyDt);
    EXPECT_THAT(journal, ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"));
}

TEST_F(DestroyTest, DestroyHookThatDestroysItsParentAndCreatesObjects) {
    SceneObject& parent = scene.CreateObject("Parent");
    SceneObject& child = scene.CreateObject("Child", &parent);
    Probe& probe = child.AddBehaviour<Probe>(journal, "c");
    probe.OnDestroyed = [&](Probe&) {
        scene.Destroy(parent);  // already on its way out: must be a no-op
        scene.CreateObject("Survivor");
    };
    // OnDisable comes before OnDestroy, so Orphan is added to a subtree that is already being
    // destroyed and has to go down with it.
    probe.OnDisabled = [&](Probe&) { scene.CreateObject("Orphan", &child); };
    scene.Destroy(parent);
    scene.Frame(kDestroyDt);
    EXPECT_EQ(Count(journal, "c.OnDestroy"), 1);
    EXPECT_NE(scene.Find("Survivor"), nullptr);
    // The lookup includes inactive objects, since a plain Find would also miss an Orphan that was
    // left behind inactive.
    EXPECT_EQ(scene.FindIncludingInactive("Orphan"), nullptr);
    EXPECT_EQ(scene.ObjectCount(), 1u);
}

// The inner block ends the scene's life while the journal lives on in the fixture, so the hooks
// run by the scene's destructor can still be counted.
TEST_F(DestroyTest, SceneDestructionRunsEveryDestroyHookOnce) {
    {
        Scene local;
        SceneObject& a = local.CreateObject("A");
        SceneObject& b = local.CreateObject("B", &a);
        a.AddBehaviour<Probe>(journal, "a");
        Probe& probeB = b.AddBehaviour<Probe>(journal, "b");
        SceneObject& c = local.CreateObject("C");
        // Calls Destroy on a separate root while the destructor is already taking the scene apart.
        probeB.OnDestroyed = [&](Probe&) { local.Destroy(c); };
        local.Frame(kDestroyDt);
    }
    EXPECT_EQ(Count(journal, "a.OnDestroy"), 1);
    EXPECT_EQ(Count(journal, "b.OnDestroy"), 1);
}

}  // namespace
}  // namespace stage
