/*
 * Reduces the capsule to a world-space segment between its end-sphere centres plus a radius, and
 * works out the rest from that. WorldSegment does this for the nearest point, bounds and
 * triangles; BuildShape takes the same scaled dimensions but leaves the pose out, since its shape
 * stays in its own frame. ScaledDimensions is the one place where scale is applied, so both routes
 * start from the same sizes.
 */
#include "platform/physics/CapsuleCollider.h"

#include <algorithm>

#include "platform/core/TypeRegistry.h"
#include "platform/physics/detail/BulletBridge.h"

namespace wf {

namespace {
// Scaled radius and half the length of the straight part, for a capsule along `axis`.
void ScaledDimensions(const Vec3& scale, int axis, float radius, float height, float& r, float& halfSegment) {
  // The cross-section stays round, so the larger sideways scale wins: with scale (1, 2, 3) along
  // Y, radius 0.5 and height 2 give r = 1.5 and halfSegment = 2 * 2 * 0.5 - 1.5 = 0.5.
  float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
  r = radius * radial;
  halfSegment = std::max(0.0f, height * scale[axis] * 0.5f - r);
}
}  // namespace

void CapsuleCollider::WorldSegment(Vec3& a, Vec3& b, float& worldRadius) const {
  // Clamped because direction indexes vectors below and code can set it without going through
  // Validate.
  int axis = std::clamp(direction, 0, 2);
  float half = 0;
  ScaledDimensions(AbsScale(), axis, radius, height, worldRadius, half);
  Vec3 localAxis{0};
  localAxis[axis] = 1;
  Vec3 c = ShapePosition();
  Vec3 d = ShapeRotation() * localAxis;
  a = c - d * half;
  b = c + d * half;
}

Vec3 CapsuleCollider::ClosestPoint(const Vec3& position) const {
  Vec3 a, b;
  float r;
  WorldSegment(a, b, r);
  Vec3 q = detail::ClosestOnSegment(a, b, position);
  Vec3 d = position - q;
  float len = glm::length(d);
  // Testing len first also keeps a point on the axis from dividing by 0.
  return len <= r ? position : q + d * (r / len);
}

Bounds CapsuleCollider::ComputeBounds() const {
  Vec3 a, b;
  float r;
  WorldSegment(a, b, r);
  return Bounds::FromMinMax(glm::min(a, b) - Vec3(r), glm::max(a, b) + Vec3(r));
}

void CapsuleCollider::AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& triangles) const {
  Vec3 a, b;
  float r;
  WorldSegment(a, b, r);
  detail::AppendCapsuleTriangles(a, b, r, vertices, triangles);
}

void CapsuleCollider::BuildShape(detail::ShapeBuild& out) const {
  int axis = std::clamp(direction, 0, 2);
  float r = 0, half = 0;
  ScaledDimensions(AbsScale(), axis, radius, height, r, half);
  r = std::max(r, 1e-3f);
  // Bullet's capsule height counts the straight part alone, without the caps, hence 2 * half.
  if (axis == 0)
    out.shape = std::make_unique<btCapsuleShapeX>(r, 2 * half);
  else if (axis == 1)
    out.shape = std::make_unique<btCapsuleShape>(r, 2 * half);
  else
    out.shape = std::make_unique<btCapsuleShapeZ>(r, 2 * half);
  out.volume = kPi * r * r * (2 * half) + 4.0f / 3.0f * kPi * r * r * r;
}

Collider::ShapeSignature CapsuleCollider::Signature() const {
  return {{radius, height, static_cast<float>(direction)}};
}

void CapsuleCollider::Describe(Describer<CapsuleCollider>& d) {
  d.Field("radius", &CapsuleCollider::radius);
  d.Field("height", &CapsuleCollider::height);
  d.Field("direction", &CapsuleCollider::direction);
  d.Validate([](const CapsuleCollider& c, LoadContext& ctx) {
    if (!(c.radius > 0)) ctx.Error("CapsuleCollider radius must be above 0, got " + std::to_string(c.radius));
    if (!(c.height >= 0))
      ctx.Error("CapsuleCollider height must be 0 or more, got " + std::to_string(c.height));
    if (c.direction < 0 || c.direction > 2)
      ctx.Error("CapsuleCollider direction must be 0 (X), 1 (Y) or 2 (Z), got " +
                std::to_string(c.direction));
  });
}
WF_REGISTER_COMPONENT(CapsuleCollider, Collider)

}  // namespace wf
