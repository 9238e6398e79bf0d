// A story scene opened on its own: what the helper builds, in which order, and the timeline it
// plays.
#include <gtest/gtest.h>

#include "audio/AudioManager.h"
#include "debug/TimeLineDebug.h"
#include "engine/data/Config.h"
#include "engine/timeline/Timeline.h"
#include "foundation/UIRoot.h"
#include "story/NovelsManager.h"
#include "story_ui/UINovelsPanel.h"
#include "tests/debug/DebugWorld.h"

namespace {

using debugtest::DebugWorld;

class TimeLineDebugTest : public DebugWorld {};

// The Part's five steps on the game's own cottage: the UI root, the audio manager, the story
// panel shown under the novels anchor at rest, and a runner that plays no story; all of it
// there before the scene's own behaviours are created, so the walking character finds its
// runner.
TEST_F(TimeLineDebugTest, OpeningAStorySceneBuildsWhatItsTimelineNeeds) {
    std::string error;
    TimeLineDebug* helper = TimeLineDebug::Open(*scene, "EventScene/Scene_Cottage", error);
    ASSERT_NE(helper, nullptr) << error;
    Frames(3);

    EXPECT_EQ(helper->Object().Name(), "Scene_Cottage");
    EXPECT_EQ(helper->Object().Parent(), nullptr);
    ASSERT_TRUE(UIRoot::HasInstance());
    EXPECT_TRUE(AudioManager::HasInstance());
    ASSERT_TRUE(UINovelsPanel::Instance());
    stage::SceneObject& panel = UINovelsPanel::Instance()->Object();
    EXPECT_TRUE(panel.ActiveInHierarchy());
    EXPECT_EQ(panel.Parent(), UIRoot::Instance()->Trans_NovelsPoint.get());
    EXPECT_EQ(panel.GetTransform().LocalPosition(), (stage::Vec3{0, 0, 0}));
    EXPECT_EQ(panel.GetTransform().LocalScale(), (stage::Vec3{1, 1, 1}));

    NovelsManager* runner = NovelsManager::Instance();
    ASSERT_NE(runner, nullptr);
    EXPECT_EQ(runner->Object().Name(), "NovelsManager");
    EXPECT_EQ(runner->Object().Parent(), nullptr);
    EXPECT_FALSE(runner->MainCoroutine);
    // The cottage has no timeline: said once, and nothing else went wrong (the character found
    // its runner).
    EXPECT_EQ(helper->Player(), nullptr);
    EXPECT_EQ(Logged(), (std::vector<std::string>{
                            "TimeLineDebug: the scene 'Scene_Cottage' has no timeline player: "
                            "there is nothing to play"}));

    EXPECT_EQ(TimeLineDebug::Open(*scene, "EventScene/Scene_Nowhere", error), nullptr);
    EXPECT_NE(error.find("\"EventScene/Scene_Nowhere\" loads no scene template"), std::string::npos)
        << error;
}

// The scene's first timeline player plays on the helper's first frame when it does not play on
// awake; one that plays on awake is left playing where it is.
TEST_F(TimeLineDebugTest, TheScenesTimelinePlaysFromTheFirstFrame) {
    std::vector<stage::DataError> errors;
    std::shared_ptr<stage::Timeline> timeline = stage::ConfigAssets::Parse<stage::Timeline>(
        R"({"$type": "Timeline", "Duration": 4, "Tracks": []})", "test.json", errors);
    ASSERT_TRUE(timeline && errors.empty());

    for (const bool onAwake : {false, true}) {
        SCOPED_TRACE(onAwake ? "plays on awake" : "waits to be played");
        stage::SceneObject& root = scene->CreateObject("Scene_Probe");
        root.SetActive(false);
        stage::SceneObject& director = scene->CreateObject("Timeline", &root);
        auto& player = director.AddBehaviour<stage::TimelinePlayer>();
        player.PlayOnAwake = onAwake;
        player.SetAsset(timeline);
        auto& helper = root.AddBehaviour<TimeLineDebug>();
        root.SetActive(true);
        EXPECT_EQ(helper.Player(), &player);
        Frames(4);
        EXPECT_TRUE(player.IsPlaying());
        EXPECT_GT(player.Time(), 2 * debugtest::kDt);
        scene->Destroy(root);
        Frames(1);
    }
}

}  // namespace
