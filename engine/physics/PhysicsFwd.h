#pragma once

// Forward declarations of the physics module, for headers that only hold pointers or refs.
namespace stage {

struct Ray;  // engine/core/Ray.h
struct RaycastHit;
class Collider;
class BoxCollider;
class SphereCollider;
class Physics3D;
class Collider2D;
class BoxCollider2D;
class CircleCollider2D;
class Rigidbody2D;
class Physics2D;
enum class BodyType2D;

}  // namespace stage
