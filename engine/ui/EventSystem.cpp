/*
 * Turns the input layer's touches into pointer events for UI objects, following one press at a
 * time. In the Input phase OnPhase() starts, moves or releases that press. Press() picks the
 * receivers by walking up from the topmost graphic, and they stay the same until Release() clears
 * them. Between presses FollowMouse() keeps the hovered click receiver up to date. PressedTarget()
 * and HoverTarget() expose this state to widgets that show it.
 */
#include "engine/ui/EventSystem.h"

#include <utility>

#include "engine/core/Guarded.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Raycast.h"

namespace stage {

EventSystem::EventSystem(Scene& scene) : _scene(scene), _input(Input::Of(scene)) {
    _hits.reserve(16);
    _receivers.reserve(4);
}

EventSystem::~EventSystem() = default;

// Returns null when the scene has no event system, whereas Of() adds one.
EventSystem* EventSystem::Current(Scene& scene) {
    return scene.GetSystem<EventSystem>();
}

EventSystem& EventSystem::Of(Scene& scene) {
    if (EventSystem* system = scene.GetSystem<EventSystem>()) return *system;
    return scene.AddSystem<EventSystem>(scene);
}

void EventSystem::RaycastAll(Vec2 screenPoint, std::vector<Graphic*>& out) const {
    stage::RaycastAll(_scene, screenPoint, out);
}

Graphic* EventSystem::Topmost(Vec2 position) {
    stage::RaycastAll(_scene, position, _hits);
    return _hits.empty() ? nullptr : _hits.front();
}

// The hit graphic's ancestors count too: a label inside a button is over the button, but a graphic
// from another branch lying on top of it is not.
bool EventSystem::IsOver(const SceneObject* target, Vec2 position) {
    if (!target) return false;
    Graphic* hit = Topmost(position);
    for (SceneObject* up = hit ? &hit->Object() : nullptr; up; up = up->Parent())
        if (up == target) return true;
    return false;
}

// Follows the conditions for a click: null while the pointer is off the target, set again when it
// comes back, and null for the rest of the press once a drag has begun.
SceneObject* EventSystem::PressedTarget() const {
    if (!_pressing || !_pressOver || _dragTaken) return nullptr;
    return _clickTarget.get();
}

SceneObject* EventSystem::HoverTarget() const {
    return _pressing ? nullptr : _hoverTarget.get();
}

// A ray cast only when the mouse moved (or a press ended), so a still mouse costs nothing.
void EventSystem::FollowMouse() {
    if (_pressing || !_input.HasMouse()) return;
    Vec2 position = _input.MousePosition();
    // The stale flag forces a cast for a mouse that has not moved, after a release or after the
    // system was disabled.
    if (!_hoverStale && position == _hoverPosition) return;
    _hoverStale = false;
    _hoverPosition = position;
    Graphic* hit = Topmost(position);
    _hoverTarget = FindReceiver<IPointerClickHandler>(hit ? &hit->Object() : nullptr);
}

// Returns the nearest object, starting with `from` itself, that has an enabled implementer. An
// object whose implementers are all disabled is passed over and the search goes on upwards.
template <typename Handler>
SceneObject* EventSystem::FindReceiver(SceneObject* from) {
    for (SceneObject* object = from; object; object = object->Parent()) {
        // The first implementer answers without copying the behaviour list; only an object whose
        // first one is disabled needs the others looked at.
        Handler* first = object->Get<Handler>();
        if (!first) continue;
        // The cast result is used unchecked, so a handler interface must be implemented by a
        // Behaviour.
        if (dynamic_cast<Behaviour*>(first)->IsActiveAndEnabled()) return object;
        for (Behaviour* behaviour : object->Behaviours())
            if (behaviour->IsActiveAndEnabled() && dynamic_cast<Handler*>(behaviour)) return object;
    }
    return nullptr;
}

// Calls every enabled behaviour on `target` that implements Handler. A reaction may destroy or
// disable anything, its own object included, so each receiver is checked again before its call;
// one that throws is logged (naming `reaction`) and the others still run.
template <typename Handler, typename Call>
void EventSystem::Deliver(const Ref<SceneObject>& target, const char* reaction, Call call) {
    SceneObject* object = target.get();
    if (!object) return;
    // The buffer is moved out so that a delivery nested inside a reaction cannot overwrite the
    // list being walked; moving it back at the end keeps its capacity for the next call.
    std::vector<Ref<Behaviour>> receivers = std::move(_receivers);
    receivers.clear();
    // Disabled implementers are collected as well, so one that an earlier receiver enables is
    // still called.
    for (Behaviour* behaviour : object->Behaviours())
        if (dynamic_cast<Handler*>(behaviour)) receivers.emplace_back(behaviour);
    for (const Ref<Behaviour>& receiver : receivers) {
        Behaviour* behaviour = receiver.get();
        if (!behaviour || !behaviour->IsActiveAndEnabled()) continue;
        Guarded(behaviour, reaction, [&] { call(*dynamic_cast<Handler*>(behaviour)); });
    }
    _receivers = std::move(receivers);
}

void EventSystem::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Input) return;
    if (!Enabled) {
        // A press cut short still gets its OnPointerUp, and OnDragEnd if it was dragging, but no
        // click.
        if (_pressing) Release(_event.Position, true);
        _hoverTarget.Reset();
        _hoverStale = true;
        return;
    }

    if (!_pressing) {
        for (const Touch& touch : _input.Touches()) {
            // Only a touch that has just begun starts a press, and the first such touch wins;
            // others are ignored while it is followed.
            if (touch.Phase != TouchPhase::Began) continue;
            Press(touch.Position, touch.Id);
            // A tap that is lifted in its own frame is not possible (the input layer holds every
            // press for a frame), so the release comes in a later frame.
            break;
        }
        FollowMouse();
        return;
    }

    const Touch* followed = nullptr;
    for (const Touch& touch : _input.Touches())
        if (touch.Id == _event.PointerId) followed = &touch;
    // The touch is gone without an Ended phase having been seen: the press ends at its last known
    // position and can still click.
    if (!followed) {
        Release(_event.Position, false);
        FollowMouse();
        return;
    }
    // The move comes before the release, so a last step that crosses the drag threshold turns the
    // press into a drag and prevents the click.
    if (!(followed->Position == _event.Position)) Move(followed->Position);
    if (followed->Phase == TouchPhase::Ended) Release(followed->Position, false);
    FollowMouse();
}

void EventSystem::Press(Vec2 position, int64_t pointerId) {
    Graphic* hit = Topmost(position);
    SceneObject* object = hit ? &hit->Object() : nullptr;

    _pressing = true;
    _dragging = false;
    _dragTaken = false;
    _event = {};
    _event.PointerId = pointerId;
    _event.Position = position;
    _event.PressPosition = position;
    _event.PressGraphic = hit;
    _event.PressObject = object;
    // Each kind of event finds its own receiver, so they may be different objects: a press can
    // click a button while its drag goes to an ancestor. All are found before OnPointerDown runs,
    // so that reaction cannot redirect them.
    _downTarget = FindReceiver<IPointerDownHandler>(object);
    _upTarget = FindReceiver<IPointerUpHandler>(object);
    _clickTarget = FindReceiver<IPointerClickHandler>(object);
    _dragTarget = FindReceiver<IDragHandler>(object);
    _pressOver = bool(_clickTarget);

    Deliver<IPointerDownHandler>(_downTarget, "OnPointerDown",
                                 [this](IPointerDownHandler& h) { h.OnPointerDown(_event); });
}

void EventSystem::Move(Vec2 position) {
    _event.Delta = position - _event.Position;
    _event.Position = position;
    if (_clickTarget && !_dragTaken) _pressOver = IsOver(_clickTarget.get(), position);
    if (!_dragTarget) return;
    if (!_dragging) {
        // Measured from the press position, so slow steps add up. With a threshold of 10, a press
        // at x = 100 moved to 104 is no drag yet; moved on to 112 it is, with a Delta of 8. Once
        // dragging, the distance is no longer checked.
        if (Vec2::Distance(position, _event.PressPosition) < DragThreshold) return;
        _dragging = _dragTaken = true;
        _event.Dragging = true;
        Deliver<IDragHandler>(_dragTarget, "OnDragBegin",
                              [this](IDragHandler& h) { h.OnDragBegin(_event); });
    }
    Deliver<IDragHandler>(_dragTarget, "OnDrag", [this](IDragHandler& h) { h.OnDrag(_event); });
}

void EventSystem::Release(Vec2 position, bool cancelled) {
    _event.Delta = position - _event.Position;
    _event.Position = position;
    // Cleared before the events go out, so PressedTarget() is already null inside the reactions.
    _pressing = false;

    Deliver<IPointerUpHandler>(_upTarget, "OnPointerUp",
                               [this](IPointerUpHandler& h) { h.OnPointerUp(_event); });

    // A click needs the pointer still over the object that takes it.
    if (!cancelled && !_dragTaken && _clickTarget) {
        if (IsOver(_clickTarget.get(), position))
            Deliver<IPointerClickHandler>(
                _clickTarget, "OnPointerClick",
                [this](IPointerClickHandler& h) { h.OnPointerClick(_event); });
    }

    if (_dragging) {
        _dragging = false;
        Deliver<IDragHandler>(_dragTarget, "OnDragEnd",
                              [this](IDragHandler& h) { h.OnDragEnd(_event); });
    }
    // Cleared only after the deliveries, so the up, click and drag-end reactions can still see
    // whether this press was a drag.
    _event.Dragging = false;
    _pressOver = false;
    _hoverStale = true;
    _downTarget.Reset();
    _upTarget.Reset();
    _clickTarget.Reset();
    _dragTarget.Reset();
}

}  // namespace stage
