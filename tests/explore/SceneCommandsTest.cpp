/*
 * Runs the story's scene commands one at a time on the title's story runner and checks what they
 * leave behind. Their effects meet in shared state: the panel's black screen, the game's current
 * scene, the instances of the switcher and the character, and the exploration flag and item count
 * in CharaterData. Starting a routine runs it at once up to its first wait, so a command that does
 * not wait has ended before Run returns. The others are timed in frames of 1/64 s, and the
 * transcript shows which events were written.
 */
#include "story/SceneCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "explore/PlaySpriteAnimation.h"
#include "story/StoryCommands.h"
#include "tests/explore/ExploreGameWorld.h"
#include "tests/support/LogCapture.h"
#include "timeline/StoryScenePrefab.h"

namespace exploretest {
namespace {

using EState = CharacterControl::EState;

// The fixture game in its title, with a story of no chapters: commands are run here by hand, on
// the title's story runner.
class SceneCommandsTest : public ExploreGameWorld {
protected:
    void SetUp() override {
        ExploreGameWorld::SetUp();
        Boot(/*story=*/false);
        Frames(1);
    }
    // The routine may go on reading the command's fields after this returns, so the command has to
    // outlive it. A temporary will do only if the same full expression also waits for the end.
    stage::RoutineHandle Run(const INovelsSet& command) {
        return Runner().StartRoutine(command.Run());
    }
    // Gives the number of frames it took, 0 for a command that had already ended when it was
    // started.
    int FramesUntilDone(const stage::RoutineHandle& handle) {
        return FramesUntil([&] { return !handle.IsRunning(); });
    }
    // Loads the test scene and lifts the black screen, as a story would.
    void LoadTestScene() {
        LoadScene load;
        load.SceneId = "Test";
        FramesUntilDone(Run(load));
        // LoadScene leaves the screen black; a BlackScreen with its default fields takes the black
        // away again.
        BlackScreen lift;
        FramesUntilDone(Run(lift));
        ASSERT_NE(CharacterControl::Instance(), nullptr);
    }
    stage::SceneObject& InScene(std::string_view path) const {
        stage::Transform* found = StoryScenePrefab::Instance()->GetTransform().Find(path);
        EXPECT_NE(found, nullptr) << path;
        return found->Object();
    }
};

TEST_F(SceneCommandsTest, LoadSceneBlacksOutAtOnceAndReplacesTheCurrentScene) {
    LoadScene load;
    load.SceneId = "Test";
    EXPECT_EQ(load.TemplatePath(), "EventScene/Scene_Test");
    stage::RoutineHandle loading = Run(load);
    EXPECT_TRUE(Panel().IsBlackShow);
    EXPECT_TRUE(loading.IsRunning()) << "one wait of 0 seconds";
    // Even a wait of 0 seconds resumes only in the next frame, so a load takes exactly one.
    Frames(1);
    EXPECT_FALSE(loading.IsRunning());
    EXPECT_FLOAT_EQ(BlackAlpha(), 1) << "black at once, and it stays";
    ASSERT_NE(game->CurrentScene.get(), nullptr);
    EXPECT_EQ(game->CurrentScene.get(), StoryScenePrefab::Instance());
    EXPECT_EQ(game->CurrentScene->Object().Name(), "Scene_Test");
    EXPECT_NE(SceneSwitchManager::Instance(), nullptr);
    EXPECT_NE(CharacterControl::Instance(), nullptr);
    EXPECT_FALSE(Runner().CurrentPlayable) << "a scene without a timeline player hands none over";

    // A Ref turns false once its object is destroyed, so it can be asked about the old scene after
    // the second load, where a raw pointer would dangle.
    stage::Ref<StoryScenePrefab> first = game->CurrentScene;
    FramesUntilDone(Run(load));
    EXPECT_FALSE(first) << "the previous scene is destroyed";
    EXPECT_TRUE(game->CurrentScene);
    EXPECT_TRUE(problems.Lines().empty()) << problems.All();
}

TEST_F(SceneCommandsTest, LoadSceneOfNoStorySceneSaysSoAndTheStoryGoesOn) {
    for (const char* id : {"Missing", "NoPrefab"}) {
        SCOPED_TRACE(id);
        // Each round starts from a good scene with the black lifted, so the black screen and the
        // missing scene found below come from the failed load.
        LoadTestScene();
        stage::Ref<StoryScenePrefab> previous = game->CurrentScene;
        // Only what this load logs may count towards the single message expected below.
        problems.Clear();
        LoadScene load;
        load.SceneId = id;
        EXPECT_EQ(FramesUntilDone(Run(load)), 1) << "it ends as a good load does";
        EXPECT_EQ(problems.Mentioning(std::string("\"EventScene/Scene_") + id + "\""), 1)
            << problems.All();
        EXPECT_TRUE(Panel().IsBlackShow) << "the black screen stays";
        EXPECT_FALSE(game->CurrentScene);
        // The old scene goes even though no new one takes its place.
        EXPECT_FALSE(previous);
        // The search includes inactive objects, so a rejected scene that was merely switched off
        // would be found too.
        EXPECT_EQ(scene->FindIncludingInactive("Scene_NoPrefab"), nullptr) << "nothing stays";
    }
}

TEST_F(SceneCommandsTest, LeaveSceneFadesToBlackAndDestroysTheScene) {
    LoadTestScene();
    ASSERT_FALSE(Panel().IsBlackShow);
    LeaveScene leave;  // 0.5 s
    // 0.5 s is 32 frames; the scene's three instances are gone as soon as the routine has ended.
    EXPECT_EQ(FramesUntilDone(Run(leave)), WaitFrames(0.5));
    EXPECT_TRUE(Panel().IsBlackShow);
    EXPECT_FLOAT_EQ(BlackAlpha(), 1);
    EXPECT_FALSE(game->CurrentScene);
    EXPECT_EQ(StoryScenePrefab::Instance(), nullptr);
    EXPECT_EQ(SceneSwitchManager::Instance(), nullptr);
    EXPECT_EQ(CharacterControl::Instance(), nullptr);
}

TEST_F(SceneCommandsTest, SetSceneStageSwitchesTheRoomBehindABlackFadeAndLiftsIt) {
    LoadTestScene();
    SetSceneStage stage;
    stage.IsBlackFade = true;
    stage.FadeTime = 0.25f;
    stage.Stage = ESceneType::KitchenRoom;
    stage::RoutineHandle switching = Run(stage);
    // 0.25 s is 16 frames. After 15 the screen is all but black and the old room still stands; the
    // 16th frame makes the switch.
    Frames(WaitFrames(0.25) - 1);
    EXPECT_EQ(SceneSwitchManager::Instance()->CurrentScene, ESceneType::LiveRoom)
        << "not while the screen goes black";
    EXPECT_GT(BlackAlpha(), 0.99f);
    Frames(1);
    EXPECT_EQ(SceneSwitchManager::Instance()->CurrentScene, ESceneType::KitchenRoom)
        << "behind the black screen, which then fades out";
    // Counted from the switch, the fade back out takes another 16 frames.
    EXPECT_EQ(FramesUntilDone(switching), WaitFrames(0.25));
    EXPECT_FALSE(Panel().IsBlackShow) << "the black fade leaves the screen shown";
    EXPECT_FLOAT_EQ(BlackAlpha(), 0);

    // Without a fade it switches in its first step; without a switcher it passes.
    stage.IsBlackFade = false;
    stage.Stage = ESceneType::LiveRoom;
    // FadeTime is still 0.25 here, so this also shows that it is not waited for when IsBlackFade
    // is off.
    EXPECT_FALSE(Run(stage).IsRunning());
    EXPECT_EQ(SceneSwitchManager::Instance()->CurrentScene, ESceneType::LiveRoom);
    // Destroying the scene takes the switcher with it, leaving the command nothing to act on.
    scene->Destroy(game->CurrentScene->Object());
    EXPECT_FALSE(Run(stage).IsRunning());
    // Two events for three runs: the run without a switcher writes none, and neither does the room
    // the scene starts in.
    const std::vector<std::string> rooms = {"\"event\":\"room\",\"room\":\"KitchenRoom\"}",
                                            "\"event\":\"room\",\"room\":\"LiveRoom\"}"};
    std::vector<std::string> seen;
    for (const std::string& event : Events())
        if (event.starts_with("\"event\":\"room\"")) seen.push_back(event);
    EXPECT_EQ(seen, rooms);
}

TEST_F(SceneCommandsTest, CurrentControlPlayAnimPlaysOnTheSceneCharacterThenWaits) {
    LoadTestScene();
    auto& keeper = *InScene("Stage/Keeper").Get<PlaySpriteAnimation>();
    ASSERT_EQ(keeper.CurrentAnimation()->Key, "idle");
    struct Case {
        const char* chara;
        const char* anim;
        const char* playing;
    };
    // Takes the log lines that the unknown character and the unknown animation may cause, keeping
    // them apart from the fixture's own capture.
    testsupport::LogCapture quiet;
    // The order matters, since each case starts from what the last one left: "Nobody" must leave
    // the keeper on "wave", and the unknown animation then clears it.
    for (const Case& c : {Case{"Keeper", "wave", "wave"}, Case{"Nobody", "idle", "wave"},
                          Case{"Keeper", "nothing", nullptr}}) {
        SCOPED_TRACE(c.chara);
        CurrentControlPlayAnim play;
        play.CharaKey = c.chara;
        play.AnimName = c.anim;
        play.IsLoop = true;
        play.WaitTime = 0.5f;
        EXPECT_EQ(FramesUntilDone(Run(play)), WaitFrames(0.5)) << "it waits in every case";
        if (c.playing)
            EXPECT_EQ(keeper.CurrentAnimation()->Key, c.playing);
        else
            EXPECT_EQ(keeper.CurrentAnimation(), nullptr);
    }
}

TEST_F(SceneCommandsTest, TheControlCommandsSetTheCharactersStateAndTheExploration) {
    LoadTestScene();
    CharacterControl& character = *CharacterControl::Instance();
    struct Case {
        const char* what;
        bool explore, active;
        EState state;
        bool exploring;
    };
    // The rows run in order on one character. Only the CharaExploreActive rows may change the
    // exploration flag, so it stays false through the first two although the character starts to
    // move.
    const Case cases[] = {
        {"SetCharaterControl on", false, true, EState::Move, false},
        {"SetCharaterControl off", false, false, EState::Stop, false},
        {"CharaExploreActive on", true, true, EState::Move, true},
        {"CharaExploreActive off", true, false, EState::Stop, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetCharaterControl control;
        CharaExploreActive explore;
        control.IsActive = explore.IsActive = c.active;
        // The two commands are different types, so both are cast to their common base for the
        // conditional to have one type.
        const INovelsSet& command = c.explore ? static_cast<const INovelsSet&>(explore)
                                              : static_cast<const INovelsSet&>(control);
        EXPECT_FALSE(Run(command).IsRunning()) << "ends at once";
        EXPECT_EQ(character.State, c.state);
        EXPECT_EQ(CharaterData::IsExplore, c.exploring);
    }
    std::vector<std::string> explore;
    for (const std::string& event : Events())
        if (event.starts_with("\"event\":\"explore\"")) explore.push_back(event);
    // One pair for four commands: SetCharaterControl moves and stops the character without writing
    // an explore event.
    EXPECT_EQ(explore, (std::vector<std::string>{"\"event\":\"explore\",\"state\":\"started\"}",
                                                 "\"event\":\"explore\",\"state\":\"ended\"}"}));

    // Without a character they still set the exploration flag.
    scene->Destroy(game->CurrentScene->Object());
    CharaExploreActive on;
    on.IsActive = true;
    EXPECT_FALSE(Run(on).IsRunning());
    EXPECT_TRUE(CharaterData::IsExplore);
}

TEST_F(SceneCommandsTest, WaitCharaExploreOverWaitsAtLeastAFrameAndStopsTheCharacter) {
    LoadTestScene();
    CharacterControl& character = *CharacterControl::Instance();
    WaitCharaExploreOver wait;
    // The command's first step switches exploration on and sets the character moving, so both can
    // be checked before a frame has run.
    stage::RoutineHandle waiting = Run(wait);
    EXPECT_TRUE(CharaterData::IsExplore);
    EXPECT_EQ(character.State, EState::Move);
    // Ended before its first frame: it still waits that frame.
    CharaterData::IsExplore = false;
    EXPECT_TRUE(waiting.IsRunning());
    Frames(1);
    EXPECT_FALSE(waiting.IsRunning());
    EXPECT_EQ(character.State, EState::Stop);

    // It goes on while exploring, and ends the frame after an item's section ends it.
    waiting = Run(wait);
    Seconds(1);
    EXPECT_TRUE(waiting.IsRunning());
    CharaExploreActive end;  // IsActive false
    ASSERT_FALSE(Run(end).IsRunning());
    // The flag is already false, but the waiting routine looks at it again only when a frame
    // resumes it.
    EXPECT_TRUE(waiting.IsRunning());
    Frames(1);
    EXPECT_FALSE(waiting.IsRunning());
}

TEST_F(SceneCommandsTest, CheckItemWaitsForTheCollectedCount) {
    CheckItem none;  // CheckCount 0
    EXPECT_FALSE(Run(none).IsRunning()) << "0 ends at once";
    CheckItem two;
    two.CheckCount = 2;
    // The count is static and set directly, standing in for collected items; one of two is not
    // enough, so the routine keeps waiting.
    CharaterData::CollectItemCount = 1;
    stage::RoutineHandle checking = Run(two);
    Seconds(1);
    EXPECT_TRUE(checking.IsRunning());
    CharaterData::CollectItemCount = 2;
    Frames(1);
    EXPECT_FALSE(checking.IsRunning());
}

TEST_F(SceneCommandsTest, SetPlayerEnterDoorTakesTheCharacterThroughTheDoorItStandsAt) {
    SetPlayerEnterDoor enter;
    EXPECT_FALSE(Run(enter).IsRunning()) << "no character: it ends at once";
    LoadTestScene();
    stage::SceneObject& walker = CharacterControl::Instance()->Object();
    // At x = 7 the character stands at the living room's door. The two frames let the physics
    // begin the contact, without which the command would find no door.
    walker.GetTransform().SetPosition({7, 0, 0});
    Frames(2);
    // The sequence's waits are rounded up to whole frames one by one: 20 + 7 + 20 + 20 = 67, where
    // a single wait of 1 s would take 64.
    EXPECT_EQ(FramesUntilDone(Run(enter)), kDoorFrames);
    EXPECT_EQ(SceneSwitchManager::Instance()->CurrentScene, ESceneType::KitchenRoom);
    EXPECT_EQ(walker.GetTransform().Position().x, 23);
}

// With the character touching nothing the command cannot take it anywhere: it says so once,
// naming itself and the section's file, and the story goes on.
TEST_F(SceneCommandsTest, SetPlayerEnterDoorTouchingNothingWarnsOnceNamingTheSection) {
    LoadTestScene();
    // Chapter 1, section 1, counted from 0, is "Story/Ch1/Horn", the name the warning has to give.
    NovelsConfig::Shared()->Chapters = {{{"Story/Ch0/Title"}},
                                        {{"Story/Ch1/Dock", "Story/Ch1/Horn"}}};
    SaveManager::Instance()->Cfg->ChapterIndex = 1;
    SaveManager::Instance()->Cfg->SectionIndex = 1;
    CharacterControl& character = *CharacterControl::Instance();
    // Far from both rooms' objects; after the two frames any contact from the starting place has
    // ended as well.
    character.Object().GetTransform().SetPosition({-40, 0, 0});
    Frames(2);
    ASSERT_TRUE(character.TouchSceneObjects().empty());
    problems.Clear();

    EXPECT_EQ(FramesUntilDone(Run(SetPlayerEnterDoor())), 0) << "it ends at once";
    // An ASSERT rather than an EXPECT, because the first message is read by index below.
    ASSERT_EQ(problems.Lines().size(), 1u) << problems.All();
    EXPECT_EQ(problems.Count(stage::LogKind::Warning), 1);
    const std::string said = problems.Messages()[0];
    for (const char* part : {"SetPlayerEnterDoor", "\"Story/Ch1/Horn\"", "touches no door"})
        EXPECT_NE(said.find(part), std::string::npos) << part << " in: " << said;
    EXPECT_EQ(SceneSwitchManager::Instance()->CurrentScene, ESceneType::LiveRoom);
}

}  // namespace
}  // namespace exploretest
