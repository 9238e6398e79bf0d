#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"

// Marks a confirm catcher: a tap on an element that carries it confirms the story panel's
// current text. The marker does nothing by itself; the story panel registers the type with the
// input manager when it is created and withdraws it when it is destroyed:
//
//     auto confirm = std::make_shared<InputCallback>();
//     confirm->ClickCallBack = {this, &UINovelsPanel::OnConfirmClick};
//     InputListenerManager::RegisterInputEvent(stage::TypeOf<UIConfirmBlock>(), confirm,
//                                              InputListenerManager::PriorityType::UI);
//     ...
//     InputListenerManager::UnInputRegister(stage::TypeOf<UIConfirmBlock>());
//
// The click raises NovelsManager::Instance()->IsAcceptConfirm only while the panel shows its
// dialog box or its black screen. An element that carries UIInputBlock as well is taken as an
// input block (that type is registered first, by the manager), so it confirms nothing.
class UIConfirmBlock : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIConfirmBlock, stage::Behaviour)
    STAGE_RECORD(UIConfirmBlock) {
        STAGE_ABOUT("marks a tap catcher: a tap on it confirms the story's current text");
    }
};
