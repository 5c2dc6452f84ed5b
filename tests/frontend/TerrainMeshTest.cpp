// The terrain's chunked mesh, checked on small height fields: the chunk grid (partial last chunks
// included) covers every sample, each level draws only its own vertices and covers its chunk's whole
// footprint face up, the levels' errors match a lone bump, skirts close the cracks between neighbours
// one level apart, face out of their chunks and are left out only where two edges meet exactly, a bank
// in the field's outermost cell (the bundled level's too) does not keep the chunks along the edge at
// full detail, and the level pick keeps neighbours within one level. Also the above-the-field test and the
// horizon bound the renderer uses to leave out sky hidden by the ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "frontend/TerrainMesh.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerInput.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/render/Camera.h"

namespace wf {
namespace {

// A regular field: sample (x, z) at origin + (x, 0, z) * spacing, lifted by height(x, z).
struct Field {
  int width = 0, length = 0;
  float spacing = 1;
  Vec3 origin{0};
  std::vector<Vec3> grid;
};

Field MakeField(int width, int length, float spacing, const std::function<float(int, int)>& height,
                Vec3 origin = {3, -1, -7}) {
  Field f{width, length, spacing, origin, {}};
  for (int z = 0; z < length; ++z)
    for (int x = 0; x < width; ++x)
      f.grid.push_back(origin + Vec3{x * spacing, height(x, z), z * spacing});
  return f;
}

float Noise(int x, int z) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(z) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}

float Hills(int x, int z) {
  return 3 * std::sin(0.4f * x) * std::cos(0.3f * z) + 0.15f * x + 0.8f * Noise(x, z);
}

// Height of the drawn full-resolution surface at a world (x, z) inside the footprint.
float SurfaceHeight(const Field& f, float wx, float wz) {
  const float fx = (wx - f.origin.x) / f.spacing, fz = (wz - f.origin.z) / f.spacing;
  const int x = std::clamp(static_cast<int>(std::floor(fx)), 0, f.width - 2);
  const int z = std::clamp(static_cast<int>(std::floor(fz)), 0, f.length - 2);
  const float u = fx - x, v = fz - z;
  auto y = [&](int i, int j) { return f.grid[static_cast<size_t>(z + j) * f.width + x + i].y; };
  // Cells split along the diagonal from (x+1, z) to (x, z+1).
  return u + v <= 1 ? y(0, 0) + u * (y(1, 0) - y(0, 0)) + v * (y(0, 1) - y(0, 0))
                    : y(1, 1) + (1 - u) * (y(0, 1) - y(1, 1)) + (1 - v) * (y(1, 0) - y(1, 1));
}

// A level's vertices sorted into those on the surface (at a grid sample) and those hung below one.
struct LevelVertices {
  std::map<std::pair<int, int>, float> surface;  // (x, z) sample -> height
  std::map<std::pair<int, int>, float> skirt;    // (x, z) sample -> lowest skirt height under it
  std::vector<bool> isSurface;                   // by vertex - firstVertex
};

LevelVertices Sort(const Field& f, const TerrainMesh& mesh, const TerrainMeshLevel& level) {
  LevelVertices out;
  for (uint32_t v = level.firstVertex; v <= level.lastVertex; ++v) {
    const Vec3& p = mesh.positions[v];
    const int x = static_cast<int>(std::lround((p.x - f.origin.x) / f.spacing));
    const int z = static_cast<int>(std::lround((p.z - f.origin.z) / f.spacing));
    EXPECT_TRUE(x >= 0 && x < f.width && z >= 0 && z < f.length) << "vertex off the grid";
    if (!(x >= 0 && x < f.width && z >= 0 && z < f.length)) {
      out.isSurface.push_back(false);
      continue;
    }
    const Vec3& sample = f.grid[static_cast<size_t>(z) * f.width + x];
    EXPECT_NEAR(p.x, sample.x, 1e-4f);
    EXPECT_NEAR(p.z, sample.z, 1e-4f);
    const bool onSurface = std::abs(p.y - sample.y) < 1e-6f;
    out.isSurface.push_back(onSurface);
    if (onSurface) {
      out.surface[{x, z}] = p.y;
    } else {
      EXPECT_LT(p.y, sample.y) << "a skirt hangs below its edge";
      auto [it, fresh] = out.skirt.emplace(std::pair{x, z}, p.y);
      if (!fresh) it->second = std::min(it->second, p.y);
    }
  }
  return out;
}

struct ChunkRange {
  int x0, x1, z0, z1;
};

ChunkRange RangeOf(const Field& f, int chunkCells, int columns, size_t chunk) {
  const int cx = static_cast<int>(chunk) % columns, cz = static_cast<int>(chunk) / columns;
  return {cx * chunkCells, std::min((cx + 1) * chunkCells, f.width - 1), cz * chunkCells,
          std::min((cz + 1) * chunkCells, f.length - 1)};
}

// An edge two neighbouring chunks share: x = fixed for z in from..to when `acrossX` (b is a's neighbour
// along +X), else z = fixed for x in from..to (b along +Z).
struct SharedEdge {
  size_t a, b;
  bool acrossX;
  int fixed, from, to;
};

// Calls `visit` for every shared edge and every pair of the two chunks' levels within one of each other
// (a at level i, b at level j), the pair traced.
void ForEachNeighbourLevels(const Field& f, const TerrainMesh& mesh, int chunkCells,
                            const std::function<void(const SharedEdge&, size_t i, size_t j)>& visit) {
  const size_t chunks = mesh.chunks.size();
  for (size_t a = 0; a < chunks; ++a)
    for (size_t b : {a + 1, a + static_cast<size_t>(mesh.columns)}) {
      const bool acrossX = b == a + 1;
      if (b >= chunks || (acrossX && b % static_cast<size_t>(mesh.columns) == 0)) continue;
      const ChunkRange ra = RangeOf(f, chunkCells, mesh.columns, a);
      const SharedEdge edge{
          a, b, acrossX, acrossX ? ra.x1 : ra.z1, acrossX ? ra.z0 : ra.x0, acrossX ? ra.z1 : ra.x1};
      const size_t levelsA = mesh.chunks[a].levels.size(), levelsB = mesh.chunks[b].levels.size();
      for (size_t i = 0; i < levelsA; ++i)
        for (size_t j = i == 0 ? 0 : i - 1; j < levelsB && j <= i + 1; ++j) {
          SCOPED_TRACE(testing::Message() << "chunks " << a << " at level " << i << ", " << b << " at " << j);
          visit(edge, i, j);
        }
    }
}

struct GridCase {
  int width, length, chunkCells;
};

TEST(TerrainMesh, ChunksCoverTheGridAndEachLevelDrawsOnlyItsOwnVertices) {
  const GridCase cases[] = {{17, 17, 16}, {20, 13, 8}, {10, 10, 3}, {2, 2, 16}, {34, 18, 16}, {9, 30, 4}};
  for (const GridCase& gc : cases) {
    SCOPED_TRACE(testing::Message() << gc.width << " x " << gc.length << ", chunks of " << gc.chunkCells);
    const Field f = MakeField(gc.width, gc.length, 1.5f, Hills);
    const TerrainMesh mesh = BuildTerrainMesh(f.grid, f.width, f.length, gc.chunkCells);
    const int columns = (gc.width - 2) / gc.chunkCells + 1, rows = (gc.length - 2) / gc.chunkCells + 1;
    ASSERT_EQ(mesh.columns, columns);
    ASSERT_EQ(mesh.rows, rows);
    ASSERT_EQ(mesh.chunks.size(), static_cast<size_t>(columns * rows));
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());

    std::vector<bool> covered(f.grid.size(), false);
    uint32_t nextVertex = 0;
    size_t nextIndex = 0;
    for (size_t c = 0; c < mesh.chunks.size(); ++c) {
      SCOPED_TRACE(testing::Message() << "chunk " << c);
      const TerrainMeshChunk& chunk = mesh.chunks[c];
      const ChunkRange r = RangeOf(f, gc.chunkCells, columns, c);
      const int span = std::max(r.x1 - r.x0, r.z1 - r.z0);
      ASSERT_FALSE(chunk.levels.empty());
      // Steps double from the full grid until one cell spans the chunk (or a full chunk's side).
      for (size_t l = 0; l < chunk.levels.size(); ++l)
        EXPECT_EQ(chunk.levels[l].step, 1 << l);
      EXPECT_GE(chunk.levels.back().step, std::min(span, gc.chunkCells));
      if (chunk.levels.size() > 1) {
        EXPECT_LT(chunk.levels[chunk.levels.size() - 2].step, std::min(span, gc.chunkCells));
      }

      for (size_t l = 0; l < chunk.levels.size(); ++l) {
        SCOPED_TRACE(testing::Message() << "level " << l);
        const TerrainMeshLevel& level = chunk.levels[l];
        // Levels lie one after another in the buffers: a draw's vertex range is exactly its own.
        EXPECT_EQ(level.firstVertex, nextVertex);
        EXPECT_EQ(level.firstIndex, nextIndex);
        ASSERT_LE(level.firstVertex, level.lastVertex);
        ASSERT_LT(level.lastVertex, mesh.positions.size());
        ASSERT_LE(level.firstIndex + level.indexCount, mesh.indices.size());
        ASSERT_EQ(level.indexCount % 3, 0u);
        nextVertex = level.lastVertex + 1;
        nextIndex = level.firstIndex + level.indexCount;

        const LevelVertices sorted = Sort(f, mesh, level);
        int lo[2] = {f.width, f.length}, hi[2] = {-1, -1};
        for (const auto& [xz, y] : sorted.surface) {
          EXPECT_TRUE(xz.first >= r.x0 && xz.first <= r.x1 && xz.second >= r.z0 && xz.second <= r.z1);
          lo[0] = std::min(lo[0], xz.first), hi[0] = std::max(hi[0], xz.first);
          lo[1] = std::min(lo[1], xz.second), hi[1] = std::max(hi[1], xz.second);
          if (l == 0) covered[static_cast<size_t>(xz.second) * f.width + xz.first] = true;
        }
        EXPECT_EQ(lo[0], r.x0);
        EXPECT_EQ(hi[0], r.x1);
        EXPECT_EQ(lo[1], r.z0);
        EXPECT_EQ(hi[1], r.z1);
        if (l == 0) {
          EXPECT_EQ(sorted.surface.size(), static_cast<size_t>((r.x1 - r.x0 + 1) * (r.z1 - r.z0 + 1)));
        }

        // The surface's triangles face up and tile the footprint: their areas add up to its area.
        double area = 0;
        for (size_t i = level.firstIndex; i < level.firstIndex + level.indexCount; i += 3) {
          const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], d = mesh.indices[i + 2];
          for (uint32_t v : {a, b, d})
            ASSERT_TRUE(v >= level.firstVertex && v <= level.lastVertex) << "index " << v << " at " << i;
          if (!sorted.isSurface[a - level.firstVertex] || !sorted.isSurface[b - level.firstVertex] ||
              !sorted.isSurface[d - level.firstVertex])
            continue;
          const float up =
              glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[d] - mesh.positions[a]).y;
          EXPECT_GT(up, 0) << "surface triangle at " << i << " faces down";
          area += 0.5 * up;
        }
        const double footprint = (r.x1 - r.x0) * (r.z1 - r.z0) * double{f.spacing} * f.spacing;
        EXPECT_NEAR(area, footprint, 1e-4 * footprint);

        // Skirts hang only from edges another chunk shares, and under every sample of such an edge.
        auto inner = [&](int x, int z) {
          return (x == r.x0 && r.x0 > 0) || (x == r.x1 && r.x1 < f.width - 1) || (z == r.z0 && r.z0 > 0) ||
                 (z == r.z1 && r.z1 < f.length - 1);
        };
        for (const auto& [xz, y] : sorted.skirt)
          EXPECT_TRUE(inner(xz.first, xz.second))
              << "skirt on an outer edge at " << xz.first << ", " << xz.second;
        for (const auto& [xz, y] : sorted.surface)
          if (inner(xz.first, xz.second)) {
            EXPECT_TRUE(sorted.skirt.count(xz)) << "no skirt under " << xz.first << ", " << xz.second;
          }
      }
      // The bounding sphere holds every vertex of every level, skirts too, or culling drops a visible chunk.
      for (uint32_t v = chunk.levels.front().firstVertex; v <= chunk.levels.back().lastVertex; ++v)
        EXPECT_LE(glm::length(mesh.positions[v] - chunk.centre), chunk.radius * (1 + 1e-5f) + 1e-5f);
    }
    EXPECT_EQ(nextVertex, mesh.positions.size());
    EXPECT_EQ(nextIndex, mesh.indices.size());
    EXPECT_EQ(std::count(covered.begin(), covered.end(), false), 0) << "samples in no chunk";
  }
}

TEST(TerrainMesh, LevelErrorsOfALoneBump) {
  struct BumpCase {
    int size;                                 // samples along each side of one chunk of 16 cells (or less)
    std::optional<std::pair<int, int>> bump;  // none: flat
  };
  const BumpCase cases[] = {{17, std::nullopt}, {17, {{5, 5}}}, {17, {{4, 4}}},  {17, {{8, 8}}},
                            {17, {{8, 3}}},     {17, {{0, 0}}}, {13, {{12, 6}}}, {13, {{4, 9}}},
                            {17, {{5, 16}}},    {17, {{16, 3}}}};
  constexpr float kBump = 2;
  for (const BumpCase& bc : cases) {
    SCOPED_TRACE(testing::Message() << "size " << bc.size << ", bump "
                                    << (bc.bump ? std::to_string(bc.bump->first) + "," +
                                                      std::to_string(bc.bump->second)
                                                : std::string("none")));
    const Field f = MakeField(bc.size, bc.size, 2, [&](int x, int z) {
      return bc.bump && x == bc.bump->first && z == bc.bump->second ? kBump : 0.0f;
    });
    const TerrainMesh mesh = BuildTerrainMesh(f.grid, f.width, f.length, 16);
    ASSERT_EQ(mesh.chunks.size(), 1u);
    const std::vector<TerrainMeshLevel>& levels = mesh.chunks[0].levels;
    ASSERT_GE(levels.size(), 4u);
    EXPECT_EQ(levels[0].error, 0);
    for (size_t l = 0; l < levels.size(); ++l) {
      SCOPED_TRACE(testing::Message() << "level " << l);
      if (!bc.bump) {
        EXPECT_EQ(levels[l].error, 0);
        continue;
      }
      if (l > 0) {
        EXPECT_GE(levels[l].error, levels[l - 1].error);
      }
      const bool kept = Sort(f, mesh, levels[l]).surface.count(*bc.bump) > 0;
      if (*bc.bump == std::pair{0, 0}) {
        // On the field's corner the samples next to the ends are kept with it (that halves the error),
        // so every level draws it exactly.
        EXPECT_TRUE(kept);
        EXPECT_NEAR(levels[l].error, 0, 1e-5f);
      } else if (kept) {
        // The coarse surface still rises to the bump's top, and its slopes reach past the neighbours.
        EXPECT_LT(levels[l].error, kBump);
        if (l > 0) {
          EXPECT_GT(levels[l].error, 0);
        }
      } else {
        EXPECT_NEAR(levels[l].error, kBump, 1e-5f);  // the coarse surface stays flat under it
      }
    }
  }
}

// Where two neighbouring chunks are drawn at levels one apart (or the same), the skirt under the higher
// of the two edges reaches down to the lower one at every point along the shared edge.
TEST(TerrainMesh, SkirtsCloseTheCracksBetweenNeighbouringLevels) {
  struct CrackCase {
    const char* name;
    int width, length, chunkCells;
    std::function<float(int, int)> height;
  };
  const CrackCase cases[] = {
      {"hills", 33, 33, 8, Hills},
      {"noise", 26, 19, 8, [](int x, int z) { return 4 * Noise(x, z); }},
      {"ridges", 17, 17, 4, [](int x, int z) { return x % 3 == 1 || z % 5 == 2 ? 3.0f : 0.0f; }},
      {"partial chunks", 21, 14, 8, Hills},
      {"a bank round the edge", 33, 33, 8,
       [](int x, int z) { return Hills(x, z) + (x == 0 || z == 0 || x == 32 || z == 32 ? 6.0f : 0.0f); }},
  };
  for (const CrackCase& cc : cases) {
    SCOPED_TRACE(cc.name);
    const Field f = MakeField(cc.width, cc.length, 1, cc.height);
    const TerrainMesh mesh = BuildTerrainMesh(f.grid, f.width, f.length, cc.chunkCells);
    ASSERT_EQ(mesh.chunks.size(), static_cast<size_t>(mesh.columns * mesh.rows));
    int edgesChecked = 0;
    float widestGap = 0;
    ForEachNeighbourLevels(f, mesh, cc.chunkCells, [&](const SharedEdge& e, size_t i, size_t j) {
      auto key = [&](int s) { return e.acrossX ? std::pair{e.fixed, s} : std::pair{s, e.fixed}; };
      // Piecewise linear along the edge through the level's own edge vertices.
      auto along = [&](const std::map<std::pair<int, int>, float>& heights, int s) {
        int below = s, above = s;
        while (below >= e.from && !heights.count(key(below)))
          --below;
        while (above <= e.to && !heights.count(key(above)))
          ++above;
        EXPECT_TRUE(below >= e.from && above <= e.to) << "edge not spanned at " << s;
        if (below < e.from || above > e.to) return 0.0f;
        const float lo = heights.at(key(below)), hi = heights.at(key(above));
        return above == below ? lo : lo + (hi - lo) * static_cast<float>(s - below) / (above - below);
      };
      const LevelVertices va = Sort(f, mesh, mesh.chunks[e.a].levels[i]);
      const LevelVertices vb = Sort(f, mesh, mesh.chunks[e.b].levels[j]);
      ++edgesChecked;
      for (int s = e.from; s <= e.to; ++s) {
        const float ha = along(va.surface, s), hb = along(vb.surface, s);
        widestGap = std::max(widestGap, std::abs(ha - hb));
        if (ha > hb) {
          EXPECT_LE(along(va.skirt, s), hb + 1e-5f) << "crack under " << e.a << " at " << s;
        } else {
          EXPECT_LE(along(vb.skirt, s), ha + 1e-5f) << "crack under " << e.b << " at " << s;
        }
      }
    });
    EXPECT_GT(edgesChecked, 0);
    EXPECT_GT(widestGap, 0.1f) << "the fixture opens no cracks to close";
  }
}

// A field whose outermost samples rise into a steep bank (as the level's edge does): coarse levels of
// the chunks along the edge keep the row in front of the bank, so the bank's step does not count as
// their error and far away they are drawn coarse like the rest. A field without a bank keeps the
// plain doubling steps.
TEST(TerrainMesh, ABankInTheOutermostCellDoesNotKeepTheEdgeChunksFine) {
  constexpr int kSamples = 49, kLast = kSamples - 1;
  auto gentle = [](int x, int z) { return 0.3f * std::sin(0.2f * x) * std::cos(0.15f * z); };
  struct BankCase {
    const char* name;
    float bank;  // units the outermost samples rise
  };
  for (const BankCase& bc : {BankCase{"a bank 6 units high", 6}, BankCase{"no bank", 0}}) {
    SCOPED_TRACE(bc.name);
    const Field f = MakeField(kSamples, kSamples, 2, [&](int x, int z) {
      const bool outermost = x == 0 || z == 0 || x == kLast || z == kLast;
      return gentle(x, z) + (outermost ? bc.bank : 0.0f);
    });
    const TerrainMesh mesh = BuildTerrainMesh(f.grid, f.width, f.length, 16);
    ASSERT_EQ(mesh.chunks.size(), 9u);
    const std::vector<TerrainMeshLevel>& middle = mesh.chunks[4].levels;
    for (size_t c = 0; c < mesh.chunks.size(); ++c) {
      if (c == 4) continue;
      SCOPED_TRACE(testing::Message() << "chunk " << c);
      const std::vector<TerrainMeshLevel>& levels = mesh.chunks[c].levels;
      ASSERT_EQ(levels.size(), middle.size());
      const ChunkRange r = RangeOf(f, 16, mesh.columns, c);
      for (size_t l = 1; l < levels.size(); ++l) {
        SCOPED_TRACE(testing::Message() << "level " << l);
        // The bank's 6 units over one cell would stray by 3 at every coarse level.
        EXPECT_LT(levels[l].error, middle[l].error + 0.3f);
        auto samples = [](const std::vector<int>& at, int s) {
          return std::count(at.begin(), at.end(), s) > 0;
        };
        const bool keepsFront = bc.bank > 0;
        if (r.x0 == 0) {
          EXPECT_EQ(samples(levels[l].xs, 1), keepsFront);
        }
        if (r.x1 == kLast) {
          EXPECT_EQ(samples(levels[l].xs, kLast - 1), keepsFront);
        }
        if (r.z0 == 0) {
          EXPECT_EQ(samples(levels[l].zs, 1), keepsFront);
        }
        if (r.z1 == kLast) {
          EXPECT_EQ(samples(levels[l].zs, kLast - 1), keepsFront);
        }
      }
    }
    // Seen from 300 units away at 3 pixels, every chunk takes its coarsest level.
    std::vector<int> picked;
    PickTerrainLevels(mesh, std::vector<float>(mesh.chunks.size(), 300.0f), 467.65f, 3, picked);
    for (size_t c = 0; c < picked.size(); ++c)
      EXPECT_EQ(picked[c], static_cast<int>(mesh.chunks[c].levels.size()) - 1) << "chunk " << c;
  }
}

// The bundled level's own field and its bank: from where the player starts, the chunks along the far
// edges take coarse levels like the ground in front of them, at the renderer's 3 pixels.
TEST(TerrainMesh, TheBundledLevelsEdgeChunksAreCoarseFromAfar) {
  World world;
  world.MakeCurrent();
  world.assets().SetRoot(WF_SOURCE_DIR "/assets");
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow("scenes/Gameplay.json", diagnostics)) << diagnostics.ToString();
  world.FindObjectOfType<PlayerInput>()->readDevices = false;
  for (int frame = 0; frame < 10; ++frame)
    world.Step(1.0f / 60);
  const TerrainCollider* terrain = world.FindObjectOfType<TerrainCollider>();
  ASSERT_NE(terrain, nullptr);
  ASSERT_NE(Camera::main(), nullptr);
  std::vector<Vec3> grid;
  std::vector<int> triangles;
  terrain->AppendWorldTriangles(grid, triangles);
  const TerrainMesh mesh = BuildTerrainMesh(grid, terrain->width, terrain->length, 16);
  const Vec3 eye = Camera::main()->transform().position();
  const float pixelsPerUnit = 270.0f / std::tan(glm::radians(Camera::main()->fieldOfView * 0.5f));
  std::vector<float> distances;
  for (const TerrainMeshChunk& chunk : mesh.chunks)
    distances.push_back(std::max(glm::length(chunk.centre - eye) - chunk.radius, 0.0f));
  std::vector<int> levels;
  PickTerrainLevels(mesh, distances, pixelsPerUnit, 3, levels);
  int edgeChunks = 0;
  for (int cz = 0; cz < mesh.rows; ++cz)
    for (int cx = 0; cx < mesh.columns; ++cx) {
      const size_t c = static_cast<size_t>(cz * mesh.columns + cx);
      if (distances[c] < 60 || !(cx == 0 || cz == 0 || cx == mesh.columns - 1 || cz == mesh.rows - 1))
        continue;
      ++edgeChunks;
      EXPECT_GT(levels[c], 0) << "chunk " << cx << ", " << cz << " at " << distances[c] << " units";
    }
  EXPECT_GT(edgeChunks, 8);
}

// Skirts are left out only where two neighbours' edges are the same line: then no crack can open. At
// the same level they always are; at levels one apart the finer edge has samples the coarser one
// lacks, so both hang their skirts.
TEST(TerrainMesh, SkirtsAreLeftOutOnlyWhereNeighboursMeetExactly) {
  struct Case {
    const char* name;
    int width, length, chunkCells;
  };
  const Case cases[] = {
      {"full chunks", 33, 33, 8}, {"partial chunks", 21, 14, 8}, {"small chunks", 17, 13, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Field f = MakeField(c.width, c.length, 1, Hills);
    const TerrainMesh mesh = BuildTerrainMesh(f.grid, f.width, f.length, c.chunkCells);
    const size_t chunks = mesh.chunks.size();
    ASSERT_EQ(chunks, static_cast<size_t>(mesh.columns * mesh.rows));
    const std::vector<int> allFinest(chunks, 0);
    for (size_t a = 0; a < chunks; ++a) {
      const std::array<bool, kTerrainEdges> none = SkirtsToDraw(mesh, allFinest, a);
      EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](bool b) { return b; })) << "chunk " << a;
    }
    int differing = 0;
    ForEachNeighbourLevels(f, mesh, c.chunkCells, [&](const SharedEdge& e, size_t i, size_t j) {
      auto height = [&](const std::vector<int>& at, int s) {  // along the shared edge
        auto y = [&](int k) {
          return e.acrossX ? f.grid[static_cast<size_t>(k) * f.width + e.fixed].y
                           : f.grid[static_cast<size_t>(e.fixed) * f.width + k].y;
        };
        size_t n = 0;
        while (n + 1 < at.size() && at[n + 1] < s)
          ++n;
        if (n + 1 >= at.size() || at[n] == s) return y(at[n]);
        return y(at[n]) + (y(at[n + 1]) - y(at[n])) * static_cast<float>(s - at[n]) / (at[n + 1] - at[n]);
      };
      const TerrainMeshLevel& la = mesh.chunks[e.a].levels[i];
      const TerrainMeshLevel& lb = mesh.chunks[e.b].levels[j];
      std::vector<int> levels(chunks, 0);
      levels[e.a] = static_cast<int>(i);
      levels[e.b] = static_cast<int>(j);
      const TerrainEdge towardB = e.acrossX ? kEdgePlusX : kEdgePlusZ;
      const TerrainEdge towardA = e.acrossX ? kEdgeMinusX : kEdgeMinusZ;
      const bool fromA = SkirtsToDraw(mesh, levels, e.a)[towardB];
      const bool fromB = SkirtsToDraw(mesh, levels, e.b)[towardA];
      EXPECT_EQ(fromA, fromB) << "only one side of the edge hangs its skirt";
      if (fromA) {
        ++differing;
        EXPECT_GT(la.skirts[towardB].indexCount, 0u);
        EXPECT_GT(lb.skirts[towardA].indexCount, 0u);
        return;
      }
      const std::vector<int>& atA = e.acrossX ? la.zs : la.xs;
      const std::vector<int>& atB = e.acrossX ? lb.zs : lb.xs;
      for (int s = e.from; s <= e.to; ++s)
        EXPECT_FLOAT_EQ(height(atA, s), height(atB, s)) << "the edges part at " << s << " with no skirt";
    });
    EXPECT_GT(differing, 0) << "no pair of levels needs its skirts";
  }
}

// Seen from above, the step down from a higher edge to its neighbour's lower one shows only from the
// neighbour's side, so each skirt faces out of its chunk: culled from its own side, drawn from the other.
TEST(TerrainMesh, EverySkirtFacesOutOfItsChunk) {
  const GridCase cases[] = {{33, 33, 8}, {21, 14, 8}, {17, 13, 4}};
  const Vec3 outward[kTerrainEdges] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
  for (const GridCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.length << ", chunks of " << c.chunkCells);
    const Field f = MakeField(c.width, c.length, 1, Hills);
    const TerrainMesh mesh = BuildTerrainMesh(f.grid, f.width, f.length, c.chunkCells);
    int skirts = 0;
    for (size_t chunk = 0; chunk < mesh.chunks.size(); ++chunk)
      for (size_t l = 0; l < mesh.chunks[chunk].levels.size(); ++l)
        for (int e = 0; e < kTerrainEdges; ++e) {
          const TerrainMeshRun& run = mesh.chunks[chunk].levels[l].skirts[e];
          if (run.indexCount > 0) ++skirts;
          for (size_t i = run.firstIndex; i < run.firstIndex + run.indexCount; i += 3) {
            const Vec3& a = mesh.positions[mesh.indices[i]];
            const Vec3 face =
                glm::cross(mesh.positions[mesh.indices[i + 1]] - a, mesh.positions[mesh.indices[i + 2]] - a);
            EXPECT_GT(glm::dot(face, outward[e]), 0)
                << "chunk " << chunk << " level " << l << " edge " << e << " triangle at " << i;
          }
        }
    EXPECT_GT(skirts, 0);
  }
}

TEST(TerrainMesh, AboveHeightFieldOnlyOverTheTopOfAFieldLaidAlongXAndZ) {
  const Field bumpy = MakeField(9, 7, 2, [](int x, int z) { return x == 4 && z == 3 ? 5.0f : 0.3f * z; });
  const Vec3 o = bumpy.origin;
  auto at = [&](int x, int z) { return bumpy.grid[static_cast<size_t>(z) * bumpy.width + x]; };
  // Halfway along a cell's edge the surface is the mean of its ends, whichever triangle holds it.
  const Vec3 edgeMid = (at(4, 3) + at(5, 3)) * 0.5f;
  const Vec3 mirroredX = o + Vec3{-1, 0, 1};
  struct Case {
    const char* name;
    Vec3 eye;
    bool above;
  };
  const Case cases[] = {
      {"just over the bump", at(4, 3) + Vec3{0, 0.01f, 0}, true},
      {"just under the bump", at(4, 3) - Vec3{0, 0.01f, 0}, false},
      {"just over its slope", edgeMid + Vec3{0, 0.01f, 0}, true},
      {"just under its slope", edgeMid - Vec3{0, 0.01f, 0}, false},
      {"over the far corner", at(8, 6) + Vec3{0, 0.01f, 0}, true},
      {"mid cell, high", o + Vec3{3.3f, 10, 7.1f}, true},
      {"beyond the +X edge", at(8, 3) + Vec3{0.1f, 10, 0}, false},
      {"before the -Z edge", at(4, 0) + Vec3{0, 10, -0.1f}, false},
      {"beyond the +Z edge", at(2, 6) + Vec3{0, 10, 0.1f}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AboveHeightField(bumpy.grid, bumpy.width, bumpy.length, c.eye), c.above) << c.name;

  // The same field mirrored (laid along -X, or -Z): its top is its back, so never "above".
  for (const Vec3 flip : {Vec3{-1, 1, 1}, Vec3{1, 1, -1}}) {
    std::vector<Vec3> mirrored = bumpy.grid;
    for (Vec3& p : mirrored)
      p = o + (p - o) * flip;
    for (const Vec3 eye :
         {o + Vec3{-3, 20, 3}, o + Vec3{3, 20, -3}, o + Vec3{3, 20, 3}, mirroredX + Vec3{0, 20, 0}})
      EXPECT_FALSE(AboveHeightField(mirrored, bumpy.width, bumpy.length, eye))
          << "flip " << flip.x << "," << flip.z << " eye " << eye.x << "," << eye.z;
  }
}

// A ray a little below the bound, cast from the eye in any direction, reaches the ground before it leaves
// the field; and the bound is not much below the field's real rim.
TEST(TerrainMesh, RaysBelowTheHorizonBoundMeetTheSurface) {
  // Rolling hills with a tall ridge along the far edge, so some eyes see the rim above them; a basin, whose
  // whole rim is above an eye at its bottom; and a coarse pit whose rim is lowest at its farthest corner.
  const Field fields[] = {
      MakeField(25, 25, 2, [](int x, int z) { return Hills(x, z) + (z >= 22 ? 12.0f : 0.0f); }),
      MakeField(
          25, 25, 2,
          [](int x, int z) { return 0.05f * static_cast<float>((x - 12) * (x - 12) + (z - 12) * (z - 12)); }),
      MakeField(3, 3, 20,
                [](int x, int z) {
                  const float heights[3][3] = {{20, 15, 15}, {15, 0, 12}, {15, 12, 8}};
                  return heights[z][x];
                }),
  };
  struct EyeCase {
    int field;
    float x, z, lift;  // in world units from the field's origin; lift above the surface
  };
  const EyeCase eyes[] = {{0, 24, 24, 1.5f}, {0, 3, 4, 0.5f},  {0, 45, 10, 2}, {0, 20, 30, 60},
                          {0, 10, 40, 0.3f}, {0, 47.5f, 1, 4}, {0, 2, 24, 1},  {1, 24, 24, 1},
                          {1, 30, 20, 0.5f}, {1, 24, 24, 40},  {2, 22, 22, 1}};
  for (const EyeCase& e : eyes) {
    const Field& f = fields[e.field];
    const float extentX = (f.width - 1) * f.spacing, extentZ = (f.length - 1) * f.spacing;
    const Vec3 eye{f.origin.x + e.x, 0, f.origin.z + e.z};
    const Vec3 eyeAt{eye.x, SurfaceHeight(f, eye.x, eye.z) + e.lift, eye.z};
    SCOPED_TRACE(testing::Message() << "field " << e.field << ", eye at " << e.x << ", " << e.z << " lifted "
                                    << e.lift);
    ASSERT_TRUE(AboveHeightField(f.grid, f.width, f.length, eyeAt));
    const float bound = HorizonBelow(f.grid, f.width, f.length, eyeAt);

    // The lowest sine at which the eye sees the rim, from a fine walk round it.
    float rimLowest = 1;
    auto rimPoint = [&](float wx, float wz) {
      const Vec3 d = Vec3{wx, SurfaceHeight(f, wx, wz), wz} - eyeAt;
      rimLowest = std::min(rimLowest, d.y / glm::length(d));
    };
    for (int k = 0; k <= 2000; ++k) {
      const float t = static_cast<float>(k) / 2000;
      rimPoint(f.origin.x + t * extentX, f.origin.z);
      rimPoint(f.origin.x + t * extentX, f.origin.z + extentZ);
      rimPoint(f.origin.x, f.origin.z + t * extentZ);
      rimPoint(f.origin.x + extentX, f.origin.z + t * extentZ);
    }
    EXPECT_LE(bound, rimLowest + 1e-4f);
    EXPECT_GE(bound, rimLowest - 0.1f) << "the bound hides far less sky than the ground does";

    // The renderer culls sky a little below the bound; those rays must all hit the ground.
    const float sine = std::max(bound - 0.02f, -0.999f);
    const float climb = sine / std::sqrt(1 - sine * sine);  // rise per unit of horizontal travel
    for (int k = 0; k < 90; ++k) {
      const float azimuth = 2 * kPi * static_cast<float>(k) / 90;
      const Vec2 dir{std::cos(azimuth), std::sin(azimuth)};
      // Horizontal distance to where the ray leaves the footprint.
      float exit = 1e9f;
      const float lo[2] = {f.origin.x, f.origin.z}, hi[2] = {f.origin.x + extentX, f.origin.z + extentZ};
      const float start[2] = {eye.x, eye.z};
      for (int axis = 0; axis < 2; ++axis)
        if (std::abs(dir[axis]) > 1e-6f)
          exit = std::min(exit, ((dir[axis] > 0 ? hi[axis] : lo[axis]) - start[axis]) / dir[axis]);
      bool met = false;
      for (int s = 1; s <= 4000 && !met; ++s) {
        const float d = exit * std::min(static_cast<float>(s) / 4000, 1 - 1e-6f);
        const float wx = eye.x + dir.x * d, wz = eye.z + dir.y * d;
        met = eyeAt.y + climb * d <= SurfaceHeight(f, wx, wz);
      }
      EXPECT_TRUE(met) << "ray at azimuth " << azimuth << " leaves the field above the ground";
    }
  }
}

TEST(TerrainMesh, PickKeepsNeighboursWithinOneLevel) {
  // A bowl: every full chunk has the same, strictly growing errors.
  const Field f =
      MakeField(49, 49, 1, [](int x, int z) { return 0.01f * static_cast<float>(x * x + z * z); });
  const TerrainMesh mesh = BuildTerrainMesh(f.grid, f.width, f.length, 16);
  ASSERT_EQ(mesh.columns, 3);
  ASSERT_EQ(mesh.rows, 3);
  const std::vector<TerrainMeshLevel>& errors = mesh.chunks[0].levels;
  ASSERT_EQ(errors.size(), 5u);
  for (size_t c = 1; c < mesh.chunks.size(); ++c)
    for (size_t l = 0; l < errors.size(); ++l)
      ASSERT_NEAR(mesh.chunks[c].levels[l].error, errors[l].error, 1e-3f);
  for (size_t l = 1; l < errors.size(); ++l)
    ASSERT_GT(errors[l].error, errors[l - 1].error * 1.5f);

  constexpr float kPixelsPerUnit = 467.6537f;  // 540 pixels high, 60 degrees
  constexpr float kMaxPixels = 2;
  // A distance at which chunk errors alone pick `level`.
  auto distanceFor = [&](int level) {
    const float perPixel = kPixelsPerUnit / kMaxPixels;
    if (level == 0) return 0.5f * errors[1].error * perPixel;
    if (level == 4) return 2 * errors[4].error * perPixel;
    return std::sqrt(errors[static_cast<size_t>(level)].error *
                     errors[static_cast<size_t>(level) + 1].error) *
           perPixel;
  };
  struct PickCase {
    const char* name;
    std::vector<int> wanted, expected;  // row by row
  };
  const PickCase cases[] = {
      {"already within one", {2, 3, 2, 3, 4, 3, 2, 3, 2}, {2, 3, 2, 3, 4, 3, 2, 3, 2}},
      {"one fine chunk in the middle", {4, 4, 4, 4, 0, 4, 4, 4, 4}, {2, 1, 2, 1, 0, 1, 2, 1, 2}},
      {"one fine corner", {0, 4, 4, 4, 4, 4, 4, 4, 4}, {0, 1, 2, 1, 2, 3, 2, 3, 4}},
      {"the other corner", {4, 4, 4, 4, 4, 4, 4, 4, 0}, {4, 3, 2, 3, 2, 1, 2, 1, 0}},
      {"two apart only", {1, 3, 3, 3, 3, 3, 3, 3, 3}, {1, 2, 3, 2, 3, 3, 3, 3, 3}},
  };
  for (const PickCase& pc : cases) {
    std::vector<float> distances;
    for (int level : pc.wanted)
      distances.push_back(distanceFor(level));
    std::vector<int> levels{7, 7};  // stale contents are replaced
    PickTerrainLevels(mesh, distances, kPixelsPerUnit, kMaxPixels, levels);
    EXPECT_EQ(levels, pc.expected) << pc.name;
  }

  // From an eye over one corner, as the renderer measures: far chunks coarser, never finer, than near.
  const Vec3 eye = f.grid[0] + Vec3{0, 3, 0};
  std::vector<float> distances;
  for (const TerrainMeshChunk& chunk : mesh.chunks)
    distances.push_back(std::max(glm::length(chunk.centre - eye) - chunk.radius, 0.0f));
  std::vector<int> levels;
  PickTerrainLevels(mesh, distances, kPixelsPerUnit, kMaxPixels, levels);
  ASSERT_EQ(levels.size(), mesh.chunks.size());
  for (size_t a = 0; a < levels.size(); ++a)
    for (size_t b = 0; b < levels.size(); ++b)
      if (distances[a] < distances[b]) {
        EXPECT_LE(levels[a], levels[b]) << a << " nearer than " << b;
      }
  EXPECT_EQ(levels[0], 0);
  EXPECT_GT(levels[8], levels[0]);
  for (size_t c = 0; c < levels.size(); ++c)
    if (levels[c] > 0) {
      EXPECT_LT(errors[static_cast<size_t>(levels[c])].error * kPixelsPerUnit / std::max(distances[c], 1e-3f),
                kMaxPixels);
    }
}

}  // namespace
}  // namespace wf
