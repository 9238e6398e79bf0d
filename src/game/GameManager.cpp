#include "game/GameManager.h"

#include "audio/AudioManager.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Template.h"
#include "engine/tween/Tween.h"
#include "explore/CharaterData.h"
#include "foundation/GameHelper.h"
#include "foundation/RequireInstance.h"
#include "foundation/UIRoot.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "game/UISetPanel.h"
#include "game/UITitlePanel.h"
#include "menu/StoryHistory.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"
#include "story_ui/UINovelsPanel.h"
#include "story_ui/UIPopupWindow.h"

STAGE_REGISTER(GameManager);

namespace {

// Instantiates a boot template, saying so when it does not load.
stage::SceneObject* AllocReported(std::string_view path) {
    stage::SceneObject* object = GameHelper::Alloc<stage::SceneObject>(path);
    if (!object) stage::Log::Error(stage::Str("Boot: the template \"", path, "\" does not load"));
    return object;
}

// Places a panel under one of the UI root's anchors; without it the panel stays at the scene
// root.
stage::SceneObject* AllocUnder(std::string_view path,
                               stage::Ref<stage::SceneObject> UIRoot::*anchorField) {
    stage::SceneObject* panel = AllocReported(path);
    if (!panel) return nullptr;
    UIRoot* root = UIRoot::Instance();
    stage::SceneObject* anchor = root ? (root->*anchorField).get() : nullptr;
    if (!anchor)
        stage::Log::Error(stage::Str("Boot: the UI root has no anchor for \"", path,
                                     "\"; it stays at the scene root"));
    GameHelper::RestTransform(panel->GetTransform(), anchor ? &anchor->GetTransform() : nullptr);
    return panel;
}

}  // namespace

std::vector<std::string> GameManager::MissingBootAssets() {
    std::vector<std::string> missing;
    for (std::string_view path :
         {StartScenePath, UIRootPath, AudioManagerPath, NovelsPanelPath, TitlePanelPath})
        if (!stage::Template::Load(path)) missing.emplace_back(path);
    if (!GlobalConfig::Instance()) missing.emplace_back(GlobalConfig::Path);
    if (!NovelsConfig::Instance()) missing.emplace_back(NovelsConfig::Path);
    return missing;
}

stage::SceneObject* GameManager::CreateUIRoot() {
    return AllocReported(UIRootPath);
}

stage::SceneObject* GameManager::CreateAudioManager() {
    return AllocReported(AudioManagerPath);
}

stage::SceneObject* GameManager::CreateNovelsPanel() {
    return AllocUnder(NovelsPanelPath, &UIRoot::Trans_NovelsPoint);
}

stage::SceneObject* GameManager::CreateTitlePanel() {
    return AllocUnder(TitlePanelPath, &UIRoot::Trans_TitlePoint);
}

NovelsManager& GameManager::CreateNovelsManager(stage::Scene& scene) {
    return scene.CreateObject(std::string(NovelsManagerName)).AddBehaviour<NovelsManager>();
}

void GameManager::Initialize() {
    // B2: the save record, read from the store or built fresh from the global configuration.
    SaveManager::CreateInstance();

    // B3 to B6, in their binding order: the UI root before the panels go under its anchors,
    // the audio manager before the first frame's music.
    CreateUIRoot();
    CreateAudioManager();
    _novelsPanel = CreateNovelsPanel();
    _titlePanel = CreateTitlePanel();

    // B7: both hidden until the first frame enters the title.
    ShowNovelsPanel(false);
    ShowTitlePanel(false);

    // B8: Continue only for a save that exists now; the title decides again whenever it opens.
    ShowContinue();
}

void GameManager::ShowContinue() {
    if (UITitlePanel* title = RequireInstance<UITitlePanel>("GameManager"))
        if (stage::Button* button = title->Button_Continue.get())
            button->Object().SetActive(SaveManager::Instance()->IsHasSave());
}

void GameManager::Start() {
    if (!_skipTitleTo) {
        EnterTitle();
        return;
    }
    // The author's shortcut: straight into the story, as Continue would go.
    _isTitle = false;
    ShowTitlePanel(false);
    ShowNovelsPanel(true);
    StartRunner(_skipTitleTo->first, _skipTitleTo->second);
}

void GameManager::SkipTitleTo(int32_t chapterIndex, int32_t sectionIndex) {
    STAGE_ASSERT(chapterIndex >= 0 && sectionIndex >= 0, "GameManager::SkipTitleTo(", chapterIndex,
                 ", ", sectionIndex, "): a story position has no negative index");
    _skipTitleTo = {chapterIndex, sectionIndex};
}

void GameManager::StartRunner(int32_t chapterIndex, int32_t sectionIndex) {
    NovelsManager& runner = CreateNovelsManager(GetScene());
    if (StoryScenePrefab* scene = CurrentScene.get()) runner.CurrentPlayable = scene->Director;
    runner.OnSectionStart = [game = stage::Ref<GameManager>(this)](int32_t chapter,
                                                                   int32_t section) {
        if (GameManager* self = game.get())
            self->_sectionStart = {chapter, section, self->CurrentSceneTemplatePath()};
    };
    runner.MainCoroutine = runner.StartRoutine(runner.Run(chapterIndex, sectionIndex));
}

std::string GameManager::CurrentSceneTemplatePath() const {
    return CurrentScene ? CurrentSceneTemplate : std::string();
}

std::string GameManager::SectionStartScene(int32_t chapterIndex, int32_t sectionIndex) const {
    if (_sectionStart.Chapter != chapterIndex || _sectionStart.Section != sectionIndex) return {};
    return _sectionStart.Scene;
}

bool GameManager::LoadStoryScene(const std::string& path) {
    stage::SceneObject* root = GameHelper::Alloc<stage::SceneObject>(path);
    StoryScenePrefab* scene = root ? root->Get<StoryScenePrefab>() : nullptr;
    if (!scene) {
        stage::Log::Error(
            stage::Str("The story scene \"", path, "\" ",
                       root ? "has no StoryScenePrefab on its root" : "does not load as a template",
                       "; the section is played again without it"));
        GameHelper::Recycle(root);
        return false;
    }
    CurrentScene = scene;
    CurrentSceneTemplate = path;
    return true;
}

void GameManager::OpenTitle() {
    // A new story begins from here: the history holds nothing of the last one.
    StoryHistory::Of(GetScene()).Clear();
    IsGameStart = false;
    _isTitle = true;
    ShowTitlePanel(true);
    // A player who began with no save and comes back to the title with one (a chapter break,
    // the menu's return to the title) can go on from it.
    ShowContinue();
}

void GameManager::ClearStoryPanel() {
    if (UINovelsPanel* panel = UINovelsPanel::Instance()) panel->ResetForNewStory();
    if (UIPopupWindow::HasInstance()) UIPopupWindow::Instance()->CloseAll();
}

void GameManager::ShowTitlePanel(bool show) {
    stage::SceneObject* panel = _titlePanel.get();
    if (!panel) return;
    panel->SetActive(show);
    if (!show) return;
    // The LeaveTitle command faded it to 0 and nothing else sets it back: a title shown again
    // is opaque.
    if (UITitlePanel* title = RequireInstance<UITitlePanel>("GameManager"))
        if (stage::GroupAlpha* group = title->Group.get()) group->SetAlpha(1);
}

void GameManager::ShowNovelsPanel(bool show) {
    if (stage::SceneObject* panel = _novelsPanel.get()) panel->SetActive(show);
}

void GameManager::EnterTitle() {
    OpenTitle();
    // Before the runner's first step, which already enters the title section.
    Transcript::Title(Transcript::TitleState::Entered);
    if (AudioManager* audio = RequireInstance<AudioManager>("GameManager"))
        audio->SetBgmFadeIn(TitleBGM, 0.5f);
    StartRunner(0, 0);
}

void GameManager::LeaveTitle() {
    _isTitle = false;
    ShowTitlePanel(false);
    ShowNovelsPanel(true);
}

void GameManager::StartGame() {
    const bool wasTitle = _isTitle;
    IsGameStart = true;
    _isTitle = false;
    if (!wasTitle) return;
    Transcript::Title(Transcript::TitleState::Left);
    ClearStoryPanel();
    // A new story counts its own items (see _ClearNovelsMgr).
    CharaterData::CollectItemCount = 0;
    CharaterData::IsExplore = false;
}

void GameManager::ContinueGame() {
    if (!_isTitle) return;
    _isTitle = false;
    ClearStoryPanel();
    SaveManager::Instance()->Load();
    const SaveConfig& record = *SaveManager::Instance()->Cfg;
    Transcript::Title(Transcript::TitleState::Left);
    if (record.ChapterIndex != 0 || record.SectionIndex != 0) {
        LeaveTitle();
        _ClearNovelsMgr();
        _CreateNovelsMgr();
        return;
    }
    // Nothing saved beyond the title: exactly Start.
    IsGameStart = true;
}

void GameManager::EndGame() {
    if (!_isTitle) return;
    GetScene().Quit();
}

void GameManager::BackTitle() {
    SaveManager& save = *SaveManager::Instance();
    save.DeleteSave();
    save.Cfg->ChapterIndex = 0;
    save.Cfg->SectionIndex = 0;
    // After the save is gone, so that the title offers no Continue.
    OpenTitle();
    Transcript::Title(Transcript::TitleState::Entered);
    ShowNovelsPanel(false);
    if (AudioManager* audio = RequireInstance<AudioManager>("GameManager"))
        audio->SetBgmFadeIn(TitleBGM, 0.5f);
    _CreateNovelsMgr();
}

void GameManager::RestartSection(int32_t chapterIndex, int32_t sectionIndex) {
    STAGE_ASSERT(chapterIndex >= 0 && sectionIndex >= 0, "GameManager::RestartSection(",
                 chapterIndex, ", ", sectionIndex, "): a story position has no negative index");
    // Asked before the scene goes: a section that plays in a scene an earlier section loaded
    // finds it again, from its template as it is now (a changed one was reloaded first).
    const std::string scene = SectionStartScene(chapterIndex, sectionIndex);
    _ClearNovelsMgr();
    if (chapterIndex == 0 && sectionIndex == 0) {
        ShowNovelsPanel(false);
        EnterTitle();
        return;
    }
    if (_isTitle) Transcript::Title(Transcript::TitleState::Left);
    LeaveTitle();
    if (!scene.empty()) LoadStoryScene(scene);
    StartRunner(chapterIndex, sectionIndex);
}

bool GameManager::IsStoryShown() const {
    if (_isLeavingStory) return false;
    stage::SceneObject* story = _novelsPanel.get();
    if (!story || !story->ActiveInHierarchy()) return false;
    // The LeaveTitle command fades the title out and leaves it active, at alpha 0.
    stage::SceneObject* title = _titlePanel.get();
    if (!title || !title->ActiveInHierarchy()) return true;
    UITitlePanel* panel = UITitlePanel::Instance();
    return panel && panel->Group && panel->Group->Alpha() == 0;
}

bool GameManager::IsSettingsOpen() const {
    // The settings panel is the UI root's, always active with its body hidden (it has to be, to
    // hand the saved volume to the audio at the start).
    UISetPanel* settings = GetScene().FindBehaviour<UISetPanel>();
    return settings && settings->Content && settings->Content->ActiveInHierarchy();
}

void GameManager::ShowSettings(bool show) {
    UISetPanel* settings = GetScene().FindBehaviour<UISetPanel>();
    if (settings && settings->Content) settings->Content->SetActive(show);
}

void GameManager::ReturnToTitle() {
    if (_isLeavingStory || _isTitle) return;
    StartRoutine(ReturnToTitleRoutine());
}

stage::Routine GameManager::ReturnToTitleRoutine() {
    _isLeavingStory = true;
    // The story is held behind the black: no line, wait, timeline or chase goes on, and no new
    // section moves the checkpoint. The fade runs on the clock that still moves.
    stage::Time& time = GetScene().GetTime();
    const float scale = time.TimeScale();
    time.SetTimeScale(0);
    stage::Ref<UINovelsPanel> panel(UINovelsPanel::Instance());
    if (panel && panel->CanvasGroup_Black) {
        if (panel->ImageSwitch_BlackBG)
            panel->ImageSwitch_BlackBG->SetImage(int(EBlackType::Black));
        stage::Ref<stage::GroupAlpha> black = panel->CanvasGroup_Black;
        stage::TweenDef fade;
        fade.Getter = [black] { return black ? black->Alpha() : 1.0f; };
        fade.Setter = [black](float alpha) {
            if (stage::GroupAlpha* group = black.get()) group->SetAlpha(alpha);
        };
        fade.To = 1;
        fade.Duration = ReturnFadeTime;
        fade.Clock = stage::TweenClock::Unscaled;
        fade.Target = stage::Ref<stage::Entity>(black.get());
        stage::Tween::To(std::move(fade));
    }
    const double until = time.UnscaledTimeExact() + ReturnFadeTime;
    while (time.UnscaledTimeExact() < until - 1e-9)
        co_await stage::NextFrame();

    // As Continue clears the story before it starts another: the scene and the runner go.
    _ClearNovelsMgr();
    // Nothing of this story stays on the panel for the next one.
    if (UINovelsPanel* story = panel.get()) {
        story->Clear();
        story->IsDialogShow = false;
        story->IsBlackShow = false;
        if (story->Anim_Dialog) story->Anim_Dialog->SetBool("IsShow", false);
        if (story->Image_NextStepTip) story->Image_NextStepTip->Object().SetActive(false);
        if (story->CanvasGroup_Black) story->CanvasGroup_Black->SetAlpha(0);
    }
    if (UIPopupWindow* popups = UIPopupWindow::Instance()) popups->CloseAll();
    time.SetTimeScale(scale);
    _isLeavingStory = false;
    EnterTitle();
}

void GameManager::_CreateNovelsMgr() {
    StartRunner(-1, -1);
}

void GameManager::_ClearNovelsMgr() {
    if (StoryScenePrefab* scene = CurrentScene.get()) {
        stage::Assets::ReleaseUnusedAfterFrame(GetScene());
        GameHelper::Recycle(&scene->Object());
    }
    if (NovelsManager* runner = NovelsManager::Instance()) GameHelper::Recycle(&runner->Object());
    // The exploration's count and flag belong to the story that is ended: a story started after
    // it would otherwise find its items already counted, and pass its item checks at once.
    CharaterData::CollectItemCount = 0;
    CharaterData::IsExplore = false;
}
