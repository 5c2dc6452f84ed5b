// Bounds: an axis-aligned box in world space (centre and half-sizes), as colliders report it.
// Game code reads it for ground tests (the bottom of a capsule) and placement.
#pragma once

#include "platform/core/Math.h"

namespace wf {

struct Bounds {
  Vec3 center{0};
  Vec3 extents{0};  // half-sizes, >= 0

  Vec3 size() const { return extents * 2.0f; }
  Vec3 min() const { return center - extents; }
  Vec3 max() const { return center + extents; }
  bool Contains(const Vec3& p) const {
    Vec3 d = glm::abs(p - center);
    return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
  }
  bool Intersects(const Bounds& other) const {
    Vec3 d = glm::abs(other.center - center);
    Vec3 e = extents + other.extents;
    return d.x <= e.x && d.y <= e.y && d.z <= e.z;
  }
  // The smallest box holding both.
  static Bounds FromMinMax(const Vec3& min, const Vec3& max) {
    return {(min + max) * 0.5f, (max - min) * 0.5f};
  }
};

}  // namespace wf
