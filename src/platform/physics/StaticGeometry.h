// Static level geometry as triangles, for the navigation mesh builder. Works on the colliders of the
// scene whether or not they are live yet (the navigation mesh is built after a scene's objects are
// created and before they are activated): every enabled, non-trigger collider whose object and
// ancestors are active (activeSelf) and that has no Rigidbody on its object or an ancestor.
// Triangles are in world space; their front faces point out (up for ground): (b - a) x (c - a).
#pragma once

#include <functional>
#include <vector>

#include "platform/core/Math.h"

namespace wf {

class World;
class Scene;
class SceneObject;
class Collider;

using StaticColliderFilter = std::function<bool(const Collider&)>;

// Every object of the world.
void CollectStaticTriangles(World& world, std::vector<Vec3>& vertices, std::vector<int>& triangles,
                            const StaticColliderFilter& filter = {});
// The objects under the given roots (a scene's RootObjects).
void CollectStaticTriangles(const std::vector<SceneObject*>& roots, std::vector<Vec3>& vertices,
                            std::vector<int>& triangles, const StaticColliderFilter& filter = {});
// Whether the collider counts as static level geometry (the rule above, without the filter).
bool IsStaticGeometry(const Collider& collider);

}  // namespace wf
