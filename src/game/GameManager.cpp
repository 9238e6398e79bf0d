#include "game/GameManager.h"

#include "audio/AudioManager.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Template.h"
#include "foundation/GameHelper.h"
#include "foundation/UIRoot.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "game/UITitlePanel.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"

STAGE_REGISTER(GameManager);

namespace {

stage::Transform* AnchorOf(const stage::Ref<stage::SceneObject>& anchor) {
    stage::SceneObject* object = anchor.get();
    return object ? &object->GetTransform() : nullptr;
}

// Places a panel under its anchor in the UI root; a missing anchor leaves it at the scene root.
void PlaceUnder(stage::SceneObject* panel, stage::Transform* anchor, std::string_view path) {
    if (!panel) return;
    if (!anchor)
        stage::Log::Error(stage::Str("Boot: the UI root has no anchor for \"", path,
                                     "\"; it stays at the scene root"));
    GameHelper::RestTransform(panel->GetTransform(), anchor);
}

stage::SceneObject* AllocReported(std::string_view path) {
    stage::SceneObject* object = GameHelper::Alloc<stage::SceneObject>(path);
    if (!object) stage::Log::Error(stage::Str("Boot: the template \"", path, "\" does not load"));
    return object;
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

void GameManager::Initialize() {
    // B2: the save record, read from the store or built fresh from the global configuration.
    SaveManager::CreateInstance();

    // B3: the UI root, whose anchors the panels go under.
    AllocReported(UIRootPath);
    UIRoot* root = UIRoot::Instance();

    // B4: the audio manager, before the first frame starts the title music.
    AllocReported(AudioManagerPath);

    // B5 and B6: the story panel and the title panel under their anchors.
    _novelsPanel = AllocReported(NovelsPanelPath);
    PlaceUnder(_novelsPanel.get(), root ? AnchorOf(root->Trans_NovelsPoint) : nullptr,
               NovelsPanelPath);
    _titlePanel = AllocReported(TitlePanelPath);
    PlaceUnder(_titlePanel.get(), root ? AnchorOf(root->Trans_TitlePoint) : nullptr,
               TitlePanelPath);

    // B7: both hidden until the first frame enters the title.
    ShowNovelsPanel(false);
    ShowTitlePanel(false);

    // B8: Continue only for a save that exists now; nothing updates this later.
    if (UITitlePanel* title = UITitlePanel::Instance())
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
    stage::SceneObject& object = GetScene().CreateObject(std::string(NovelsManagerName));
    NovelsManager& runner = object.AddBehaviour<NovelsManager>();
    runner.MainCoroutine = runner.StartRoutine(runner.Run(chapterIndex, sectionIndex));
}

void GameManager::ShowTitlePanel(bool show) {
    stage::SceneObject* panel = _titlePanel.get();
    if (!panel) return;
    panel->SetActive(show);
    if (!show) return;
    // The LeaveTitle command faded it to 0 and nothing else sets it back: a title shown again
    // is opaque.
    if (UITitlePanel* title = UITitlePanel::Instance())
        if (stage::GroupAlpha* group = title->Group.get()) group->SetAlpha(1);
}

void GameManager::ShowNovelsPanel(bool show) {
    if (stage::SceneObject* panel = _novelsPanel.get()) panel->SetActive(show);
}

void GameManager::EnterTitle() {
    _isTitle = true;
    // Before the runner's first step, which already enters the title section.
    Transcript::Title(Transcript::TitleState::Entered);
    if (AudioManager* audio = AudioManager::Instance()) audio->SetBgmFadeIn(TitleBGM, 0.5f);
    StartRunner(0, 0);
    ShowTitlePanel(true);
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
    if (wasTitle) Transcript::Title(Transcript::TitleState::Left);
}

void GameManager::ContinueGame() {
    if (!_isTitle) return;
    _isTitle = false;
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
    _isTitle = true;
    Transcript::Title(Transcript::TitleState::Entered);
    SaveManager& save = *SaveManager::Instance();
    save.DeleteSave();
    save.Cfg->ChapterIndex = 0;
    save.Cfg->SectionIndex = 0;
    ShowNovelsPanel(false);
    if (AudioManager* audio = AudioManager::Instance()) audio->SetBgmFadeIn(TitleBGM, 0.5f);
    _CreateNovelsMgr();
    ShowTitlePanel(true);
}

void GameManager::_CreateNovelsMgr() {
    StartRunner(-1, -1);
}

void GameManager::_ClearNovelsMgr() {
    if (StoryScenePrefab* scene = CurrentScene.get()) GameHelper::Recycle(&scene->Object());
    if (NovelsManager* runner = NovelsManager::Instance()) GameHelper::Recycle(&runner->Object());
}
