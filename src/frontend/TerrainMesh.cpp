#include "frontend/TerrainMesh.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "frontend/Primitives.h"

namespace wf {

namespace {

// Chunk steps to the neighbour across each TerrainEdge.
constexpr std::pair<int, int> kNeighbours[kTerrainEdges] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};

// a0, a0 + step, ... below a1, then a1: the last coarse cell is shorter when step does not divide it.
// With `keepEnds`, also the samples next to the field's ends (0 and `last`) where the range reaches them.
std::vector<int> Samples(int a0, int a1, int step, int last, bool keepEnds) {
  std::vector<int> out;
  for (int a = a0; a < a1; a += step)
    out.push_back(a);
  out.push_back(a1);
  auto keep = [&](int sample) {
    const auto at = std::lower_bound(out.begin(), out.end(), sample);
    if (sample > a0 && sample < a1 && *at != sample) out.insert(at, sample);
  };
  if (keepEnds && a0 == 0) keep(1);
  if (keepEnds && a1 == last) keep(last - 1);
  return out;
}

// One level of one chunk before it is written out: its sample columns and rows and its error.
struct LevelPlan {
  int step;
  std::vector<int> xs, zs;
  float error = 0;
};

struct ChunkPlan {
  int x0, x1, z0, z1;  // sample range, inclusive
  std::vector<LevelPlan> levels;
};

// How far the full grid's samples inside the plan's range lie from its coarse surface.
float LevelError(const std::vector<Vec3>& grid, int width, const LevelPlan& level) {
  float error = 0;
  for (size_t j = 0; j + 1 < level.zs.size(); ++j)
    for (size_t i = 0; i + 1 < level.xs.size(); ++i) {
      const int xa = level.xs[i], xb = level.xs[i + 1], za = level.zs[j], zb = level.zs[j + 1];
      const Vec3& p00 = grid[static_cast<size_t>(za) * width + xa];
      const Vec3& p10 = grid[static_cast<size_t>(za) * width + xb];
      const Vec3& p01 = grid[static_cast<size_t>(zb) * width + xa];
      const Vec3& p11 = grid[static_cast<size_t>(zb) * width + xb];
      for (int z = za; z <= zb; ++z)
        for (int x = xa; x <= xb; ++x) {
          const float u = static_cast<float>(x - xa) / static_cast<float>(xb - xa);
          const float v = static_cast<float>(z - za) / static_cast<float>(zb - za);
          // The same split as the full cells: the diagonal runs from (1, 0) to (0, 1).
          const Vec3 on = u + v <= 1 ? p00 + u * (p10 - p00) + v * (p01 - p00)
                                     : p11 + (1 - u) * (p01 - p11) + (1 - v) * (p10 - p11);
          error = std::max(error, glm::length(grid[static_cast<size_t>(z) * width + x] - on));
        }
    }
  return error;
}

}  // namespace

TerrainMesh BuildTerrainMesh(const std::vector<Vec3>& grid, int width, int length, int chunkCells) {
  TerrainMesh mesh;
  if (width < 2 || length < 2 || grid.size() < static_cast<size_t>(width) * length || chunkCells < 1)
    return mesh;
  std::vector<uint32_t> fullIndices;
  for (int z = 0; z + 1 < length; ++z)
    for (int x = 0; x + 1 < width; ++x) {
      const uint32_t v00 = static_cast<uint32_t>(z * width + x), v10 = v00 + 1,
                     v01 = v00 + static_cast<uint32_t>(width), v11 = v01 + 1;
      fullIndices.insert(fullIndices.end(), {v00, v01, v10, v10, v01, v11});
    }
  const std::vector<Vec3> fullNormals = SmoothNormals(grid, fullIndices);

  // First the plans and their errors: a chunk's skirts hang by its neighbours' errors.
  std::vector<ChunkPlan> plans;
  int columns = 0, rows = 0;
  for (int z0 = 0; z0 + 1 < length; z0 += chunkCells, ++rows)
    for (int x0 = 0; x0 + 1 < width; x0 += chunkCells) {
      if (rows == 0) ++columns;
      ChunkPlan plan{x0, std::min(x0 + chunkCells, width - 1), z0, std::min(z0 + chunkCells, length - 1), {}};
      const int span = std::max(plan.x1 - plan.x0, plan.z1 - plan.z0);
      for (int step = 1;; step *= 2) {
        auto planLevel = [&](bool keepEnds) {
          LevelPlan level{step, Samples(plan.x0, plan.x1, step, width - 1, keepEnds),
                          Samples(plan.z0, plan.z1, step, length - 1, keepEnds)};
          level.error = LevelError(grid, width, level);
          return level;
        };
        LevelPlan level = planLevel(false);
        // A field may rise into a bank in its outermost cell: a coarse cell across that step strays by
        // metres and would keep every chunk along the edge at full detail however far away it is. Where
        // keeping the samples next to the ends at least halves the error, the level keeps them.
        const bool atEnd = plan.x0 == 0 || plan.z0 == 0 || plan.x1 == width - 1 || plan.z1 == length - 1;
        if (step > 1 && atEnd && level.error > 0) {
          LevelPlan kept = planLevel(true);
          if (kept.error < 0.5f * level.error) level = std::move(kept);
        }
        plan.levels.push_back(std::move(level));
        if (step >= span || step >= chunkCells) break;
      }
      plans.push_back(std::move(plan));
    }
  mesh.columns = columns;
  mesh.rows = rows;
  float shortestCell = std::numeric_limits<float>::max();
  for (int x = 0; x + 1 < width; ++x)
    shortestCell = std::min(shortestCell, glm::length(grid[x + 1] - grid[x]));
  for (int z = 0; z + 1 < length; ++z)
    shortestCell = std::min(shortestCell, glm::length(grid[static_cast<size_t>(z + 1) * width] -
                                                      grid[static_cast<size_t>(z) * width]));
  // The height along an edge through the samples `at` (columns of row `fixed`, or rows of column
  // `fixed`) at sample s: linear between them, as a level's triangles are along their edge.
  auto edgeHeight = [&](bool row, int fixed, const std::vector<int>& at, int s) {
    auto y = [&](int k) {
      return (row ? grid[static_cast<size_t>(fixed) * width + k]
                  : grid[static_cast<size_t>(k) * width + fixed])
          .y;
    };
    const auto above = std::lower_bound(at.begin(), at.end(), s);
    if (above == at.end()) return y(at.back());
    if (*above == s || above == at.begin()) return y(*above);
    const int a = *(above - 1), b = *above;
    return y(a) + (y(b) - y(a)) * static_cast<float>(s - a) / static_cast<float>(b - a);
  };
  // How deep chunk c's skirt on edge e hangs at level l: down to the lowest the neighbour's edge runs
  // under this one at any of its levels within one of l (PickTerrainLevels keeps neighbours that
  // close); where the neighbour's edge is the higher, its own skirt closes the gap. A little more, so
  // rounding cannot leave a hairline.
  auto skirtDepth = [&](size_t c, size_t l, int e) {
    const ChunkPlan& plan = plans[c];
    const int cx = static_cast<int>(c) % columns, cz = static_cast<int>(c) / columns;
    const auto [dx, dz] = kNeighbours[e];
    if (cx + dx < 0 || cx + dx >= columns || cz + dz < 0 || cz + dz >= rows) return 0.0f;
    const ChunkPlan& other = plans[static_cast<size_t>(cz + dz) * columns + (cx + dx)];
    const bool row = dz != 0;  // the shared edge runs along x
    const int fixed = e == kEdgeMinusX   ? plan.x0
                      : e == kEdgePlusX  ? plan.x1
                      : e == kEdgeMinusZ ? plan.z0
                                         : plan.z1;
    const std::vector<int>& own = row ? plan.levels[l].xs : plan.levels[l].zs;
    float gap = 0;
    for (size_t j = l == 0 ? 0 : l - 1; j <= l + 1; ++j) {
      const LevelPlan& theirs = other.levels[std::min(j, other.levels.size() - 1)];
      const std::vector<int>& at = row ? theirs.xs : theirs.zs;
      for (const std::vector<int>* samples : {&own, &at})
        for (int sample : *samples)
          gap = std::max(gap, edgeHeight(row, fixed, own, sample) - edgeHeight(row, fixed, at, sample));
    }
    return gap + 0.05f * shortestCell;
  };

  for (size_t c = 0; c < plans.size(); ++c) {
    const ChunkPlan& plan = plans[c];
    TerrainMeshChunk chunk;
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (int z = plan.z0; z <= plan.z1; ++z)
      for (int x = plan.x0; x <= plan.x1; ++x) {
        lo = glm::min(lo, grid[static_cast<size_t>(z) * width + x]);
        hi = glm::max(hi, grid[static_cast<size_t>(z) * width + x]);
      }
    float deepest = 0;
    for (size_t l = 0; l < plan.levels.size(); ++l)
      for (int e = 0; e < kTerrainEdges; ++e)
        deepest = std::max(deepest, skirtDepth(c, l, e));
    lo.y -= deepest;
    chunk.centre = (lo + hi) * 0.5f;
    chunk.radius = glm::length(hi - lo) * 0.5f;
    chunk.halfExtents = (hi - lo) * 0.5f;
    for (size_t l = 0; l < plan.levels.size(); ++l) {
      const LevelPlan& planned = plan.levels[l];
      TerrainMeshLevel level;
      level.step = planned.step;
      level.error = planned.error;
      level.xs = planned.xs;
      level.zs = planned.zs;
      level.firstIndex = mesh.indices.size();
      const uint32_t first = static_cast<uint32_t>(mesh.positions.size());
      const uint32_t columns = static_cast<uint32_t>(planned.xs.size());
      for (int z : planned.zs)
        for (int x : planned.xs) {
          mesh.positions.push_back(grid[static_cast<size_t>(z) * width + x]);
          mesh.normals.push_back(fullNormals[static_cast<size_t>(z) * width + x]);
        }
      auto at = [&](size_t i, size_t j) {
        return first + static_cast<uint32_t>(j) * columns + static_cast<uint32_t>(i);
      };
      for (size_t j = 0; j + 1 < planned.zs.size(); ++j)
        for (size_t i = 0; i + 1 < planned.xs.size(); ++i)
          mesh.indices.insert(mesh.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j), at(i + 1, j),
                                                   at(i, j + 1), at(i + 1, j + 1)});
      level.surface = {level.firstIndex, mesh.indices.size() - level.firstIndex, first,
                       static_cast<uint32_t>(mesh.positions.size()) - 1};
      // Skirts on the edges another chunk shares; the terrain's outer edges need none. Each has its own
      // copy of the edge's vertices, the same positions exactly, so it is drawn on its own.
      const Vec3 middle = 0.5f * (grid[static_cast<size_t>(plan.z0) * width + plan.x0] +
                                  grid[static_cast<size_t>(plan.z1) * width + plan.x1]);
      auto skirt = [&](const std::vector<uint32_t>& edge, float depth) {
        const Vec3 down{0, -depth, 0};
        TerrainMeshRun run;
        run.firstIndex = mesh.indices.size();
        run.firstVertex = static_cast<uint32_t>(mesh.positions.size());
        const uint32_t top = run.firstVertex, hung = top + static_cast<uint32_t>(edge.size());
        for (uint32_t v : edge) {
          mesh.positions.push_back(mesh.positions[v]);
          mesh.normals.push_back(mesh.normals[v]);
        }
        for (uint32_t v : edge) {
          mesh.positions.push_back(mesh.positions[v] + down);
          mesh.normals.push_back(mesh.normals[v]);
        }
        // Facing out of the chunk only. Where this edge is the higher of the two, the step down to the
        // neighbour's edge faces the neighbour's side, and only from there can it be seen: from this
        // side the chunk's own surface hides it. (From below the field nothing is culled.)
        const Vec3 outward = mesh.positions[edge[edge.size() / 2]] - middle;
        const Vec3 face = glm::cross(mesh.positions[hung] - mesh.positions[top],
                                     mesh.positions[top + 1] - mesh.positions[top]);
        const bool turned = glm::dot(face, Vec3{outward.x, 0, outward.z}) < 0;
        for (uint32_t k = 0; k + 1 < edge.size(); ++k) {
          if (turned)
            mesh.indices.insert(mesh.indices.end(),
                                {top + k, top + k + 1, hung + k, top + k + 1, hung + k + 1, hung + k});
          else
            mesh.indices.insert(mesh.indices.end(),
                                {top + k, hung + k, top + k + 1, top + k + 1, hung + k, hung + k + 1});
        }
        run.indexCount = mesh.indices.size() - run.firstIndex;
        run.lastVertex = static_cast<uint32_t>(mesh.positions.size()) - 1;
        return run;
      };
      const size_t nx = planned.xs.size(), nz = planned.zs.size();
      // The four edges, by TerrainEdge: the first and last columns (along z), the first and last rows
      // (along x).
      const struct {
        bool inner;
        bool row;
        size_t fixed;
      } edges[kTerrainEdges] = {{plan.x0 > 0, false, 0},
                                {plan.x1 < width - 1, false, nx - 1},
                                {plan.z0 > 0, true, 0},
                                {plan.z1 < length - 1, true, nz - 1}};
      std::vector<uint32_t> edge;
      for (int e = 0; e < kTerrainEdges; ++e) {
        if (!edges[e].inner) continue;
        edge.clear();
        for (size_t k = 0; k < (edges[e].row ? nx : nz); ++k)
          edge.push_back(edges[e].row ? at(k, edges[e].fixed) : at(edges[e].fixed, k));
        level.skirts[e] = skirt(edge, skirtDepth(c, l, e));
      }
      level.indexCount = mesh.indices.size() - level.firstIndex;
      level.firstVertex = first;
      level.lastVertex = static_cast<uint32_t>(mesh.positions.size()) - 1;
      chunk.levels.push_back(level);
    }
    mesh.chunks.push_back(std::move(chunk));
  }
  return mesh;
}

bool AboveHeightField(const std::vector<Vec3>& grid, int width, int length, const Vec3& eye) {
  if (width < 2 || length < 2 || grid.size() < static_cast<size_t>(width) * length) return false;
  const Vec3& origin = grid[0];
  const Vec3& rowEnd = grid[static_cast<size_t>(width) - 1];
  const Vec3& columnEnd = grid[static_cast<size_t>(length - 1) * width];
  const float tolerance = 1e-4f * (std::abs(rowEnd.x - origin.x) + std::abs(columnEnd.z - origin.z));
  // Only a field laid out along +X and +Z, heights up: then its front faces are its top.
  if (!(rowEnd.x > origin.x && columnEnd.z > origin.z) || std::abs(rowEnd.z - origin.z) > tolerance ||
      std::abs(columnEnd.x - origin.x) > tolerance)
    return false;
  const float fx = (eye.x - origin.x) / (rowEnd.x - origin.x) * static_cast<float>(width - 1);
  const float fz = (eye.z - origin.z) / (columnEnd.z - origin.z) * static_cast<float>(length - 1);
  if (!(fx >= 0 && fz >= 0 && fx <= static_cast<float>(width - 1) && fz <= static_cast<float>(length - 1)))
    return false;
  const int x = std::min(static_cast<int>(fx), width - 2), z = std::min(static_cast<int>(fz), length - 2);
  const float u = fx - static_cast<float>(x), v = fz - static_cast<float>(z);
  auto y = [&](int i, int j) {
    return grid[static_cast<size_t>(z + j) * width + static_cast<size_t>(x + i)].y;
  };
  const float surface = u + v <= 1 ? y(0, 0) + u * (y(1, 0) - y(0, 0)) + v * (y(0, 1) - y(0, 0))
                                   : y(1, 1) + (1 - u) * (y(0, 1) - y(1, 1)) + (1 - v) * (y(1, 0) - y(1, 1));
  return eye.y > surface;
}

float HorizonBelow(const std::vector<Vec3>& grid, int width, int length, const Vec3& eye) {
  std::vector<Vec3> rim;  // the outer edge's samples, in order round it
  rim.reserve(2 * static_cast<size_t>(width + length));
  for (int x = 0; x < width; ++x)
    rim.push_back(grid[static_cast<size_t>(x)]);
  for (int z = 1; z < length; ++z)
    rim.push_back(grid[static_cast<size_t>(z) * width + width - 1]);
  for (int x = width - 2; x >= 0; --x)
    rim.push_back(grid[static_cast<size_t>(length - 1) * width + x]);
  for (int z = length - 2; z > 0; --z)
    rim.push_back(grid[static_cast<size_t>(z) * width]);
  // Between two samples the edge's point may look lower than both: bound it with the lower height and
  // the nearest (or, above the eye, the farthest) horizontal distance along the segment.
  float lowest = 1;
  for (size_t i = 0; i < rim.size(); ++i) {
    const Vec3& a = rim[i];
    const Vec3& b = rim[(i + 1) % rim.size()];
    const float rise = std::min(a.y, b.y) - eye.y;
    const Vec2 p{eye.x, eye.z}, pa{a.x, a.z}, pb{b.x, b.z};
    const Vec2 along = pb - pa;
    const float t = glm::dot(along, along) > 0
                        ? std::clamp(glm::dot(p - pa, along) / glm::dot(along, along), 0.0f, 1.0f)
                        : 0.0f;
    const float reach =
        rise < 0 ? glm::length(pa + t * along - p) : std::max(glm::length(pa - p), glm::length(pb - p));
    lowest = std::min(lowest, rise / std::sqrt(rise * rise + std::max(reach * reach, 1e-12f)));
  }
  return lowest;
}

void PickTerrainLevels(const TerrainMesh& mesh, const std::vector<float>& distances, float pixelsPerUnitAtOne,
                       float maxErrorPixels, std::vector<int>& levels) {
  levels.assign(mesh.chunks.size(), 0);
  for (size_t c = 0; c < mesh.chunks.size() && c < distances.size(); ++c) {
    const float perUnit = pixelsPerUnitAtOne / std::max(distances[c], 1e-3f);
    const std::vector<TerrainMeshLevel>& choices = mesh.chunks[c].levels;
    for (int l = static_cast<int>(choices.size()) - 1; l > 0; --l)
      if (choices[static_cast<size_t>(l)].error * perUnit < maxErrorPixels) {
        levels[c] = l;
        break;
      }
  }
  // Refine a chunk that is more than one level coarser than a neighbour until none is; each pass
  // settles at least one more level, so this ends.
  for (bool changed = true; changed;) {
    changed = false;
    for (int cz = 0; cz < mesh.rows; ++cz)
      for (int cx = 0; cx < mesh.columns; ++cx) {
        int& level = levels[static_cast<size_t>(cz) * mesh.columns + cx];
        for (const auto& [dx, dz] : kNeighbours) {
          if (cx + dx < 0 || cx + dx >= mesh.columns || cz + dz < 0 || cz + dz >= mesh.rows) continue;
          const int neighbour = levels[static_cast<size_t>(cz + dz) * mesh.columns + (cx + dx)];
          if (level > neighbour + 1) {
            level = neighbour + 1;
            changed = true;
          }
        }
      }
  }
}

std::array<bool, kTerrainEdges> SkirtsToDraw(const TerrainMesh& mesh, const std::vector<int>& levels,
                                             size_t chunk) {
  std::array<bool, kTerrainEdges> draw{};
  if (chunk >= mesh.chunks.size() || levels.size() < mesh.chunks.size() || mesh.columns <= 0) return draw;
  const int cx = static_cast<int>(chunk) % mesh.columns, cz = static_cast<int>(chunk) / mesh.columns;
  const TerrainMeshLevel& own = mesh.chunks[chunk].levels[static_cast<size_t>(levels[chunk])];
  for (int e = 0; e < kTerrainEdges; ++e) {
    const auto [dx, dz] = kNeighbours[e];
    if (cx + dx < 0 || cx + dx >= mesh.columns || cz + dz < 0 || cz + dz >= mesh.rows) continue;
    const size_t other = static_cast<size_t>(cz + dz) * mesh.columns + (cx + dx);
    const TerrainMeshLevel& theirs = mesh.chunks[other].levels[static_cast<size_t>(levels[other])];
    // Across x the shared edge runs along z, so it is sampled at the levels' rows, and the other way
    // round.
    draw[static_cast<size_t>(e)] = dx != 0 ? own.zs != theirs.zs : own.xs != theirs.xs;
  }
  return draw;
}

}  // namespace wf
