/*
 * Carries out the story commands that act on story scenes, rooms and the explorable character, and
 * checks LoadScene templates in lint. Each Run() is a coroutine that looks up the objects it needs
 * as it goes, because a co_await can let frames pass in between. LoadScene and LeaveScene share
 * GameManager's CurrentScene, while the exploration commands meet through CharaterData's flag and
 * item count, which the waiting ones poll once a frame. The lint half works in two steps: a record
 * check collects each LoadScene, and a whole-run check later builds the templates they name.
 */
#include "story/SceneCommands.h"

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Lint.h"
#include "engine/data/Template.h"
#include "explore/CharacterControl.h"
#include "explore/CharaterData.h"
#include "explore/ExploreLint.h"
#include "explore/SceneSwitchManager.h"
#include "foundation/GameHelper.h"
#include "foundation/RequireInstance.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"
#include "story_ui/UINovelsPanel.h"
#include "timeline/StoryScenePrefab.h"
#include "timeline/TimelineLint.h"

STAGE_REGISTER(LoadScene);
STAGE_REGISTER(LeaveScene);
STAGE_REGISTER(CurrentControlPlayAnim);
STAGE_REGISTER(SetSceneStage);
STAGE_REGISTER(SetPlayerEnterDoor);
STAGE_REGISTER(SetCharaterControl);
STAGE_REGISTER(CharaExploreActive);
STAGE_REGISTER(WaitCharaExploreOver);
STAGE_REGISTER(CheckItem);

namespace {

// The section the story is in, as the save record places it: "\"Story/Ch1/Horn\" (chapter 1,
// section 1)", or the bare position when the story has no such section.
std::string SectionInPlay() {
    const SaveManager* save = SaveManager::Instance();
    if (!save || !save->Cfg) return "a section (the save record is not loaded)";
    // Both are zero-based indexes: 1 and 1 name the second section of the second chapter.
    const int32_t chapter = save->Cfg->ChapterIndex, section = save->Cfg->SectionIndex;
    const std::string position = stage::Str("chapter ", chapter, ", section ", section);
    // Held until the return, because `sections` below refers into this configuration.
    std::shared_ptr<NovelsConfig> story = NovelsConfig::Shared();
    if (!story || chapter < 0 || size_t(chapter) >= story->Chapters.size()) return position;
    const std::vector<std::string>& sections = story->Chapters[size_t(chapter)].SectionNodes;
    if (section < 0 || size_t(section) >= sections.size()) return position;
    return stage::Str("\"", sections[size_t(section)], "\" (", position, ")");
}

// Destroys the current story scene, if there is one.
void RecycleCurrentScene(GameManager& game) {
    if (StoryScenePrefab* scene = game.CurrentScene.get()) {
        // Its pictures and sounds go with it, unless the next scene uses them too.
        stage::Assets::ReleaseUnusedAfterFrame(scene->GetScene());
        GameHelper::Recycle(&scene->Object());
    }
    // Cleared here and not by the next load, so a LoadScene that fails leaves no current scene
    // behind.
    game.CurrentScene = nullptr;
}

// Without a character this does nothing, so the commands that call it still run to their end.
void SetState(CharacterControl::EState state) {
    if (CharacterControl* character = CharacterControl::Instance()) character->State = state;
}

CharacterControl::EState MoveOrStop(bool move) {
    return move ? CharacterControl::EState::Move : CharacterControl::EState::Stop;
}

}  // namespace

// SceneId "Horn" gives "EventScene/Scene_Horn". Run() and the lint record check both take the path
// from here, so lint tests the same template that play loads.
std::string LoadScene::TemplatePath() const {
    return "EventScene/Scene_" + SceneId;
}

stage::Routine LoadScene::Run() const {
    if (UINovelsPanel* panel = RequireInstance<UINovelsPanel>("LoadScene"))
        co_await panel->BlackEnter(EBlackType::Black, 0);
    // Looked up after the await, since a pointer taken before it might not outlive the suspension.
    GameManager* game = RequireInstance<GameManager>("LoadScene");
    if (!game) co_return;
    RecycleCurrentScene(*game);

    const std::string path = TemplatePath();
    stage::SceneObject* root = GameHelper::Alloc<stage::SceneObject>(path);
    StoryScenePrefab* storyScene = root ? root->Get<StoryScenePrefab>() : nullptr;
    // Catches both failures, no root and a root without the component; the message tells them
    // apart by `root`.
    if (!storyScene) {
        stage::Log::Error(stage::Str(
            "LoadScene: \"", path, "\" ",
            root ? "has no StoryScenePrefab on its root" : "does not load as a template",
            "; no story scene is current and the story goes on behind the black screen"));
        // A template that did load but lacks the component would otherwise stay in the world with
        // nothing referring to it.
        GameHelper::Recycle(root);
        co_return;
    }
    game->CurrentScene = storyScene;
    game->CurrentSceneTemplate = path;
    // The scene is already current at this point; without a runner only this handover is skipped.
    if (NovelsManager* runner = NovelsManager::Instance())
        runner->CurrentPlayable = storyScene->Director;
}

stage::Routine LeaveScene::Run() const {
    // The fade is awaited to its end before the scene goes, so its removal is hidden. With no
    // panel the scene is removed straight away.
    if (UINovelsPanel* panel = RequireInstance<UINovelsPanel>("LeaveScene"))
        co_await panel->BlackEnter(EBlackType::Black, FadeTime);
    if (GameManager* game = RequireInstance<GameManager>("LeaveScene")) RecycleCurrentScene(*game);
}

stage::Routine CurrentControlPlayAnim::Run() const {
    if (StoryScenePrefab* storyScene = StoryScenePrefab::Instance()) {
        // find() and not operator[], which would add an empty entry to the map for an unknown key.
        auto chara = storyScene->CharaMap.find(CharaKey);
        if (chara != storyScene->CharaMap.end())
            if (PlaySpriteAnimation* anim = chara->second.get()) anim->Play(AnimName, IsLoop, 1.0f);
    }
    // The wait is independent of the animation's length: a looping one is not stopped here, and
    // with WaitTime 2 the story goes on after two seconds either way.
    co_await stage::Seconds(WaitTime);
}

stage::Routine SetSceneStage::Run() const {
    // Awaited in full so that the room changes behind complete black. Without IsBlackFade the
    // change happens in the routine's first step.
    if (IsBlackFade)
        if (UINovelsPanel* panel = RequireInstance<UINovelsPanel>("SetSceneStage"))
            co_await panel->BlackEnter(EBlackType::Black, FadeTime);
    // A story scene without rooms has no switcher: nothing to switch.
    if (SceneSwitchManager* switcher = SceneSwitchManager::Instance()) switcher->SetScene(Stage);
    // Asked again: the panel may have gone during the fade.
    if (IsBlackFade)
        if (UINovelsPanel* panel = RequireInstance<UINovelsPanel>("SetSceneStage"))
            co_await panel->BlackLeave(FadeTime);
}

stage::Routine SetPlayerEnterDoor::Run() const {
    CharacterControl* character = CharacterControl::Instance();
    if (!character) co_return;
    // A door walked past or never reached: the author would otherwise find the story going on in
    // the wrong room with nothing said.
    if (character->TouchSceneObjects().empty()) {
        // The command has no fields that could tell its place, so the message takes it from the
        // save record.
        stage::Log::Warning(stage::Str("SetPlayerEnterDoor in ", SectionInPlay(),
                                       ": the character touches no door (it touches nothing), so "
                                       "it goes through none; the story goes on in this room"));
        co_return;
    }
    co_await character->EnterDoor();
}

stage::Routine SetCharaterControl::Run() const {
    // Leaves the exploring flag alone, unlike CharaExploreActive, so stopping the character here
    // does not end a WaitCharaExploreOver.
    SetState(MoveOrStop(IsActive));
    co_return;
}

stage::Routine CharaExploreActive::Run() const {
    CharaterData::SetIsExplore(IsActive);
    SetState(MoveOrStop(IsActive));
    co_return;
}

stage::Routine WaitCharaExploreOver::Run() const {
    // Must come before the loop: with the flag still false the loop would be skipped and the
    // character stopped at once.
    CharaterData::SetIsExplore(true);
    SetState(CharacterControl::EState::Move);
    // Nothing in this routine lowers the flag, so it has to be lowered by other code running while
    // this one is suspended.
    while (CharaterData::IsExplore)
        co_await stage::NextFrame();
    SetState(CharacterControl::EState::Stop);
}

stage::Routine CheckItem::Run() const {
    // The count is compared and not used up. With CheckCount 2 and one item taken it waits; after
    // the second it ends, and a later CheckItem with 2 ends at once.
    while (CharaterData::CollectItemCount < CheckCount)
        co_await stage::NextFrame();
}

namespace {

// A LoadScene met by lint, checked once every file has been read.
struct LoadSceneUse {
    // Not owned: it points at lint's own file record, so a use must not be kept beyond the run
    // that found it.
    const stage::LintFile* File;
    std::string Pointer;
    std::string Path;
};

// A function-local static, because the two checks that share the list are registered separately
// and have no other common state.
std::vector<LoadSceneUse>& LoadSceneUses() {
    static std::vector<LoadSceneUse> uses;
    return uses;
}

void CheckLoadScenes(stage::LintRun& run) {
    ExploreLint::Stage built;
    for (const LoadSceneUse& use : LoadSceneUses()) {
        // A command at "/EventNodes/3/SetData" is reported at "/EventNodes/3/SetData/SceneId", the
        // field the author has to change.
        const std::string at = use.Pointer + "/SceneId";
        const stage::LintFile* scene = run.Find(use.Path);
        if (!scene || scene->TypeName != "Template") {
            run.Error(*use.File, at,
                      stage::Str("\"", use.Path, "\" is ", scene ? "not a template" : "no file",
                                 ": LoadScene instantiates the template \"EventScene/Scene_\" + "
                                 "SceneId"));
            continue;
        }
        stage::SceneObject* root = built.Build(*scene);
        if (!root) continue;  // its own errors are reported with its file
        if (!root->Get<StoryScenePrefab>())
            run.Error(*use.File, at,
                      stage::Str("the root of \"", use.Path,
                                 "\" carries no StoryScenePrefab: LoadScene takes it as the "
                                 "story scene"));
    }
    // Emptied so that another run in the same process does not meet this run's file pointers or
    // report its uses again.
    LoadSceneUses().clear();
}

}  // namespace

void RegisterSceneLintChecks() {
    // The static's initializer runs once, so calling this function again registers nothing twice.
    static const bool registered = [] {
        stage::Lint::AddRecordCheck<LoadScene>(
            [](const LoadScene& load, stage::LintReport& report) {
                // Only noted here, since the template's file may not have been read yet.
                LoadSceneUses().push_back({&report.File(), report.Pointer(), load.TemplatePath()});
            });
        stage::Lint::AddCheck(CheckLoadScenes);
        ExploreLint::RegisterExploreLintChecks();
        TimelineLint::RegisterTimelineLintChecks<LoadScene, CurrentControlPlayAnim>();
        return true;
    }();
    (void)registered;
}
