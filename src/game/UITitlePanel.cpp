/*
 * Wires the title's buttons to the game manager and keeps Continue and the ambience in step with
 * the save and the panel's alpha. Start may go through a confirm dialog first, while the other two
 * buttons call the manager directly. The per-frame part changes an object's active state only when
 * it differs from the wanted one.
 */
#include "game/UITitlePanel.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "foundation/RequireInstance.h"
#include "game/GameManager.h"
#include "game/SaveManager.h"
#include "menu/UIConfirmDialog.h"

STAGE_REGISTER(UITitlePanel);

namespace {

// Code bound earlier goes first, so that a panel made again never calls twice.
void Bind(const stage::Ref<stage::Button>& button, void (GameManager::*call)()) {
    stage::Button* target = button.get();
    if (!target) return;
    target->OnClick.RemoveAllListeners();
    // The manager is looked up at the click, not at binding, so the listener holds no pointer to
    // it.
    target->OnClick.AddListener([call] {
        if (GameManager* game = RequireInstance<GameManager>("UITitlePanel")) (game->*call)();
    });
}

}  // namespace

// A missing text, or one that yields no record, counts as no progress. Chapter 0, section 3 counts
// as progress, and so does chapter 2, section 0.
bool UITitlePanel::HasProgressToLose(SaveManager& save) {
    if (!save.IsHasSave()) return false;
    std::optional<std::string> text = save.Store().Get(SaveManager::SaveKey);
    if (!text) return false;
    std::vector<std::string> problems;
    std::optional<SaveConfig> record = SaveConfig::FromJson(*text, SaveConfig{}, problems);
    return record && (record->ChapterIndex != 0 || record->SectionIndex != 0);
}

void UITitlePanel::OnStart() {
    GameManager* game = RequireInstance<GameManager>("UITitlePanel");
    if (!game) return;
    UIConfirmDialog* confirm = UIConfirmDialog::Instance();
    SaveManager* save = SaveManager::Instance();
    // The progress check stands last: it needs a non-null save, and it reads and parses the stored
    // record.
    if (!game->IsTitle() || !confirm || !save || !HasProgressToLose(*save)) {
        game->StartGame();
        return;
    }
    confirm->Ask(StartQuestion, [] {
        if (GameManager* answered = RequireInstance<GameManager>("UITitlePanel"))
            answered->StartGame();
    });
}

void UITitlePanel::Initialize() {
    if (stage::Button* start = Button_Start.get()) {
        start->OnClick.RemoveAllListeners();
        start->OnClick.AddListener(&UITitlePanel::OnStart);
    }
    Bind(Button_Continue, &GameManager::ContinueGame);
    Bind(Button_Over, &GameManager::EndGame);
}

void UITitlePanel::LateUpdate() {
    // Runs before the ambience check, so Continue is kept current even on a panel without an
    // Ambience.
    FollowTheSave();
    stage::SceneObject* ambience = Ambience.get();
    if (!ambience) return;
    // A panel with no Group counts as seen.
    bool seen = !Group || stage::GroupAlpha::Product(Group->Object()) > 0;
    if (ambience->ActiveSelf() != seen) ambience->SetActive(seen);
}

void UITitlePanel::FollowTheSave() {
    stage::Button* button = Button_Continue.get();
    GameManager* game = GameManager::HasInstance() ? GameManager::Instance() : nullptr;
    // Away from the title the button keeps its last state.
    if (!button || !game || !game->IsTitle() || !SaveManager::HasInstance()) return;
    const bool saved = SaveManager::Instance()->IsHasSave();
    if (button->Object().ActiveSelf() != saved) button->Object().SetActive(saved);
}
