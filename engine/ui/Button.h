#pragma once

#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIReaction.h"
#include "engine/ui/Widget.h"

namespace stage {

// A tap target that runs reactions when clicked: first those written in its template
// (OnClickReactions), then those code added to OnClick.
//
//     auto id = Button_Start->OnClick.AddListener([] { GameManager::Instance->StartGame(); });
//     Button_Start->OnClick.RemoveListener(id);     // or RemoveAllListeners()
class Button : public Widget, public IPointerClickHandler {
    STAGE_BEHAVIOUR(Button, Widget)
public:
    // The graphic that shows the button (the one on its own object when left empty).
    Ref<Graphic> TargetGraphic;
    UIReactionList OnClickReactions;
    UIEvent<> OnClick;

    // What a click does, when the button is interactable.
    void Click();

    void OnPointerClick(const PointerEventData& event) override;

    STAGE_RECORD(Button) {
        STAGE_ABOUT("a tap target that runs reactions when clicked");
        STAGE_FIELD(Interactable, "off: the player cannot use it");
        STAGE_FIELD(TargetGraphic,
                    "the graphic that shows the button; empty: the one on its own object");
        STAGE_FIELD(OnClickReactions, "reactions run on each click, before those code adds");
    }

protected:
    void Awake() override;
};

}  // namespace stage
