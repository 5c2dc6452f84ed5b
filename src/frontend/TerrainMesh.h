// TerrainMesh: a height field's surface cut into square chunks, each at several levels of detail, for
// the renderer. Far chunks cover few pixels per cell, so they are drawn from a coarser grid of the same
// samples; each level knows how far its surface strays from the full one (its error, in world units),
// and the renderer picks the coarsest level whose error looks smaller than a pixel or two. Where two
// neighbouring chunks are at different levels their edges do not meet: every inner chunk edge hangs a
// skirt, facing out of its chunk, down deep enough to fill those cracks from below (seen from above, a
// crack shows only from the side of the lower edge). Where two neighbours sample their shared edge
// alike the surfaces meet exactly and neither skirt need be drawn (SkirtsToDraw): most skirts are
// hidden under the ground, and a software GL still pays for every pixel of them.
//
// Every chunk level owns a contiguous run of vertices, so drawing it shades only its own vertices; so
// do its surface and each of its skirts within it.
// Built on the CPU from the world-space grid; the renderer uploads it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace wf {

// A run of triangles that uses only its own run of vertices.
struct TerrainMeshRun {
  size_t firstIndex = 0;  // into TerrainMesh::indices
  size_t indexCount = 0;
  uint32_t firstVertex = 0;  // its vertices are firstVertex..lastVertex
  uint32_t lastVertex = 0;
};

// The edges of a chunk, in the order of TerrainMeshLevel::skirts.
enum TerrainEdge { kEdgeMinusX, kEdgePlusX, kEdgeMinusZ, kEdgePlusZ, kTerrainEdges };

struct TerrainMeshLevel {
  int step = 1;              // grid samples per coarse cell
  size_t firstIndex = 0;     // into TerrainMesh::indices
  size_t indexCount = 0;     // surface and skirts
  uint32_t firstVertex = 0;  // the level's vertices are firstVertex..lastVertex
  uint32_t lastVertex = 0;
  TerrainMeshRun surface;
  TerrainMeshRun skirts[kTerrainEdges];  // empty on the field's outer edges
  std::vector<int> xs, zs;               // the grid columns and rows it samples
  float error = 0;  // the farthest any full-grid sample lies from this level's surface, world units
};

struct TerrainMeshChunk {
  Vec3 centre{0};
  float radius = 0;                      // bounding sphere of the full surface
  Vec3 halfExtents{0};                   // the box about `centre` that holds every level, skirts too
  std::vector<TerrainMeshLevel> levels;  // finest first; errors grow along it
};

struct TerrainMesh {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // smooth normals of the full grid, at every level
  std::vector<uint32_t> indices;
  std::vector<TerrainMeshChunk> chunks;  // row by row along +Z, each row along +X
  int columns = 0, rows = 0;             // of chunks
};

// `grid`: width x length world-space samples, grid[z * width + x], two triangles per cell with the
// diagonal from (x+1, z) to (x, z+1), front faces up. `chunkCells`: cells along a chunk's side (the
// last chunk of a row or column may be smaller); levels double the step up to it.
TerrainMesh BuildTerrainMesh(const std::vector<Vec3>& grid, int width, int length, int chunkCells = 16);

// Whether `eye` is above the surface of `grid` (laid out as for BuildTerrainMesh) and inside its
// footprint. Then no back face of the surface can be seen: the line to any point where the view meets it
// from below runs inside the footprint and crosses the surface first. False too for a field that is not
// laid out along +X and +Z with heights along +Y, where that is not worked out.
bool AboveHeightField(const std::vector<Vec3>& grid, int width, int length, const Vec3& eye);

// For an `eye` above the field (AboveHeightField): the sine of the lowest height angle at which it sees
// the field's outer edge, or a little lower. Every view ray below it meets the surface.
float HorizonBelow(const std::vector<Vec3>& grid, int width, int length, const Vec3& eye);

// Sets `levels[c]` to the level of chunk c: the coarsest whose error, seen from `distances[c]` with
// `pixelsPerUnitAtOne`, stays under `maxErrorPixels`, made finer where a neighbour is more than one
// level finer still.
void PickTerrainLevels(const TerrainMesh& mesh, const std::vector<float>& distances, float pixelsPerUnitAtOne,
                       float maxErrorPixels, std::vector<int>& levels);

// Which skirts of chunk `chunk` must be drawn, by TerrainEdge, when each chunk c is drawn at level
// `levels[c]`: those on inner edges whose neighbour samples the shared edge differently.
std::array<bool, kTerrainEdges> SkirtsToDraw(const TerrainMesh& mesh, const std::vector<int>& levels,
                                             size_t chunk);

}  // namespace wf
