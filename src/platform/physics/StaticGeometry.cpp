/*
 * Gathers world-space triangles from colliders that pass IsStaticGeometry and the caller's
 * optional filter, appending to the given arrays. One entry point scans the world's flat object
 * list, the other descends from chosen roots; both end in CollectFrom, so the same rule decides in
 * either case.
 */
#include "platform/physics/StaticGeometry.h"

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

namespace {
bool ActiveSelfChain(const SceneObject& object) {
  for (const SceneObject* o = &object; o; o = o->parentObject())
    if (!o->activeSelf()) return false;
  return true;
}

bool HasBody(const SceneObject& object) {
  // Only an enabled Rigidbody counts; colliders under a disabled one remain static.
  for (const SceneObject* o = &object; o; o = o->parentObject())
    for (Rigidbody* body : o->GetComponents<Rigidbody>())
      if (body->enabled()) return true;
  return false;
}

void CollectFrom(const SceneObject& object, std::vector<Vec3>& vertices, std::vector<int>& triangles,
                 const StaticColliderFilter& filter) {
  // An empty filter accepts everything, and a given one is asked only about colliders that are
  // already static.
  for (Collider* c : object.GetComponents<Collider>())
    if (IsStaticGeometry(*c) && (!filter || filter(*c))) c->AppendWorldTriangles(vertices, triangles);
}

void CollectTree(const SceneObject& object, std::vector<Vec3>& vertices, std::vector<int>& triangles,
                 const StaticColliderFilter& filter) {
  // An inactive object ends the descent, since nothing beneath it can qualify.
  if (!object.activeSelf()) return;
  CollectFrom(object, vertices, triangles, filter);
  for (int i = 0; i < object.childCount(); ++i)
    CollectTree(object.child(i), vertices, triangles, filter);
}
}  // namespace

bool IsStaticGeometry(const Collider& collider) {
  return collider.enabled() && !collider.isTrigger && !collider.object().destroyed() &&
         ActiveSelfChain(collider.object()) && !HasBody(collider.object());
}

void CollectStaticTriangles(World& world, std::vector<Vec3>& vertices, std::vector<int>& triangles,
                            const StaticColliderFilter& filter) {
  // The list is flat, so there is no descent into children here; that would append their triangles
  // repeatedly.
  for (SceneObject* o : world.AllObjects())
    if (!o->destroyed()) CollectFrom(*o, vertices, triangles, filter);
}

void CollectStaticTriangles(const std::vector<SceneObject*>& roots, std::vector<Vec3>& vertices,
                            std::vector<int>& triangles, const StaticColliderFilter& filter) {
  // A root may have parents of its own, so its ancestors are checked once before descending. Null
  // roots are skipped.
  for (SceneObject* root : roots)
    if (root && ActiveSelfChain(*root)) CollectTree(*root, vertices, triangles, filter);
}

}  // namespace wf
