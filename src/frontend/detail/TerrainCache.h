// TerrainCache: the renderer's GL mesh of every live TerrainCollider, cut into chunks with levels of
// detail (TerrainMesh). A mesh is built when its terrain first shows and again only when its samples or
// its transform change; a terrain that is gone gives its mesh back. Included only by the front end's
// .cpp files (it brings in the GL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "frontend/TerrainMesh.h"
#include "frontend/detail/GlMesh.h"

namespace wf {

class TerrainCollider;
class World;

// Cells along a terrain chunk's side.
constexpr int kTerrainChunkCells = 16;

struct TerrainEntry {
  GlMesh mesh;
  TerrainMesh layout;      // its chunks and levels; the vertices live in `mesh`
  std::vector<Vec3> grid;  // the world-space samples
  int width = 0, length = 0;
  uint64_t transformVersion = 0;
  size_t signature = 0;
  bool seen = false;
  bool eyeAbove = false;  // this frame's eye is above the field
};

class TerrainCache {
 public:
  // Brings the meshes up to date with the world's live terrains. Returns, from `eye`, how far down they
  // hide the sky (the sine of the angle below which every view ray meets a terrain; -1 for none).
  float Update(World& world, const Vec3& eye);
  // This frame's terrains, in the world's order.
  const std::vector<TerrainEntry*>& live() const { return live_; }
  // Gives every mesh back (the GL context must still be current).
  void Release();

 private:
  std::unordered_map<const TerrainCollider*, TerrainEntry> terrains_;
  std::vector<TerrainEntry*> live_;
};

}  // namespace wf
