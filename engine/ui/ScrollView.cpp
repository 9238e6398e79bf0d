/*
 * Turns drags and requested positions into moves of the content's anchored position. The offset is
 * not stored: Measure reads it back from the two screen rects each time, so it stays right when
 * the layout changes. OnDrag, SetNormalizedPosition and the spring-back in LateUpdate all move the
 * content through SetOffset and then call Report, which tells listeners of a change. _dragging and
 * _springing are never both set: a press ends the spring-back, and a release in Elastic mode
 * starts it.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

STAGE_REGISTER(stage::ScrollView);

namespace stage {

namespace {

// How much of a pull past the end shows: nearly all of a small pull, never more than the
// viewport, and half as fast as the finger from the start.
float Resisted(float over, float view) {
    if (view <= 0) return 0;
    float pulled = std::abs(over) * 0.5f;
    // With a view of 400 pixels, a pull of 200 is halved to 100 and shows as 400 * 100 / 500 = 80.
    float shown = view * pulled / (view + pulled);
    return over < 0 ? -shown : shown;
}

// Within half a pixel of its bounds the spring-back is over.
constexpr float kRestSlack = 0.5f;

}  // namespace

void ScrollView::Awake() {
    // Takes the starting position as already reported, so the first Report does not announce a
    // change that never happened.
    _reported = NormalizedPosition();
}

RectTransform* ScrollView::ViewRect() const {
    if (RectTransform* view = Viewport.get()) return view;
    return Object().Get<RectTransform>();
}

// With the viewport at x 100 and 400 wide, and the content at x 40 and 1000 wide, Offset is 60 and
// Hidden 600, which reads as position 0.1. Hidden is negative when the content is the smaller one,
// and everything stays 0 when either rect is missing.
ScrollView::Axis ScrollView::Measure(int axis) const {
    Axis measured;
    RectTransform* view = ViewRect();
    RectTransform* content = Content.get();
    if (!view || !content) return measured;
    Rect v = view->ScreenRect(), c = content->ScreenRect();
    if (axis == 0) {
        measured.Offset = v.x - c.x;
        measured.Hidden = c.width - v.width;
        measured.View = v.width;
    } else {
        measured.Offset = v.y - c.y;
        measured.Hidden = c.height - v.height;
        measured.View = v.height;
    }
    return measured;
}

Vec2 ScrollView::ContentScale() const {
    RectTransform* content = Content.get();
    // The anchored position is in the parent's units, so the parent's scale applies, not the
    // content's own.
    RectTransform* parent = content ? content->ParentRect() : nullptr;
    return parent ? parent->ScreenScale() : Vec2{1, 1};
}

Vec2 ScrollView::NormalizedPosition() const {
    float result[2] = {0, 0};
    for (int axis = 0; axis < 2; ++axis) {
        Axis a = Measure(axis);
        // Content that fits has no hidden length to divide by, so a pull is measured against the
        // viewport: 40 pixels of 400 read as 1.1 or -0.1. Offsets within kRestSlack read as 0.
        if (a.Hidden > 0)
            result[axis] = a.Offset / a.Hidden;
        else if (a.View > 0 && a.Offset > kRestSlack)
            result[axis] = 1 + a.Offset / a.View;
        else if (a.View > 0 && a.Offset < -kRestSlack)
            result[axis] = a.Offset / a.View;
    }
    return {result[0], result[1]};
}

void ScrollView::SetOffset(int axis, float offset) {
    RectTransform* content = Content.get();
    if (!content) return;
    // Moves by the difference from the measured offset, which works for whatever anchors and pivot
    // the content has. Going from 60 to 100 at 2 pixels per unit lowers the position by 20.
    float now = Measure(axis).Offset;
    Vec2 scale = ContentScale();
    float perUnit = axis == 0 ? scale.x : scale.y;
    if (perUnit == 0) return;
    // The viewport's edge lies further into the content as the content moves the other way.
    Vec2 position = content->AnchoredPosition();
    (axis == 0 ? position.x : position.y) -= (offset - now) / perUnit;
    content->SetAnchoredPosition(position);
}

void ScrollView::SetNormalizedPosition(Vec2 position) {
    float wanted[2] = {position.x, position.y};
    for (int axis = 0; axis < 2; ++axis) {
        Axis a = Measure(axis);
        // Values outside 0..1 are not clamped here. Content that fits goes to offset 0 whatever
        // was asked for.
        SetOffset(axis, a.Hidden > 0 ? wanted[axis] * a.Hidden : 0);
    }
    // A drag in progress goes on from here.
    if (_dragging) {
        // Pointer and offsets are rebased together; otherwise the next OnDrag would count from the
        // old start and undo this move.
        _dragStartPointer = _lastPointer;
        for (int axis = 0; axis < 2; ++axis)
            _dragStartOffset[axis] = Measure(axis).Offset;
    }
    _springing = MovementType == Movement::Elastic && !_dragging;
    Report();
}

void ScrollView::OnDragBegin(const PointerEventData& event) {
    if (!IsInteractable() || !Content) return;
    _dragging = true;
    _springing = false;
    // From where the finger came down, so that the content stays under it from the first pixel.
    _dragStartPointer = event.PressPosition;
    _lastPointer = event.Position;
    for (int axis = 0; axis < 2; ++axis)
        _dragStartOffset[axis] = Measure(axis).Offset;
}

void ScrollView::OnDrag(const PointerEventData& event) {
    if (!_dragging) return;
    _lastPointer = event.Position;
    Vec2 moved = event.Position - _dragStartPointer;
    bool enabled[2] = {Horizontal, Vertical};
    float pointer[2] = {moved.x, moved.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (!enabled[axis]) continue;
        Axis a = Measure(axis);
        // Keeps high from falling below low, which std::clamp requires; content that fits gets 0
        // for both.
        float low = 0, high = std::max(0.f, a.Hidden);
        // Counted from the start of the drag rather than the last event, so resistance is applied
        // once to the whole pull and does not build up from event to event.
        float wanted = _dragStartOffset[axis] - pointer[axis];
        if (MovementType == Movement::Clamped) {
            wanted = std::clamp(wanted, low, high);
        } else if (MovementType == Movement::Elastic) {
            if (wanted < low) wanted = low + Resisted(wanted - low, a.View);
            if (wanted > high) wanted = high + Resisted(wanted - high, a.View);
        }
        SetOffset(axis, wanted);
    }
    Report();
}

void ScrollView::OnDragEnd(const PointerEventData&) {
    if (!_dragging) return;
    _dragging = false;
    _springing = MovementType == Movement::Elastic;
}

void ScrollView::LateUpdate() {
    if (!_springing || _dragging) return;
    float delta = GetScene().GetTime().UnscaledDeltaTime();
    bool settled = true;
    for (int axis = 0; axis < 2; ++axis) {
        Axis a = Measure(axis);
        float target = std::clamp(a.Offset, 0.f, std::max(0.f, a.Hidden));
        float remaining = a.Offset - target;
        if (remaining == 0) continue;
        // About 95% of the way back after Elasticity seconds.
        if (Elasticity > 0) remaining *= std::exp(-3 * delta / Elasticity);
        if (Elasticity <= 0 || std::abs(remaining) < kRestSlack)
            remaining = 0;
        else
            settled = false;
        SetOffset(axis, target + remaining);
    }
    if (settled) _springing = false;
    Report();
}

void ScrollView::Report() {
    Vec2 now = NormalizedPosition();
    if (now == _reported) return;
    // Stored before the listeners run, so one that sets the position again is compared with the
    // new value.
    _reported = now;
    OnValueChanged.Invoke(now);
}

}  // namespace stage
