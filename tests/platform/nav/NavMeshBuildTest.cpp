// The Recast build on its own: triangles and settings in, a Detour mesh or the reason there is none out,
// with no world, crowd or scene around it.
#include "platform/nav/detail/NavMeshBuild.h"

#include <DetourNavMesh.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace wf {
namespace {

struct Triangles {
  std::vector<Vec3> vertices;
  std::vector<int> indices;

  Triangles& Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const int base = static_cast<int>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    return *this;
  }
  Triangles& Floor(float size, float y = 0) {
    return Quad({0, y, 0}, {0, y, size}, {size, y, size}, {size, y, 0});
  }
};

struct Tiles {
  int count = 0;
  int polygons = 0;
};
Tiles CountTiles(const dtNavMesh& mesh) {
  Tiles tiles;
  for (int i = 0; i < mesh.getMaxTiles(); ++i)
    if (const dtMeshTile* tile = mesh.getTile(i); tile && tile->header) {
      ++tiles.count;
      tiles.polygons += tile->header->polyCount;
    }
  return tiles;
}

TEST(NavMeshBuild, GivesAMeshOrSaysWhyThereIsNone) {
  NavMeshBuildSettings fine;  // small tiles: a 0.8 m tile side
  fine.cellSize = 0.05f;
  fine.tileSize = 16;
  struct Case {
    const char* name;
    Triangles input;
    NavMeshBuildSettings settings;
    int tiles;            // 0: no mesh
    const char* problem;  // the start of what the build reports, or "" for nothing
  };
  Triangles badIndex = Triangles().Floor(10);
  badIndex.indices.back() = 99;
  Triangles notFinite = Triangles().Floor(10);
  notFinite.vertices[1].x = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"a floor of four tiles", Triangles().Floor(30), {}, 4, ""},
      {"a wall alone is too steep to walk",
       Triangles().Quad({0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {5, 0, 0}),
       {},
       0,
       ""},
      {"nothing at all", Triangles(), {}, 0, ""},
      {"an index out of range", badIndex, {}, 0, "a triangle index is out of range"},
      {"more tiles than a mesh holds", Triangles().Floor(200), fine, 0, "the level needs 62500 tiles"},
      // Found by fuzzing: a collider 8.9e20 m out once overflowed the tile count before it was checked.
      {"a floor so far out that the tiles outnumber an int",
       Triangles().Floor(10).Quad({8.9e20f, 0, 0}, {8.9e20f, 0, 40}, {8.9e20f + 4e15f, 0, 40},
                                  {8.9e20f + 4e15f, 0, 0}),
       {},
       0,
       "the level needs "},
      {"a vertex that is not a number", notFinite, {}, 0, "a collider's vertex is not a finite number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavMeshBuildResult built = BuildNavMesh(c.input.vertices, c.input.indices, c.settings);
    EXPECT_EQ(built.problem.substr(0, std::strlen(c.problem)), c.problem) << built.problem;
    if (c.problem[0] == 0) {
      EXPECT_EQ(built.problem, "");
    }
    ASSERT_EQ(built.mesh != nullptr, c.tiles > 0);
    if (!built.mesh) continue;
    Tiles tiles = CountTiles(*built.mesh);
    EXPECT_EQ(tiles.count, c.tiles);
    EXPECT_GT(tiles.polygons, 0);
  }
}

// The tiles are built on several threads; the mesh must not depend on which finished first.
TEST(NavMeshBuild, TheSameTrianglesGiveTheSameMeshByteForByte) {
  Triangles level = Triangles().Floor(60);
  level.Quad({10, 0, 20}, {10, 3, 20}, {50, 3, 20}, {50, 0, 20});  // a wall across the field
  NavMeshBuildResult first = BuildNavMesh(level.vertices, level.indices, {});
  NavMeshBuildResult second = BuildNavMesh(level.vertices, level.indices, {});
  ASSERT_TRUE(first.mesh && second.mesh);
  const dtNavMesh& one = *first.mesh;
  const dtNavMesh& other = *second.mesh;
  ASSERT_EQ(one.getMaxTiles(), other.getMaxTiles());
  int compared = 0;
  for (int i = 0; i < one.getMaxTiles(); ++i) {
    const dtMeshTile* a = one.getTile(i);
    const dtMeshTile* b = other.getTile(i);
    ASSERT_EQ(a->dataSize, b->dataSize) << "tile " << i;
    if (a->dataSize == 0) continue;
    EXPECT_EQ(std::memcmp(a->data, b->data, a->dataSize), 0) << "tile " << i;
    ++compared;
  }
  EXPECT_GE(compared, 4);
}

}  // namespace
}  // namespace wf
