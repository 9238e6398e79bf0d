#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/ui/PointerEvents.h"

namespace stage {

class Behaviour;
class Graphic;
class Input;
class SceneObject;

// The UI's pointer dispatch, fed by the input layer. It follows one pointer, the first touch
// (a mouse click arrives as a touch): at the press it ray casts every UI graphic at the pointer
// and takes the topmost, then finds among it and its ancestors the receivers of pointer down,
// pointer up, click and drag (see PointerEvents.h); those receivers keep the press until the
// release, wherever the pointer goes. A click needs the release over the object that would take
// it and no drag in between: a press that is dragged off a button and released elsewhere does
// not click it.
//
// It runs in the Input phase, right after the input layer (which it adds to the scene first when
// the scene has none), so reactions to taps run before the frame's updates.
class EventSystem : public System {
public:
    explicit EventSystem(Scene& scene);
    ~EventSystem() override;

    // The scene's event system, or null when it has none.
    static EventSystem* Current(Scene& scene);
    // The scene's event system; one is added when the scene has none.
    static EventSystem& Of(Scene& scene);
    // Off: no UI events are sent (a press in progress ends without a click).
    bool Enabled = true;
    // Pixels the pointer must move from the press before a drag begins.
    float DragThreshold = 10;

    // Every UI graphic at a screen point, topmost first (the game's hit testing asks for this).
    void RaycastAll(Vec2 screenPoint, std::vector<Graphic*>& out) const;

    bool IsPressing() const { return _pressing; }
    // The object of the topmost graphic under the pointer at the current or last press.
    SceneObject* PressObject() const { return _event.PressObject.get(); }
    bool IsDragging() const { return _dragging; }

    // The object that would take a click if the press ended now: the click receiver found at
    // the press, while the pointer is over it and the press has not become a drag; else null.
    // Buttons show their pressed look by it.
    SceneObject* PressedTarget() const;
    // With a mouse and no press: the click receiver under the mouse (read again whenever the
    // mouse moves and after each release); else null. Buttons show their hover look by it.
    SceneObject* HoverTarget() const;

    void OnPhase(FramePhase phase) override;

private:
    void Press(Vec2 position, int64_t pointerId);
    void Move(Vec2 position);
    void Release(Vec2 position, bool cancelled);
    Graphic* Topmost(Vec2 position);
    // Whether the topmost graphic at `position` is `target` or lies below it.
    bool IsOver(const SceneObject* target, Vec2 position);
    void FollowMouse();

    template <typename Handler>
    static SceneObject* FindReceiver(SceneObject* from);
    template <typename Handler, typename Call>
    void Deliver(const Ref<SceneObject>& target, const char* reaction, Call call);

    Scene& _scene;
    Input& _input;
    bool _pressing = false;
    bool _dragging = false;
    bool _dragTaken = false;  // a drag began: no click at the release
    bool _pressOver = false;  // the pointer is over the click receiver of the press
    bool _hoverStale = true;  // the hover target must be read again even if the mouse is still
    Vec2 _hoverPosition;
    Ref<SceneObject> _hoverTarget;
    PointerEventData _event;
    Ref<SceneObject> _downTarget, _upTarget, _clickTarget, _dragTarget;
    std::vector<Graphic*> _hits;
    std::vector<Ref<Behaviour>> _receivers;
};

}  // namespace stage
