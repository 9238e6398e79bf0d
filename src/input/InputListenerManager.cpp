#include "input/InputListenerManager.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "foundation/LogHandler.h"
#include "input/UIInputBlock.h"

using stage::SceneObject;
using stage::TypeId;
using stage::Vec2;

// --- Creation ---------------------------------------------------------------------------------

InputListenerManager::InputListenerManager() {
    LongPressTime = 0.4f;
    DoubleTime = 0.4f;
}

float InputListenerManager::ThresholdLengthFor(float screenHeight) {
    // nearbyint rounds in the default mode, to nearest with a half to the even neighbour.
    double steps = std::nearbyint(double(screenHeight) / 640.0);
    return float(std::max(1.0, steps) * 10.0);
}

void InputListenerManager::Initialize() {
    // The shorter side of what the player sees: a letterboxed window's bars are no part of the
    // game, so a drag asks for the same share of the picture whatever the window's shape; and a
    // phone held upright (its own view, the whole window) asks what it asks turned sideways.
    const stage::Rect view = stage::Renderer::ViewRectOf(GetScene());
    _thresholdLenth = ThresholdLengthFor(std::min(view.width, view.height));
    AddTypeTarget(stage::TypeOf<UIInputBlock>(), std::make_shared<InputCallback>(),
                  PriorityType::UI);
    _touchPhaseData = {};

    // Room for the usual crowd, so that a steady press allocates nothing.
    _raycastHitCache.reserve(16);
    _uiCacheRaycastResults.reserve(16);
    _graphicScratch.reserve(16);
    _hitScratch.reserve(32);
    _candidateScratch.reserve(32);
    _tmpUIList.reserve(16);
    _priorityTypeScratch.reserve(8);
    _priorityObjectScratch.reserve(32);
}

void InputListenerManager::Uninitialize() {
    RemoveTypeTarget(stage::TypeOf<UIInputBlock>());
}

// --- Registration -----------------------------------------------------------------------------

InputListenerManager* InputListenerManager::Obtain() {
    // While the application shuts down no scene is left to hold a manager.
    if (!HasInstance() && !stage::Scene::Current()) return nullptr;
    return Instance();
}

void InputListenerManager::RegisterInputEvent(SceneObject& target,
                                              std::shared_ptr<InputCallback> callback,
                                              PriorityType priority) {
    STAGE_ASSERT(callback, "RegisterInputEvent for '", target.Name(),
                 "' without an InputCallback; pass an empty record to swallow input");
    if (InputListenerManager* manager = Obtain())
        manager->AddObjectTarget(target, std::move(callback), priority);
}

void InputListenerManager::RegisterInputEvent(TypeId target,
                                              std::shared_ptr<InputCallback> callback,
                                              PriorityType priority) {
    STAGE_ASSERT(target, "RegisterInputEvent with no behaviour type");
    STAGE_ASSERT(callback, "RegisterInputEvent for type ", target->Name,
                 " without an InputCallback; pass an empty record to swallow input");
    if (InputListenerManager* manager = Obtain())
        manager->AddTypeTarget(target, std::move(callback), priority);
}

void InputListenerManager::InputEventChangePriority(const ObjectKey& target,
                                                    PriorityType priority) {
    if (!HasInstance()) return;
    if (PriorityType* current = Instance()->_objectToPriorityDict.Find(target)) *current = priority;
}

void InputListenerManager::RegisterSelectEvent(SceneObject& target,
                                               std::shared_ptr<InputCallback> callback) {
    STAGE_ASSERT(callback, "RegisterSelectEvent for '", target.Name(),
                 "' without an InputCallback");
    if (InputListenerManager* manager = Obtain())
        manager->AddSelectTarget(target, std::move(callback));
}

void InputListenerManager::UnInputRegister(TypeId target) {
    if (HasInstance()) Instance()->RemoveTypeTarget(target);
}

void InputListenerManager::UnInputRegister(const ObjectKey& target) {
    if (!HasInstance()) return;
    InputListenerManager* manager = Instance();
    manager->_objectToInputListenerDict.Erase(target);
    manager->_objectToPriorityDict.Erase(target);
}

void InputListenerManager::UnSelectRegister(const ObjectKey& target) {
    if (HasInstance()) Instance()->_objectToSelectListenerDict.Erase(target);
}

void InputListenerManager::RegisterTouchDownEvent(InputAction<> callback) {
    if (!callback) return;
    if (InputListenerManager* manager = Obtain())
        AddUnique(manager->_touchDownEvents, std::move(callback));
}

void InputListenerManager::RegisterTouchUpEvent(InputAction<> callback) {
    if (!callback) return;
    if (InputListenerManager* manager = Obtain())
        AddUnique(manager->_touchUpEvents, std::move(callback));
}

void InputListenerManager::UnRegisterTouchDownEvent(const InputAction<>& callback) {
    if (!callback || !HasInstance()) return;
    Instance()->RemoveFirst(Instance()->_touchDownEvents, callback);
}

void InputListenerManager::UnRegisterTouchUpEvent(const InputAction<>& callback) {
    if (!callback || !HasInstance()) return;
    Instance()->RemoveFirst(Instance()->_touchUpEvents, callback);
}

void InputListenerManager::RegisterIgnoreObject(SceneObject* obj) {
    if (!obj) return;
    if (InputListenerManager* manager = Obtain()) manager->_ignoreList.emplace_back(obj);
}

void InputListenerManager::UnRegisterIgnoreObject(const ObjectKey& obj) {
    if (!HasInstance()) return;
    std::vector<ObjectKey>& list = Instance()->_ignoreList;
    auto found = std::find(list.begin(), list.end(), obj);
    if (found != list.end()) list.erase(found);
}

void InputListenerManager::AddObjectTarget(SceneObject& target,
                                           std::shared_ptr<InputCallback> callback,
                                           PriorityType priority) {
    // A registration made anew starts from a fresh listener: the old outcome is dropped.
    ObjectKey key(target);
    _objectToInputListenerDict.Erase(key);
    _objectToPriorityDict.Erase(key);
    _objectToInputListenerDict.Add(key, std::make_shared<InputListener>(std::move(callback)));
    _objectToPriorityDict.Add(key, priority);
    _isFreshRegisterInfo = true;
}

void InputListenerManager::AddTypeTarget(TypeId target, std::shared_ptr<InputCallback> callback,
                                         PriorityType priority) {
    RemoveTypeTarget(target);
    _typeToInputListenerDict.Add(target, std::make_shared<InputListener>(std::move(callback)));
    _typeToPriorityDict.Add(target, priority);
}

void InputListenerManager::RemoveTypeTarget(TypeId target) {
    _typeToInputListenerDict.Erase(target);
    _typeToPriorityDict.Erase(target);
}

void InputListenerManager::AddSelectTarget(SceneObject& target,
                                           std::shared_ptr<InputCallback> callback) {
    ObjectKey key(target);
    _objectToSelectListenerDict.Erase(key);
    _objectToSelectListenerDict.Add(key, std::make_shared<InputListener>(std::move(callback)));
    _isFreshRegisterInfo = true;
}

void InputListenerManager::AddUnique(std::vector<InputAction<>>& list, InputAction<> callback) {
    if (std::find(list.begin(), list.end(), callback) != list.end()) return;
    list.push_back(std::move(callback));
}

void InputListenerManager::RemoveFirst(std::vector<InputAction<>>& list,
                                       const InputAction<>& callback) {
    auto found = std::find(list.begin(), list.end(), callback);
    if (found == list.end()) return;
    if (_touchEventDepth == 0) {
        list.erase(found);
        return;
    }
    // A list is being walked: leave a hole so that the walk neither skips nor repeats anyone,
    // and close it when the walk is over.
    *found = nullptr;
    _touchEventHoles = true;
}

void InputListenerManager::RunTouchEvents(std::vector<InputAction<>>& list) {
    // Callbacks added during the walk run from the next press or release on.
    ++_touchEventDepth;
    size_t count = list.size();
    for (size_t i = 0; i < count && i < list.size(); ++i) {
        InputAction<> callback = list[i];
        if (callback) Guarded(callback);
    }
    if (--_touchEventDepth > 0 || !_touchEventHoles) return;
    _touchEventHoles = false;
    std::erase(_touchDownEvents, nullptr);
    std::erase(_touchUpEvents, nullptr);
}

void InputListenerManager::CheckVaidObjectDict(OrderedMap<ObjectKey, ListenerPtr>& map) {
    map.EraseIf([](const ObjectKey& key) { return !key; });
}

// --- The per-frame step -----------------------------------------------------------------------

stage::Input* InputListenerManager::GetInput() const {
    return GetScene().GetSystem<stage::Input>();
}

Vec2 InputListenerManager::CurrentPressPos() const {
    const stage::Input* input = GetInput();
    if (!input) return {};
    if (input->TouchCount() > 0) return input->GetTouch(0).Position;
    // In the frame of the release the finger is gone from the count, but where it left the
    // screen is the pointer's place: without this a release on a phone would read the mouse.
    for (const stage::Touch& touch : input->Touches())
        if (touch.Phase == stage::TouchPhase::Ended) return touch.Position;
    return input->MousePosition();
}

template <typename Call>
void InputListenerManager::Guarded(Call&& call) {
    try {
        call();
    } catch (...) {
        LogHandler::Instance()->AddException(std::current_exception());
    }
}

InputListenerManager::ListenerPtr InputListenerManager::ObjectListener(const ObjectKey& object) {
    ListenerPtr* found = _objectToInputListenerDict.Find(object);
    return found ? *found : nullptr;
}

InputListenerManager::ListenerPtr InputListenerManager::TypeListener(TypeId type) {
    if (!type) return nullptr;
    ListenerPtr* found = _typeToInputListenerDict.Find(type);
    return found ? *found : nullptr;
}

template <typename Call>
void InputListenerManager::CallTargetListeners(Call call) {
    // Each listener is held for its call: a callback may register its target anew.
    if (!CurSelectObject) return;
    if (ListenerPtr listener = ObjectListener(CurSelectObject)) Guarded([&] { call(*listener); });
    // The object listener's callback may have destroyed the target.
    if (!CurSelectObject) return;
    if (ListenerPtr listener = TypeListener(CurSelectObjectType)) Guarded([&] { call(*listener); });
}

void InputListenerManager::Update() {
    if (!IsOpenAllInput) {
        if (_isPress) OnPointerUp(true);
        return;
    }

    // The touch edge detector: presses come from touches only, and only the first is followed.
    const stage::Input* input = GetInput();
    bool touching = input && input->TouchCount() > 0;
    using Phase = TouchPhaseData::ETouchPhase;
    if (touching && _touchPhaseData.TouchPhase == Phase::Up) {
        _touchPhaseData = {Phase::Down, false};
    } else if (!touching && _touchPhaseData.TouchPhase == Phase::Down) {
        _touchPhaseData = {Phase::Up, false};
    }

    if (_touchPhaseData.TouchPhase == Phase::Down && !_touchPhaseData.IsAction) {
        _touchPhaseData.IsAction = true;
        if (_isPress) OnPointerUp(false);
        OnPointerDown();
    }
    if (_touchPhaseData.TouchPhase == Phase::Up && !_touchPhaseData.IsAction) {
        _touchPhaseData.IsAction = true;
        OnPointerUp(false);
    }

    if (_isPress) {
        OnLongPress();
        CheckPointEnter();
        OnDrag();
    }

    ClearFrameHits();
    if (_isFreshRegisterInfo) {
        _isFreshRegisterInfo = false;
        CheckVaidObjectDict(_objectToInputListenerDict);
        CheckVaidObjectDict(_objectToSelectListenerDict);
        // Dead keys are never selected, but left in place they would pile up over a long run
        // as rooms and items come and go.
        _objectToPriorityDict.EraseIf([](const ObjectKey& key) { return !key; });
    }
}

void InputListenerManager::OnPointerDown() {
    Vec2 position = CurrentPressPos();
    _isPress = true;
    // (0, 0) after every release: the drag measurement starts where the press starts.
    if (_lastMousePosition == Vec2{}) _lastMousePosition = position;

    auto [type, object] = GetSelectObject();
    CurSelectObjectType = type;
    CurSelectObject = object;

    // GetSelectObject has just cast both lists of this frame.
    CurTopClickObj = nullptr;
    if (const auto& ui = GetCurSelectUIList(); !ui.empty()) {
        CurTopClickObj = ui.front().Object;
    } else if (const auto& scene = GetCurSelectSceneList(); !scene.empty()) {
        CurTopClickObj = scene.front().Object();
    }

    RunTouchEvents(_touchDownEvents);
    CheckDoubleClick();
    CallTargetListeners([](InputListener& listener) { listener.OnPointerDown(); });
}

bool InputListenerManager::DoubleClickOverTime() const {
    double now = GetScene().GetTime().RealtimeExact();
    return now - _pressDownTimeRecord > double(DoubleTime);
}

bool InputListenerManager::DoubleClickOverSize() const {
    return Vec2::Distance(_doubleClickPos, CurrentPressPos()) > 4 * _thresholdLenth;
}

void InputListenerManager::CheckDoubleClick() {
    // Both limits are measured from the first press of the sequence, on the same topmost object.
    SceneObject* top = CurTopClickObj.get();
    stage::ObjectId id = top ? top->Id() : stage::ObjectId{};
    if (DoubleClickOverTime() || DoubleClickOverSize() || id != _doubleCacheInstanceId) {
        _clickCount = 1;
        _doubleCacheInstanceId = id;
        _pressDownTimeRecord = GetScene().GetTime().RealtimeExact();
        _doubleClickPos = CurrentPressPos();
        return;
    }
    _doubleCacheInstanceId = id;
    ++_clickCount;
}

void InputListenerManager::OnLongPress() {
    if (!IsOpenLongPress || _isLongPress || _isDrag) return;
    // Scaled time: a paused game holds no long press. The press frame itself counts.
    _curPressTime += GetScene().GetTime().DeltaTime();
    if (!(_curPressTime > LongPressTime)) return;
    _isLongPress = true;
    CallTargetListeners([](InputListener& listener) { listener.OnLongPress(); });
    if (InputAction<> hook = TouchLongPressCallback) Guarded(hook);
}

void InputListenerManager::CheckPointEnter() {
    // Only the topmost UI element can be entered; scene hits never are.
    _tmpUIList.clear();
    for (const UIRaycastResult& hit : GetCurSelectUIList())
        if (hit.Object) _tmpUIList.push_back(hit.Object);
    for (size_t i = 0; i < _objectToSelectListenerDict.size(); ++i) {
        auto& [object, entry] = _objectToSelectListenerDict[i];
        if (!object) continue;
        ListenerPtr listener = entry;
        if (!_tmpUIList.empty() && _tmpUIList.front() == object)
            listener->OnPointEnter();
        else
            listener->OnPointExit();
    }
    _tmpUIList.clear();
}

void InputListenerManager::OnDrag() {
    Vec2 position = CurrentPressPos();
    Vec2 delta = position - _lastMousePosition;
    _lastMousePosition = position;
    if (!_isDrag) {
        // The path travelled, not the distance from the press: back and forth adds up.
        _detalLenth += delta.Length();
        if (!(_detalLenth > _thresholdLenth)) return;
        _isDrag = true;
    }
    if (!IsOpenDrag) return;
    CallTargetListeners([](InputListener& listener) { listener.OnDrag(); });
    if (InputAction<Vec2> hook = TouchDragCallback) Guarded([&] { hook(delta); });
}

void InputListenerManager::OnDoubleClick() {
    if (!IsOpenDouble || _clickCount < 2 || DoubleClickOverTime() || DoubleClickOverSize()) return;
    _clickCount = 0;
    CallTargetListeners([](InputListener& listener) { listener.OnDoubleClick(); });
    if (InputAction<> hook = TouchDoubleCallback) Guarded(hook);
}

void InputListenerManager::OnPointerUp(bool isClear) {
    if (!isClear) OnDoubleClick();
    _isDrag = false;
    _isPress = false;
    _isLongPress = false;
    CallTargetListeners([](InputListener& listener) { listener.OnPointerUp(); });
    if (!isClear) RunTouchEvents(_touchUpEvents);

    _lastMousePosition = {};
    _detalLenth = 0;
    _curPressTime = 0;
    CurSelectObjectType = nullptr;
    CurSelectObject = nullptr;

    for (size_t i = 0; i < _objectToSelectListenerDict.size(); ++i) {
        auto& [object, entry] = _objectToSelectListenerDict[i];
        if (!object) continue;
        ListenerPtr listener = entry;
        listener->OnPointExit();
    }
}
