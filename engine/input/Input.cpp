/*
 * Collects raw input and turns it into one steady picture per frame of touches, mouse, keys, wheel
 * and typed text. OnSdlEvent translates platform events and passes them to Feed, which just queues
 * them. The Input phase then pumps, polls the source, clears the last frame's edges and applies
 * the queue through Apply. An event that would hide an edge goes back to the queue, and later
 * events on the same touch, button or key wait behind it, so a quick tap spans two frames. The
 * query methods read that result and leave it unchanged.
 */
#include "engine/input/Input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/core/Log.h"

namespace stage {

namespace {

template <typename T>
bool Contains(const std::vector<T>& values, const T& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

}  // namespace

Key Key::FromName(std::string_view name) {
    // SDL wants a terminated string; key names are short.
    char buffer[64];
    // One byte is kept for the terminator: 63 characters fit, 64 give no key.
    if (name.empty() || name.size() >= sizeof(buffer)) return {};
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = '\0';
    // SDL answers an unknown name with SDLK_UNKNOWN, which is 0, so the result tests false like an
    // empty Key.
    return {int32_t(SDL_GetKeyFromName(buffer))};
}

std::string Key::Name() const {
    if (!Code) return {};
    // The return type copies the text at once, because SDL's pointer is good just until the next
    // call.
    return SDL_GetKeyName(SDL_Keycode(Code));
}

Input::Input(Scene& scene) : _scene(scene) {
    // ApplyQueued swaps _queue and _processing, so each serves as the queue in turn and both get
    // the same capacity.
    _queue.reserve(16);
    _processing.reserve(16);
    _touches.reserve(4);
}

Input::~Input() = default;

Input& Input::Of(Scene& scene) {
    if (Input* input = scene.GetSystem<Input>()) return *input;
    return scene.AddSystem<Input>(scene);
}

// The index counts touches that are down, not slots of _touches. With phases Ended, Moved, Began
// the down count is 2 and GetTouch(0) is the Moved one. The reference points into _touches, so
// don't keep it past the next Input phase, which erases and appends there.
const Touch& Input::GetTouch(int index) const {
    STAGE_ASSERT(index >= 0 && index < _downCount, "Input::GetTouch(", index, ") with only ",
                 _downCount, " touches down; check TouchCount() first");
    int seen = 0;
    for (const Touch& touch : _touches) {
        if (touch.Phase == TouchPhase::Ended) continue;
        if (seen++ == index) return touch;
    }
    return _touches.front();  // not reached: the assert above guards the count
}

Vec2 Input::FirstTouchPosition() const {
    return _downCount > 0 ? GetTouch(0).Position : Vec2{};
}

Vec2 Input::PointerPosition() const {
    return _downCount > 0 ? GetTouch(0).Position : _mousePosition;
}

Key Input::NamedKey(std::string_view name) {
    Key key = Key::FromName(name);
    STAGE_ASSERT(key, "Input: there is no key named '", name,
                 "'; use the platform's key names (\"Space\", \"Escape\", \"A\", \"Left\")");
    return key;
}

// A zero key gives false here and in the two queries below, since Apply drops events that carry
// one.
bool Input::KeyDown(Key key) const {
    return Contains(_keysDown, key);
}

bool Input::KeyHeld(Key key) const {
    return Contains(_keysHeld, key);
}

bool Input::KeyUp(Key key) const {
    return Contains(_keysUp, key);
}

void Input::SetTextInput(bool on) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void Input::Feed(InputEvent event) {
    // The observer must run before the move below empties the event. Events put off to a later
    // frame return to _queue directly, so it hears each one once.
    if (_feedObserver) _feedObserver(event);
    _queue.push_back(std::move(event));
}

void Input::SetSource(std::unique_ptr<InputSource> source) {
    // The source held before is destroyed here, and a pointer taken from Source() goes with it.
    _source = std::move(source);
}

void Input::OnPhase(FramePhase phase) {
    if (phase != FramePhase::Input) return;
    // The pump and the source both feed into _queue, so they run before ApplyQueued for their
    // events to count in this frame.
    if (_pump) _pump();
    if (_source) _source->Poll(*this, _scene);
    // Has to come before ApplyQueued, which sets the very edges that this clears.
    BeginFrameState();
    ApplyQueued();
}

void Input::BeginFrameState() {
    // Lifted touches go first; the loop below would otherwise turn them back into Stationary ones.
    // Held keys, the held button and the mouse position carry over.
    std::erase_if(_touches, [](const Touch& t) { return t.Phase == TouchPhase::Ended; });
    for (Touch& touch : _touches) {
        touch.Phase = TouchPhase::Stationary;
        touch.Delta = {};
    }
    _mouseDown = _mouseUp = false;
    _keysDown.clear();
    _keysUp.clear();
    _typedText.clear();
    _wheel = {};
    // These lists hold for one batch. Once they are empty, a release put off in the last frame is
    // no longer blocked by its own press.
    _touchesBegunNow.clear();
    _touchesDeferred.clear();
    _keysBegunNow.clear();
    _keysDeferred.clear();
    _mouseBegunNow = _mouseDeferred = false;
}

void Input::ApplyQueued() {
    // Events that must wait for the next frame go back to the queue in their original order,
    // ahead of anything fed after this phase.
    _processing.swap(_queue);
    // For KeyDown A, KeyUp A, KeyDown A in one batch, the first frame applies the press and puts
    // off the rest, the second applies the release, and the third applies the second press.
    // Pushing to _queue is fine inside the loop, as it is the other vector after the swap.
    for (InputEvent& event : _processing)
        if (!Apply(event)) _queue.push_back(std::move(event));
    // The next swap makes this vector the queue, so anything left in it would be applied twice.
    _processing.clear();

    _downCount = 0;
    for (const Touch& touch : _touches)
        if (touch.Phase != TouchPhase::Ended) ++_downCount;
}

// Also finds a touch that has already ended in this frame; Apply checks for that. The pointer
// lasts until _touches next grows or shrinks.
Touch* Input::FindTouch(int64_t id) {
    for (Touch& touch : _touches)
        if (touch.Id == id) return &touch;
    return nullptr;
}

void Input::AddKey(std::vector<Key>& keys, Key key) {
    if (!Contains(keys, key)) keys.push_back(key);
}

void Input::RemoveKey(std::vector<Key>& keys, Key key) {
    std::erase(keys, key);
}

// Applies one event to this frame's state, or returns false when it belongs to the next frame:
// the release of something that went down in this same batch, a second press of something
// released in it, and everything after those on the same touch, button or key.
bool Input::Apply(const InputEvent& event) {
    using Kind = InputEvent::Kind;
    switch (event.Type) {
        case Kind::TouchDown:
        case Kind::TouchMove:
        case Kind::TouchUp: {
            // Once one event of a touch waits, the later ones must too, or a move could overtake
            // the release before it.
            if (Contains(_touchesDeferred, event.TouchId)) return false;
            Touch* touch = FindTouch(event.TouchId);
            bool defer =
                (event.Type == Kind::TouchUp && Contains(_touchesBegunNow, event.TouchId)) ||
                (touch && touch->Phase == TouchPhase::Ended);
            // Down, move and up of touch 5 in one batch: the first two apply and the up waits. A
            // new down of a touch that ended in this frame waits as well.
            if (defer) {
                _touchesDeferred.push_back(event.TouchId);
                return false;
            }
            if (event.Type == Kind::TouchDown) {
                if (touch) {  // a second down without an up: take it as a move
                    // The delta needs the old position, so it is updated first. It adds up over
                    // the frame: x going 10, 14, 20 gives 4 + 6 = 10.
                    touch->Delta += event.Position - touch->Position;
                    touch->Position = event.Position;
                    // A touch that began in this frame keeps the phase Began even if it moves.
                    if (touch->Phase == TouchPhase::Stationary) touch->Phase = TouchPhase::Moved;
                    return true;
                }
                Touch began;
                began.Id = event.TouchId;
                began.Position = event.Position;
                // Appending keeps _touches in order of contact, which GetTouch relies on.
                _touches.push_back(began);
                _touchesBegunNow.push_back(event.TouchId);
                return true;
            }
            if (!touch) return true;  // a move or up of a touch never seen down: nothing to do
            touch->Delta += event.Position - touch->Position;
            touch->Position = event.Position;
            if (event.Type == Kind::TouchUp)
                touch->Phase = TouchPhase::Ended;
            else if (touch->Phase == TouchPhase::Stationary && !(touch->Delta == Vec2{}))
                touch->Phase = TouchPhase::Moved;
            return true;
        }
        case Kind::MouseMove:
            // While a click waits, the pointer stays with it, so the button is not handled at a
            // later position.
            if (_mouseDeferred) return false;
            _mousePosition = event.Position;
            _hasMouse = true;
            return true;
        case Kind::MouseDown:
            // _mouseUp was cleared at the start of the frame, so when set it means a release in
            // this batch.
            if (_mouseDeferred || _mouseUp) {
                _mouseDeferred = true;
                return false;
            }
            _mousePosition = event.Position;
            _hasMouse = true;
            // A second press without a release moves the pointer but makes no new edge.
            if (_mouseHeld) return true;
            _mouseHeld = _mouseDown = true;
            _mouseBegunNow = true;
            return true;
        case Kind::MouseUp:
            if (_mouseDeferred || _mouseBegunNow) {
                _mouseDeferred = true;
                return false;
            }
            _mousePosition = event.Position;
            if (!_mouseHeld) return true;
            _mouseHeld = false;
            _mouseUp = true;
            return true;
        case Kind::KeyDown:
            if (!event.KeyValue) return true;
            // A press after a release in the same batch waits; otherwise KeyUp and KeyHeld would
            // both be true in one frame.
            if (Contains(_keysDeferred, event.KeyValue) || Contains(_keysUp, event.KeyValue)) {
                AddKey(_keysDeferred, event.KeyValue);
                return false;
            }
            if (Contains(_keysHeld, event.KeyValue)) return true;
            _keysHeld.push_back(event.KeyValue);
            AddKey(_keysDown, event.KeyValue);
            _keysBegunNow.push_back(event.KeyValue);
            return true;
        case Kind::KeyUp:
            if (!event.KeyValue) return true;
            if (Contains(_keysDeferred, event.KeyValue) ||
                Contains(_keysBegunNow, event.KeyValue)) {
                AddKey(_keysDeferred, event.KeyValue);
                return false;
            }
            // A release of a key that was not held leaves no KeyUp edge.
            if (!Contains(_keysHeld, event.KeyValue)) return true;
            RemoveKey(_keysHeld, event.KeyValue);
            AddKey(_keysUp, event.KeyValue);
            return true;
        case Kind::Text:
            _typedText += event.Text;
            return true;
        case Kind::Wheel:
            // Wheel amounts and text are summed over the batch and are not put off, as they have
            // no release.
            _wheel += event.Position;
            return true;
    }
    return true;
}

Vec2 Input::WindowPoint(uint32_t windowId, float x, float y, bool normalised) const {
    // SDL counts y downwards from the top; the engine counts it upwards from the bottom.
    Vec2 size = _screenSize;
    // Id 0, an unknown window or an empty size leaves _screenSize in use.
    if (SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr) {
        int width = 0, height = 0;
        SDL_GetWindowSize(window, &width, &height);
        if (width > 0 && height > 0) size = {float(width), float(height)};
    }
    // Normalised y runs from 0 to 1: in a window 1080 high, 0.25 becomes 810. For pixels, row 0
    // becomes 1079 and row 1079 becomes 0.
    if (normalised) return {x * size.x, (1 - y) * size.y};
    // Mouse coordinates name pixels: the top row 0 is the bottom-up row height - 1.
    return {x, size.y - 1 - y};
}

void Input::OnSdlEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touches SDL makes up from the mouse would double the mouse's own touch.
            if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) return;
            Vec2 at = WindowPoint(event.tfinger.windowID, event.tfinger.x, event.tfinger.y, true);
            // Finger ids are offset so that they never meet the mouse's touch id.
            int64_t id = int64_t(event.tfinger.fingerId) + 1;
            // Finger 0 becomes id 1. Finger -2 would land on -1, the mouse's id, and is sent on as
            // -2.
            if (id == kMouseTouchId) id = kMouseTouchId - 1;
            if (event.type == SDL_FINGERDOWN)
                Feed(InputEvent::TouchDown(id, at));
            else if (event.type == SDL_FINGERUP)
                Feed(InputEvent::TouchUp(id, at));
            else
                Feed(InputEvent::TouchMove(id, at));
            return;
        }
        case SDL_MOUSEMOTION: {
            if (event.motion.which == SDL_TOUCH_MOUSEID) return;  // a finger, seen as a touch
            Vec2 at = WindowPoint(event.motion.windowID, float(event.motion.x),
                                  float(event.motion.y), false);
            Feed(InputEvent::MouseMove(at));
            // A drag also moves the mouse's touch. If its down was not seen, Apply ignores the
            // move.
            if (event.motion.state & SDL_BUTTON_LMASK)
                Feed(InputEvent::TouchMove(kMouseTouchId, at));
            return;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) return;
            if (event.button.button != SDL_BUTTON_LEFT) return;
            Vec2 at = WindowPoint(event.button.windowID, float(event.button.x),
                                  float(event.button.y), false);
            if (event.type == SDL_MOUSEBUTTONDOWN) {
                Feed(InputEvent::MouseDown(at));
                Feed(InputEvent::TouchDown(kMouseTouchId, at));
            } else {
                Feed(InputEvent::MouseUp(at));
                Feed(InputEvent::TouchUp(kMouseTouchId, at));
            }
            return;
        }
        case SDL_KEYDOWN:
            // Apply would ignore a repeat of a held key, but the feed observer would still hear
            // it.
            if (event.key.repeat) return;
            // The keycode is the same kind of value that Key::FromName stores, so the two compare
            // equal.
            Feed(InputEvent::KeyDown({int32_t(event.key.keysym.sym)}));
            return;
        case SDL_KEYUP:
            Feed(InputEvent::KeyUp({int32_t(event.key.keysym.sym)}));
            return;
        case SDL_MOUSEWHEEL: {
            // A touchpad scrolls in fractions of a notch; "natural" scrolling reports the
            // direction flipped.
            const float sign = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            // With the direction flipped, a preciseY of -0.5 is fed as 0.5.
            const Vec2 amount{event.wheel.preciseX * sign, event.wheel.preciseY * sign};
            if (!(amount == Vec2{})) Feed(InputEvent::Wheel(amount));
            return;
        }
        case SDL_TEXTINPUT:
            Feed(InputEvent::TypedText(event.text.text));
            return;
        default:
            return;
    }
}

}  // namespace stage
