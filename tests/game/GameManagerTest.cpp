#include "explore/CharaterData.h"
#include "game/GameManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "FlowWorld.h"
#include "engine/ui/GroupAlpha.h"
#include "foundation/GameHelper.h"
#include "foundation/UIRoot.h"
#include "game/UITitlePanel.h"
#include "timeline/StoryScenePrefab.h"

namespace flowtest {
namespace {

class GameManagerTest : public FlowWorld {
protected:
    UITitlePanel& Title() { return *UITitlePanel::Instance(); }
    stage::SceneObject& Button(const stage::Ref<stage::Button>& button) {
        return button.get()->Object();
    }
    bool TitleShown() { return game->TitlePanelObject()->ActiveSelf(); }
    bool StoryShown() { return game->NovelsPanelObject()->ActiveSelf(); }
    float TitleAlpha() { return Title().Group.get()->Alpha(); }

    // A saved record with settings a fresh one would not have.
    static SaveConfig Saved(int chapter, int section) {
        return {.ChapterIndex = chapter,
                .SectionIndex = section,
                .BgmVolume = 40,
                .CharSpeed = 35,
                .ForceTextWait = 900,
                .IsSkip = true};
    }
};

// The order binds: the save owner before the UI root, the UI root before the panels go under
// its anchors, the audio manager before the first frame's music. Nothing shows before that
// frame, and Continue is decided from the store.
TEST_F(GameManagerTest, BootBuildsInItsBindingOrderAndShowsNothingUntilTheFirstFrame) {
    Boot();
    EXPECT_EQ(BootProbe::Journal, (std::vector<std::string>{
                                      "UIRoot: save ui",
                                      "AudioManager: save ui audio",
                                      "UINovelsPanel: save ui audio",
                                      "UITitlePanel: save ui audio title",
                                  }));
    UIRoot& root = *UIRoot::Instance();
    EXPECT_EQ(game->NovelsPanelObject()->Parent(), root.Trans_NovelsPoint.get());
    EXPECT_EQ(game->TitlePanelObject()->Parent(), root.Trans_TitlePoint.get());
    EXPECT_FALSE(StoryShown());
    EXPECT_FALSE(TitleShown());
    EXPECT_FALSE(Button(Title().Button_Continue).ActiveSelf());
    EXPECT_EQ(Runner(), nullptr);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(Logged().empty()) << log.All();
}

// Continue follows the store at the title: decided at boot and whenever the title opens (after
// BackTitle deleted the save: hidden; back at the title from a story that wrote a checkpoint:
// shown, so a player who began with no save can go on), and while the title shows (the runner
// that entered the title leaves its checkpoint in the same frame, after the title opened).
TEST_F(GameManagerTest, ContinueIsShownWhileTheStoreHoldsASaveAtTheTitle) {
    StoreRecord(Saved(0, 0));
    Boot();
    EXPECT_TRUE(Button(Title().Button_Continue).ActiveSelf());
    Frames(1);
    game->BackTitle();
    EXPECT_FALSE(SaveManager::Instance()->IsHasSave());
    EXPECT_FALSE(Button(Title().Button_Continue).ActiveSelf());

    // A story with a checkpoint, back at the title.
    game->StartGame();
    Frames(2);
    game->LeaveTitle();
    Record().ChapterIndex = 1;
    Record().SectionIndex = 1;
    SaveManager::Instance()->Save();
    game->EnterTitle();
    EXPECT_TRUE(Button(Title().Button_Continue).ActiveSelf());

    // The title opens with no save, and a checkpoint is written just after it.
    game->BackTitle();
    Frames(1);
    EXPECT_FALSE(Button(Title().Button_Continue).ActiveSelf());
    SaveManager::Instance()->Save();
    Frames(1);
    EXPECT_TRUE(Button(Title().Button_Continue).ActiveSelf());
}

TEST_F(GameManagerTest, TheFirstFrameEntersTheTitleWithItsMusicAndARunnerAtTheTitleSection) {
    Boot();
    Frames(1);
    EXPECT_TRUE(game->IsTitle());
    EXPECT_TRUE(TitleShown());
    EXPECT_FALSE(StoryShown());
    ASSERT_NE(Runner(), nullptr);
    EXPECT_EQ(Runner()->Object().Name(), "NovelsManager");
    EXPECT_EQ(Runner()->Object().Parent(), nullptr);
    EXPECT_EQ(Position(), std::make_pair(0, 0));
    EXPECT_EQ(AudioManager::Instance()->CurrentBgm, "Title");
    EXPECT_EQ(events, (std::vector<std::string>{"title entered"}));
}

// Start raises the request and the title section consumes it on the next step; from then on
// Continue and quit are ignored, whoever presses them.
TEST_F(GameManagerTest, StartIsConsumedByTheTitleSectionAndEndsTheTitle) {
    Boot();
    Frames(1);
    stage::Ref<NovelsManager> titleRunner(Runner());
    Tap(Button(Title().Button_Start));
    Frames(2);
    EXPECT_FALSE(game->IsGameStart);
    EXPECT_FALSE(game->IsTitle());
    EXPECT_EQ(Position(), std::make_pair(1, 0));
    EXPECT_EQ(Runner(), titleRunner.get());

    game->ContinueGame();
    Tap(Button(Title().Button_Over));
    Frames(2);
    EXPECT_EQ(Runner(), titleRunner.get());
    EXPECT_EQ(Position(), std::make_pair(1, 0));
    EXPECT_FALSE(game->IsGameStart);
    EXPECT_FALSE(scene->QuitRequested());
    EXPECT_EQ(events, (std::vector<std::string>{"title entered", "title left"}));
}

// A record at chapter 0, section 0 has nothing to resume: Continue is Start, the title runner
// goes on, and the record is read again from the store.
TEST_F(GameManagerTest, ContinueAtTheTitlePositionIsStart) {
    StoreRecord(Saved(0, 0));
    Boot();
    Frames(1);
    stage::Ref<NovelsManager> titleRunner(Runner());
    Record().BgmVolume = 99;
    Tap(Button(Title().Button_Continue));
    Frames(2);
    EXPECT_EQ(Runner(), titleRunner.get());
    EXPECT_FALSE(game->IsGameStart);
    EXPECT_EQ(Position(), std::make_pair(1, 0));
    EXPECT_EQ(Record().BgmVolume, 40);
    EXPECT_TRUE(TitleShown());  // the title section's own fade hides it
}

// A saved position: the title is hidden and the story shown at once, the current story scene
// and the title runner are destroyed, and a new runner resumes at the record's position.
TEST_F(GameManagerTest, ContinueAtASavedPositionReplacesTheTitleRunner) {
    StoreRecord(Saved(2, 3));
    Boot();
    Frames(1);
    stage::Ref<NovelsManager> titleRunner(Runner());
    stage::SceneObject& storyScene = scene->CreateObject("Scene_Test");
    game->CurrentScene = &storyScene.AddBehaviour<StoryScenePrefab>();
    stage::Ref<stage::SceneObject> storySceneRef(&storyScene);

    Tap(Button(Title().Button_Continue));
    Frames(2);
    EXPECT_FALSE(titleRunner);
    EXPECT_FALSE(storySceneRef);
    EXPECT_FALSE(game->CurrentScene);
    ASSERT_NE(Runner(), nullptr);
    EXPECT_EQ(Position(), std::make_pair(2, 3));
    EXPECT_EQ(Record(), Saved(2, 3));
    EXPECT_FALSE(TitleShown());
    EXPECT_TRUE(StoryShown());
    EXPECT_FALSE(game->IsGameStart);
    // The resumed section is a checkpoint: both indexes are non-zero.
    EXPECT_EQ(events, (std::vector<std::string>{"title entered", "title left", "save 2 3"}));

    stage::Ref<NovelsManager> resumed(Runner());
    game->ContinueGame();
    game->EndGame();
    Frames(1);
    EXPECT_EQ(Runner(), resumed.get());
    EXPECT_FALSE(scene->QuitRequested());
}

// Back to the title: the save is gone from the store (a restart hides Continue), the position
// in memory is reset, the settings stay, and the title shows opaque again over a hidden story
// panel. The runner that asked keeps running. Continue is then Start, and quit quits.
TEST_F(GameManagerTest, BackTitleDeletesTheSaveKeepsTheSettingsAndReturnsToAnOpaqueTitle) {
    StoreRecord(Saved(1, 1));
    Boot();
    Frames(1);
    game->ContinueGame();
    Frames(1);
    stage::Ref<NovelsManager> storyRunner(Runner());
    Title().Group.get()->SetAlpha(0);  // as the title section's fade left it
    Record().BgmVolume = 55;

    game->BackTitle();
    EXPECT_FALSE(SaveManager::Instance()->IsHasSave());
    EXPECT_EQ(Record(), (SaveConfig{.ChapterIndex = 0,
                                    .SectionIndex = 0,
                                    .BgmVolume = 55,
                                    .CharSpeed = 35,
                                    .ForceTextWait = 900,
                                    .IsSkip = true}));
    EXPECT_TRUE(game->IsTitle());
    EXPECT_TRUE(TitleShown());
    EXPECT_EQ(TitleAlpha(), 1);
    EXPECT_FALSE(StoryShown());
    EXPECT_TRUE(storyRunner);
    EXPECT_NE(Runner(), storyRunner.get());
    EXPECT_EQ(std::count(events.begin(), events.end(), "title entered"), 2);

    stage::Ref<NovelsManager> titleRunner(Runner());
    Frames(1);
    EXPECT_EQ(Position(), std::make_pair(0, 0));
    game->ContinueGame();
    Frames(1);
    EXPECT_EQ(Runner(), titleRunner.get());
    EXPECT_EQ(Position(), std::make_pair(1, 0));

    game->BackTitle();
    Tap(Button(Title().Button_Over));
    Frames(2);
    EXPECT_TRUE(scene->QuitRequested());

    // A restart with the same database finds no save.
    scene.reset();
    SaveManager::DestroyInstance();
    Boot();
    EXPECT_FALSE(Button(Title().Button_Continue).ActiveSelf());
}

// A story command entering the title from inside the story: a new runner at the title section,
// the old one left running, the title opaque, the story panel left as it was.
TEST_F(GameManagerTest, EnterTitleFromTheStoryStartsANewRunnerAndStopsNone) {
    Boot();
    Frames(1);
    game->StartGame();
    Frames(1);
    game->LeaveTitle();
    Title().Group.get()->SetAlpha(0);
    stage::Ref<NovelsManager> storyRunner(Runner());

    game->EnterTitle();
    EXPECT_TRUE(storyRunner);
    EXPECT_NE(Runner(), storyRunner.get());
    EXPECT_TRUE(TitleShown());
    EXPECT_EQ(TitleAlpha(), 1);
    EXPECT_TRUE(StoryShown());
    EXPECT_TRUE(game->IsTitle());
    Frames(1);
    EXPECT_EQ(Position(), std::make_pair(0, 0));
}

// The exploration's item count and flag are the ended story's: a story started or continued
// after it (a second play in the same run) counts its own items from none.
TEST_F(GameManagerTest, AStoryStartedOrContinuedCountsItsItemsAfresh) {
    Boot();
    Frames(1);
    CharaterData::CollectItemCount = 5;
    CharaterData::IsExplore = true;
    game->StartGame();
    EXPECT_EQ(CharaterData::CollectItemCount, 0);
    EXPECT_FALSE(CharaterData::IsExplore);
}

// A second Start while the title fades out leaves a request that nobody takes. Entering the title
// again, from a story command or back to the title, drops it: the title is shown, opaque and
// answering when the title section takes its first step, and that section waits for Start.
TEST_F(GameManagerTest, EnteringTheTitleDropsAStaleStartAndIsReadyBeforeTheTitleSection) {
    const struct {
        const char* Name;
        void (*Enter)(GameManager& game);
    } entries[] = {{"EnterTitle", [](GameManager& game) { game.EnterTitle(); }},
                   {"BackTitle", [](GameManager& game) { game.BackTitle(); }}};
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.Name);
        scene.reset();
        ResetSingletons();
        Boot();
        Frames(1);
        Tap(Button(Title().Button_Start));
        Frames(2);
        ASSERT_EQ(Position(), std::make_pair(1, 0));
        Tap(Button(Title().Button_Start));
        Frames(2);
        ASSERT_TRUE(game->IsGameStart);
        Title().Group.get()->SetAlpha(0);  // as the title section's fade left it

        struct Seen {
            bool Shown;
            float Alpha;
            bool Answering;
            bool StartPending;
        };
        std::vector<Seen> atTitleSection;
        transcript->AddObserver([&](const Transcript::Event& event) {
            if (event.Name == "section" && event.Find("chapter")->Value == "0")
                atTitleSection.push_back(
                    {TitleShown(), TitleAlpha(), game->IsTitle(), game->IsGameStart});
        });
        entry.Enter(*game);
        ASSERT_EQ(atTitleSection.size(), 1u);
        EXPECT_TRUE(atTitleSection[0].Shown);
        EXPECT_EQ(atTitleSection[0].Alpha, 1);
        EXPECT_TRUE(atTitleSection[0].Answering);
        EXPECT_FALSE(atTitleSection[0].StartPending);

        Frames(3);
        EXPECT_EQ(Position(), std::make_pair(0, 0));
        EXPECT_TRUE(game->IsTitle());
        Tap(Button(Title().Button_Start));
        Frames(2);
        EXPECT_EQ(Position(), std::make_pair(1, 0));
    }
}

// The author's shortcut straight into the story: no title, no title music.
TEST_F(GameManagerTest, SkipTitleToStartsTheStoryThereOnTheFirstFrame) {
    Boot();
    game->SkipTitleTo(2, 3);
    Frames(1);
    EXPECT_FALSE(game->IsTitle());
    EXPECT_FALSE(TitleShown());
    EXPECT_TRUE(StoryShown());
    EXPECT_EQ(Position(), std::make_pair(2, 3));
    EXPECT_EQ(AudioManager::Instance()->CurrentBgm, "");
    EXPECT_EQ(events, (std::vector<std::string>{"save 2 3"}));
}

// A story scene opened without the normal boot builds what its timeline needs from the boot's
// own steps: nothing of them leans on a game manager, the panel goes under its anchor, and the
// runner waits for a story.
TEST_F(GameManagerTest, TheBootStepsBuildAStandAloneStorySceneWithoutAGameManager) {
    scene = std::make_unique<stage::Scene>();
    stage::TweenSystem::Of(*scene);
    ASSERT_NE(GameManager::CreateUIRoot(), nullptr);
    ASSERT_NE(GameManager::CreateAudioManager(), nullptr);
    stage::SceneObject* panel = GameManager::CreateNovelsPanel();
    ASSERT_NE(panel, nullptr);
    NovelsManager& runner = GameManager::CreateNovelsManager(*scene);
    Frames(2);

    EXPECT_FALSE(GameManager::HasInstance());
    EXPECT_TRUE(AudioManager::HasInstance());
    EXPECT_EQ(panel->Parent(), UIRoot::Instance()->Trans_NovelsPoint.get());
    EXPECT_EQ(NovelsManager::Instance(), &runner);
    EXPECT_EQ(runner.Object().Name(), "NovelsManager");
    EXPECT_EQ(runner.Object().Parent(), nullptr);
    EXPECT_FALSE(runner.MainCoroutine.IsRunning());
    EXPECT_TRUE(Logged().empty()) << Logged()[0];

    // Without a UI root a panel still comes, at the scene root, and the boot says why.
    scene = std::make_unique<stage::Scene>();
    stage::SceneObject* loose = GameManager::CreateTitlePanel();
    ASSERT_NE(loose, nullptr);
    EXPECT_EQ(loose->Parent(), nullptr);
    ASSERT_EQ(Logged().size(), 1u);
    EXPECT_NE(Logged()[0].find("no anchor for \"Prefabs/UI/Novels/UITitlePanel\""),
              std::string::npos)
        << Logged()[0];
}

TEST_F(GameManagerTest, MissingBootAssetsNamesEveryPathThatDoesNotLoadInBootOrder) {
    EXPECT_TRUE(GameManager::MissingBootAssets().empty());

    testsupport::ScopedResourceRoot empty(folder.Path());
    ResetSingletons();
    EXPECT_EQ(GameManager::MissingBootAssets(),
              (std::vector<std::string>{
                  "Scenes/Start", "Prefabs/Base/UIRoot", "Prefabs/Base/AudioManager",
                  "Prefabs/UI/Novels/UINovelsPanel", "Prefabs/UI/Novels/UITitlePanel",
                  "Config/GlobalConfig", "Config/NovelsConfig"}));
}

}  // namespace
}  // namespace flowtest
