// The part of InputListenerManager that finds what lies under the pointer.

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics3D.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "foundation/UIRoot.h"
#include "input/InputListenerManager.h"

using stage::SceneObject;
using stage::TypeId;
using stage::Vec2;
using stage::Vec3;

void InputListenerManager::ForgetEarlierFrameHits() {
    uint64_t frame = GetScene().GetTime().FrameCount();
    if (_hitFrame == frame) return;
    ClearFrameHits();
    _hitFrame = frame;
}

void InputListenerManager::ClearFrameHits() {
    _uiCacheRaycastResults.clear();
    _raycastHitCache.clear();
}

const std::vector<UIRaycastResult>& InputListenerManager::GetCurSelectUIList() {
    stage::EventSystem* events = stage::EventSystem::Current(GetScene());
    if (!events || !events->Enabled) return _noUIHits;
    ForgetEarlierFrameHits();
    if (!_uiCacheRaycastResults.empty()) return _uiCacheRaycastResults;

    events->RaycastAll(CurrentPressPos(), _graphicScratch);
    for (stage::Graphic* graphic : _graphicScratch)
        _uiCacheRaycastResults.push_back({graphic, &graphic->Object()});
    _graphicScratch.clear();
    return _uiCacheRaycastResults;
}

const std::vector<stage::RaycastHit>& InputListenerManager::GetCurSelectSceneList() {
    ForgetEarlierFrameHits();
    if (!_raycastHitCache.empty()) return _raycastHitCache;
    stage::Camera* camera = stage::Camera::Main(GetScene());
    if (!camera) return _raycastHitCache;

    // Colliders must be where they are drawn. The 3D world this casts into places each collider
    // by its transform at the moment of the cast, so it is never behind and has nothing to step;
    // the 2D world is not cast into, and one stepped by hand is stepped only by its owner.
    stage::Ray ray = camera->ScreenPointToRay(CurrentPressPos());
    const stage::Physics3D* physics = GetScene().GetSystem<stage::Physics3D>();
    if (!physics) return _raycastHitCache;  // no collider was ever enabled

    // Every hit, nearest first, without a fresh array per cast: the cast fills the list's room
    // and, when that was not enough, the room grows and the cast runs again.
    if (_raycastHitCache.capacity() == 0) _raycastHitCache.reserve(16);
    while (true) {
        _raycastHitCache.resize(_raycastHitCache.capacity());
        size_t count = physics->RaycastNonAlloc(ray, _raycastHitCache, stage::Physics3D::Unlimited,
                                                stage::Layers::DefaultRaycastLayers);
        if (count < _raycastHitCache.size()) {
            _raycastHitCache.resize(count);
            return _raycastHitCache;
        }
        _raycastHitCache.reserve(2 * _raycastHitCache.capacity());
    }
}

void InputListenerManager::CollectHitObjects(std::vector<SceneObject*>& out) {
    out.clear();
    for (const UIRaycastResult& hit : GetCurSelectUIList())
        if (SceneObject* object = hit.Object.get()) out.push_back(object);
    for (const stage::RaycastHit& hit : GetCurSelectSceneList())
        if (SceneObject* object = hit.Object()) out.push_back(object);
}

std::vector<SceneObject*> InputListenerManager::GetCurSelectObject() {
    std::vector<SceneObject*> objects;
    CollectHitObjects(objects);
    return objects;
}

void InputListenerManager::FindPriorityType(PriorityType priority, std::vector<TypeId>& out) {
    out.clear();
    for (const auto& [type, registered] : _typeToPriorityDict)
        if (registered == priority) out.push_back(type);
}

void InputListenerManager::FindPriorityType(PriorityType priority, std::vector<SceneObject*>& out) {
    out.clear();
    for (const auto& [object, registered] : _objectToPriorityDict)
        if (registered == priority)
            if (SceneObject* live = object.get()) out.push_back(live);
}

InputListenerManager::SelectTarget InputListenerManager::GetSelectObject() {
    // No callback runs in here, so the borrowed pointers stay good for the whole walk.
    CollectHitObjects(_hitScratch);
    auto search = [this](PriorityType priority) -> SelectTarget {
        FindPriorityType(priority, _priorityTypeScratch);
        FindPriorityType(priority, _priorityObjectScratch);
        for (SceneObject* hit : _hitScratch) {
            for (TypeId type : _priorityTypeScratch)
                if (hit->Has(type)) return {type, hit};
            for (SceneObject* object : _priorityObjectScratch)
                if (object == hit) return {nullptr, hit};
        }
        return {nullptr, nullptr};
    };
    SelectTarget found{nullptr, nullptr};
    for (PriorityType priority : PrioritySort) {
        found = search(priority);
        if (found.second) break;
    }
    _hitScratch.clear();
    _priorityTypeScratch.clear();
    _priorityObjectScratch.clear();
    return found;
}

SceneObject* InputListenerManager::GetSelectObject(std::span<const TypeId> types) {
    std::vector<SceneObject*>& candidates = _candidateScratch;
    candidates.clear();
    for (const UIRaycastResult& hit : GetCurSelectUIList())
        if (SceneObject* object = hit.Object.get()) candidates.push_back(object);

    // A mouse held down is the pointer; otherwise a finger when there is one.
    Vec2 position;
    if (const stage::Input* input = GetInput()) {
        position = input->MousePosition();
        if (!input->MouseHeld() && input->TouchCount() > 0) position = input->GetTouch(0).Position;
    }
    for (TypeId type : types) {
        auto carries = [type](const stage::Collider& collider) {
            return collider.Object().Has(type);
        };
        if (stage::Collider* nearest = DoRayCast(position, stage::Layers::All, carries))
            candidates.push_back(&nearest->Object());
    }

    for (const ObjectKey& ignored : _ignoreList) {
        auto found = std::find(candidates.begin(), candidates.end(), ignored.get());
        if (ignored && found != candidates.end()) candidates.erase(found);
    }

    SceneObject* result = nullptr;
    for (TypeId type : types) {
        for (SceneObject* candidate : candidates)
            if (candidate->IsAlive() && candidate->Has(type)) {
                result = candidate;
                break;
            }
        if (result) break;
    }
    candidates.clear();
    return result;
}

stage::Collider* InputListenerManager::DoRayCast(
    Vec2 screenPos, uint32_t layerMask, const std::function<bool(const stage::Collider&)>& filter) {
    stage::Camera* camera = stage::Camera::Main(GetScene());
    if (!camera) return nullptr;
    stage::Ray ray = camera->ScreenPointToRay(screenPos);  // up to date without a step, as above
    const stage::Physics3D* physics = GetScene().GetSystem<stage::Physics3D>();
    if (!physics) return nullptr;

    size_t count =
        physics->RaycastNonAlloc(ray, _raycastCache, stage::Physics3D::Unlimited, layerMask);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const stage::Collider* collider = _raycastCache[i].Collider.get();
        if (!collider || (filter && !filter(*collider))) continue;
        Vec3 offset = _raycastCache[i].Point - ray.Origin;
        _raycastCache[kept] = _raycastCache[i];
        _raycastHitDistCache[kept] = Vec3::Dot(offset, offset);
        ++kept;
    }
    if (kept == 0) return nullptr;

    // Nearest first by squared distance; an insertion sort, as the buffer is small.
    for (size_t i = 1; i < kept; ++i) {
        stage::RaycastHit hit = _raycastCache[i];
        float distance = _raycastHitDistCache[i];
        size_t j = i;
        for (; j > 0 && _raycastHitDistCache[j - 1] > distance; --j) {
            _raycastCache[j] = _raycastCache[j - 1];
            _raycastHitDistCache[j] = _raycastHitDistCache[j - 1];
        }
        _raycastCache[j] = hit;
        _raycastHitDistCache[j] = distance;
    }
    return _raycastCache[0].Collider.get();
}

Vec3 InputListenerManager::GetInputMouseWorldPos() const {
    UIRoot* root = UIRoot::HasInstance() ? UIRoot::Instance() : nullptr;
    stage::Camera* camera = root ? root->UICamera.get() : nullptr;
    if (!camera) return {};
    Vec2 pointer = CurrentPressPos();
    return camera->ScreenToWorldPoint({pointer.x, pointer.y, 0});
}
