// NavMeshBuild: the Recast build of a tiled Detour navigation mesh from world-space triangles and the
// build settings, and nothing else: no crowd, no scene, no log. NavMeshSystem builds through it when a
// scene loads and puts its crowd on the result; tests and tools may call it on their own triangles.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

class dtNavMesh;  // Detour's

namespace wf {

template <class T>
class Describer;

// How the mesh is built and how many agents the crowd holds. Read from the "navigation" section of a
// scene's settings; fields left out keep these defaults.
struct NavMeshBuildSettings {
  float agentRadius = 0.5f;     // units, > 0: walls are kept this far from the walkable area
  float agentHeight = 2.0f;     // units, > 0: the clearance a walkable cell needs
  float agentMaxClimb = 0.4f;   // units, >= 0: steps up to this height are walkable
  float agentMaxSlope = 45;     // degrees, 0..89: steeper ground is not walkable
  float cellSize = 0.3f;        // units, 0.05..2: horizontal resolution of the mesh
  float cellHeight = 0.2f;      // units, 0.05..2: vertical resolution of the mesh
  int tileSize = 64;            // cells per tile side, 16..256
  int maxAgents = 1024;         // agents the crowd can hold at once, 1..4096
  float maxAgentRadius = 2.0f;  // units, > 0: the largest NavAgent radius the crowd expects

  static void Describe(Describer<NavMeshBuildSettings>& d);
};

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
