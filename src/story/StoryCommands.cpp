#include "story/StoryCommands.h"

#include "audio/AudioManager.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/GroupAlpha.h"
#include "foundation/GameHelper.h"
#include "game/GameManager.h"
#include "game/UITitlePanel.h"
#include "story_ui/UINovelsPanel.h"
#include "story_ui/UIPopupWindow.h"

STAGE_REGISTER(WaitStartGame);
STAGE_REGISTER(LeaveTitle);
STAGE_REGISTER(BackToTitle);
STAGE_REGISTER(EnterTitlePanel);
STAGE_REGISTER(BlackScreen);
STAGE_REGISTER(CloseNovelsPanel);
STAGE_REGISTER(PopupClose);
STAGE_REGISTER(Delay);
STAGE_REGISTER(AudioSet);

namespace {

// The story cannot do what a command asks without the object that does it; that is a broken
// boot or test world, said once per run of the command rather than crashing the story.
void Missing(std::string_view command, std::string_view what) {
    stage::Log::Error(stage::Str(command, ": there is no ", what, "; the command is passed"));
}

}  // namespace

stage::Routine WaitStartGame::Run() const {
    while (true) {
        GameManager* game = GameManager::Instance();
        if (game && game->IsGameStart) {
            game->IsGameStart = false;
            co_return;
        }
        co_await stage::NextFrame();
    }
}

stage::Routine LeaveTitle::Run() const {
    while (true) {
        UITitlePanel* title = UITitlePanel::Instance();
        stage::GroupAlpha* group = title ? title->Group.get() : nullptr;
        if (group) {
            // Alpha clamps to 0..1, so the fade lands on exactly 0.
            group->SetAlpha(group->Alpha() - title->GetScene().GetTime().DeltaTime() * Speed);
        }
        if (!group || group->Alpha() == 0) {
            if (UINovelsPanel* panel = UINovelsPanel::Instance()) panel->Object().SetActive(true);
            co_return;
        }
        co_await stage::NextFrame();
    }
}

stage::Routine BackToTitle::Run() const {
    GameManager* game = GameManager::Instance();
    if (!game) {
        Missing("BackToTitle", "GameManager");
        co_return;
    }
    game->BackTitle();
    co_return;
}

stage::Routine EnterTitlePanel::Run() const {
    if (UINovelsPanel* panel = UINovelsPanel::Instance())
        co_await panel->BlackEnter(EBlackType::Black, 1.0f);
    GameManager* game = GameManager::Instance();
    if (!game) {
        Missing("EnterTitlePanel", "GameManager");
        co_return;
    }
    if (auto* scene = game->CurrentScene.get()) GameHelper::Recycle(&scene->Object());
    game->EnterTitle();
}

stage::Routine BlackScreen::Run() const {
    UINovelsPanel* panel = UINovelsPanel::Instance();
    if (!panel) {
        Missing("BlackScreen", "story panel");
        co_return;
    }
    if (IsShow)
        co_await panel->BlackEnter(EBlackType::Black, FadeTime);
    else
        co_await panel->BlackLeave(FadeTime);
}

stage::Routine CloseNovelsPanel::Run() const {
    UINovelsPanel* panel = UINovelsPanel::Instance();
    if (!panel) {
        Missing("CloseNovelsPanel", "story panel");
        co_return;
    }
    co_await panel->DialogLeave();
}

stage::Routine PopupClose::Run() const {
    UIPopupWindow* popups = UIPopupWindow::Instance();
    if (!popups) {
        Missing("PopupClose", "popup window");
        co_return;
    }
    popups->CloseAll();
    co_return;
}

stage::Routine Delay::Run() const {
    co_await stage::Seconds(DelayTime);
}

void AudioSet::Apply() const {
    AudioManager* audio = AudioManager::Instance();
    if (!audio) {
        Missing("AudioSet", "AudioManager");
        return;
    }
    if (IsSetBgm) {
        // Only the clip counts; AudioRes belongs to the authoring tools.
        if (!Bgm.AudioClip) {
            audio->SetBgmFadeOut(1.0f);
        } else {
            stage::AudioSource* music = audio->BgmSource.get();
            const stage::AudioClip* playing = music ? music->Clip.get() : nullptr;
            if (playing != Bgm.AudioClip.get()) audio->SetBgmFadeInOut(Bgm, 3.0f);
        }
    }
    for (const AudioClipData& sound : AudioDatas)
        audio->PlaySound(sound, AudioGroupType::Effect, {});
}

stage::Routine AudioSet::Run() const {
    Apply();
    co_return;
}
