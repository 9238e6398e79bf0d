/*
 * Pins down which hooks a behaviour receives, and in what order, as its object is created,
 * activated, stepped, deactivated and destroyed. Tests change the scene, then compare the journal
 * written by the Probes with an exact list, so an extra or misplaced hook fails as surely as a
 * lacking one. Awake and OnEnable answer activation at once, while Start waits for the next frame
 * and comes before the first Update.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/engine/core/Probe.h"

namespace stage {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::Probe;

constexpr double kDt = 1.0 / 60;

class LifecycleTest : public ::testing::Test {
protected:
    // Hands over the entries and leaves the journal empty, so an expectation sees just the hooks
    // that ran since the last take.
    std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }

    // Declared first: the scene's destruction runs hooks that still write here.
    std::vector<std::string> journal;
    Scene scene;
};

TEST_F(LifecycleTest, ActiveObjectRunsItsWholeLifeInOrder) {
    SceneObject& object = scene.CreateObject("A");
    object.AddBehaviour<Probe>(journal, "a");
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Awake", "a.OnEnable"));

    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Start", "a.Update", "a.LateUpdate"));
    // Start belongs to the first frame alone; from the second on only the two update hooks remain.
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Update", "a.LateUpdate"));

    object.SetActive(false);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.OnDisable"));
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), IsEmpty());

    // Activating again repeats OnEnable but neither Awake nor, in the frame that follows, Start.
    object.SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.OnEnable"));
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Update", "a.LateUpdate"));

    scene.Destroy(object);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.OnDisable", "a.OnDestroy"));
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), IsEmpty());
}

// Attaching to an inactive object runs no hook and frames pass it by; the first activation makes
// up for Awake and OnEnable.
TEST_F(LifecycleTest, InactiveObjectIsCreatedWhenFirstActivated) {
    SceneObject& object = scene.CreateObject("A");
    object.SetActive(false);
    object.AddBehaviour<Probe>(journal, "a");
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), IsEmpty());

    object.SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Awake", "a.OnEnable"));
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Start", "a.Update", "a.LateUpdate"));
}

// OnDestroy is paired with Awake: a behaviour that was never woken is not told of its end either.
TEST_F(LifecycleTest, NeverActivatedObjectGetsNoDestroyHook) {
    SceneObject& object = scene.CreateObject("A");
    object.SetActive(false);
    object.AddBehaviour<Probe>(journal, "a");
    scene.Destroy(object);
    EXPECT_THAT(TakeJournal(), IsEmpty());
}

TEST_F(LifecycleTest, ChildrenFollowParentsAndParentsGoFirst) {
    SceneObject& parent = scene.CreateObject("P");
    parent.SetActive(false);
    SceneObject& child = scene.CreateObject("C", &parent);
    SceneObject& hidden = scene.CreateObject("H", &parent);
    hidden.SetActive(false);
    parent.AddBehaviour<Probe>(journal, "p");
    child.AddBehaviour<Probe>(journal, "c");
    hidden.AddBehaviour<Probe>(journal, "h");
    // The child's own flag is still set; it is inactive only through its parent, which is why
    // activating the parent is enough to wake it.
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());

    parent.SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"));
    EXPECT_TRUE(child.ActiveInHierarchy());
    EXPECT_FALSE(hidden.ActiveInHierarchy());

    parent.SetActive(false);
    EXPECT_THAT(TakeJournal(), ElementsAre("p.OnDisable", "c.OnDisable"));

    // The parent and child were woken before and just get OnEnable, whereas the hidden object is
    // first woken here, once its own flag is set under an active parent.
    parent.SetActive(true);
    hidden.SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("p.OnEnable", "c.OnEnable", "h.Awake", "h.OnEnable"));

    scene.Destroy(parent);
    // Destruction makes two passes over the tree, parents first in both: everything is disabled
    // before the first OnDestroy runs.
    EXPECT_THAT(TakeJournal(), ElementsAre("p.OnDisable", "c.OnDisable", "h.OnDisable",
                                           "p.OnDestroy", "c.OnDestroy", "h.OnDestroy"));
}

// Awake depends on the object being active, OnEnable also on the behaviour being enabled. Start is
// held back as well, until the first frame after enabling.
TEST_F(LifecycleTest, DisabledBehaviourIsCreatedButNotEnabledAndGetsNoFrames) {
    SceneObject& object = scene.CreateObject("A");
    object.SetActive(false);
    Probe& probe = object.AddBehaviour<Probe>(journal, "a");
    probe.SetEnabled(false);
    object.SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Awake"));
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), IsEmpty());

    probe.SetEnabled(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.OnEnable"));
    scene.Frame(kDt);
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Start", "a.Update", "a.LateUpdate"));
}

TEST_F(LifecycleTest, BehaviourCreatedDuringAPhaseJoinsFromTheNextFrame) {
    SceneObject& object = scene.CreateObject("A");
    Probe& spawner = object.AddBehaviour<Probe>(journal, "a");
    scene.Frame(kDt);
    TakeJournal();

    spawner.OnUpdated = [this](Probe& self) {
        self.OnUpdated = nullptr;
        scene.CreateObject("B").AddBehaviour<Probe>(journal, "b");
    };
    scene.Frame(kDt);
    // The new behaviour wakes in the middle of a's Update but gets neither Update nor LateUpdate
    // in this frame.
    EXPECT_THAT(TakeJournal(), ElementsAre("a.Update", "b.Awake", "b.OnEnable", "a.LateUpdate"));
    scene.Frame(kDt);
    // Start runs for b ahead of a's Update, so pending starts are finished before the update
    // phase, and each phase goes through all behaviours before the next begins.
    EXPECT_THAT(TakeJournal(),
                ElementsAre("b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"));
}

TEST_F(LifecycleTest, HookThatDeactivatesItsObjectStopsTheActivation) {
    SceneObject& object = scene.CreateObject("A");
    object.SetActive(false);
    SceneObject& child = scene.CreateObject("C", &object);
    Probe& first = object.AddBehaviour<Probe>(journal, "a1");
    object.AddBehaviour<Probe>(journal, "a2");
    child.AddBehaviour<Probe>(journal, "c");
    // Runs inside SetActive(true) below, so the deactivation is nested in the activation. The
    // outer call must notice it and stop: a2 and the child's behaviour are not even woken, and a1
    // gets its matching OnDisable.
    first.OnEnabled = [&object](Probe&) { object.SetActive(false); };

    object.SetActive(true);
    EXPECT_THAT(TakeJournal(), ElementsAre("a1.Awake", "a1.OnEnable", "a1.OnDisable"));
    EXPECT_FALSE(object.ActiveInHierarchy());
    EXPECT_FALSE(child.ActiveInHierarchy());
}

TEST_F(LifecycleTest, BehaviourTypesAreQueryable) {
    SceneObject& object = scene.CreateObject("A");
    object.AddBehaviour<Probe>(journal, "a");
    EXPECT_TRUE(object.Has(TypeOf<Probe>()));
    // A type query also accepts a base type, so a Probe answers to Behaviour.
    EXPECT_TRUE(object.Has(TypeOf<Behaviour>()));
    EXPECT_NE(object.Get<Probe>(), nullptr);
    EXPECT_EQ(object.Get(TypeOf<Probe>())->Type()->Name, "Probe");

    SceneObject& plain = scene.CreateObject("B");
    EXPECT_FALSE(plain.Has(TypeOf<Probe>()));
    EXPECT_EQ(plain.Get<Probe>(), nullptr);
}

}  // namespace
}  // namespace stage
