/*
 * Forwards the free functions to the PhysicsWorld system of the current World, looked up afresh on
 * each call, so nothing is kept here between calls. Only RaycastAllByDistance adds work of its
 * own, a sort. Queries are not read-only: they may first reconcile the scene and push moved
 * transforms into Bullet.
 */
#include "platform/physics/Physics.h"

#include <algorithm>

#include "platform/physics/PhysicsWorld.h"

namespace wf::Physics {

namespace {
PhysicsWorld& Current() {
  return World::Current().GetSystem<PhysicsWorld>();
}
}  // namespace

bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
             uint32_t layerMask, QueryTriggers triggers) {
  // PhysicsWorld fills `hit` only when it returns true; after a miss it still holds what the
  // caller had in it.
  return Current().Raycast(origin, direction, &hit, maxDistance, layerMask, triggers);
}

bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
             QueryTriggers triggers) {
  return Current().Raycast(origin, direction, nullptr, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                   uint32_t layerMask, QueryTriggers triggers) {
  return Current().RaycastAll(origin, direction, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> RaycastAllByDistance(const Vec3& origin, const Vec3& direction, float maxDistance,
                                             uint32_t layerMask, QueryTriggers triggers) {
  std::vector<RaycastHit> hits = RaycastAll(origin, direction, maxDistance, layerMask, triggers);
  // std::sort is not stable, so hits at equal distance come in no fixed order: 5, 2, 2 becomes 2,
  // 2, 5 with either 2 first.
  std::sort(hits.begin(), hits.end(),
            [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, uint32_t layerMask,
                                     QueryTriggers triggers) {
  return Current().OverlapSphere(center, radius, layerMask, triggers);
}

std::vector<Collider*> OverlapBox(const Vec3& center, const Vec3& halfExtents, const Quat& rotation,
                                  uint32_t layerMask, QueryTriggers triggers) {
  return Current().OverlapBox(center, halfExtents, rotation, layerMask, triggers);
}

Vec3 gravity() {
  return Current().gravity();
}
void SetGravity(const Vec3& value) {
  Current().SetGravity(value);
}
void IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  Current().IgnoreLayerCollision(layerA, layerB, ignore);
}
bool GetIgnoreLayerCollision(int layerA, int layerB) {
  // A layer outside 0..31 gives false, the same answer as for a pair that collides.
  return Current().GetIgnoreLayerCollision(layerA, layerB);
}

}  // namespace wf::Physics
