/*
 * Answers ray queries by testing a scene's registered colliders one after another. Cast does the
 * filtering and intersection and passes hits to a sink in registration order; the public methods
 * differ in what their sink keeps. RaycastAll collects the hits and sorts them, while
 * RaycastNonAlloc keeps a sorted set in the caller's buffer, which Raycast reuses with a single
 * slot.
 */
#include "engine/physics/Physics3D.h"

#include <algorithm>

namespace stage {

Physics3D& Physics3D::Get(Scene& scene) {
    if (auto* physics = scene.GetSystem<Physics3D>()) return *physics;
    return scene.AddSystem<Physics3D>();
}

void Physics3D::Register(Collider& collider) {
    // A second entry would make one collider report two hits for the same ray.
    STAGE_ASSERT(std::find(_colliders.begin(), _colliders.end(), &collider) == _colliders.end(),
                 "Physics3D: ", collider.Type()->Name, " on '", collider.Object().Name(),
                 "' registered twice");
    _colliders.push_back(&collider);
}

void Physics3D::Unregister(Collider& collider) {
    // Erasing keeps the remaining colliders in order, which decides ties between equal distances.
    std::erase(_colliders, &collider);
}

// The sink runs while _colliders is being iterated, so it must not register or unregister
// colliders.
template <typename Sink>
void Physics3D::Cast(const Ray& ray, float maxDistance, uint32_t layerMask, Sink&& sink) const {
    // Written as a negation so that NaN is turned away along with negative distances; zero and
    // infinity pass.
    if (!(maxDistance >= 0)) return;
    // Ray's fields are public, so its direction may no longer have unit length, which distances in
    // world units depend on.
    const Ray unit{ray.Origin, ray.Direction.Normalized()};
    if (unit.Direction == Vec3{}) return;
    for (Collider* collider : _colliders) {
        if ((layerMask & Layers::Bit(collider->Layer)) == 0) continue;
        if (auto distance = collider->IntersectRay(unit, maxDistance))
            sink(*collider, *distance, unit.GetPoint(*distance));
    }
}

std::vector<RaycastHit> Physics3D::RaycastAll(const Ray& ray, float maxDistance,
                                              uint32_t layerMask) const {
    std::vector<RaycastHit> hits;
    Cast(ray, maxDistance, layerMask, [&hits](Collider& collider, float distance, Vec3 point) {
        hits.push_back({Ref<Collider>(collider), point, distance});
    });
    // The sort must be stable, or hits at equal distance would lose their cast order.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.Distance < b.Distance;
    });
    return hits;
}

size_t Physics3D::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance,
                                  uint32_t layerMask) const {
    // An insertion sort into the caller's buffer: when it is full, a nearer hit pushes out the
    // farthest, so a crowded ray keeps the hits that matter. A tie never displaces an earlier
    // hit, which keeps equal distances in cast order.
    size_t count = 0;
    const size_t capacity = results.size();
    Cast(ray, maxDistance, layerMask, [&](Collider& collider, float distance, Vec3 point) {
        // The zero capacity test comes first because results[count - 1] does not exist in an empty
        // buffer.
        if (count == capacity && (capacity == 0 || !(distance < results[count - 1].Distance)))
            return;
        // A full buffer reuses its last slot, dropping the farthest hit: with 3 and 7 held in two
        // slots, a hit at 5 replaces 7.
        size_t slot = count < capacity ? count++ : count - 1;
        while (slot > 0 && results[slot - 1].Distance > distance) {
            results[slot] = results[slot - 1];
            --slot;
        }
        results[slot] = {Ref<Collider>(collider), point, distance};
    });
    return count;
}

bool Physics3D::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance,
                        uint32_t layerMask) const {
    // Without a hit, `hit` keeps its previous contents.
    return RaycastNonAlloc(ray, std::span<RaycastHit>(&hit, 1), maxDistance, layerMask) == 1;
}

}  // namespace stage
