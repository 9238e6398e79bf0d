#include "game/UITitlePanel.h"

#include "foundation/RequireInstance.h"
#include "game/GameManager.h"

STAGE_REGISTER(UITitlePanel);

namespace {

// Code bound earlier goes first, so that a panel made again never calls twice.
void Bind(const stage::Ref<stage::Button>& button, void (GameManager::*call)()) {
    stage::Button* target = button.get();
    if (!target) return;
    target->OnClick.RemoveAllListeners();
    target->OnClick.AddListener([call] {
        if (GameManager* game = RequireInstance<GameManager>("UITitlePanel")) (game->*call)();
    });
}

}  // namespace

void UITitlePanel::Initialize() {
    Bind(Button_Start, &GameManager::StartGame);
    Bind(Button_Continue, &GameManager::ContinueGame);
    Bind(Button_Over, &GameManager::EndGame);
}
