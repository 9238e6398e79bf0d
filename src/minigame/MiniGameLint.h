#pragma once

namespace MiniGameLint {

// Adds the chase's checks to `novels lint` (once, however often it is called):
// - "MiniGame/MiniGameData" is a MiniGameData that writes every one of its fields (a field left
//   out would be 0, and the chase would stand still or never end); it must be there when any
//   template hosts a MiniGameManager;
// - every MiniGameManager of a template has its _controller, _mainActor and _secondActor, and
//   every PlayerActor its _rigid.
void RegisterMiniGameLintChecks();

}  // namespace MiniGameLint
