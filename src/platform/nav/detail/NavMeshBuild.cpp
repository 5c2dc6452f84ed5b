/*
 * Turns a triangle soup into a tiled Detour mesh. BuildNavMesh checks the input, marks which
 * triangles are flat enough to walk on, sorts them into a grid of tiles and runs BuildTile for
 * each tile on up to eight threads. Each worker writes only its own output slots, and the calling
 * thread adds the finished tiles to the mesh after joining them. Tile data belongs to its output
 * slot until the mesh accepts it. Failures travel as text: the first one ends up in the result,
 * even when other tiles made a usable mesh.
 */
#include "platform/nav/detail/NavMeshBuild.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iomanip>
#include <limits>
#include <sstream>
#include <string>
#include <thread>

namespace wf {

void FreeNavMesh::operator()(dtNavMesh* mesh) const {
  // Also releases the data of the tiles, since they are added with DT_TILE_FREE_DATA.
  dtFreeNavMesh(mesh);
}

// ---- The tiled mesh build ---------------------------------------------------------------------------

namespace {

// Set on walkable polygons; a polygon left with flags 0 matches no include mask, so Detour's
// default filter test rejects it.
constexpr unsigned short kWalkFlag = 1;
// Detour's own limit (DT_VERTS_PER_POLYGON); dtCreateNavMeshData refuses polygons with more.
constexpr int kMaxVertsPerPoly = 6;

// Recast reports through a context; keep its errors so a failed build can say why.
class BuildContext final : public rcContext {
 public:
  // True turns logging on; without it rcContext would not pass messages to doLog.
  BuildContext() : rcContext(true) {}
  std::string firstError;

 protected:
  void doLog(const rcLogCategory category, const char* message, const int) override {
    // Only the first error is kept, as the later ones tend to follow from it.
    if (category == RC_LOG_ERROR && firstError.empty()) firstError = message;
  }
};

// Read by all workers at once and never written by them. It owns nothing: the arrays live in
// BuildNavMesh and must outlast the threads.
struct TileInput {
  const float* vertices;
  int vertexCount;
  const int* triangles;        // the whole level's
  const unsigned char* areas;  // per triangle: walkable or not
  float minY, maxY;
};

// Null data with an empty error means the tile has nothing to walk on, which is not a failure.
// Non-null data comes from Detour's allocator and must go either to addTile or to dtFree.
struct TileOutput {
  unsigned char* data = nullptr;
  int size = 0;
  std::string error;
};

// Builds one tile's Detour data from the triangles that touch it (Recast's usual pipeline).
TileOutput BuildTile(const NavMeshBuildSettings& s, const TileInput& in,
                     const std::vector<int>& tileTriangles, int tx, int ty, const float* origin) {
  TileOutput out;
  if (tileTriangles.empty()) return out;
  BuildContext ctx;

  rcConfig cfg{};
  cfg.cs = s.cellSize;
  cfg.ch = s.cellHeight;
  cfg.walkableSlopeAngle = s.agentMaxSlope;
  // Rounding goes against the agent: height and radius up, climb down. With cells 0.2 high and 0.3
  // wide, height 1.9 becomes 10 cells, climb 0.5 becomes 2 and radius 0.5 becomes 2.
  cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
  cfg.walkableClimb = static_cast<int>(std::floor(s.agentMaxClimb / cfg.ch));
  cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
  // Recast wants this in cells: 12 world units are 48 cells of 0.25.
  cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
  cfg.maxSimplificationError = 1.3f;
  // Region areas are counted in cells, so their size in the world changes with cellSize.
  cfg.minRegionArea = 8 * 8;
  cfg.mergeRegionArea = 20 * 20;
  cfg.maxVertsPerPoly = kMaxVertsPerPoly;
  cfg.tileSize = s.tileSize;
  // The margin lets erosion and region building see the ground beyond the tile's edge, so
  // neighbouring tiles meet. A radius of 2 cells gives a border of 5, and a tile of 48 cells is
  // built as 58. BuildNavMesh computes the same border for its bins; change both together.
  cfg.borderSize = cfg.walkableRadius + 3;
  cfg.width = cfg.tileSize + cfg.borderSize * 2;
  cfg.height = cfg.tileSize + cfg.borderSize * 2;
  // Zero turns off height sampling inside polygons. A cell of 0.1 gives 0.6 and so 0; a cell of
  // 0.3 gives 1.8.
  cfg.detailSampleDist = cfg.cs * 6 < 0.9f ? 0 : cfg.cs * 6;
  cfg.detailSampleMaxError = cfg.ch * 1;

  const float tileWorld = s.tileSize * s.cellSize;
  // The tile's square plus its border on each side. The tile's ty counts along world z, as y is
  // up.
  cfg.bmin[0] = origin[0] + tx * tileWorld - cfg.borderSize * cfg.cs;
  cfg.bmin[1] = in.minY;
  cfg.bmin[2] = origin[2] + ty * tileWorld - cfg.borderSize * cfg.cs;
  cfg.bmax[0] = origin[0] + (tx + 1) * tileWorld + cfg.borderSize * cfg.cs;
  cfg.bmax[1] = in.maxY;
  cfg.bmax[2] = origin[2] + (ty + 1) * tileWorld + cfg.borderSize * cfg.cs;

  // Frees the intermediate results on every return path; stages not reached are still null, which
  // the Recast free functions accept.
  struct Owned {
    rcHeightfield* solid = nullptr;
    rcCompactHeightfield* chf = nullptr;
    rcContourSet* cset = nullptr;
    rcPolyMesh* pmesh = nullptr;
    rcPolyMeshDetail* dmesh = nullptr;
    ~Owned() {
      rcFreeHeightField(solid);
      rcFreeCompactHeightfield(chf);
      rcFreeContourSet(cset);
      rcFreePolyMesh(pmesh);
      rcFreePolyMeshDetail(dmesh);
    }
  } o;

  // Names the stage and adds Recast's first error if there is one, as in "regions: ...". Data is
  // still null at each call, so no tile memory is lost.
  auto fail = [&](const char* stage) {
    out.error = std::string(stage) + (ctx.firstError.empty() ? "" : ": " + ctx.firstError);
    return out;
  };

  o.solid = rcAllocHeightfield();
  if (!o.solid ||
      !rcCreateHeightfield(&ctx, *o.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
    return fail("heightfield");
  std::vector<int> tris;
  std::vector<unsigned char> areas;
  tris.reserve(tileTriangles.size() * 3);
  areas.reserve(tileTriangles.size());
  // Only the indices are gathered per tile; they still point into the level's whole vertex array.
  // Areas are pushed in the same order, as Recast pairs them by position.
  for (int t : tileTriangles) {
    const int* corners = in.triangles + static_cast<ptrdiff_t>(t) * 3;
    tris.insert(tris.end(), corners, corners + 3);
    areas.push_back(in.areas[t]);
  }
  if (!rcRasterizeTriangles(&ctx, in.vertices, in.vertexCount, tris.data(), areas.data(),
                            static_cast<int>(areas.size()), *o.solid, cfg.walkableClimb))
    return fail("rasterize");
  // This filter must come before the ledge filter: it marks low obstacles walkable again and would
  // otherwise undo ledges already removed.
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *o.solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *o.solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *o.solid);

  o.chf = rcAllocCompactHeightfield();
  if (!o.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *o.solid, *o.chf))
    return fail("compact heightfield");
  // Shrinks the ground by the agent's radius, so the mesh shows where an agent's centre may be. It
  // has to precede the distance field and regions, which are built from what remains.
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *o.chf)) return fail("erode");
  if (!rcBuildDistanceField(&ctx, *o.chf)) return fail("distance field");
  if (!rcBuildRegions(&ctx, *o.chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
    return fail("regions");

  o.cset = rcAllocContourSet();
  if (!o.cset || !rcBuildContours(&ctx, *o.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *o.cset))
    return fail("contours");
  if (o.cset->nconts == 0) return out;  // nothing walkable in this tile

  o.pmesh = rcAllocPolyMesh();
  if (!o.pmesh || !rcBuildPolyMesh(&ctx, *o.cset, cfg.maxVertsPerPoly, *o.pmesh)) return fail("polygon mesh");
  o.dmesh = rcAllocPolyMeshDetail();
  if (!o.dmesh || !rcBuildPolyMeshDetail(&ctx, *o.pmesh, *o.chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *o.dmesh))
    return fail("detail mesh");
  if (o.pmesh->npolys == 0) return out;
  // Mesh vertex indices are 16 bits wide. Checking here gives a message that names the setting to
  // change.
  if (o.pmesh->nverts >= 0xffff) return fail("too many vertices in one tile (lower tileSize)");

  for (int i = 0; i < o.pmesh->npolys; ++i)
    o.pmesh->flags[i] = o.pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;

  // These pointers borrow from the Recast meshes in `o`; dtCreateNavMeshData copies what it needs
  // into one block, so they may be freed on return.
  dtNavMeshCreateParams params{};
  params.verts = o.pmesh->verts;
  params.vertCount = o.pmesh->nverts;
  params.polys = o.pmesh->polys;
  params.polyAreas = o.pmesh->areas;
  params.polyFlags = o.pmesh->flags;
  params.polyCount = o.pmesh->npolys;
  params.nvp = o.pmesh->nvp;
  params.detailMeshes = o.dmesh->meshes;
  params.detailVerts = o.dmesh->verts;
  params.detailVertsCount = o.dmesh->nverts;
  params.detailTris = o.dmesh->tris;
  params.detailTriCount = o.dmesh->ntris;
  // Agent sizes are in world units here, not in the cells used by the Recast steps.
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.agentMaxClimb;
  // The tile's place in the grid, by which Detour finds its neighbours and links their edges.
  params.tileX = tx;
  params.tileY = ty;
  params.tileLayer = 0;
  rcVcopy(params.bmin, o.pmesh->bmin);
  rcVcopy(params.bmax, o.pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  if (!dtCreateNavMeshData(&params, &out.data, &out.size)) return fail("detour tile data");
  return out;
}

// The smallest number of bits whose power of two is at least v: 1 gives 0, 5 gives 3 and 8 gives
// 3. The caller's limit of 16384 tiles keeps it at 14 or less.
int NextPow2Log2(unsigned v) {
  int bits = 0;
  while ((1u << bits) < v)
    ++bits;
  return bits;
}

}  // namespace

// Meshes built here are kept on disk keyed by their input only: any change to what this file builds
// from the same input must bump kNavMeshCacheFormat (NavMeshCache.h), or players keep the old mesh.
NavMeshBuildResult BuildNavMesh(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                                const NavMeshBuildSettings& s) {
  NavMeshBuildResult result;
  const int triangleCount = static_cast<int>(triangles.size() / 3);
  // No geometry is not an error: the mesh stays null and the problem empty.
  if (triangleCount == 0 || vertices.empty()) return result;
  for (int index : triangles)
    if (index < 0 || index >= static_cast<int>(vertices.size())) {
      result.problem = "a triangle index is out of range; no navigation mesh built";
      return result;
    }

  // Bounds, and which triangles count as ground. Triangles may come wound either way, so the slope test
  // looks at the normal's vertical part whatever its sign.
  float bmin[3] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                   std::numeric_limits<float>::max()};
  float bmax[3] = {-bmin[0], -bmin[1], -bmin[2]};
  for (const Vec3& v : vertices)
    for (int a = 0; a < 3; ++a) {
      // A collider sized or placed past a float's range gives infinities and NaNs, which no bound or
      // tile index survives.
      if (!std::isfinite(v[a])) {
        result.problem = "a collider's vertex is not a finite number";
        return result;
      }
      bmin[a] = std::min(bmin[a], v[a]);
      bmax[a] = std::max(bmax[a], v[a]);
    }
  // The normal's vertical share is the cosine of the slope. With a limit of 45 degrees the bound
  // is about 0.707: a flat floor (1) passes, a 60 degree ramp (0.5) does not.
  const float walkableCos = std::cos(s.agentMaxSlope * kDegToRad);
  std::vector<unsigned char> areas(triangleCount, RC_NULL_AREA);
  for (int t = 0; t < triangleCount; ++t) {
    const int* corners = &triangles[static_cast<size_t>(t) * 3];
    const Vec3& a = vertices[corners[0]];
    const Vec3& b = vertices[corners[1]];
    const Vec3& c = vertices[corners[2]];
    const Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    // The length test keeps triangles without area from dividing by zero. Triangles that fail stay
    // RC_NULL_AREA but are still rasterized, so walls and steep slopes block the way.
    if (len > 1e-12f && std::fabs(n.y) / len > walkableCos) areas[t] = RC_WALKABLE_AREA;
  }

  const float tileWorld = s.tileSize * s.cellSize;
  // Counted in double and refused before any cast: a collider far out (or at infinity) spans more
  // tiles than an int holds.
  const double spanX = std::max(1.0, std::ceil((double{bmax[0]} - bmin[0]) / tileWorld));
  const double spanZ = std::max(1.0, std::ceil((double{bmax[2]} - bmin[2]) / tileWorld));
  // 128 by 128 tiles just pass; 200 by 100 are refused. The limit also keeps tileBits at 14 or
  // less.
  if (!(spanX * spanZ <= 16384.0)) {
    std::ostringstream needed;
    needed << std::fixed << std::setprecision(0) << spanX * spanZ;
    result.problem =
        "the level needs " + needed.str() + " tiles, more than 16384; raise tileSize or cellSize";
    return result;
  }
  const int tilesX = static_cast<int>(spanX);
  const int tilesZ = static_cast<int>(spanZ);
  const int tileBits = NextPow2Log2(static_cast<unsigned>(tilesX * tilesZ));
  // Tile and polygon numbers share a 32-bit reference with a salt that Detour wants at least 10
  // bits for, which leaves 22. 100 tiles take 7 bits and leave 15, or 32768 polygons a tile; 16384
  // tiles leave only 256.
  const int polyBits = 22 - tileBits;

  // Bin triangles by the tiles their bounds (widened by the tile border) touch.
  const int borderCells = static_cast<int>(std::ceil(s.agentRadius / s.cellSize)) + 3;
  const float border = borderCells * s.cellSize;
  std::vector<std::vector<int>> bins(static_cast<size_t>(tilesX) * tilesZ);
  for (int t = 0; t < triangleCount; ++t) {
    float tmin[2] = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    float tmax[2] = {-tmin[0], -tmin[1]};
    for (int k = 0; k < 3; ++k) {
      const Vec3& v = vertices[triangles[t * 3 + k]];
      tmin[0] = std::min(tmin[0], v.x);
      tmax[0] = std::max(tmax[0], v.x);
      tmin[1] = std::min(tmin[1], v.z);
      tmax[1] = std::max(tmax[1], v.z);
    }
    // A triangle goes into each tile its widened bounds reach, clamped to the grid. With tiles 10
    // wide, a border of 1 and bounds starting at 0, x from 9.5 to 12 gives tiles 0 to 1.
    const int x0 = std::max(0, static_cast<int>(std::floor((tmin[0] - border - bmin[0]) / tileWorld)));
    const int x1 =
        std::min(tilesX - 1, static_cast<int>(std::floor((tmax[0] + border - bmin[0]) / tileWorld)));
    const int z0 = std::max(0, static_cast<int>(std::floor((tmin[1] - border - bmin[2]) / tileWorld)));
    const int z1 =
        std::min(tilesZ - 1, static_cast<int>(std::floor((tmax[1] + border - bmin[2]) / tileWorld)));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        bins[z * tilesX + x].push_back(t);
  }

  // Tiles are independent: build them on a few threads, add them in a fixed order.
  static_assert(sizeof(Vec3) == sizeof(float) * 3, "vertices are passed to Recast as packed floats");
  // Recast rounds span tops up to whole cells from the bottom of the bounds. Starting the bounds a
  // hair above a whole number of cells below the lowest vertex keeps floors at the lowest height (and
  // whole cells above it) from being lifted by one cell through rounding.
  const float floorY = bmin[1] - 2 * s.cellHeight + 0.01f * s.cellHeight;
  // The extra height on top leaves headroom over the highest vertex.
  TileInput input{&vertices[0].x, static_cast<int>(vertices.size()), triangles.data(), areas.data(),
                  floorY,         bmax[1] + s.agentHeight + 1.0f};
  // Sized before the threads start and never resized, so workers can fill separate slots without a
  // lock.
  std::vector<TileOutput> outputs(bins.size());
  // hardware_concurrency may return 0 when the count is unknown.
  const unsigned hardware = std::max(1u, std::thread::hardware_concurrency());
  const int threadCount = static_cast<int>(std::min<size_t>(std::min(hardware, 8u), bins.size()));
  // Each worker takes every threadCount-th tile: with 3 threads and 8 tiles the first does 0, 3
  // and 6. The index maps back to the grid by row: with tilesX 4, tile 6 is x 2, z 1.
  auto work = [&](int first) {
    for (size_t i = first; i < bins.size(); i += threadCount)
      outputs[i] =
          BuildTile(s, input, bins[i], static_cast<int>(i) % tilesX, static_cast<int>(i) / tilesX, bmin);
  };
  if (threadCount <= 1) {
    work(0);
  } else {
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    for (int t = 0; t < threadCount; ++t)
      threads.emplace_back(work, t);
    // Outputs may be read only after all joins, and the workers use this function's locals by
    // reference.
    for (auto& thread : threads)
      thread.join();
  }

  dtNavMeshParams params{};
  // Must be the origin given to BuildTile, or the tiles would not lie where the grid expects them.
  rcVcopy(params.orig, bmin);
  params.tileWidth = tileWorld;
  params.tileHeight = tileWorld;
  params.maxTiles = 1 << tileBits;
  params.maxPolys = 1 << polyBits;
  std::unique_ptr<dtNavMesh, FreeNavMesh> mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&params))) {
    // No mesh has taken the tiles yet, so their data is freed here.
    for (auto& o : outputs)
      dtFree(o.data);
    return result;
  }
  std::string firstError;
  int added = 0;
  for (auto& o : outputs) {
    if (!o.error.empty() && firstError.empty()) firstError = o.error;
    if (!o.data) continue;
    // With this flag a successful add hands the data to the mesh; after a failed one it is still
    // ours to free.
    if (dtStatusFailed(mesh->addTile(o.data, o.size, DT_TILE_FREE_DATA, 0, nullptr))) {
      dtFree(o.data);
      if (firstError.empty()) firstError = "a tile did not fit the mesh";
      continue;
    }
    ++added;
  }
  if (!firstError.empty()) result.problem = "navigation mesh build: " + firstError;
  // With no tile added the result stays null and the empty mesh is freed on return.
  if (added > 0) result.mesh = std::move(mesh);
  return result;
}

}  // namespace wf
