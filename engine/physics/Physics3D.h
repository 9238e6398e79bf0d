#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/Ray.h"
#include "engine/core/Ref.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"

namespace stage {

struct RaycastHit {
    Ref<stage::Collider> Collider;
    Vec3 Point;
    // From the ray's origin to `Point`, in world units.
    float Distance = 0;

    SceneObject* Object() const {
        stage::Collider* collider = Collider.get();
        return collider ? &collider->Object() : nullptr;
    }
};

// Ray casts against the scene's 3D colliders. Colliders are placed by their transforms at the
// moment of the cast, so a cast always sees the scene as it is drawn; there is nothing to step.
// Hits come nearest first; hits at equal distance keep the order in which the colliders were
// enabled.
class Physics3D final : public System {
public:
    static constexpr float Unlimited = std::numeric_limits<float>::infinity();

    // The scene's ray cast service, created on first use.
    static Physics3D& Get(Scene& scene);

    std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = Unlimited,
                                       uint32_t layerMask = Layers::DefaultRaycastLayers) const;
    // Writes the nearest hits into `results`, at most as many as it holds, and returns how many
    // it wrote. Nothing is allocated: hit testing calls this every frame.
    size_t RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results,
                           float maxDistance = Unlimited,
                           uint32_t layerMask = Layers::DefaultRaycastLayers) const;
    // The nearest hit, if any.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Unlimited,
                 uint32_t layerMask = Layers::DefaultRaycastLayers) const;

    size_t ColliderCount() const { return _colliders.size(); }

    void OnPhase(FramePhase) override {}

private:
    friend class Collider;

    void Register(Collider& collider);
    void Unregister(Collider& collider);
    template <typename Sink>
    void Cast(const Ray& ray, float maxDistance, uint32_t layerMask, Sink&& sink) const;

    // Enabled colliders in the order they were enabled. A collider leaves in its OnDisable,
    // which always runs before it is destroyed, so no entry outlives its collider.
    std::vector<Collider*> _colliders;
};

}  // namespace stage
