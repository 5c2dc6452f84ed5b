/*
 * Registers colliders with the PhysicsWorld as they are enabled and disabled, and gives the shape
 * classes their shared pose, triangle-mesh and capsule helpers. Derived shapes combine
 * ShapePosition, ShapeRotation and AbsScale for their world geometry. The detail functions turn
 * raw triangles into a Bullet mesh shape, reusing a search tree stored on disk for larger meshes,
 * and turn a capsule into triangles.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/TypeRegistry.h"
#include "platform/core/detail/CacheFile.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/detail/BulletBridge.h"
#include "platform/physics/detail/TriangleBvhCache.h"

namespace wf {

Collider::Collider() = default;

Collider::~Collider() {
  if (physics_) physics_->RemoveCollider(*this);
}

void Collider::OnEnable() {
  world().GetSystem<PhysicsWorld>().AddCollider(*this);
}

void Collider::OnDisable() {
  if (physics_) physics_->RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
  // A disabled or inactive body is passed over and the search goes on upwards, so the collider can
  // belong to a body higher up.
  for (const SceneObject* o = &object(); o; o = o->parentObject())
    for (Rigidbody* body : o->GetComponents<Rigidbody>())
      if (body->isActiveAndEnabled()) return body;
  return nullptr;
}

int Collider::layer() const {
  return object().layer();
}

Vec3 Collider::ClosestPoint(const Vec3& position) const {
  Bounds b = bounds();
  return glm::clamp(position, b.min(), b.max());
}

Vec3 Collider::ShapePosition() const {
  const Transform& t = transform();
  // center is multiplied by the signed scale, so a mirrored object moves its offset to the other
  // side; AbsScale drops the sign for dimensions.
  return t.position() + t.rotation() * (center * t.lossyScale());
}

Quat Collider::ShapeRotation() const {
  return transform().rotation();
}

Vec3 Collider::AbsScale() const {
  return glm::abs(transform().lossyScale());
}

void Collider::Describe(Describer<Collider>& d) {
  d.Field("isTrigger", &Collider::isTrigger);
  d.Field("center", &Collider::center);
  d.Property<Vec3>(
      "boundsCenter", [](const Collider& c) { return c.bounds().center; }, nullptr);
  d.Property<Vec3>(
      "boundsExtents", [](const Collider& c) { return c.bounds().extents; }, nullptr);
}
WF_REGISTER_COMPONENT(Collider, Component)

namespace detail {

Vec3 ClosestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
  Vec3 ab = b - a;
  float len2 = glm::dot(ab, ab);
  // Ends closer than about 1e-6 count as one point, which avoids dividing by almost 0.
  if (len2 <= 1e-12f) return a;
  float t = std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
  return a + ab * t;
}

// Bullet's vertex array points into out.vertices and out.indices instead of copying them, so those
// vectors must not change or move their storage while the shape is in use.
void BuildTriangleMesh(const std::vector<Vec3>& vertices, const std::vector<int>& indices, const Vec3& scale,
                       ShapeBuild& out) {
  out.vertices.clear();
  out.indices.clear();
  for (const Vec3& v : vertices) {
    Vec3 s = v * scale;
    out.vertices.insert(out.vertices.end(), {s.x, s.y, s.z});
  }
  const int count = static_cast<int>(vertices.size());
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    int a = indices[i], b = indices[i + 1], c = indices[i + 2];
    if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) continue;
    out.indices.insert(out.indices.end(), {a, b, c});
  }
  // With no usable triangle this returns without setting out.shape, so callers must be ready for
  // that.
  if (out.indices.empty()) return;
  out.meshInterface = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(out.indices.size() / 3), out.indices.data(), static_cast<int>(3 * sizeof(int)), count,
      out.vertices.data(), static_cast<int>(3 * sizeof(btScalar)));
  const int triangleCount = static_cast<int>(out.indices.size() / 3);
  const std::string directory =
      triangleCount >= kMinCachedTriangles ? DefaultCacheDirectory() : std::string();
  if (directory.empty()) {
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.meshInterface.get(), true);
    return;
  }
  // The same tree as Bullet's own build, kept between runs for the mesh's exact triangles.
  const std::uint64_t inputHash = TriangleBvhInputHash(out.vertices, out.indices);
  const std::string path = TriangleBvhCachePath(directory, inputHash);
  std::vector<unsigned char> bytes;
  auto tree = std::make_unique<TriangleBvh>();
  btVector3 localMin, localMax;
  std::string problem;
  if (ReadCacheFile(path, bytes) &&
      tree->Load(bytes, inputHash, out.vertices, out.indices, localMin, localMax, problem)) {
    // The bounds Bullet would find again by visiting every triangle.
    out.meshInterface->setPremadeAabb(localMin, localMax);
    // The last argument stops Bullet from building a tree; setOptimizedBvh then only borrows this
    // one, so out.tree has to own it for as long as the shape lives.
    auto shape = std::make_unique<btBvhTriangleMeshShape>(out.meshInterface.get(), true, false);
    shape->setOptimizedBvh(tree.get());
    out.tree = std::move(tree);
    out.shape = std::move(shape);
    out.treeFromCache = true;
    return;
  }
  tree = std::make_unique<TriangleBvh>();  // a refused file may have left half a tree
  auto shape = std::make_unique<btBvhTriangleMeshShape>(out.meshInterface.get(), true, false);
  // The shape is made first because its constructor finds the bounds that Build and Save need.
  tree->Build(*out.meshInterface, shape->getLocalAabbMin(), shape->getLocalAabbMax());
  shape->setOptimizedBvh(tree.get());
  // A cache that cannot be written only costs the next start this build.
  (void)WriteCacheFile(path, tree->Save(inputHash, shape->getLocalAabbMin(), shape->getLocalAabbMax()),
                       problem);
  out.tree = std::move(tree);
  out.shape = std::move(shape);
}

void AppendCapsuleTriangles(const Vec3& a, const Vec3& b, float r, std::vector<Vec3>& vertices,
                            std::vector<int>& triangles) {
  constexpr int kRings = 3;     // latitude steps per half
  constexpr int kSegments = 8;  // longitude steps
  Vec3 axis = b - a;
  Vec3 d = glm::length(axis) > 1e-6f ? glm::normalize(axis) : Vec3(0, 1, 0);
  // The helper must not run nearly parallel to d, or the cross product would be close to 0.
  Vec3 helper = std::fabs(d.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
  Vec3 e1 = glm::normalize(glm::cross(helper, d));
  Vec3 e2 = glm::cross(d, e1);
  const int base = static_cast<int>(vertices.size());
  const int rows = 2 * kRings + 2;
  for (int row = 0; row < rows; ++row) {
    // The equator appears twice: rows 3 and 4 both get latIndex 3, latitude 0, first around a and
    // then around b, and the band between them is the straight part.
    int latIndex = row <= kRings ? row : row - 1;
    float lat = -0.5f * kPi + kPi * static_cast<float>(latIndex) / (2 * kRings);
    Vec3 origin = row <= kRings ? a : b;
    for (int s = 0; s < kSegments; ++s) {
      float lon = 2 * kPi * static_cast<float>(s) / kSegments;
      Vec3 dir = std::cos(lat) * (std::cos(lon) * e1 + std::sin(lon) * e2) + std::sin(lat) * d;
      vertices.push_back(origin + dir * r);
    }
  }
  auto add = [&](int i0, int i1, int i2) {
    const Vec3& p0 = vertices[base + i0];
    const Vec3& p1 = vertices[base + i1];
    const Vec3& p2 = vertices[base + i2];
    Vec3 n = glm::cross(p1 - p0, p2 - p0);
    if (glm::dot(n, n) < 1e-12f) return;  // pole rows collapse to a point
    Vec3 centroid = (p0 + p1 + p2) / 3.0f;
    // A normal facing the nearest point of the segment means the winding is inward, so the last
    // two corners trade places.
    bool outward = glm::dot(n, centroid - ClosestOnSegment(a, b, centroid)) >= 0;
    triangles.insert(triangles.end(), {base + i0, base + (outward ? i1 : i2), base + (outward ? i2 : i1)});
  };
  for (int row = 0; row + 1 < rows; ++row)
    for (int s = 0; s < kSegments; ++s) {
      int s1 = (s + 1) % kSegments;
      int p00 = row * kSegments + s, p01 = row * kSegments + s1;
      int p10 = (row + 1) * kSegments + s, p11 = (row + 1) * kSegments + s1;
      add(p00, p01, p11);
      add(p00, p11, p10);
    }
}

}  // namespace detail
}  // namespace wf
