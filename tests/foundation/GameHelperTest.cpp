/*
 * Checks the helper that builds objects, behaviours and configs from resource paths, destroys
 * trees and resets transforms. The fixture points resource loading at a folder of test content and
 * opens a scene, and the trees Alloc builds land in that scene without its being passed in. Ticker
 * shows from inside a tree which creation hooks ran and how many frames its routine saw, while
 * Settings stands for plain config data. The last test builds the UI root from its template and
 * follows its instance until the tree is recycled.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/Record.h"
#include "engine/data/Template.h"
#include "foundation/GameHelper.h"
#include "foundation/UIRoot.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace {

// Counts its hooks and, from creation on, the frames its routine has seen.
class Ticker : public stage::Behaviour {
    STAGE_BEHAVIOUR(Ticker, stage::Behaviour)

public:
    // Static, so it counts over all trees and outlives each test's scene.
    static inline int Awakened = 0;
    int Ticks = 0;

    STAGE_RECORD(Ticker) {}

protected:
    void Awake() override {
        ++Awakened;
        StartRoutine(Tick());
    }

private:
    stage::Routine Tick() {
        for (;;) {
            // The wait comes before the count, so creation itself adds nothing: one Frame after
            // Alloc gives Ticks 1.
            co_await stage::NextFrame();
            ++Ticks;
        }
    }
};
STAGE_REGISTER(Ticker);

// The default Speed of 1 differs from the 3 in the fixture config, so a value that was loaded can
// be told from one that was left alone.
struct Settings {
    int Speed = 1;
    std::vector<std::string> Names;

    STAGE_RECORD(Settings) {
        STAGE_FIELD(Speed);
        STAGE_FIELD(Names);
    }
};
STAGE_REGISTER(Settings);

class GameHelperTest : public testing::Test {
protected:
    // Without this the exact hook counts would depend on which tests ran before.
    void SetUp() override { Ticker::Awakened = 0; }

    // The scene is declared last and so destroyed first, while the log capture and the resource
    // root are still in place.
    testsupport::LogCapture log;
    testsupport::ScopedResourceRoot fixtures{"tests/foundation/fixtures/content"};
    stage::Scene scene;
};

TEST_F(GameHelperTest, AllocBuildsTheTreeAtTheRootWithItsActiveHooksRun) {
    stage::SceneObject& holder = scene.CreateObject("Holder");
    stage::SceneObject* root = GameHelper::Alloc<stage::SceneObject>("Prefabs/Ticker");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Parent(), nullptr);
    EXPECT_NE(root, &holder);
    // The inactive child keeps its flag and its behaviour waits to be created.
    EXPECT_EQ(Ticker::Awakened, 2);
    stage::SceneObject* hidden = scene.FindIncludingInactive("Ticker/Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->ActiveSelf());

    // Each call is a new tree.
    stage::SceneObject* second = GameHelper::Alloc<stage::SceneObject>("Prefabs/Ticker");
    // The second tree runs two more hooks, 2 + 2 = 4, so nothing of the first one was reused.
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, root);
    EXPECT_EQ(Ticker::Awakened, 4);
}

TEST_F(GameHelperTest, AllocAsABehaviourGivesTheOneOnTheRootOrKeepsNothing) {
    Ticker* ticker = GameHelper::Alloc<Ticker>("Prefabs/Ticker");
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(ticker->Object().Name(), "Ticker");

    size_t before = scene.ObjectCount();
    // The template exists but has no Ticker on its root, which is logged as well as answered with
    // null. The frame that follows gives the unwanted tree time to go, so the count is promised
    // only after a frame, not right after the call.
    EXPECT_EQ(GameHelper::Alloc<Ticker>("Prefabs/Plain"), nullptr);
    scene.Frame(0.1);
    EXPECT_EQ(scene.Find("Plain"), nullptr);
    EXPECT_EQ(scene.ObjectCount(), before);
    EXPECT_THAT(log.Messages(), testing::Contains(testing::HasSubstr("has no Ticker on its root")));
}

TEST_F(GameHelperTest, AllocOfAPathThatNamesNothingGivesNoneQuietly) {
    size_t before = scene.ObjectCount();
    // Template, behaviour and config all answer a missing path with null and no log line, so the
    // caller's own check is the only notice of it.
    EXPECT_EQ(GameHelper::Alloc<stage::SceneObject>("Prefabs/Nothing"), nullptr);
    EXPECT_EQ(GameHelper::Alloc<Ticker>("Prefabs/Nothing"), nullptr);
    EXPECT_EQ(GameHelper::Alloc<Settings>("Config/Nothing"), nullptr);
    EXPECT_EQ(scene.ObjectCount(), before);
    EXPECT_THAT(log.Messages(), testing::IsEmpty());
}

TEST_F(GameHelperTest, AllocOfAConfigGivesIndependentCopies) {
    std::shared_ptr<Settings> first = GameHelper::Alloc<Settings>("Config/Settings");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Speed, 3);
    // If both calls shared one cached object, the second would read 9 and hold a third name; it
    // must still read 3 with just a and b.
    first->Speed = 9;
    first->Names.push_back("c");

    std::shared_ptr<Settings> second = GameHelper::Alloc<Settings>("Config/Settings");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->Speed, 3);
    EXPECT_EQ(second->Names, (std::vector<std::string>{"a", "b"}));
}

TEST_F(GameHelperTest, RecycleDestroysTheTreeAndEndsItsRoutinesWithinTheCall) {
    Ticker* ticker = GameHelper::Alloc<Ticker>("Prefabs/Ticker");
    ASSERT_NE(ticker, nullptr);
    scene.Frame(0.1);
    // A Ref turns false when its object is destroyed, so it can still be tested after Recycle,
    // when the raw ticker pointer must no longer be used.
    stage::Ref<Ticker> rootTicker(ticker);
    stage::Ref<stage::SceneObject> body(scene.Find("Ticker/Body"));
    ASSERT_EQ(rootTicker->Ticks, 1);

    GameHelper::Recycle(&ticker->Object());
    // No frame runs between Recycle and these checks, so the destruction and the end of the
    // routines cannot have been put off to the next one.
    EXPECT_FALSE(rootTicker);
    EXPECT_FALSE(body);
    EXPECT_EQ(scene.Find("Ticker"), nullptr);
    EXPECT_EQ(scene.GetScheduler().LiveCount(), 0u);
    // A routine that had survived would be resumed here on a destroyed Ticker.
    scene.Frame(0.1);

    // None is no error.
    GameHelper::Recycle(static_cast<stage::SceneObject*>(nullptr));
}

// Allows 1e-5 for float rounding, since a world rotation is worked out from the parent's and the
// local one.
bool NearlyIdentity(stage::Quat q) {
    // q and -q are the same rotation.
    return std::abs(std::abs(q.w) - 1.0f) < 1e-5f && std::abs(q.x) < 1e-5f &&
           std::abs(q.y) < 1e-5f && std::abs(q.z) < 1e-5f;
}

TEST_F(GameHelperTest, RestTransformResetsUnderTheNewParentOrTheOldOne) {
    stage::SceneObject& oldParent = scene.CreateObject("Old");
    stage::SceneObject& newParent = scene.CreateObject("New");
    // Both parents are moved, turned and scaled, so world and local values differ and a reset in
    // the wrong space is noticed.
    for (stage::SceneObject* parent : {&oldParent, &newParent}) {
        parent->GetTransform().SetLocalPosition({5, 6, 0});
        parent->GetTransform().SetLocalEulerAngles({0, 0, 30});
        parent->GetTransform().SetLocalScale({2, 2, 1});
    }
    struct Case {
        const char* Name;
        stage::Transform* Parent;
        stage::SceneObject* Expected;
    };
    // A null parent means the transform stays where it is in the tree.
    const Case cases[] = {
        {"to a new parent", &newParent.GetTransform(), &newParent},
        {"keeping its parent", nullptr, &oldParent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        stage::Transform& trans = scene.CreateObject("Moved", &oldParent).GetTransform();
        trans.SetLocalPosition({1, 2, 3});
        trans.SetLocalEulerAngles({0, 0, 45});
        trans.SetLocalScale({3, 3, 3});

        GameHelper::RestTransform(trans, c.Parent);
        EXPECT_EQ(trans.Object().Parent(), c.Expected);
        // Position and scale are reset in local terms: the object ends up at its parent's own
        // position, (5, 6, 0), not at the world's origin.
        EXPECT_EQ(trans.LocalPosition(), (stage::Vec3{0, 0, 0}));
        EXPECT_EQ(trans.LocalScale(), (stage::Vec3{1, 1, 1}));
        // The world rotation, not the local one, is the identity under a rotated parent.
        EXPECT_TRUE(NearlyIdentity(trans.Rotation()));
        // Under a parent turned 30 degrees about z, a world identity takes a local turn of -30,
        // with w about 0.966 and z about -0.259, so the local rotation cannot be the identity.
        EXPECT_FALSE(NearlyIdentity(trans.LocalRotation()));
    }
}

TEST_F(GameHelperTest, UIRootFromItsTemplateHoldsItsAnchorsUntilDestroyed) {
    stage::SceneObject* root = GameHelper::Alloc<stage::SceneObject>("Prefabs/Base/UIRoot");
    ASSERT_NE(root, nullptr);
    UIRoot* ui = UIRoot::Instance();
    ASSERT_NE(ui, nullptr);
    // The reference held in the template must lead to the canvas of this very tree, the one found
    // by its path in the scene.
    EXPECT_EQ(ui->Canvas.get(), scene.Find("UIRoot/Canvas"));
    ASSERT_TRUE(ui->Trans_NovelsPoint && ui->Trans_TitlePoint);
    // The title draws over the story: it comes later among the anchors.
    EXPECT_LT(ui->Trans_NovelsPoint->GetTransform().SiblingIndex(),
              ui->Trans_TitlePoint->GetTransform().SiblingIndex());
    ASSERT_TRUE(ui->UICamera);
    EXPECT_EQ(&ui->UICamera->Object(), scene.Find("UIRoot/UICamera"));
    EXPECT_FALSE(ui->UICamera->IsMain);

    GameHelper::Recycle(root);
    EXPECT_FALSE(UIRoot::HasInstance());
    // Not marked for creation on demand.
    EXPECT_EQ(UIRoot::Instance(), nullptr);
}

}  // namespace
