#pragma once

#include <cstdint>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace stage {

class SceneObject;
class Graphic;

// What the UI event system tells a behaviour about the pointer. Positions are window pixels
// with the origin at the bottom left.
struct PointerEventData {
    int64_t PointerId = 0;
    Vec2 Position;       // where the pointer is now
    Vec2 PressPosition;  // where the press began
    Vec2 Delta;          // movement since the previous event of this press
    // The topmost graphic under the pointer at the press, and its object.
    Ref<Graphic> PressGraphic;
    Ref<SceneObject> PressObject;
    bool Dragging = false;
};

// Behaviours take part in UI pointer events by implementing these. The event system finds, for
// each kind of event, the nearest object at or above the topmost graphic under the pointer that
// carries a behaviour implementing it, and calls every such behaviour on that object.

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(const PointerEventData& event) = 0;
};

// Sent at the release to the handler found at the press, wherever the pointer is by then.
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(const PointerEventData& event) = 0;
};

// Sent at the release when the pointer is still over the handler found at the press and the
// press did not become a drag of some drag handler.
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(const PointerEventData& event) = 0;
};

// A drag begins once the pointer has moved kDragThreshold pixels from the press; the handler
// found at the press then gets OnDragBegin, OnDrag for the begin and for every later movement,
// and OnDragEnd at the release. Begin and end are optional.
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void OnDragBegin(const PointerEventData& /*event*/) {}
    virtual void OnDrag(const PointerEventData& event) = 0;
    virtual void OnDragEnd(const PointerEventData& /*event*/) {}
};

}  // namespace stage
