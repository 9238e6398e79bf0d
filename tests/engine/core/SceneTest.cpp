/*
 * Covers lookup by name, path and type, what survives loading, and which scene counts as current.
 * Plain lookups pass over inactive objects, and a Load destroys the trees that were not marked to
 * be kept.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Ref.h"
#include "tests/engine/core/Probe.h"

namespace stage {
namespace {

using testing::Probe;

TEST(SceneTest, FindSeesOnlyActiveObjectsByNameOrPath) {
    Scene scene;
    SceneObject& canvas = scene.CreateObject("Canvas");
    SceneObject& panel = scene.CreateObject("Panel", &canvas);
    scene.CreateObject("Button", &panel);
    EXPECT_EQ(scene.Find("Button"), scene.Find("Canvas/Panel/Button"));
    EXPECT_NE(scene.Find("/Canvas/Panel"), nullptr);
    // A bare name matches at any depth, but a path is followed from a root, with or without the
    // leading slash.
    EXPECT_EQ(scene.Find("Panel/Button"), nullptr);  // a path starts at a root

    panel.SetActive(false);
    EXPECT_EQ(scene.Find("Button"), nullptr);
    EXPECT_NE(scene.FindIncludingInactive("Button"), nullptr);
    EXPECT_EQ(scene.Find("Nothing"), nullptr);
}

TEST(SceneTest, LoadKeepsMarkedTreesAndDestroysTheRest) {
    std::vector<std::string> journal;
    Scene scene;
    SceneObject& boot = scene.CreateObject("Boot");
    SceneObject& manager = scene.CreateObject("Manager", &boot);
    manager.AddBehaviour<Probe>(journal, "kept");
    scene.KeepOnLoad(manager);  // keeps the whole tree of its root
    scene.CreateObject("Level").AddBehaviour<Probe>(journal, "level");
    // Held as a Ref because Load destroys the object, and the Ref can be asked afterwards whether
    // it is gone.
    Ref<SceneObject> level = scene.Find("Level");

    // The callback fills the scene with the new content; Boot stays although only its child was
    // marked.
    scene.Load([](Scene& s) { s.CreateObject("NextLevel"); });
    EXPECT_FALSE(level);
    EXPECT_NE(scene.Find("Boot/Manager"), nullptr);
    EXPECT_NE(scene.Find("NextLevel"), nullptr);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "kept.OnDestroy"), 0);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "level.OnDestroy"), 1);
}

TEST(SceneTest, CurrentSceneIsTheNewestLiveOne) {
    Scene outer;
    EXPECT_EQ(Scene::Current(), &outer);
    {
        Scene inner;
        EXPECT_EQ(Scene::Current(), &inner);
    }
    // When the inner scene ends, the outer one becomes current again instead of leaving none.
    EXPECT_EQ(Scene::Current(), &outer);
}

TEST(SceneTest, FindBehaviourSkipsInactiveObjects) {
    std::vector<std::string> journal;
    Scene scene;
    SceneObject& hidden = scene.CreateObject("Hidden");
    hidden.SetActive(false);
    hidden.AddBehaviour<Probe>(journal, "hidden");
    EXPECT_EQ(scene.FindBehaviour<Probe>(), nullptr);
    Probe& shown = scene.CreateObject("Shown").AddBehaviour<Probe>(journal, "shown");
    EXPECT_EQ(scene.FindBehaviour<Probe>(), &shown);
}

}  // namespace
}  // namespace stage
