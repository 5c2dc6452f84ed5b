#include "frontend/detail/TerrainCache.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/TerrainCollider.h"

namespace wf {

namespace {
size_t TerrainSignature(const TerrainCollider& terrain) {
  size_t h = std::hash<int>()(terrain.width) * 31 + std::hash<int>()(terrain.length);
  h = h * 31 + std::hash<float>()(terrain.cellSize);
  // The heights' bytes in one go: hashing each value on its own costs more than the frame can spare.
  h = h * 31 +
      std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(terrain.heights.data()),
                                                     terrain.heights.size() * sizeof(float)));
  h = h * 31 + std::hash<float>()(terrain.center.x + terrain.center.y * 3 + terrain.center.z * 7);
  return h;
}
}  // namespace

float TerrainCache::Update(World& world, const Vec3& eye) {
  float skyHiddenBelow = -1;
  live_.clear();
  for (auto& [terrain, entry] : terrains_)
    entry.seen = false;
  for (TerrainCollider* terrain : world.FindObjectsOfType<TerrainCollider>()) {
    if (!terrain->isActiveAndEnabled()) continue;
    TerrainEntry& entry = terrains_[terrain];
    entry.seen = true;
    live_.push_back(&entry);
    const uint64_t version = terrain->transform().version();
    const size_t signature = TerrainSignature(*terrain);
    if (!entry.mesh.vao || entry.transformVersion != version || entry.signature != signature) {
      std::vector<Vec3> grid;
      std::vector<int> triangles;
      terrain->AppendWorldTriangles(grid, triangles);  // the samples, row by row
      TerrainMesh built = BuildTerrainMesh(grid, terrain->width, terrain->length, kTerrainChunkCells);
      entry.mesh.Upload(built.positions, built.normals, built.indices);
      entry.layout = std::move(built);
      entry.layout.positions.clear();
      entry.layout.normals.clear();
      entry.layout.indices.clear();
      entry.grid = std::move(grid);
      entry.width = terrain->width;
      entry.length = terrain->length;
      entry.transformVersion = version;
      entry.signature = signature;
    }
    // Height fields are open surfaces: seen from below both sides are drawn, so it is not a hole. Seen
    // from above, the field hides the sky below its edge (a little lower than the edge's rim, for
    // the coarse levels' error).
    entry.eyeAbove = AboveHeightField(entry.grid, entry.width, entry.length, eye);
    if (entry.eyeAbove)
      skyHiddenBelow =
          std::max(skyHiddenBelow, HorizonBelow(entry.grid, entry.width, entry.length, eye) - 0.02f);
  }
  // A terrain that is gone (destroyed, or its pointer reused) gives its mesh back.
  for (auto it = terrains_.begin(); it != terrains_.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    it->second.mesh.Release();
    it = terrains_.erase(it);
  }
  return skyHiddenBelow;
}

void TerrainCache::Release() {
  for (auto& [terrain, entry] : terrains_)
    entry.mesh.Release();
  terrains_.clear();
  live_.clear();
}

}  // namespace wf
