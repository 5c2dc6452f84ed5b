// Physics queries: ray casts, ray-cast-all and overlaps, as members of PhysicsWorld and through the
// static facade Physics:: over the current World (the way game code calls them).
//
// Layer masks are 32-bit (bit n = layer n). Only colliders of active objects and enabled colliders are
// found. Triggers are found unless the call (or PhysicsWorld::queriesHitTriggers, for UseGlobal) says
// otherwise. Queries see transforms as they are at the call.
#pragma once

#include <limits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/physics/LayerMask.h"

namespace wf {

class Collider;
class Rigidbody;
class Transform;

enum class QueryTriggers { UseGlobal, Ignore, Collide };

struct RaycastHit {
  Vec3 point{0};
  Vec3 normal{0};      // unit surface normal at the hit, world space
  float distance = 0;  // from the ray origin, units
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body, or null
  Transform* transform = nullptr;  // the body's transform, else the collider's
};

inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();
// Longer rays are cut to this length (Bullet needs a finite end point).
inline constexpr float kMaxRayLength = 100000.0f;

namespace Physics {
// The closest hit along the ray, if any. `direction` need not be normalised.
bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
             float maxDistance = kInfiniteDistance, uint32_t layerMask = kDefaultRaycastLayers,
             QueryTriggers triggers = QueryTriggers::UseGlobal);
bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = kInfiniteDistance,
             uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::UseGlobal);
// Every collider along the ray (one hit each, its nearest), in the physics engine's order: NOT sorted
// by distance.
std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                   float maxDistance = kInfiniteDistance,
                                   uint32_t layerMask = kDefaultRaycastLayers,
                                   QueryTriggers triggers = QueryTriggers::UseGlobal);
// RaycastAll nearest first, for callers that take the first hit that is not their own body.
std::vector<RaycastHit> RaycastAllByDistance(const Vec3& origin, const Vec3& direction, float maxDistance,
                                             uint32_t layerMask, QueryTriggers triggers);
// Colliders touching or inside the sphere / the box (half-sizes along its rotated axes), each once.
std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask = kAllLayers,
                                     QueryTriggers triggers = QueryTriggers::UseGlobal);
std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents,
                                  const Quat& rotation = Quat(1, 0, 0, 0), uint32_t layerMask = kAllLayers,
                                  QueryTriggers triggers = QueryTriggers::UseGlobal);

Vec3 gravity();
void SetGravity(const Vec3& value);
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool GetIgnoreLayerCollision(int layerA, int layerB);
}  // namespace Physics

}  // namespace wf
