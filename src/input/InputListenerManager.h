#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Type.h"
#include "engine/physics/Physics3D.h"
#include "engine/ui/Graphic.h"
#include "foundation/Attributes.h"
#include "foundation/MonoSingleton.h"
#include "input/InputAction.h"
#include "input/InputListener.h"

namespace stage {
class Collider;
class Input;
}  // namespace stage

// One result of the UI ray cast: the graphic hit and its scene object (either reads as absent
// once destroyed).
struct UIRaycastResult {
    stage::Ref<stage::Graphic> Graphic;
    stage::Ref<stage::SceneObject> Object;
};

// The game's single dispatcher of pointer input. UI elements and scene objects register
// callbacks with it, by scene object or by behaviour type, each under a priority class; every
// frame it follows the first touch, recognises press, release, long press, drag and double
// click, finds the registered target under the pointer at the press and calls that target's
// callbacks, and tells selection targets when the pointer comes onto them and leaves them.
//
// The target of a press is chosen once, at the press, and hears the long press, drag, double
// click and release of that press wherever the pointer goes afterwards. The priority class
// decides first (a UITigger target anywhere under the pointer wins over a UI target drawn above
// it); within a class the topmost UI element, then the nearest scene object; for one hit, types
// before objects and types in the order they were registered.
//
// Created on first use under "Boot". Registrations are class-level: those that add obtain the
// instance (creating it), those that remove never create one. Callbacks run synchronously inside
// the per-frame update; exceptions from press, release, long-press, drag and double-click
// callbacks, the touch lists and the static hooks go to LogHandler and the step goes on (enter
// and exit callbacks are not guarded).
class InputListenerManager : public MonoSingleton<InputListenerManager> {
    STAGE_BEHAVIOUR(InputListenerManager, MonoSingleton<InputListenerManager>)
    NOVELS_CLASS_ATTRIBUTES(InputListenerManager, AutoCreateSingletonAttribute{})

public:
    // Priority classes. Selection walks them in the order of PrioritySort, not by value; None is
    // not in it, so a target registered with None is never selected.
    enum class PriorityType : int32_t {
        None = 0,
        SceneObj = 1,
        SceneTrigger = 2,
        SceneTop = 3,
        UIBase = 9,
        UI = 10,
        UITigger = 11,
    };

    // The touch edge detector: whether a touch is on the screen, and whether its last change
    // has been acted on.
    struct TouchPhaseData {
        enum class ETouchPhase : int32_t { Up = 0, Down = 1 };
        ETouchPhase TouchPhase = ETouchPhase::Up;
        bool IsAction = false;
    };

    // A press target: the registered type that matched (or none, for an object registration)
    // and the scene object hit (or none: no target).
    using SelectTarget = std::pair<stage::TypeId, stage::SceneObject*>;

    static constexpr int RaycastHistArrayLength = 64;

    // Seconds of scaled press time after which a press is a long press.
    static inline float LongPressTime = 0.4f;
    // Real-time seconds within which a double click (two presses and the second release)
    // completes, measured from the first press.
    static inline float DoubleTime = 0.4f;

    // Sets both static times back to 0.4: what one manager's owner changed does not outlive it,
    // and every manager made (after a scene is unloaded, say) starts from the same times.
    InputListenerManager();

    // Global hooks: every long press, every double click, every drag frame (with the pointer's
    // movement since the previous frame in pixels).
    static inline InputAction<> TouchLongPressCallback;
    static inline InputAction<> TouchDoubleCallback;
    static inline InputAction<stage::Vec2> TouchDragCallback;

    std::vector<PriorityType> PrioritySort{PriorityType::UITigger,     PriorityType::UI,
                                           PriorityType::UIBase,       PriorityType::SceneTop,
                                           PriorityType::SceneTrigger, PriorityType::SceneObj};

    // The current press target, kept from the press to the release.
    stage::TypeId CurSelectObjectType = nullptr;
    stage::Ref<stage::SceneObject> CurSelectObject;
    // The topmost object under the pointer at the last press (for double clicks).
    stage::Ref<stage::SceneObject> CurTopClickObj;

    // Master switch: off ends a press in progress at the next frame (its target's release runs,
    // the touch-up list and double click do not) and ignores the touch until it is on again.
    bool IsOpenAllInput = true;
    // Off: a press still becomes a drag (which stops the long-press clock), but nobody is told.
    bool IsOpenDrag = true;
    bool IsOpenLongPress = true;
    bool IsOpenDouble = true;

    // --- Registration -------------------------------------------------------------------------

    // Registers (or registers anew, with a fresh gesture state) one scene object as a target.
    static void RegisterInputEvent(stage::SceneObject& target,
                                   std::shared_ptr<InputCallback> callback, PriorityType priority);
    // Registers every scene object that itself carries a behaviour of `target` as a target.
    static void RegisterInputEvent(stage::TypeId target, std::shared_ptr<InputCallback> callback,
                                   PriorityType priority);
    // Changes the priority of a registered object target; nothing otherwise.
    static void InputEventChangePriority(const stage::Ref<stage::SceneObject>& target,
                                         PriorityType priority);
    // Registers a selection target: pointer enter and exit only, no priority.
    static void RegisterSelectEvent(stage::SceneObject& target,
                                    std::shared_ptr<InputCallback> callback);
    static void UnInputRegister(stage::TypeId target);
    // Leaves the object's selection registration in place. A destroyed object may be passed.
    static void UnInputRegister(const stage::Ref<stage::SceneObject>& target);
    static void UnSelectRegister(const stage::Ref<stage::SceneObject>& target);

    // Callbacks run at every press or release, whatever lies under the pointer. An empty one,
    // or one equal to a listed one, is not added; removal takes the first equal one.
    static void RegisterTouchDownEvent(InputAction<> callback);
    static void RegisterTouchUpEvent(InputAction<> callback);
    static void UnRegisterTouchDownEvent(const InputAction<>& callback);
    static void UnRegisterTouchUpEvent(const InputAction<>& callback);

    // Objects left out of the typed query; an object added twice must be removed twice.
    static void RegisterIgnoreObject(stage::SceneObject* obj);
    static void UnRegisterIgnoreObject(const stage::Ref<stage::SceneObject>& obj);

    // --- Gesture state ------------------------------------------------------------------------

    bool IsPress() const { return _isPress; }
    bool IsPressing() const { return _isPress; }
    bool IsDrag() const { return _isDrag; }
    bool IsLongPress() const { return _isLongPress; }
    // The pointer in screen pixels: the first touch that is down, else the touch lifted this
    // frame (where the finger left the screen), else the mouse.
    stage::Vec2 CurrentPressPos() const;

    const std::vector<InputAction<>>& TouchDownEvents() const { return _touchDownEvents; }
    const std::vector<InputAction<>>& TouchUpEvents() const { return _touchUpEvents; }

    // Pixels of pointer path after which a press is a drag: 10 for every 640 pixels of the view's
    // height (the screen the game is shown in, without a letterboxed window's bars; rounded to
    // the nearest multiple, a half to the even one), at least 10. Set when the manager is made.
    float DragThreshold() const { return _thresholdLenth; }
    static float ThresholdLengthFor(float screenHeight);

    // --- Hit testing --------------------------------------------------------------------------
    // The two hit lists are cast at most once per frame each while they hold hits; the press,
    // the topmost-object test and the enter/exit test share them.

    // The UI under the pointer, topmost first; empty without an enabled UI event system.
    const std::vector<UIRaycastResult>& GetCurSelectUIList();
    // The colliders under the pointer along the main camera's ray, nearest first (equal
    // distances in cast order); empty without a main camera.
    const std::vector<stage::RaycastHit>& GetCurSelectSceneList();
    // The objects of the UI hits, then those of the scene hits: UI always comes first.
    std::vector<stage::SceneObject*> GetCurSelectObject();
    // The press target under the pointer by priority class, or (none, none).
    SelectTarget GetSelectObject();
    // The first object under the pointer that carries a behaviour of one of `types`, tried in
    // their order: candidates are the UI hits and, per type, the nearest collider whose object
    // carries it; ignored objects are left out. Registrations play no part.
    stage::SceneObject* GetSelectObject(std::span<const stage::TypeId> types);
    stage::SceneObject* GetSelectObject(std::initializer_list<stage::TypeId> types) {
        return GetSelectObject(std::span<const stage::TypeId>(types.begin(), types.size()));
    }
    // The pointer in world space through the UI root's camera (the origin without one).
    stage::Vec3 GetInputMouseWorldPos() const;

    // Registrations held, for tests of the pruning.
    size_t ObjectRegistrationCount() const { return _objectToInputListenerDict.size(); }
    size_t SelectRegistrationCount() const { return _objectToSelectListenerDict.size(); }

protected:
    void Initialize() override;
    void Uninitialize() override;
    void Update() override;

private:
    using ObjectKey = stage::Ref<stage::SceneObject>;
    using ListenerPtr = std::shared_ptr<InputListener>;

    // A map that keeps its entries in the order they were added; targets are few, so lookups
    // walk it.
    template <typename Key, typename Value>
    class OrderedMap {
    public:
        Value* Find(const Key& key) {
            for (auto& entry : _entries)
                if (entry.first == key) return &entry.second;
            return nullptr;
        }
        bool Erase(const Key& key) {
            for (size_t i = 0; i < _entries.size(); ++i) {
                if (!(_entries[i].first == key)) continue;
                _entries.erase(_entries.begin() + ptrdiff_t(i));
                return true;
            }
            return false;
        }
        void Add(Key key, Value value) { _entries.emplace_back(std::move(key), std::move(value)); }
        template <typename Predicate>
        void EraseIf(Predicate predicate) {
            std::erase_if(_entries, [&](const auto& entry) { return predicate(entry.first); });
        }
        size_t size() const { return _entries.size(); }
        std::pair<Key, Value>& operator[](size_t index) { return _entries[index]; }
        auto begin() { return _entries.begin(); }
        auto end() { return _entries.end(); }

    private:
        std::vector<std::pair<Key, Value>> _entries;
    };

    // Obtains the instance for a registration that adds, or none while no scene lives.
    static InputListenerManager* Obtain();

    void AddObjectTarget(stage::SceneObject& target, std::shared_ptr<InputCallback> callback,
                         PriorityType priority);
    void AddTypeTarget(stage::TypeId target, std::shared_ptr<InputCallback> callback,
                       PriorityType priority);
    void RemoveTypeTarget(stage::TypeId target);
    void AddSelectTarget(stage::SceneObject& target, std::shared_ptr<InputCallback> callback);
    static void AddUnique(std::vector<InputAction<>>& list, InputAction<> callback);
    void RemoveFirst(std::vector<InputAction<>>& list, const InputAction<>& callback);
    void RunTouchEvents(std::vector<InputAction<>>& list);

    // The steps of the per-frame update.
    void OnPointerDown();
    void OnPointerUp(bool isClear);
    void CheckDoubleClick();
    void OnDoubleClick();
    void OnLongPress();
    void CheckPointEnter();
    void OnDrag();
    bool DoubleClickOverTime() const;
    bool DoubleClickOverSize() const;
    void CheckVaidObjectDict(OrderedMap<ObjectKey, ListenerPtr>& map);

    // Calls `call` on the press target's object listener, then on its type listener, each
    // guarded and each only when present.
    template <typename Call>
    void CallTargetListeners(Call call);
    ListenerPtr ObjectListener(const ObjectKey& object);
    ListenerPtr TypeListener(stage::TypeId type);
    // Runs `call`, handing anything it throws to LogHandler.
    template <typename Call>
    static void Guarded(Call&& call);

    // Hit testing.
    void ForgetEarlierFrameHits();
    void ClearFrameHits();
    void FindPriorityType(PriorityType priority, std::vector<stage::TypeId>& out);
    void FindPriorityType(PriorityType priority, std::vector<stage::SceneObject*>& out);
    void CollectHitObjects(std::vector<stage::SceneObject*>& out);
    // The nearest collider under `screenPos` on the layers of `layerMask` that `filter` accepts
    // (all when it is empty), or none. Casts into the manager's fixed buffers.
    stage::Collider* DoRayCast(stage::Vec2 screenPos, uint32_t layerMask,
                               const std::function<bool(const stage::Collider&)>& filter);
    stage::Input* GetInput() const;

    OrderedMap<stage::TypeId, ListenerPtr> _typeToInputListenerDict;
    OrderedMap<ObjectKey, ListenerPtr> _objectToInputListenerDict;
    OrderedMap<ObjectKey, ListenerPtr> _objectToSelectListenerDict;
    OrderedMap<stage::TypeId, PriorityType> _typeToPriorityDict;
    OrderedMap<ObjectKey, PriorityType> _objectToPriorityDict;
    std::vector<ObjectKey> _ignoreList;
    std::vector<stage::RaycastHit> _raycastHitCache;
    stage::Vec2 _lastMousePosition;
    float _detalLenth = 0;
    float _thresholdLenth = 20;
    bool _isDrag = false;
    bool _isPress = false;
    bool _isLongPress = false;
    double _pressDownTimeRecord = 0;
    int _clickCount = 0;
    stage::Vec2 _doubleClickPos;
    std::vector<InputAction<>> _touchUpEvents;
    std::vector<InputAction<>> _touchDownEvents;
    bool _isFreshRegisterInfo = false;
    std::array<stage::RaycastHit, RaycastHistArrayLength> _raycastCache;
    std::array<float, RaycastHistArrayLength> _raycastHitDistCache{};
    float _curPressTime = 0;
    TouchPhaseData _touchPhaseData;
    stage::ObjectId _doubleCacheInstanceId;
    std::vector<ObjectKey> _tmpUIList;
    std::vector<UIRaycastResult> _uiCacheRaycastResults;

    // The frame whose hits the two hit lists hold: a list asked for in a later frame (after the
    // step emptied it, from a late-frame update say) is cast anew rather than read stale.
    uint64_t _hitFrame = UINT64_MAX;
    // An empty list to hand out without an event system, so that none is made per request.
    const std::vector<UIRaycastResult> _noUIHits{};
    // Scratch of hit testing, refilled by every call that uses it.
    std::vector<stage::Graphic*> _graphicScratch;
    std::vector<stage::SceneObject*> _hitScratch;
    std::vector<stage::SceneObject*> _candidateScratch;
    std::vector<stage::TypeId> _priorityTypeScratch;
    std::vector<stage::SceneObject*> _priorityObjectScratch;
    // Touch lists being walked, and whether a removal left a hole to close after the walk.
    int _touchEventDepth = 0;
    bool _touchEventHoles = false;
};
