/*
 * Implements a sphere whose closest point, bounds, triangles and Bullet shape all derive from one
 * world radius, so queries and simulation follow the same scaling.
 */
#include "platform/physics/SphereCollider.h"

#include <algorithm>

#include "platform/core/TypeRegistry.h"
#include "platform/physics/detail/BulletBridge.h"

namespace wf {

float SphereCollider::worldRadius() const {
  Vec3 s = AbsScale();
  // A sphere cannot stretch per axis: radius 0.5 with scale (1, 3, 2) gives 1.5.
  return radius * std::max({s.x, s.y, s.z});
}

Vec3 SphereCollider::ClosestPoint(const Vec3& position) const {
  Vec3 c = ShapePosition();
  Vec3 d = position - c;
  float len = glm::length(d);
  float r = worldRadius();
  // A point inside is returned unchanged, which also keeps a zero length out of the division.
  // Outside, radius 2 and an offset of (0, 0, 8) give (0, 0, 2) from the centre.
  return len <= r ? position : c + d * (r / len);
}

Bounds SphereCollider::ComputeBounds() const {
  return {ShapePosition(), Vec3(worldRadius())};
}

void SphereCollider::AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
  Vec3 c = ShapePosition();
  detail::AppendCapsuleTriangles(c, c, worldRadius(), vertices, triangles);
}

void SphereCollider::BuildShape(detail::ShapeBuild& out) const {
  // The floor keeps a zero scale from producing a sphere without size or volume.
  float r = std::max(worldRadius(), 1e-3f);
  out.shape = std::make_unique<btSphereShape>(r);
  out.volume = 4.0f / 3.0f * kPi * r * r * r;
}

Collider::ShapeSignature SphereCollider::Signature() const {
  return {{radius}};
}

void SphereCollider::Describe(Describer<SphereCollider>& d) {
  d.Field("radius", &SphereCollider::radius);
  d.Validate([](const SphereCollider& c, LoadContext& ctx) {
    if (!(c.radius > 0)) ctx.Error("SphereCollider radius must be above 0, got " + std::to_string(c.radius));
  });
}
WF_REGISTER_COMPONENT(SphereCollider, Collider)

}  // namespace wf
