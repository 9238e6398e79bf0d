/*
 * Runs the story's commands one by one in a booted game and checks how many frames they take and
 * what they leave behind in the panels, the save, the title and the music. Run starts a command as
 * a routine on CommandHost and hands back its handle; the tests then step the scene themselves
 * with Frames or FramesUntilDone. The step is fixed, so a duration can be checked to the frame.
 * AudioSetTest adds music that is already playing when a test begins.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "audio/AudioManager.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Scene.h"
#include "engine/data/Template.h"
#include "engine/tween/Tween.h"
#include "engine/ui/EventSystem.h"
#include "game/GameManager.h"
#include "game/UITitlePanel.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"
#include "story/StoryCommands.h"
#include "story_ui/UINovelsPanel.h"
#include "story_ui/UIPopupWindow.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/game/GameTestSupport.h"
#include "timeline/StoryScenePrefab.h"

namespace {

// 16 frames are one second, exactly.
constexpr double kDt = 1.0 / 16;
constexpr int CommandFramesOf(double seconds) {
    return int(seconds / kDt + 0.5);
}

class CommandHost : public stage::Behaviour {
    STAGE_BEHAVIOUR(CommandHost, stage::Behaviour)
};

// The game booted from its own start scene and templates, in the title, with a story of no
// chapters (so the title's runner plays nothing and the commands are run here, by hand).
class StoryCommandsTest : public gametest::SaveFixture {
protected:
    void SetUp() override {
        SaveFixture::SetUp();
        // Has to be in place before the frame at the end of SetUp, which enters the title and with
        // it starts a runner.
        NovelsConfig::SetInstance(std::make_shared<NovelsConfig>());
        scene = std::make_unique<stage::Scene>();
        // The systems are added before Instantiate, so the start scene's behaviours come into a
        // scene that already has them.
        scene->AddSystem<stage::Audio>(*scene);
        stage::TweenSystem::Of(*scene);
        stage::AnimatorSystem::Of(*scene);
        stage::EventSystem::Of(*scene);
        ASSERT_TRUE(stage::Template::Instantiate(GameManager::StartScenePath, *scene));
        game = GameManager::Instance();
        // Checked here because the accessors below dereference these instances without a test. On
        // failure the log is printed with the message.
        ASSERT_TRUE(game && UINovelsPanel::Instance() && UITitlePanel::Instance() &&
                    UIPopupWindow::Instance() && AudioManager::Instance())
            << testing::PrintToString(Logged());
        host = &scene->CreateObject("CommandHost").AddBehaviour<CommandHost>();
        Frames(1);  // enters the title
        ASSERT_TRUE(game->IsTitle());
    }
    void TearDown() override {
        // The scene goes first, while the configuration and the save fixture are still up. The
        // host pointer must not be used after this.
        scene.reset();
        NovelsConfig::SetInstance(nullptr);
        SaveFixture::TearDown();
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene->Frame(kDt);
    }
    // The command is taken by reference and a suspended routine may still need it, so keep a
    // command that takes several frames alive until it has ended.
    stage::RoutineHandle Run(const INovelsSet& command) {
        return host->StartRoutine(command.Run());
    }
    // Returns 0 for a routine that has already ended. One that never ends returns the limit, which
    // shows up as a wrong count and not as a hang.
    int FramesUntilDone(const stage::RoutineHandle& handle, int limit = 2000) {
        int frames = 0;
        for (; handle.IsRunning() && frames < limit; ++frames)
            scene->Frame(kDt);
        return frames;
    }

    UINovelsPanel& Panel() { return *UINovelsPanel::Instance(); }
    stage::GroupAlpha& TitleGroup() { return *UITitlePanel::Instance()->Group; }
    stage::SceneObject& TitleObject() { return UITitlePanel::Instance()->Object(); }
    AudioManager& Audio() { return *AudioManager::Instance(); }

    // The game's own start scene and templates, over the game fixtures' root.
    testsupport::ScopedResourceRoot contentRoot{"content"};
    std::unique_ptr<stage::Scene> scene;
    GameManager* game = nullptr;
    CommandHost* host = nullptr;
};

TEST_F(StoryCommandsTest, WaitStartGameConsumesTheStartSoTheNextOneWaitsAgain) {
    WaitStartGame wait;
    game->StartGame();
    EXPECT_FALSE(Run(wait).IsRunning());
    EXPECT_FALSE(game->IsGameStart);

    stage::RoutineHandle second = Run(wait);
    // If the first start had not been used up, the second wait would have ended at once, like the
    // first.
    Frames(5);
    EXPECT_TRUE(second.IsRunning());
    game->StartGame();
    Frames(1);
    EXPECT_FALSE(second.IsRunning());
    EXPECT_FALSE(game->IsGameStart);
}

TEST_F(StoryCommandsTest, LeaveTitleFadesTheTitleOutAtItsSpeedThenShowsTheStoryPanel) {
    ASSERT_EQ(TitleGroup().Alpha(), 1);
    ASSERT_FALSE(Panel().Object().ActiveSelf());
    LeaveTitle leave;  // 0.5 alpha per second: two seconds, the first step included
    stage::RoutineHandle fading = Run(leave);
    // A step takes 0.5 / 16 = 1/32 of alpha, and Run has already made the first. Thirty frames
    // bring that to 31 steps and leave 1/32; the next frame reaches 0.
    Frames(CommandFramesOf(2.0) - 2);
    EXPECT_TRUE(fading.IsRunning());
    EXPECT_GT(TitleGroup().Alpha(), 0);
    EXPECT_FALSE(Panel().Object().ActiveSelf());
    Frames(1);
    EXPECT_FALSE(fading.IsRunning());
    EXPECT_EQ(TitleGroup().Alpha(), 0);
    EXPECT_TRUE(Panel().Object().ActiveSelf());
    // The title stays active, only transparent.
    EXPECT_TRUE(TitleObject().ActiveSelf());

    // A title already at 0 shows the story panel and ends at once.
    Panel().Object().SetActive(false);
    EXPECT_FALSE(Run(leave).IsRunning());
    EXPECT_TRUE(Panel().Object().ActiveSelf());
}

TEST_F(StoryCommandsTest, BackToTitleDeletesTheSaveAndStartsAFreshRunnerAtOnce) {
    // Kept just to compare addresses with the runner that takes its place.
    NovelsManager* storyRunner = NovelsManager::Instance();
    game->StartGame();
    SaveManager::Instance()->Cfg->ChapterIndex = 1;
    SaveManager::Instance()->Cfg->SectionIndex = 2;
    // A setting and not a position: it has to survive the deletion that puts the section back to
    // 0.
    SaveManager::Instance()->Cfg->CharSpeed = 45;
    ASSERT_TRUE(SaveManager::Instance()->Save());

    EXPECT_FALSE(Run(BackToTitle()).IsRunning());
    EXPECT_FALSE(SaveManager::Instance()->IsHasSave());
    EXPECT_NE(NovelsManager::Instance(), storyRunner);
    EXPECT_TRUE(game->IsTitle());
    EXPECT_EQ(SaveManager::Instance()->Cfg->SectionIndex, 0);
    EXPECT_EQ(SaveManager::Instance()->Cfg->CharSpeed, 45);
}

TEST_F(StoryCommandsTest, EnterTitlePanelBlacksOutThenRemovesTheSceneAndEntersTheTitle) {
    game->StartGame();
    Panel().Object().SetActive(true);
    auto& storyScene = scene->CreateObject("Scene_1").AddBehaviour<StoryScenePrefab>();
    game->CurrentScene = &storyScene;
    NovelsManager* storyRunner = NovelsManager::Instance();

    EnterTitlePanel enter;
    stage::RoutineHandle entering = Run(enter);
    EXPECT_TRUE(Panel().IsBlackShow);
    // Fifteen of the sixteen frames in a second: scene and runner must still be the old ones here.
    // Both change in the next frame, the one in which the routine ends.
    Frames(CommandFramesOf(1.0) - 1);
    EXPECT_TRUE(entering.IsRunning());
    EXPECT_TRUE(game->CurrentScene);
    EXPECT_EQ(NovelsManager::Instance(), storyRunner);

    Frames(1);
    EXPECT_FALSE(entering.IsRunning());
    EXPECT_FALSE(game->CurrentScene);
    EXPECT_NE(NovelsManager::Instance(), storyRunner);
    EXPECT_TRUE(game->IsTitle());
    // The black screen is left up.
    EXPECT_TRUE(Panel().IsBlackShow);
    EXPECT_EQ(Panel().CanvasGroup_Black->Alpha(), 1);
}

TEST_F(StoryCommandsTest, PanelCommandsWaitForThePanelsFadesAndDelaysForTheirTime) {
    Panel().Object().SetActive(true);
    auto show = [](float fadeTime) {
        auto command = std::make_shared<BlackScreen>();
        command->IsShow = true;
        command->FadeTime = fadeTime;
        return command;
    };
    // IsShow keeps its default, which makes this a command to hide.
    auto hide = std::make_shared<BlackScreen>();
    hide->FadeTime = 0.5f;
    auto delay = [](float time) {
        auto command = std::make_shared<Delay>();
        command->DelayTime = time;
        return command;
    };
    struct Case {
        const char* Name;
        std::shared_ptr<INovelsSet> Command;
        int Frames;
        // Read right after Run, before any frame has passed.
        bool BlackShownAtOnce;
    };
    // The rows share one panel, so their order matters: the black screen shown by the first two is
    // up until the third hides it, and it has to stay down for the rest.
    const Case cases[] = {
        {"the default fade time switches at once (one wait of nothing)", show(0), 1, true},
        {"-1 fades over the panel's own time", show(-1), CommandFramesOf(0.3), true},
        {"hiding an empty black screen fades it once", hide, CommandFramesOf(0.5), false},
        {"closing the dialog box waits the panel's time", std::make_shared<CloseNovelsPanel>(),
         CommandFramesOf(0.3), false},
        {"a delay", delay(0.5f), CommandFramesOf(0.5), false},
        {"a delay of nothing still waits a frame", delay(0), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        stage::RoutineHandle running = Run(*c.Command);
        EXPECT_EQ(Panel().IsBlackShow, c.BlackShownAtOnce);
        EXPECT_EQ(FramesUntilDone(running), c.Frames);
    }
}

TEST_F(StoryCommandsTest, CloseNovelsPanelForgetsTheCacheAndPopupCloseClosesEveryWindow) {
    Panel().Object().SetActive(true);
    stage::RoutineHandle entered = host->StartRoutine(Panel().DialogEnter(EDialogType::DialogBox));
    EXPECT_FALSE(entered.IsRunning());
    // The text is put in the panel and in the runner's cache, because the command has to clear
    // both.
    Panel().SetContent(UINovelsPanel::EShowType::Dialog, "Hello.");
    NovelsManager::Instance()->CacheContent = "Hello.";
    // The temporary command lives to the end of this statement, so it is still there while the
    // frames are stepped.
    FramesUntilDone(Run(CloseNovelsPanel()));
    EXPECT_FALSE(Panel().IsDialogShow);
    EXPECT_EQ(Panel().Text_Dialog->GetText(), "");
    EXPECT_EQ(NovelsManager::Instance()->CacheContent, "");

    UIPopupWindow& popups = *UIPopupWindow::Instance();
    popups.CreateWindow();
    popups.CreateWindow();
    EXPECT_FALSE(Run(PopupClose()).IsRunning());
    EXPECT_EQ(popups.OpenCount(), 0u);
    // Closed windows are kept in the pool, so both are counted there.
    EXPECT_EQ(popups.PooledCount(), 2u);
}

class AudioSetTest : public StoryCommandsTest {
protected:
    void SetUp() override {
        StoryCommandsTest::SetUp();
        Frames(CommandFramesOf(0.5));  // the title music's fade-in ends
        first.AudioClip = stage::testing::Tone("First", 60);
        first.Volume = 0.8f;
        second.AudioClip = stage::testing::Tone("Second", 60);
        sound.AudioClip = stage::testing::Tone("Knock", 30);
        // First is in play when a test begins. Its volume of 0.8 sets it apart from second, which
        // keeps the default of 1.
        Audio().SetBgm(first);
        Frames(1);
    }

    // Each command carries one sound, so UsingSounds() grows by one per run for as long as the
    // earlier sounds go on playing.
    AudioSet Music(AudioClipData bgm) {
        AudioSet command;
        command.IsSetBgm = true;
        command.Bgm = std::move(bgm);
        command.AudioDatas = {sound};
        return command;
    }
    const stage::AudioClip* Playing() { return Audio().BgmSource->Clip.get(); }
    float Volume() { return Audio().BgmSource->Volume; }

    AudioClipData first, second, sound;
};

TEST_F(AudioSetTest, TheSameClipLeavesTheMusicAloneAndStillPlaysTheSounds) {
    // Shares the clip alone and has the default volume, so the 0.8 below shows that the new
    // record's volume is not applied either.
    AudioClipData same;
    same.AudioClip = first.AudioClip;
    EXPECT_FALSE(Run(Music(same)).IsRunning());
    // Longer than the 3 s after which a cross-fade changes the clip, so a change started by
    // mistake would show.
    Frames(CommandFramesOf(4.0));
    EXPECT_EQ(Playing(), first.AudioClip.get());
    EXPECT_FLOAT_EQ(Volume(), 0.8f);
    EXPECT_EQ(Audio().UsingSounds().size(), 1u);
}

TEST_F(AudioSetTest, AnEmptyClipFadesTheMusicOutOverOneSecond) {
    // The command ends at once and the fade runs on after it, so the fade is timed by frames and
    // not by the handle.
    EXPECT_FALSE(Run(Music(AudioClipData())).IsRunning());
    Frames(CommandFramesOf(1.0) - 1);
    EXPECT_EQ(Playing(), first.AudioClip.get());
    EXPECT_GT(Volume(), 0);
    Frames(1);
    EXPECT_EQ(Playing(), nullptr);
    EXPECT_EQ(Audio().UsingSounds().size(), 1u);
}

TEST_F(AudioSetTest, AnotherClipCrossFadesInSixSecondsAndWithoutBgmTheMusicStays) {
    EXPECT_FALSE(Run(Music(second)).IsRunning());
    // The first 3 s fade the old clip out. The source changes clip on the 48th frame, with the
    // volume near 0, and the other 3 s raise it to the new clip's volume.
    Frames(CommandFramesOf(3.0) - 1);
    EXPECT_EQ(Playing(), first.AudioClip.get());
    Frames(1);
    EXPECT_EQ(Playing(), second.AudioClip.get());
    EXPECT_LT(Volume(), 0.1f);
    Frames(CommandFramesOf(3.0));
    EXPECT_FLOAT_EQ(Volume(), 1.0f);

    // Without IsSetBgm only the sounds play.
    AudioSet sounds = Music(first);
    // Bgm still holds First, so it is the cleared flag that keeps Second playing.
    sounds.IsSetBgm = false;
    EXPECT_FALSE(Run(sounds).IsRunning());
    Frames(CommandFramesOf(4.0));
    EXPECT_EQ(Playing(), second.AudioClip.get());
    // One sound from each of the two commands; the first is still in use about ten seconds after
    // it began.
    EXPECT_EQ(Audio().UsingSounds().size(), 2u);
}

}  // namespace
