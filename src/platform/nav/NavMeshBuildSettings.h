// NavMeshBuildSettings: how the navigation mesh is built and how many agents its crowd holds; the
// scene's "navigation" section. Read by NavMeshSystem and by the Recast build (detail/NavMeshBuild.h).
#pragma once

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

}  // namespace wf
