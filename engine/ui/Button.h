#pragma once

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/UIReaction.h"
#include "engine/ui/Widget.h"

namespace stage {

class SceneObject;

// A tap target that runs reactions when clicked: first those written in its template
// (OnClickReactions), then those code added to OnClick.
//
//     auto id = Button_Start->OnClick.AddListener([] { GameManager::Instance->StartGame(); });
//     Button_Start->OnClick.RemoveListener(id);     // or RemoveAllListeners()
//
// It shows the player what the pointer does to it: pressed while a press that would click it is
// held over it, hovered while a mouse rests on it. A look is a scale of ScaleTarget (its own
// object unless set) and a tint multiplied into the colour of TargetGraphic, never an alpha, so
// the fades of its panel (group alphas, graphic alpha fades) and a press never fight. A button
// that is not interactable shows neither.
class Button : public Widget, public IPointerClickHandler {
    STAGE_BEHAVIOUR(Button, Widget)
public:
    enum class Look { Normal, Hovered, Pressed };
    // None: the button shows no look at all (a full-screen tap catcher that closes a panel).
    enum class Feedback { ScaleAndTint, None };
    STAGE_NESTED_ENUM(Feedback, ScaleAndTint, None)

    // The graphic that shows the button (the one on its own object when left empty).
    Ref<Graphic> TargetGraphic;
    UIReactionList OnClickReactions;
    UIEvent<> OnClick;

    Feedback Transition = Feedback::ScaleAndTint;
    // The object scaled by a look (the button's own when left empty).
    Ref<SceneObject> ScaleTarget;
    float PressScale = 0.95f;
    float HoverScale = 1.03f;
    // Multiplied into TargetGraphic's red, green and blue; their alpha is not used.
    Color PressTint{0.78f, 0.78f, 0.78f, 1};
    Color HoverTint{1, 1, 1, 1};

    // What a click does, when the button is interactable.
    void Click();

    // The look shown now.
    Look Shown() const { return _shown; }

    void OnPointerClick(const PointerEventData& event) override;

    STAGE_RECORD(Button) {
        STAGE_ABOUT("a tap target that runs reactions when clicked");
        STAGE_FIELD(Interactable, "off: the player cannot use it");
        STAGE_FIELD(TargetGraphic,
                    "the graphic that shows the button; empty: the one on its own object");
        STAGE_FIELD(OnClickReactions, "reactions run on each click, before those code adds");
        STAGE_FIELD(Transition, "ScaleAndTint: shows presses and hovers; None: no look at all");
        STAGE_FIELD(ScaleTarget, "the object a look scales; empty: the button's own");
        STAGE_FIELD(PressScale, "the scale while a press that would click is held over it");
        STAGE_FIELD(HoverScale, "the scale while a mouse rests on it");
        STAGE_FIELD(PressTint, "multiplied into the graphic's colour while pressed (alpha unused)");
        STAGE_FIELD(HoverTint, "multiplied into the graphic's colour while hovered (alpha unused)");
    }

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    Look Wanted() const;
    void Show(Look look);

    Look _shown = Look::Normal;
    // What the look changed from, and what it wrote: a value someone else wrote since (an
    // animation of the scale, a colour set by code) becomes the new base instead of being undone.
    Vec3 _baseScale{1, 1, 1}, _writtenScale{1, 1, 1};
    Color _baseColor, _writtenColor;
};

}  // namespace stage
