// NavMeshBuild: the Recast build of a tiled Detour navigation mesh from world-space triangles and the
// build settings, and nothing else: no crowd, no scene, no log. NavMeshSystem builds through it when a
// scene loads and puts its crowd on the result; tests and tools may call it on their own triangles.
// Names Detour's mesh type: include it from .cpp files only, never from a public header.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/nav/NavMeshBuildSettings.h"

class dtNavMesh;  // Detour's

namespace wf {

struct FreeNavMesh {
  void operator()(dtNavMesh* mesh) const;
};

struct NavMeshBuildResult {
  std::unique_ptr<dtNavMesh, FreeNavMesh> mesh;  // null when nothing walkable came out
  // What went wrong, for the log; empty when nothing did. A mesh may come with one (a tile that failed
  // while others were built).
  std::string problem;
};

// Builds the mesh from world-space triangles (three indices each; either winding). Tiles are built on
// a few threads and added in a fixed order, so the same input gives the same mesh.
NavMeshBuildResult BuildNavMesh(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                                const NavMeshBuildSettings& settings);

}  // namespace wf
