// NavMeshSystem: the navigation mesh of the loaded level and the crowd that moves every NavAgent on it.
//
// At scene load a build step collects the static colliders' triangles and builds a tiled Recast mesh
// through BuildNavMesh (detail/NavMeshBuild.h; settings from the scene's "navigation" section); tests and
// tools call BuildFromTriangles directly. Each frame, after the Update hooks, FrameUpdate steps the crowd and
// writes each agent's position and heading into its object's transform. Game code talks to NavAgent;
// SamplePosition and CalculatePath are for code that needs the mesh itself (spawners picking a point, debug
// drawing).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "platform/nav/NavMeshBuildSettings.h"

namespace wf {

class NavAgent;
class Scene;
struct NavMeshBuildResult;

enum class NavMeshPathStatus {
  PathComplete,  // the path ends at the requested point (or its nearest point on the mesh)
  PathPartial,   // the goal is not reachable: the path ends at the reachable point closest to it
  PathInvalid,   // no path: no mesh, or the start or goal is not on or near it
};

struct NavMeshHit {
  Vec3 position{0};    // the point on the mesh
  float distance = 0;  // from the query point, units
  bool hit = false;
};

struct NavMeshPath {
  std::vector<Vec3> corners;  // start, turning points, end
  NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
  float Length() const;
};

class NavMeshSystem final : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::Navigation;
  explicit NavMeshSystem(World& world);
  ~NavMeshSystem() override;

  // The settings the next build uses (the scene's "navigation" section writes them).
  NavMeshBuildSettings& settings() { return settings_; }

  // Builds the mesh from world-space triangles (three indices each; either winding) and restarts the
  // crowd with every registered agent. Returns false when nothing walkable came out (the mesh is then
  // empty). Replaces any previous mesh.
  bool BuildFromTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& triangles);
  void Clear();
  // The scene's "navigation" section, for the next BuildFromScene (a scene without one builds with the
  // defaults).
  void SetSceneSettings(const NavMeshBuildSettings& sceneSettings);
  // Builds from the static, non-trigger colliders of the scene and of the objects kept across loads;
  // the scene build step runs it on every load. False (and no mesh) when they hold nothing walkable.
  // The mesh comes from the cache folder when a file there was built from the same triangles and
  // settings and passes its checks; otherwise it is built and the file (re)written.
  bool BuildFromScene(Scene& scene);
  // Where built meshes are kept between runs (DefaultCacheDirectory in detail/NavMeshCache.h: from
  // $WILDFRONT_CACHE_DIR, $XDG_CACHE_HOME or ~/.cache). Empty: always build, keep nothing.
  void SetCacheDirectory(std::string directory) { cacheDirectory_ = std::move(directory); }
  const std::string& cacheDirectory() const { return cacheDirectory_; }
  // Whether the last build read its mesh from the cache.
  bool lastBuildFromCache() const { return lastBuildFromCache_; }
  // The mesh's tiles as the cache stores them; empty without a mesh. Equal bytes, equal meshes.
  std::vector<unsigned char> SerializedMesh() const;
  bool hasNavMesh() const;
  int tileCount() const;
  int polygonCount() const;
  float lastBuildMilliseconds() const { return lastBuildMs_; }

  // The nearest point on the mesh within `maxDistance` (horizontally and vertically) of `point`.
  bool SamplePosition(const Vec3& point, float maxDistance, NavMeshHit& hit) const;
  // The nearest point on the mesh, searching wider and wider up to `maxDistance`.
  bool FindNearestPoint(const Vec3& point, Vec3& nearest, float maxDistance = 1000) const;
  // A path over the mesh between the points' nearest mesh positions. False (status PathInvalid) when
  // there is none; a partial path returns true with status PathPartial.
  bool CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) const;

  // Agents registered and agents placed on the mesh (in the crowd).
  int agentCount() const;
  int crowdAgentCount() const;

  void FrameUpdate(float dt) override;

  // NavAgent's side (OnEnable/OnDisable and its operations).
  void Register(NavAgent& agent);
  void Unregister(NavAgent& agent);

  struct Impl;

 private:
  friend class NavAgent;
  bool BuildCached(const std::vector<Vec3>& vertices, const std::vector<int>& triangles);
  // Puts the crowd on a built or loaded mesh; false (and no mesh) when there is none.
  bool Adopt(NavMeshBuildResult built);
  World& world_;
  NavMeshBuildSettings settings_;
  std::string cacheDirectory_;
  float lastBuildMs_ = 0;
  bool lastBuildFromCache_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace wf
