#include "story/TimelineCommands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Lint.h"
#include "engine/timeline/TimelinePlayer.h"
#include "story/SceneCommands.h"
#include "story/StoryLint.h"
#include "tests/explore/ExploreGameWorld.h"
#include "tests/support/TempFolder.h"
#include "timeline/StoryScenePrefab.h"

namespace timelinetest {
namespace {

using stage::TimelineState;

constexpr const char* kScene = "EventScene/Scene_Timeline";

// The exploration fixtures' game (its boot, panels and the story scene "Test", which has no
// timeline player) with this folder's fixtures laid over it: the story scene "Timeline", whose
// root's Director is the player on "Timeline" (it plays Timeline/Pausing on awake: pause signals
// to the runner at 1 s and 2 s), and a second player on "Events" that does not play on awake.
class TimelineCommandsTest : public exploretest::ExploreGameWorld {
protected:
    void SetUp() override {
        ExploreGameWorld::SetUp();
        for (const char* fixtures : {"tests/explore/fixtures", "tests/timeline/fixtures"})
            std::filesystem::copy(fixtures, overlay.Path(),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        root.emplace(overlay.Path());
        Boot(/*story=*/false);
        Frames(1);
    }
    void TearDown() override {
        scene.reset();
        root.reset();
        ExploreGameWorld::TearDown();
    }

    stage::RoutineHandle Run(const INovelsSet& command) {
        return Runner().StartRoutine(command.Run());
    }
    int FramesUntilDone(const stage::RoutineHandle& handle) {
        return FramesUntil([&] { return !handle.IsRunning(); });
    }
    StoryScenePrefab& Load(const char* id = "Timeline") {
        LoadScene load;
        load.SceneId = id;
        FramesUntilDone(Run(load));
        EXPECT_NE(game->CurrentScene.get(), nullptr) << problems.All();
        return *game->CurrentScene;
    }
    static TemplatePlayableRef Playable(std::string path) {
        TemplatePlayableRef ref;
        ref.Template = stage::AssetRef<stage::Template>(kScene);
        ref.Path = std::move(path);
        return ref;
    }

    testsupport::TempFolder overlay{"novels-timeline"};
    std::optional<testsupport::ScopedResourceRoot> root;
};

TEST_F(TimelineCommandsTest, LoadSceneHandsOverTheScenesPlayerAndClearTimeLineDestroysItsObject) {
    StoryScenePrefab& storyScene = Load();
    stage::Ref<stage::TimelinePlayer> director = storyScene.Director;
    ASSERT_TRUE(director);
    EXPECT_EQ(Runner().CurrentPlayable.get(), director.get());
    EXPECT_EQ(director->State(), TimelineState::Playing);

    stage::Ref<stage::SceneObject> carrier = &director->Object();
    EXPECT_FALSE(Run(ClearTimeLine()).IsRunning()) << "it ends at once";
    EXPECT_FALSE(carrier);
    EXPECT_FALSE(Runner().CurrentPlayable);
    EXPECT_TRUE(game->CurrentScene) << "the player sat below the scene's root";

    // A scene without a player hands none over.
    Load("Test");
    EXPECT_FALSE(Runner().CurrentPlayable);
    EXPECT_TRUE(problems.Lines().empty()) << problems.All();
}

TEST_F(TimelineCommandsTest, PlayTimelineMakesACopyOfThePlayersObjectAndContinuesOnlyIfAsked) {
    for (bool awake : {false, true}) {
        SCOPED_TRACE(awake);
        StoryScenePrefab& storyScene = Load();
        stage::Ref<stage::SceneObject> previous = &storyScene.Director->Object();
        // What the scene's own timeline left: paused at its first signal.
        FramesUntil([&] { return Runner().IsPlayableOver; });
        ASSERT_TRUE(Runner().IsPlayableOver);

        PlayTimeline play;
        play.Playable = Playable("Events");
        play.IsAwakePlay = awake;
        stage::RoutineHandle playing = Run(play);
        EXPECT_FALSE(previous) << "the current player's object is destroyed";
        stage::TimelinePlayer* copy = Runner().CurrentPlayable.get();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->Object().Name(), "Events");
        EXPECT_EQ(copy->Object().Parent(), nullptr) << "at the scene root";
        if (!awake) {
            // No ContineTimeLine: the flag the scene's timeline left ends the wait at once, and
            // the copy, which does not play on awake, stays stopped.
            EXPECT_FALSE(playing.IsRunning());
            EXPECT_TRUE(Runner().IsPlayableOver);
            Frames(10);
            EXPECT_EQ(copy->State(), TimelineState::Stopped);
        } else {
            EXPECT_TRUE(playing.IsRunning());
            EXPECT_FALSE(Runner().IsPlayableOver);
            EXPECT_EQ(copy->State(), TimelineState::Playing);
            FramesUntilDone(playing);
            EXPECT_EQ(copy->State(), TimelineState::Paused);
            EXPECT_DOUBLE_EQ(copy->Time(), 1) << "it ends at the copy's first pause signal";
        }
        EXPECT_EQ(scene->FindIncludingInactive("TemplatePlayableRef"), nullptr) << "nothing else";
        scene->Destroy(copy->Object());
    }
    EXPECT_TRUE(problems.Lines().empty()) << problems.All();
}

// Entering the title from inside a story makes a new runner while the old one still lives, and
// the old one comes first in the scene. A story scene's (and a PlayTimeline copy's) scene binding
// to "NovelsManager" is the current runner's object, so the new story's pause signals pause the
// new story's timeline.
TEST_F(TimelineCommandsTest, ASceneBindingToTheRunnerIsTheCurrentRunnerWhileAnOldOneLives) {
    stage::Ref<NovelsManager> old = &Runner();
    NovelsManager& current = scene->CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
    ASSERT_EQ(&Runner(), &current);
    ASSERT_EQ(scene->Find("NovelsManager"), &old->Object()) << "the old one is found first";

    StoryScenePrefab& storyScene = Load();
    EXPECT_EQ(storyScene.Director->Binding("Story"), &current.Object());
    FramesUntil([&] { return current.IsPlayableOver; });
    EXPECT_TRUE(current.IsPlayableOver) << "the pause signal went to the old runner";
    EXPECT_FALSE(old->IsPlayableOver);
    EXPECT_EQ(storyScene.Director->State(), TimelineState::Paused);

    PlayTimeline play;
    play.Playable = Playable("Events");
    play.IsAwakePlay = true;
    stage::RoutineHandle playing = Run(play);
    stage::TimelinePlayer* copy = current.CurrentPlayable.get();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Binding("Story"), &current.Object());
    FramesUntilDone(playing);
    EXPECT_EQ(copy->State(), TimelineState::Paused);
    EXPECT_FALSE(old->IsPlayableOver);
    EXPECT_TRUE(problems.Lines().empty()) << problems.All();
}

TEST_F(TimelineCommandsTest, PlayTimelineOfAPlayableThatIsNotThereSaysWhatIsMissing) {
    struct Case {
        const char* templ;
        const char* path;
        const char* said;
    };
    const Case cases[] = {
        {"EventScene/Scene_Gone", "Timeline",
         "the template \"EventScene/Scene_Gone\" does not load"},
        {kScene, "Nowhere", "has no object \"Nowhere\""},
        {kScene, "Stage",
         "the object \"EventScene/Scene_Timeline\" at \"Stage\" carries no "
         "TimelinePlayer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        problems.Clear();
        PlayTimeline play;
        play.Playable.Template = stage::AssetRef<stage::Template>(c.templ);
        play.Playable.Path = c.path;
        EXPECT_FALSE(Run(play).IsRunning()) << "the story goes on";
        EXPECT_EQ(problems.Mentioning(c.said), 1) << problems.All();
        EXPECT_FALSE(Runner().CurrentPlayable);
        EXPECT_EQ(scene->FindIncludingInactive("TemplatePlayableRef"), nullptr);
        EXPECT_EQ(scene->FindIncludingInactive("Scene_Timeline"), nullptr);
    }
}

TEST_F(TimelineCommandsTest, PlayEventGivesTheScenesPlayerATimelineOrContinuesTheCurrentOne) {
    StoryScenePrefab& storyScene = Load();
    stage::TimelinePlayer& director = *storyScene.Director;
    FramesUntil([&] { return Runner().IsPlayableOver; });
    ASSERT_DOUBLE_EQ(director.Time(), 1);

    // Without an asset: on to the next pause signal, which its check sees in the routine pass
    // of the frame after the one whose timeline phase reached it.
    PlayEvent next;
    stage::RoutineHandle playing = Run(next);
    EXPECT_FALSE(Runner().IsPlayableOver);
    EXPECT_EQ(FramesUntilDone(playing), exploretest::FramesOf(1) + 1);
    EXPECT_DOUBLE_EQ(director.Time(), 2);

    // With an asset that plays by itself.
    PlayEvent other;
    other.Asset = stage::AssetRef<stage::Timeline>("Timeline/Short");
    other.IsAwakePlay = true;
    playing = Run(other);
    EXPECT_EQ(director.CurrentAsset().get(), other.Asset.get());
    EXPECT_EQ(FramesUntilDone(playing), exploretest::FramesOf(0.5) + 1);
    EXPECT_DOUBLE_EQ(director.Time(), 0.5);
    EXPECT_TRUE(problems.Lines().empty()) << problems.All();
}

TEST_F(TimelineCommandsTest, PlayEventOfAnAssetWithNowhereToPlayItSaysSoAndEnds) {
    struct Case {
        const char* scene;  // none: no story scene
        const char* said;
    };
    const Case cases[] = {
        {nullptr, "there is no story scene to play it on"},
        {"Test", "the story scene 'Scene_Test' has no timeline player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        if (c.scene) Load(c.scene);
        problems.Clear();
        PlayEvent play;
        play.Asset = stage::AssetRef<stage::Timeline>("Timeline/Short");
        play.IsAwakePlay = true;
        EXPECT_FALSE(Run(play).IsRunning());
        EXPECT_EQ(problems.Mentioning(
                      stage::LogKind::Error,
                      stage::Str("PlayEvent of the timeline \"Timeline/Short\": ", c.said)),
                  1)
            << problems.All();
    }
}

TEST_F(TimelineCommandsTest, LintChecksWhatTheTimelineCommandsName) {
    Novels::RegisterStoryLintChecks();
    const std::string file = (overlay.Path() / "Story/Timelines.json").string();
    std::vector<std::string> found;
    for (const stage::DataError& error : stage::Lint::Run())
        if (error.Text().starts_with(file)) found.push_back(error.Text().substr(file.size()));
    const std::string scene = "\"EventScene/Scene_Timeline\"";
    EXPECT_THAT(
        found,
        testing::UnorderedElementsAre(
            " at /EventNodes/1/SetData/Playable/Path: the object " + scene +
                " at \"Stage\" carries no TimelinePlayer: PlayTimeline plays a copy of it",
            " at /EventNodes/2/SetData/Playable/Path: the template " + scene +
                " has no object \"Nowhere\"",
            " at /EventNodes/3/SetData/Playable/Template: a Path (\"Events\") but no Template: "
            "name the template that holds the player",
            " at /EventNodes/4/SetData/Playable/Template: \"Timeline/Short\" is not a template: "
            "Playable names a timeline player inside one",
            testing::StartsWith(" at /EventNodes/7/SetData/Asset: "),
            " at /EventNodes/8/SetData/Asset: " + scene +
                " is a Template, not a timeline: PlayEvent gives it to the story scene's player"));
}

}  // namespace
}  // namespace timelinetest
