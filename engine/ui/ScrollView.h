#pragma once

#include "engine/core/Ref.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "engine/ui/PointerEvents.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIEvent.h"
#include "engine/ui/Widget.h"

namespace stage {

// A viewport over a larger content rect that the player drags. The scroll position is
// normalised per axis: 0 when the content's left (bottom) edge lies on the viewport's, 1 when
// its right (top) edge does. Dragging past either end is allowed with growing resistance
// (Elastic) and reads as a position below 0 or above 1; after the release the content springs
// back within Elasticity seconds. Content no larger than the viewport rests at 0 and reads any
// pull to the left (down) as above 1 and any pull the other way as below 0, so swipes are seen
// whatever the content's size.
class ScrollView : public Widget, public IDragHandler {
    STAGE_BEHAVIOUR(ScrollView, Widget)
public:
    enum class Movement { Elastic, Clamped, Unrestricted };
    STAGE_NESTED_ENUM(Movement, Elastic, Clamped, Unrestricted)

    // The moving rect, usually a child of the viewport.
    Ref<RectTransform> Content;
    // The visible window; its own rect when left empty.
    Ref<RectTransform> Viewport;
    bool Horizontal = true;
    bool Vertical = true;
    Movement MovementType = Movement::Elastic;
    // Seconds (unscaled) the content takes to spring back after an overscroll.
    float Elasticity = 0.1f;
    // Runs with the normalised position whenever it changes.
    UIEvent<Vec2> OnValueChanged;

    Vec2 NormalizedPosition() const;
    // Moves the content there at once (stopping any spring-back) and reports the change.
    void SetNormalizedPosition(Vec2 position);

    void OnDragBegin(const PointerEventData& event) override;
    void OnDrag(const PointerEventData& event) override;
    void OnDragEnd(const PointerEventData& event) override;

    STAGE_RECORD(ScrollView) {
        STAGE_ABOUT("a viewport over a larger content that the player drags");
        STAGE_FIELD(Interactable, "off: the player cannot use it");
        STAGE_FIELD(Content, "the rect that moves");
        STAGE_FIELD(Viewport, "the visible window; empty: its own rect");
        STAGE_FIELD(Horizontal, "scrolls left and right");
        STAGE_FIELD(Vertical, "scrolls up and down");
        STAGE_FIELD(MovementType,
                    "past the ends: Elastic springs back, Clamped stops, Unrestricted goes on");
        STAGE_FIELD(Elasticity,
                    "seconds (unscaled) the content takes to spring back after an overscroll");
    }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    // One axis in screen pixels: how far the viewport's start edge lies past the content's, and
    // the largest such offset the content allows at rest.
    struct Axis {
        float Offset = 0;
        float Hidden = 0;
        float View = 0;
    };
    Axis Measure(int axis) const;
    RectTransform* ViewRect() const;
    // Screen pixels per unit of the content's anchored position.
    Vec2 ContentScale() const;
    void SetOffset(int axis, float offset);
    void Report();

    bool _dragging = false;
    bool _springing = false;  // moving back within its bounds after a release
    Vec2 _dragStartPointer, _lastPointer;
    float _dragStartOffset[2] = {0, 0};
    Vec2 _reported{-1e9f, -1e9f};
};

}  // namespace stage
