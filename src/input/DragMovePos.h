#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"

// A UI element the player can drag around the screen; tapped instead, it swaps itself for
// Obj_Active. It listens to the UI event system's drag and pointer-up events on its element, not
// to the input manager.
class DragMovePos : public stage::Behaviour,
                    public stage::IDragHandler,
                    public stage::IPointerUpHandler {
    STAGE_BEHAVIOUR(DragMovePos, stage::Behaviour)

public:
    // Shown when the element is tapped.
    stage::Ref<stage::SceneObject> Obj_Active;

    // Puts the element's pivot under the pointer.
    void OnDrag(const stage::PointerEventData& event) override;
    void OnPointerUp(const stage::PointerEventData& event) override;

    STAGE_RECORD(DragMovePos) {
        STAGE_ABOUT(
            "a UI element the player drags around the screen; tapped, it swaps itself for "
            "Obj_Active");
        STAGE_FIELD(Obj_Active, "shown when the element is tapped");
    }

protected:
    void Start() override;

private:
    stage::Ref<stage::RectTransform> _rect;
    // The current press has dragged the element.
    bool _isDrag = false;
};
