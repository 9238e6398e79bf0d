#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Scene.h"

union SDL_Event;

namespace stage {

enum class TouchPhase : uint8_t {
    Began,       // the touch came down this frame
    Moved,       // it moved this frame
    Stationary,  // it is down and did not move
    Ended,       // it was lifted this frame; it is gone from the next frame on
};

// One finger (or the mouse pointer while its primary button is held, see Input::kMouseTouchId).
// Positions are window pixels with the origin at the bottom left.
struct Touch {
    int64_t Id = 0;
    Vec2 Position;
    Vec2 Delta;  // movement since the previous frame
    TouchPhase Phase = TouchPhase::Began;
};

// A key, identified by its name as the platform writes it ("Space", "Escape", "A", "Left",
// "Return"); names are matched without regard to case. Zero is no key.
struct Key {
    int32_t Code = 0;

    // The key named `name`, or no key when no key has that name.
    static Key FromName(std::string_view name);
    // The canonical spelling of the key's name ("Space" for "space"), empty for no key.
    std::string Name() const;

    constexpr explicit operator bool() const { return Code != 0; }
    constexpr bool operator==(const Key&) const = default;
};

// A raw input happening, queued until the next Input phase. SDL events and the scripted source
// are both turned into these.
struct InputEvent {
    enum class Kind : uint8_t {
        TouchDown,
        TouchMove,
        TouchUp,
        MouseMove,
        MouseDown,  // primary button
        MouseUp,
        KeyDown,
        KeyUp,
        Text,   // UTF-8 text typed (keyboard text input)
        Wheel,  // the mouse wheel turned; Position holds the amount (see Input::WheelDelta)
    };

    Kind Type = Kind::MouseMove;
    int64_t TouchId = 0;
    Vec2 Position;
    Key KeyValue;
    std::string Text;

    static InputEvent TouchDown(int64_t id, Vec2 position) {
        return Make(Kind::TouchDown, id, position);
    }
    static InputEvent TouchMove(int64_t id, Vec2 position) {
        return Make(Kind::TouchMove, id, position);
    }
    static InputEvent TouchUp(int64_t id, Vec2 position) {
        return Make(Kind::TouchUp, id, position);
    }
    static InputEvent MouseMove(Vec2 position) { return Make(Kind::MouseMove, 0, position); }
    static InputEvent MouseDown(Vec2 position) { return Make(Kind::MouseDown, 0, position); }
    static InputEvent MouseUp(Vec2 position) { return Make(Kind::MouseUp, 0, position); }
    static InputEvent KeyDown(Key key) {
        InputEvent event = Make(Kind::KeyDown, 0, {});
        event.KeyValue = key;
        return event;
    }
    static InputEvent KeyUp(Key key) {
        InputEvent event = Make(Kind::KeyUp, 0, {});
        event.KeyValue = key;
        return event;
    }
    // `amount` in notches of the wheel: y positive away from the player (scrolling up), x to the
    // right.
    static InputEvent Wheel(Vec2 amount) { return Make(Kind::Wheel, 0, amount); }
    static InputEvent TypedText(std::string text) {
        InputEvent event = Make(Kind::Text, 0, {});
        event.Text = std::move(text);
        return event;
    }

private:
    static InputEvent Make(Kind type, int64_t id, Vec2 position) {
        InputEvent event;
        event.Type = type;
        event.TouchId = id;
        event.Position = position;
        return event;
    }
};

class Input;

// Something that produces input events on its own, polled at the start of every Input phase
// (the scripted source of headless runs).
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void Poll(Input& input, Scene& scene) = 0;
};

// The input layer: touches, the mouse and the keys as they stand in the current frame. Events
// arrive at any time (Feed, OnSdlEvent) and take effect together in the next Input phase, so
// every behaviour sees the same state for the whole frame.
//
// Every press lasts at least one whole frame: a touch, mouse button or key that goes down and
// up between two frames is down in the first and released in the next, so frame-by-frame edge
// detectors never miss a quick tap.
//
// On desktop the primary mouse button is reported as a touch too (id kMouseTouchId), so the game
// plays with a mouse; the mouse position and button stay readable on their own.
class Input : public System {
public:
    static constexpr int64_t kMouseTouchId = -1;

    explicit Input(Scene& scene);
    ~Input() override;

    // The scene's input layer; one is added when the scene has none (it then only ever reports
    // what is fed to it).
    static Input& Of(Scene& scene);

    // Touches that are down this frame (not the ones lifted this frame), in order of contact.
    int TouchCount() const { return _downCount; }
    // The index-th touch that is down, in order of contact.
    const Touch& GetTouch(int index) const;
    // Every touch of this frame, those lifted this frame included (phase Ended).
    std::span<const Touch> Touches() const { return _touches; }
    // The position of the earliest touch that is down, or (0, 0) when none is.
    Vec2 FirstTouchPosition() const;
    // The first touch's position when a touch is down, else the mouse position.
    Vec2 PointerPosition() const;

    Vec2 MousePosition() const { return _mousePosition; }
    // A mouse has moved or pressed since the start: hover effects mean something. Touches and
    // taps from a script never set it (SDL's mouse events made up from fingers are dropped).
    bool HasMouse() const { return _hasMouse; }
    bool MouseDown() const { return _mouseDown; }  // the primary button went down this frame
    bool MouseHeld() const { return _mouseHeld; }
    bool MouseUp() const { return _mouseUp; }  // it was released this frame

    // Keys by name ("Space", "Escape", "A"); an unknown name is a programming error.
    bool KeyDown(std::string_view name) const { return KeyDown(NamedKey(name)); }
    bool KeyHeld(std::string_view name) const { return KeyHeld(NamedKey(name)); }
    bool KeyUp(std::string_view name) const { return KeyUp(NamedKey(name)); }
    bool KeyDown(Key key) const;  // went down this frame
    bool KeyHeld(Key key) const;  // is down this frame
    bool KeyUp(Key key) const;    // was released this frame
    // How far the mouse wheel turned during this frame, in notches: y positive away from the
    // player (up), x to the right; (0, 0) when it did not turn.
    Vec2 WheelDelta() const { return _wheel; }
    // UTF-8 text typed during this frame.
    std::string_view TypedText() const { return _typedText; }
    // Asks the platform for keyboard text input (an on-screen keyboard on a phone) while a text
    // field is being edited. Without a window this changes nothing.
    void SetTextInput(bool on);

    // Queues an event for the next Input phase.
    void Feed(InputEvent event);
    // Hears every event as it is fed (from the window, the source or code), before it is
    // queued: a recording of the session writes them down. One observer; empty removes it.
    void SetFeedObserver(std::function<void(const InputEvent&)> observer) {
        _feedObserver = std::move(observer);
    }
    // Translates an SDL event (touch, mouse, keyboard, text) into input events. Touch positions
    // are scaled to the window under the finger; `ScreenSize` is used when SDL knows no window.
    void OnSdlEvent(const SDL_Event& event);
    void SetScreenSize(Vec2 size) { _screenSize = size; }

    // Called first in every Input phase to drain the platform's event queue into OnSdlEvent (the
    // renderer owns that queue), so that events reach this frame whatever the systems' order.
    void SetEventPump(std::function<void()> pump) { _pump = std::move(pump); }

    // Installs a source polled at the start of every Input phase (null removes it).
    void SetSource(std::unique_ptr<InputSource> source);
    InputSource* Source() const { return _source.get(); }

    void OnPhase(FramePhase phase) override;

private:
    static Key NamedKey(std::string_view name);
    void BeginFrameState();
    void ApplyQueued();
    bool Apply(const InputEvent& event);
    Touch* FindTouch(int64_t id);
    void AddKey(std::vector<Key>& keys, Key key);
    void RemoveKey(std::vector<Key>& keys, Key key);
    Vec2 WindowPoint(uint32_t windowId, float x, float y, bool normalised) const;

    Scene& _scene;
    std::unique_ptr<InputSource> _source;
    std::function<void()> _pump;
    std::function<void(const InputEvent&)> _feedObserver;
    std::vector<InputEvent> _queue, _processing;
    std::vector<Touch> _touches;
    int _downCount = 0;
    Vec2 _mousePosition;
    bool _mouseDown = false, _mouseHeld = false, _mouseUp = false;
    bool _hasMouse = false;
    std::vector<Key> _keysHeld, _keysDown, _keysUp;
    std::string _typedText;
    Vec2 _wheel;
    Vec2 _screenSize{1920, 1080};
    // What went down within this frame's batch: its release waits for the next frame.
    std::vector<int64_t> _touchesBegunNow, _touchesDeferred;
    std::vector<Key> _keysBegunNow, _keysDeferred;
    bool _mouseBegunNow = false, _mouseDeferred = false;
};

}  // namespace stage
