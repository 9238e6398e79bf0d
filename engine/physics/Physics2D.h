#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Scene.h"

class b2Body;
class b2Fixture;
class b2World;

namespace stage {

class Collider2D;
class Rigidbody2D;

struct Physics2DSettings {
    Vec2 Gravity{0, -9.81f};
    // Seconds of scaled time per step. The frame's delta is accumulated and the world steps
    // once per whole step, so the motion does not depend on the frame rate.
    float FixedStep = 1.0f / 50;
    // After a long frame the world catches up at most this many steps; the rest of the time is
    // dropped rather than making the next frame longer still.
    int MaxStepsPerFrame = 8;
    int VelocityIterations = 8;
    int PositionIterations = 3;
};

// The scene's 2D physics world (Box2D), stepped in the frame's Physics phase.
//
// Trigger contacts are queued as Box2D reports them and delivered outside Box2D, where the
// behaviours that receive them may change anything:
// - contacts that the step finds are delivered in the Physics phase, right after that step;
// - contacts that end because a collider was disabled, deactivated or destroyed (or its body
//   changed type) are delivered at the end of the frame phase in which that happened, before the
//   memory of destroyed objects is reclaimed.
// The rules of delivery:
// - Enter goes to every behaviour of each object, while both objects are alive and active in
//   the hierarchy (an object deactivated by an earlier callback gets none, and neither does the
//   other side).
// - Every behaviour that got an Enter gets exactly one Exit for that contact, unless it has been
//   destroyed by then, even if its object is inactive now: a list of touched objects kept in
//   the enter and exit hooks stays right.
// - The `other` of an Exit may be a destroyed object (other.IsAlive() is false): what a player
//   touched and then removed still leaves.
class Physics2D final : public System {
public:
    explicit Physics2D(Scene& scene, Physics2DSettings settings = {});
    ~Physics2D() override;
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // The scene's physics world, created with the default settings on first use.
    static Physics2D& Get(Scene& scene);

    // Gravity and iterations apply from the next step, the fixed step from the next frame.
    Physics2DSettings& Settings() { return _settings; }

    // While off, the Physics phase does not step; the world moves only by Simulate.
    bool AutoSimulation() const { return _autoSimulation; }
    void SetAutoSimulation(bool automatic) { _autoSimulation = automatic; }

    // One step of `deltaTime` seconds now, whatever the automatic stepping does, with its
    // trigger contacts delivered before it returns (or, when called from a trigger hook, right
    // after that hook).
    void Simulate(float deltaTime);

    size_t BodyCount() const { return _bodies.size(); }

    void OnPhase(FramePhase phase) override;

private:
    friend class Collider2D;
    friend class Rigidbody2D;
    class ContactListener;
    class OverlapQuery;

    // The Box2D body of one scene object: its Rigidbody2D's, or a static one for colliders
    // without a Rigidbody2D. It exists while either is enabled; the behaviours leave in their
    // OnDisable, which always runs before they are destroyed, so the pointers here never
    // outlive their targets.
    struct Body {
        SceneObject* Object = nullptr;
        ObjectId Owner;
        b2Body* Handle = nullptr;
        Rigidbody2D* Rigidbody = nullptr;
        std::vector<Collider2D*> Colliders;
        // The transform's pose as last seen, to tell when code moved it.
        Vec3 SeenPosition;
        float SeenAngle = 0;
        // The body's pose as last seen, to tell when the step moved it.
        Vec2 BodyPosition;
        float BodyAngle = 0;
        float AppliedMass = -1;
    };

    // Two colliders in a trigger contact, the smaller id first.
    struct ContactPair {
        ObjectId ColliderA, ColliderB;
        ObjectId ObjectA, ObjectB;
        bool operator==(const ContactPair& o) const {
            return ColliderA == o.ColliderA && ColliderB == o.ColliderB;
        }
        bool operator<(const ContactPair& o) const {
            return ColliderA != o.ColliderA ? ColliderA < o.ColliderA : ColliderB < o.ColliderB;
        }
    };
    struct PairHash {
        size_t operator()(const ContactPair& p) const noexcept {
            return std::hash<uint64_t>()(p.ColliderA.Value * 0x9e3779b97f4a7c15ull ^
                                         p.ColliderB.Value);
        }
    };

    enum class ContactEvent : uint8_t { Begin, End };
    struct PendingContact {
        ContactEvent Event;
        ContactPair Pair;
        // Destroyed objects are still in memory until the frame's reclaim point; `Epoch` says
        // whether that point has passed since the event was queued.
        SceneObject* ObjectA;
        SceneObject* ObjectB;
        uint64_t Epoch;
    };

    // The behaviours of each side that got the Enter of a contact.
    struct Touch {
        std::vector<ObjectId> EnteredA, EnteredB;
    };

    void AttachRigidbody(Rigidbody2D& rigidbody);
    void DetachRigidbody(Rigidbody2D& rigidbody);
    void AttachCollider(Collider2D& collider);
    void DetachCollider(Collider2D& collider);
    void ApplyBodySettings(Body& body);
    void Refresh(Rigidbody2D& rigidbody);

    Body& BodyFor(SceneObject& object);
    void RemoveBody(Body& body);
    void CreateFixture(Body& body, Collider2D& collider);
    void UpdateFixture(Body& body, Collider2D& collider, Vec2 scale);
    void ApplyMass(Body& body, bool force);

    void Step(float deltaTime);
    void ReadTransforms();
    void WriteTransforms();
    void FindKinematicTriggers();
    void EndKinematicPairs(ObjectId collider);
    void EndKinematicPairs(const Body& body);

    ContactPair PairOf(b2Fixture* a, b2Fixture* b) const;
    void Queue(ContactEvent event, const ContactPair& pair);
    void DeliverPending();
    void Deliver(const PendingContact& contact);
    // The entry of a contact that begins, from a spare one when there is one; its lists empty.
    Touch& BeginTouch(const ContactPair& pair);
    SceneObject* Side(ObjectId id, SceneObject* queued, uint64_t epoch) const;
    void NotifyEnter(SceneObject& self, SceneObject& other, std::vector<ObjectId>& entered);
    void NotifyExit(const std::vector<ObjectId>& entered, SceneObject& other);
    void AssertUnlocked(const char* operation) const;

    Scene& _scene;
    Physics2DSettings _settings;
    bool _autoSimulation = true;
    double _accumulator = 0;

    std::unique_ptr<ContactListener> _listener;
    std::unique_ptr<OverlapQuery> _query;
    std::unique_ptr<b2World> _world;  // after the listener: destroyed before it
    std::vector<std::unique_ptr<Body>> _bodies;
    std::unordered_map<ObjectId, Body*> _bodyOf;

    // Box2D creates contacts only when one body is dynamic; triggers between a kinematic body
    // and a static or kinematic one are found by our own overlap test, sorted.
    std::vector<ContactPair> _kinematicPairs, _foundPairs;

    std::vector<PendingContact> _pending;
    using TouchMap = std::unordered_map<ContactPair, Touch, PairHash>;
    TouchMap _touching;
    // Entries of contacts that have ended, kept with their lists' room for the next contacts:
    // a character walking past things begins and ends contacts all the time, and that must not
    // cost the heap anything once every list has reached its size.
    std::vector<TouchMap::node_type> _spareTouches;
    // The behaviours of the side being told of a contact (hooks may add behaviours meanwhile).
    std::vector<Behaviour*> _notified;
    uint64_t _epoch = 0;
    bool _delivering = false;
};

}  // namespace stage
