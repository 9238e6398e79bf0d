/*
 * Keeps a Box2D world in step with the scene: each step copies changed fields and moved transforms
 * into the bodies, advances the world, then copies the bodies' movement back. Trigger contacts
 * come from Box2D's listener and from an overlap test for pairs without a dynamic body; both feed
 * one queue, which is delivered outside Box2D's callbacks. The rigidbody and colliders of one
 * object share a body, found by object id. Contacts must be ended while that body is still
 * registered, because queueing looks the objects up there.
 */
#include "engine/physics/Physics2D.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Guarded.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace stage {

namespace {

constexpr float kRadiansToDegrees = 57.2957795f;
// Box2D asserts on a polygon without area, so a shape scaled to nothing keeps this much.
constexpr float kMinimumExtent = 0.001f;
// Frame deltas summed in float rarely land exactly on the step; a step due within this much
// runs now rather than one frame late.
constexpr double kStepTolerance = 1e-6;

b2Vec2 ToBox2D(Vec2 v) {
    return {v.x, v.y};
}

Vec2 FromBox2D(const b2Vec2& v) {
    return {v.x, v.y};
}

b2BodyType ToBox2D(BodyType2D type) {
    switch (type) {
        case BodyType2D::Dynamic:
            return b2_dynamicBody;
        case BodyType2D::Kinematic:
            return b2_kinematicBody;
        case BodyType2D::Static:
            break;
    }
    return b2_staticBody;
}

// The rotation about z of a transform's rotation, in radians.
float PlanarAngle(Quat rotation) {
    // Follows where the local x axis points: a quarter turn about z gives (0, 1), and atan2
    // returns about 1.571. The result stays between -pi and pi however often the object has
    // turned, unlike a Box2D angle, which keeps growing.
    Vec3 axis = rotation.Rotate({1, 0, 0});
    return std::atan2(axis.y, axis.x);
}

ObjectId ColliderIdOf(b2Fixture* fixture) {
    // The user data holds an id rather than an address; CreateFixture stores it, as BodyFor does
    // for bodies.
    return ObjectId{uint64_t(fixture->GetUserData().pointer)};
}

ObjectId ObjectIdOf(b2Body* body) {
    return ObjectId{uint64_t(body->GetUserData().pointer)};
}

void SetOutline(b2PolygonShape& shape, const Shape2D& outline) {
    shape.SetAsBox(std::max(outline.HalfExtents.x, kMinimumExtent),
                   std::max(outline.HalfExtents.y, kMinimumExtent), ToBox2D(outline.Center), 0);
}

void SetOutline(b2CircleShape& shape, const Shape2D& outline) {
    shape.m_p = ToBox2D(outline.Center);
    shape.m_radius = std::max(outline.Radius, kMinimumExtent);
}

}  // namespace

// Runs inside Box2D (within a step, or within a call that destroys contacts): it only queues.
class Physics2D::ContactListener final : public b2ContactListener {
public:
    explicit ContactListener(Physics2D& physics) : _physics(physics) {}

    void BeginContact(b2Contact* contact) override { Report(contact, ContactEvent::Begin); }
    void EndContact(b2Contact* contact) override { Report(contact, ContactEvent::End); }

private:
    void Report(b2Contact* contact, ContactEvent event) {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        // Two solid colliders only collide; a pair is queued when at least one side is a trigger.
        if (!a->IsSensor() && !b->IsSensor()) return;
        _physics.Queue(event, _physics.PairOf(a, b));
    }

    Physics2D& _physics;
};

class Physics2D::OverlapQuery final : public b2QueryCallback {
public:
    std::vector<b2Fixture*> Found;

    bool ReportFixture(b2Fixture* fixture) override {
        Found.push_back(fixture);
        // Returning true keeps the query going; false would end it at the first fixture.
        return true;
    }
};

Physics2D::Physics2D(Scene& scene, Physics2DSettings settings)
    : _scene(scene),
      _settings(settings),
      _listener(std::make_unique<ContactListener>(*this)),
      _query(std::make_unique<OverlapQuery>()),
      _world(std::make_unique<b2World>(ToBox2D(settings.Gravity))) {
    _world->SetContactListener(_listener.get());
    // A sleeping body keeps its contacts unchanged while a static trigger is moved away from it
    // by code; a small game can afford to keep every body awake.
    _world->SetAllowSleeping(false);
}

Physics2D::~Physics2D() {
    // The scene destroys its objects before its systems, so no behaviour still points here.
    // Events queued by that teardown are dropped unread: their objects are gone.
    _world->SetContactListener(nullptr);
}

Physics2D& Physics2D::Get(Scene& scene) {
    if (auto* physics = scene.GetSystem<Physics2D>()) return *physics;
    return scene.AddSystem<Physics2D>(scene);
}

// Box2D cannot create, destroy or move bodies while it is stepping. Trigger hooks run after the
// step has returned, so they may use the operations guarded here.
void Physics2D::AssertUnlocked(const char* operation) const {
    STAGE_ASSERT(!_world->IsLocked(), "Physics2D: ", operation,
                 " while the world is stepping (from inside a Box2D callback)");
}

// ---------------------------------------------------------------------------------------------
// Bodies and fixtures.

Physics2D::Body& Physics2D::BodyFor(SceneObject& object) {
    // Whichever behaviour of the object is enabled first creates the body, and the others join it,
    // so the order of enabling does not matter.
    if (auto it = _bodyOf.find(object.Id()); it != _bodyOf.end()) return *it->second;

    const Transform& transform = object.GetTransform();
    Vec3 position = transform.Position();
    float angle = PlanarAngle(transform.Rotation());
    b2BodyDef definition;
    // Static until a Rigidbody2D attaches and ApplyBodySettings sets its type.
    definition.type = b2_staticBody;
    definition.position = ToBox2D(position.XY());
    definition.angle = angle;
    definition.userData.pointer = uintptr_t(object.Id().Value);

    auto body = std::make_unique<Body>();
    body->Object = &object;
    body->Owner = object.Id();
    body->Handle = _world->CreateBody(&definition);
    body->SeenPosition = position;
    body->SeenAngle = angle;
    // Read back from Box2D, because WriteTransforms compares these values exactly to tell whether
    // a step moved the body.
    body->BodyPosition = FromBox2D(body->Handle->GetPosition());
    body->BodyAngle = body->Handle->GetAngle();
    // The reference and the map's pointer stay valid when the vector grows or is reordered, since
    // each Body has its own allocation.
    Body& result = *body;
    _bodyOf.emplace(object.Id(), &result);
    _bodies.push_back(std::move(body));
    return result;
}

// Callers come here once the body has no colliders and no rigidbody left. The Body is freed by the
// end, so they must not touch their reference afterwards.
void Physics2D::RemoveBody(Body& body) {
    _world->DestroyBody(body.Handle);
    _bodyOf.erase(body.Owner);
    auto it = std::find_if(_bodies.begin(), _bodies.end(),
                           [&body](const auto& owned) { return owned.get() == &body; });
    // Swapping with the last entry avoids shifting the rest; the order of bodies carries no
    // meaning.
    if (it + 1 != _bodies.end()) std::swap(*it, _bodies.back());
    _bodies.pop_back();
}

void Physics2D::AttachRigidbody(Rigidbody2D& rigidbody) {
    AssertUnlocked("enabling a Rigidbody2D");
    Body& body = BodyFor(rigidbody.Object());
    if (body.Rigidbody) {
        Log::Error(Str("'", rigidbody.Object().Name(),
                       "' has two Rigidbody2D behaviours; the second one is ignored"));
        return;
    }
    body.Rigidbody = &rigidbody;
    rigidbody._body = body.Handle;
    ApplyBodySettings(body);
    // The velocities go in after the settings: Box2D ignores a velocity set on a static body,
    // which a new body still is until its type is applied. Angular velocity is kept in degrees, so
    // 90 becomes about 1.571 radians per second.
    body.Handle->SetLinearVelocity(ToBox2D(rigidbody._velocity));
    body.Handle->SetAngularVelocity(
        rigidbody.FixedRotation ? 0 : rigidbody._angularVelocity / kRadiansToDegrees);
}

void Physics2D::DetachRigidbody(Rigidbody2D& rigidbody) {
    // A rigidbody without a body has nothing to undo; this includes a second one on the same
    // object, which AttachRigidbody turned away before setting its handle.
    if (!rigidbody._body) return;
    AssertUnlocked("disabling a Rigidbody2D");
    Body& body = *_bodyOf.at(rigidbody.Object().Id());
    // Saved before the body is destroyed or made static, which clears its velocities, so that
    // AttachRigidbody can restore them when the behaviour is enabled again.
    rigidbody._velocity = FromBox2D(body.Handle->GetLinearVelocity());
    rigidbody._angularVelocity = body.Handle->GetAngularVelocity() * kRadiansToDegrees;
    rigidbody._body = nullptr;
    body.Rigidbody = nullptr;
    if (body.Colliders.empty()) {
        RemoveBody(body);
        return;
    }
    // The colliders stay, as static ones.
    EndKinematicPairs(body);
    body.Handle->SetType(b2_staticBody);
    // -1 stands for no mass applied yet, so a later rigidbody's mass is not mistaken for one
    // already in place.
    body.AppliedMass = -1;
}

void Physics2D::Refresh(Rigidbody2D& rigidbody) {
    if (!rigidbody._body) return;
    AssertUnlocked("changing a Rigidbody2D");
    ApplyBodySettings(*_bodyOf.at(rigidbody.Object().Id()));
}

// Runs before every step as well as on attach and refresh, which is how plain field changes reach
// Box2D. Each setter is called only on a difference, and the body must have a Rigidbody.
void Physics2D::ApplyBodySettings(Body& body) {
    const Rigidbody2D& rigidbody = *body.Rigidbody;
    b2Body& handle = *body.Handle;
    b2BodyType type = ToBox2D(rigidbody.BodyType);
    if (handle.GetType() != type) {
        // Box2D ends the body's own contacts here (their exits are queued); ours end too.
        EndKinematicPairs(body);
        handle.SetType(type);
        // SetType makes Box2D recompute the mass from the fixtures, so the wanted mass has to be
        // applied again below.
        body.AppliedMass = -1;
    }
    if (handle.GetGravityScale() != rigidbody.GravityScale)
        handle.SetGravityScale(rigidbody.GravityScale);
    if (handle.IsFixedRotation() != rigidbody.FixedRotation)
        handle.SetFixedRotation(rigidbody.FixedRotation);
    if (handle.GetLinearDamping() != rigidbody.LinearDamping)
        handle.SetLinearDamping(rigidbody.LinearDamping);
    if (handle.GetAngularDamping() != rigidbody.AngularDamping)
        handle.SetAngularDamping(rigidbody.AngularDamping);
    ApplyMass(body, false);
}

// Without `force` it returns early when the wanted mass is the one last applied. Callers that add,
// remove or reshape fixtures pass true, because the mass then has to be worked out anew even
// though the wanted value is the same.
void Physics2D::ApplyMass(Body& body, bool force) {
    b2Body& handle = *body.Handle;
    if (handle.GetType() != b2_dynamicBody) return;
    float wanted = body.Rigidbody ? body.Rigidbody->Mass : 0;
    if (!force && wanted == body.AppliedMass) return;
    // Starts from the mass the densities give; with a wanted mass of 0 that result stands.
    handle.ResetMassData();
    if (wanted > 0) {
        // Scale the rotational inertia with the mass, so a heavier body turns as its shape says.
        b2MassData mass;
        handle.GetMassData(&mass);
        // A body whose shapes give mass 2 and inertia 0.5, with 8 wanted, gets ratio 4 and so
        // inertia 2.
        float ratio = wanted / mass.mass;
        mass.mass = wanted;
        mass.I *= ratio;
        handle.SetMassData(&mass);
    }
    body.AppliedMass = wanted;
}

void Physics2D::AttachCollider(Collider2D& collider) {
    AssertUnlocked("enabling a collider");
    Body& body = BodyFor(collider.Object());
    body.Colliders.push_back(&collider);
    CreateFixture(body, collider);
    ApplyMass(body, true);
}

void Physics2D::DetachCollider(Collider2D& collider) {
    if (!collider._fixture) return;
    AssertUnlocked("disabling a collider");
    Body& body = *_bodyOf.at(collider.Object().Id());
    // Box2D knows nothing of these pairs, so destroying the fixture would not end them. Both kinds
    // of ending are queued before RemoveBody, while Queue can still find the object.
    EndKinematicPairs(collider.Id());
    body.Handle->DestroyFixture(collider._fixture);  // Box2D ends its contacts here
    collider._fixture = nullptr;
    std::erase(body.Colliders, &collider);
    if (!body.Rigidbody && body.Colliders.empty()) {
        RemoveBody(body);
        return;
    }
    ApplyMass(body, true);
}

void Physics2D::CreateFixture(Body& body, Collider2D& collider) {
    // Box2D copies the shape when the fixture is created, so the local shapes and definition may
    // go out of scope afterwards.
    Shape2D outline = collider.OutlineAt(collider.GetTransform().LossyScale().XY());
    b2PolygonShape box;
    b2CircleShape circle;
    b2FixtureDef definition;
    if (outline.Kind == ShapeKind2D::Circle) {
        SetOutline(circle, outline);
        definition.shape = &circle;
    } else {
        SetOutline(box, outline);
        definition.shape = &box;
    }
    definition.isSensor = collider.IsTrigger;
    definition.density = collider.Density;
    definition.friction = collider.Friction;
    definition.restitution = collider.Restitution;
    definition.userData.pointer = uintptr_t(collider.Id().Value);
    collider._fixture = body.Handle->CreateFixture(&definition);
    // Remembered so that UpdateFixture reshapes the fixture only when the outline really changes.
    collider._appliedOutline = outline;
}

void Physics2D::UpdateFixture(Body& body, Collider2D& collider, Vec2 scale) {
    b2Fixture& fixture = *collider._fixture;
    if (fixture.IsSensor() != collider.IsTrigger) {
        // A contact keeps the kind it began with, so a collider that turns into a trigger (or
        // back) starts its contacts afresh.
        EndKinematicPairs(collider.Id());
        // The old fixture still carries its old sensor flag while its contacts end, so a trigger
        // turning solid has its exits queued.
        body.Handle->DestroyFixture(collider._fixture);
        CreateFixture(body, collider);
        ApplyMass(body, true);
        return;
    }
    if (fixture.GetFriction() != collider.Friction) fixture.SetFriction(collider.Friction);
    if (fixture.GetRestitution() != collider.Restitution)
        fixture.SetRestitution(collider.Restitution);
    bool massChanged = false;
    if (fixture.GetDensity() != collider.Density) {
        // Box2D does not update the body's mass by itself here, nor when a shape is edited in
        // place; both cases are gathered into one ApplyMass at the end.
        fixture.SetDensity(collider.Density);
        massChanged = true;
    }

    // A new size or scale reshapes the fixture in place, so its contacts go on: a trigger that
    // pulses in size does not end and begin its contacts every frame.
    Shape2D outline = collider.OutlineAt(scale);
    if (outline != collider._appliedOutline) {
        // The kind depends on the collider's class alone, so it matches the shape the fixture was
        // created with and the cast holds.
        if (outline.Kind == ShapeKind2D::Circle)
            SetOutline(*static_cast<b2CircleShape*>(fixture.GetShape()), outline);
        else
            SetOutline(*static_cast<b2PolygonShape*>(fixture.GetShape()), outline);
        collider._appliedOutline = outline;
        // Setting the same pose refreshes the fixture's bounds in the broad phase.
        body.Handle->SetTransform(body.Handle->GetPosition(), body.Handle->GetAngle());
        massChanged = true;
    }
    if (massChanged) ApplyMass(body, true);
}

// ---------------------------------------------------------------------------------------------
// Stepping.

void Physics2D::OnPhase(FramePhase phase) {
    if (phase == FramePhase::Physics && _autoSimulation) {
        STAGE_ASSERT(_settings.FixedStep > 0, "Physics2D: the fixed step must be positive, was ",
                     _settings.FixedStep);
        _accumulator += _scene.GetTime().DeltaTime();
        int steps = 0;
        // With a step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over. A step taken
        // early thanks to the tolerance leaves a tiny negative remainder, which the next frame
        // pays back.
        while (_accumulator + kStepTolerance >= _settings.FixedStep &&
               steps < _settings.MaxStepsPerFrame) {
            Step(_settings.FixedStep);
            _accumulator -= _settings.FixedStep;
            ++steps;
            // Delivered after each step rather than after the loop, so what the hooks change
            // already counts in the next step.
            DeliverPending();
        }
        // Reached when the step limit cut the loop short. With a step of 0.02 and a limit of 8, a
        // frame of 0.25 uses 0.16; of the 0.09 left, whole steps are dropped and about 0.01 stays.
        if (_accumulator >= _settings.FixedStep)
            _accumulator = std::fmod(_accumulator, double(_settings.FixedStep));
    }
    // Runs in every phase, also without automatic stepping, for contacts that ended because
    // something was disabled or destroyed.
    DeliverPending();
    // Raised only after the delivery above, so events queued before the reclaim point can still
    // use their stored object pointers.
    if (phase == FramePhase::Reclaim) ++_epoch;
}

void Physics2D::Simulate(float deltaTime) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(deltaTime > 0)) return;
    Step(deltaTime);
    DeliverPending();
}

// The order matters: code's changes go in first, the kinematic test needs the poses after the
// step, and the transforms are written last. Nothing is delivered here; the callers do that.
void Physics2D::Step(float deltaTime) {
    AssertUnlocked("stepping");
    ReadTransforms();
    _world->SetGravity(ToBox2D(_settings.Gravity));
    _world->Step(deltaTime, _settings.VelocityIterations, _settings.PositionIterations);
    FindKinematicTriggers();
    WriteTransforms();
}

void Physics2D::ReadTransforms() {
    for (const auto& owned : _bodies) {
        Body& body = *owned;
        if (body.Rigidbody) ApplyBodySettings(body);

        // A transform moved by code since the last step moves the body there.
        const Transform& transform = body.Object->GetTransform();
        Vec3 position = transform.Position();
        float angle = PlanarAngle(transform.Rotation());
        // Depth is left out, since Box2D has none. A change of z alone does not move the body, but
        // it is recorded below, and WriteTransforms then keeps it.
        if (position.x != body.SeenPosition.x || position.y != body.SeenPosition.y ||
            angle != body.SeenAngle) {
            // This changes the pose only; the body keeps its velocity.
            body.Handle->SetTransform(ToBox2D(position.XY()), angle);
            body.BodyPosition = FromBox2D(body.Handle->GetPosition());
            body.BodyAngle = body.Handle->GetAngle();
        }
        body.SeenPosition = position;
        body.SeenAngle = angle;

        Vec2 scale = transform.LossyScale().XY();
        for (Collider2D* collider : body.Colliders)
            UpdateFixture(body, *collider, scale);
    }
}

void Physics2D::WriteTransforms() {
    for (const auto& owned : _bodies) {
        Body& body = *owned;
        if (body.Handle->GetType() == b2_staticBody) continue;
        Vec2 position = FromBox2D(body.Handle->GetPosition());
        float angle = body.Handle->GetAngle();
        if (position == body.BodyPosition && angle == body.BodyAngle) continue;

        // The step moved the body: the transform follows, keeping its depth.
        Transform& transform = body.Object->GetTransform();
        transform.SetPosition({position.x, position.y, body.SeenPosition.z});
        // Setting the rotation replaces any tilt about x or y, so a body that only slid keeps the
        // rotation it has.
        if (angle != body.BodyAngle)
            transform.SetRotation(Quat::AngleAxis(angle * kRadiansToDegrees, {0, 0, 1}));
        // Read back from the transform, because the two poses are not interchangeable: a body
        // angle of 3.5 reads as about -2.78 here. Storing 3.5 would make the next ReadTransforms
        // believe that code had turned the object.
        body.SeenPosition = transform.Position();
        body.SeenAngle = PlanarAngle(transform.Rotation());
        body.BodyPosition = position;
        body.BodyAngle = angle;
    }
}

// Rebuilds the full list of overlapping pairs after each step and compares it with the previous
// one, queueing only the differences.
void Physics2D::FindKinematicTriggers() {
    _foundPairs.clear();
    for (const auto& owned : _bodies) {
        b2Body* body = owned->Handle;
        if (body->GetType() != b2_kinematicBody) continue;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            _query->Found.clear();
            // The query compares bounding boxes only and also returns the fixture itself, so the
            // checks below narrow the candidates down.
            _world->QueryAABB(_query.get(), fixture->GetAABB(0));
            for (b2Fixture* other : _query->Found) {
                b2Body* otherBody = other->GetBody();
                // Pairs with a dynamic body are left to Box2D's own contacts; taking them here too
                // would report them twice.
                if (otherBody == body || otherBody->GetType() == b2_dynamicBody) continue;
                if (!fixture->IsSensor() && !other->IsSensor()) continue;
                // Two kinematic bodies see each other; the pair counts from one side only.
                if (otherBody->GetType() == b2_kinematicBody &&
                    ColliderIdOf(other) < ColliderIdOf(fixture))
                    continue;
                // Boxes and circles have a single child shape, hence index 0 on both sides.
                if (!b2TestOverlap(fixture->GetShape(), 0, other->GetShape(), 0,
                                   body->GetTransform(), otherBody->GetTransform()))
                    continue;
                _foundPairs.push_back(PairOf(fixture, other));
            }
        }
    }
    std::sort(_foundPairs.begin(), _foundPairs.end());
    _foundPairs.erase(std::unique(_foundPairs.begin(), _foundPairs.end()), _foundPairs.end());

    // Both lists are sorted: walk them together for the pairs that ended and began.
    size_t was = 0, now = 0;
    // With {P1, P2} before and {P2, P3} now, P1 queues an End, P2 is skipped as ongoing and P3
    // queues a Begin.
    while (was < _kinematicPairs.size() || now < _foundPairs.size()) {
        if (now == _foundPairs.size() ||
            (was < _kinematicPairs.size() && _kinematicPairs[was] < _foundPairs[now])) {
            Queue(ContactEvent::End, _kinematicPairs[was++]);
        } else if (was == _kinematicPairs.size() || _foundPairs[now] < _kinematicPairs[was]) {
            Queue(ContactEvent::Begin, _foundPairs[now++]);
        } else {
            ++was;
            ++now;
        }
    }
    // The new list becomes the reference for the next step, and the old one lends its memory to
    // the next search.
    _kinematicPairs.swap(_foundPairs);
}

void Physics2D::EndKinematicPairs(ObjectId collider) {
    // Erasing keeps the remaining pairs sorted, as the walk in FindKinematicTriggers requires. If
    // the colliders still overlap at the next step, the pair is found as new and begins again.
    std::erase_if(_kinematicPairs, [&](const ContactPair& pair) {
        if (pair.ColliderA != collider && pair.ColliderB != collider) return false;
        Queue(ContactEvent::End, pair);
        return true;
    });
}

void Physics2D::EndKinematicPairs(const Body& body) {
    for (const Collider2D* collider : body.Colliders)
        EndKinematicPairs(collider->Id());
}

// ---------------------------------------------------------------------------------------------
// Trigger contacts.

Physics2D::ContactPair Physics2D::PairOf(b2Fixture* a, b2Fixture* b) const {
    ContactPair pair{ColliderIdOf(a), ColliderIdOf(b), ObjectIdOf(a->GetBody()),
                     ObjectIdOf(b->GetBody())};
    // Colliders 7 and 3 become 3 and 7 whichever way round they were reported, so Begin and End
    // compare equal. The objects swap along with them to stay on their collider's side.
    if (pair.ColliderB < pair.ColliderA) {
        std::swap(pair.ColliderA, pair.ColliderB);
        std::swap(pair.ObjectA, pair.ObjectB);
    }
    return pair;
}

void Physics2D::Queue(ContactEvent event, const ContactPair& pair) {
    auto objectOf = [this](ObjectId id) -> SceneObject* {
        auto it = _bodyOf.find(id);
        return it == _bodyOf.end() ? nullptr : it->second->Object;
    };
    // The object pointers are taken now because the body may be gone from the map by the time of
    // delivery. The epoch tells Side how long they may be used.
    _pending.push_back({event, pair, objectOf(pair.ObjectA), objectOf(pair.ObjectB), _epoch});
}

void Physics2D::DeliverPending() {
    // A hook that steps the world or ends contacts adds to the queue; the loop below reaches
    // those events too, in order.
    if (_delivering || _pending.empty()) return;
    struct Finish {
        Physics2D& Physics;
        size_t Done = 0;
        // A destructor, so that delivered events are removed and the flag is cleared even if a
        // delivery throws.
        ~Finish() {
            Physics._pending.erase(Physics._pending.begin(),
                                   Physics._pending.begin() + ptrdiff_t(Done));
            Physics._delivering = false;
        }
    } finish{*this};
    _delivering = true;
    while (finish.Done < _pending.size()) {
        // Copied out, because hooks may queue more events and make the vector reallocate. Counting
        // it as done first means it is not delivered twice.
        PendingContact contact = _pending[finish.Done++];
        Deliver(contact);
    }
}

// An id that no longer resolves falls back to the pointer stored at queueing, which lets an Exit
// name an object that has just been destroyed.
SceneObject* Physics2D::Side(ObjectId id, SceneObject* queued, uint64_t epoch) const {
    if (auto* object = static_cast<SceneObject*>(Entity::Resolve(id))) return object;
    // Destroyed: still readable until the reclaim point after which it was queued.
    return epoch == _epoch ? queued : nullptr;
}

void Physics2D::Deliver(const PendingContact& contact) {
    SceneObject* a = Side(contact.Pair.ObjectA, contact.ObjectA, contact.Epoch);
    SceneObject* b = Side(contact.Pair.ObjectB, contact.ObjectB, contact.Epoch);
    auto present = [](SceneObject* object) {
        return object && object->IsAlive() && object->ActiveInHierarchy();
    };

    if (contact.Event == ContactEvent::Begin) {
        if (_touching.contains(contact.Pair)) return;
        // Entered before the hooks run; an End they cause is delivered after this, and finds it.
        Touch& touch = BeginTouch(contact.Pair);
        if (present(a) && present(b)) NotifyEnter(*a, *b, touch.EnteredA);
        // Checked again, because the first side's hooks may have deactivated or destroyed either
        // object.
        if (present(a) && present(b)) NotifyEnter(*b, *a, touch.EnteredB);
        // Nobody heard the Enter, so nobody is owed an Exit; the End that follows finds no entry
        // and is ignored.
        if (touch.EnteredA.empty() && touch.EnteredB.empty())
            _spareTouches.push_back(_touching.extract(contact.Pair));
        return;
    }

    // Taken out of the map before the hooks run; the lists stay alive in the node until every Exit
    // has been sent.
    auto node = _touching.extract(contact.Pair);
    if (node.empty()) return;
    const Touch& touch = node.mapped();
    if (b) NotifyExit(touch.EnteredA, *b);
    if (a) NotifyExit(touch.EnteredB, *a);
    _spareTouches.push_back(std::move(node));
}

// The pair must not be in the map yet, which Deliver checks first. A spare node gets the new key,
// and clearing its lists keeps their capacity.
Physics2D::Touch& Physics2D::BeginTouch(const ContactPair& pair) {
    if (_spareTouches.empty()) return _touching.emplace(pair, Touch{}).first->second;
    TouchMap::node_type node = std::move(_spareTouches.back());
    _spareTouches.pop_back();
    node.key() = pair;
    node.mapped().EnteredA.clear();
    node.mapped().EnteredB.clear();
    return _touching.insert(std::move(node)).position->second;
}

void Physics2D::NotifyEnter(SceneObject& self, SceneObject& other, std::vector<ObjectId>& entered) {
    // Deliveries never nest (DeliverPending), so one list serves every call.
    self.Behaviours(_notified);
    for (Behaviour* behaviour : _notified) {
        // A hook may deactivate or destroy either side; the rest then hear nothing.
        if (!self.ActiveInHierarchy() || !other.ActiveInHierarchy()) break;
        if (behaviour->IsDestroyed()) continue;
        // Recorded before the call, so the behaviour is owed its Exit even if its own hook
        // disables something or fails.
        entered.push_back(behaviour->Id());
        Guarded(behaviour, "OnTriggerEnter2D", [&] { behaviour->OnTriggerEnter2D(other); });
    }
}

// Goes by the ids recorded at Enter rather than the object's present behaviours: one added since
// hears nothing, and an id that no longer resolves is skipped.
void Physics2D::NotifyExit(const std::vector<ObjectId>& entered, SceneObject& other) {
    for (ObjectId id : entered)
        if (auto* behaviour = static_cast<Behaviour*>(Entity::Resolve(id)))
            Guarded(behaviour, "OnTriggerExit2D", [&] { behaviour->OnTriggerExit2D(other); });
}

}  // namespace stage
