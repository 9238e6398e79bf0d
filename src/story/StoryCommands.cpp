/*
 * Carries out the commands for the title, the black screen, the dialog box, popups, delays and
 * sound. Each Run() looks up the object that does the work and hands over to it, awaiting the
 * panel's routines or looping frame by frame where the step takes time. At the start of a game
 * WaitStartGame takes the start request from GameManager, and LeaveTitle then fades the title and
 * activates the story panel.
 */
#include "story/StoryCommands.h"

#include "audio/AudioManager.h"
#include "engine/core/Scene.h"
#include "engine/ui/GroupAlpha.h"
#include "foundation/GameHelper.h"
#include "foundation/RequireInstance.h"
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

// A command cannot do what it asks without the object that does it; a missing one is a broken
// boot or test world, reported once (RequireInstance), and what needs it is passed.

stage::Routine WaitStartGame::Run() const {
    while (true) {
        // Looked up anew each frame, so a GameManager that appears later is still noticed; until
        // then the command keeps waiting.
        GameManager* game = RequireInstance<GameManager>("WaitStartGame");
        if (game && game->IsGameStart) {
            game->IsGameStart = false;
            co_return;
        }
        co_await stage::NextFrame();
    }
}

stage::Routine LeaveTitle::Run() const {
    while (true) {
        UITitlePanel* title = RequireInstance<UITitlePanel>("LeaveTitle");
        stage::GroupAlpha* group = title ? title->Group.get() : nullptr;
        if (group) {
            // Alpha clamps to 0..1, so the fade lands on exactly 0.
            group->SetAlpha(group->Alpha() - title->GetScene().GetTime().DeltaTime() * Speed);
        }
        // A missing title or group counts as fully faded, so the story panel is still shown and
        // the loop cannot hang. At Speed 0.5 a 0.1 second frame takes 0.05 off the alpha, about 20
        // frames from 1 to 0.
        if (!group || group->Alpha() == 0) {
            if (UINovelsPanel* panel = RequireInstance<UINovelsPanel>("LeaveTitle"))
                panel->Object().SetActive(true);
            co_return;
        }
        co_await stage::NextFrame();
    }
}

stage::Routine BackToTitle::Run() const {
    if (GameManager* game = RequireInstance<GameManager>("BackToTitle")) game->BackTitle();
    co_return;
}

stage::Routine EnterTitlePanel::Run() const {
    // The fade finishes first, so the scene's removal and the change to the title happen behind
    // black.
    if (UINovelsPanel* panel = RequireInstance<UINovelsPanel>("EnterTitlePanel"))
        co_await panel->BlackEnter(EBlackType::Black, 1.0f);
    GameManager* game = RequireInstance<GameManager>("EnterTitlePanel");
    if (!game) co_return;
    if (auto* scene = game->CurrentScene.get()) GameHelper::Recycle(&scene->Object());
    game->EnterTitle();
}

stage::Routine BlackScreen::Run() const {
    UINovelsPanel* panel = RequireInstance<UINovelsPanel>("BlackScreen");
    if (!panel) co_return;
    if (IsShow)
        co_await panel->BlackEnter(EBlackType::Black, FadeTime);
    else
        co_await panel->BlackLeave(FadeTime);
}

stage::Routine CloseNovelsPanel::Run() const {
    UINovelsPanel* panel = RequireInstance<UINovelsPanel>("CloseNovelsPanel");
    if (!panel) co_return;
    co_await panel->DialogLeave();
}

stage::Routine PopupClose::Run() const {
    if (UIPopupWindow* popups = RequireInstance<UIPopupWindow>("PopupClose")) popups->CloseAll();
    co_return;
}

stage::Routine Delay::Run() const {
    co_await stage::Seconds(DelayTime);
}

void AudioSet::Apply() const {
    AudioManager* audio = RequireInstance<AudioManager>("AudioSet");
    if (!audio) return;
    // Off, the music is not touched, but the sounds below still play.
    if (IsSetBgm) {
        // Only the clip counts; AudioRes belongs to the authoring tools.
        if (!Bgm.AudioClip) {
            audio->SetBgmFadeOut(1.0f);
        } else {
            stage::AudioSource* music = audio->BgmSource.get();
            const stage::AudioClip* playing = music ? music->Clip.get() : nullptr;
            // Compares the clip objects themselves, so asking for the music already on the source
            // does not restart it. With no source or no clip on it, `playing` is null and the new
            // music fades in.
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
