/*
 * Converts a navigation mesh to and from a flat block of bytes, and makes the hash and file path
 * that identify its input; reading and writing the file is left to the caller. Saving writes a
 * header, then each tile as a size and Detour's raw data. Loading checks the header, the payload's
 * length and its checksum before it reads any tile, then rebuilds the mesh tile by tile. Save and
 * load must agree on this layout, so a change to one needs the other changed and the format number
 * raised.
 */
#include "platform/nav/detail/NavMeshCache.h"

#include <DetourNavMesh.h>

#include <fmt/format.h>
#include <cstring>
#include <filesystem>

namespace wf {

namespace {

constexpr char kMagic[4] = {'W', 'F', 'N', 'M'};

// The fixed part at the front of a file; the tiles follow, each as its size and Detour's data.
struct FileHeader {
  // The struct is copied to the file as raw memory, so field order, padding and byte order are
  // part of the format.
  char magic[4];
  std::uint32_t format;
  std::uint32_t detourVersion;
  std::uint32_t tileCount;
  std::uint64_t inputHash;
  std::uint64_t payloadSize;  // bytes after this header
  std::uint64_t payloadHash;
  dtNavMeshParams params;
};

std::uint64_t HashOf(const unsigned char* data, size_t size) {
  CacheHasher h;
  h.Add(data, size);
  return h.value();
}

constexpr std::int64_t Align4(std::int64_t x) {
  // Rounds up to a multiple of 4, as Detour pads each section: 5 becomes 8 and 8 stays 8.
  return (x + 3) & ~std::int64_t{3};
}

// The size Detour's tile layout needs for the counts its header claims; a tile whose data is not
// exactly that long would make Detour read past it.
std::int64_t TileDataSize(const dtMeshHeader& h) {
  const int counts[] = {h.vertCount,       h.polyCount,      h.maxLinkCount, h.detailMeshCount,
                        h.detailVertCount, h.detailTriCount, h.bvNodeCount,  h.offMeshConCount};
  // A negative count gives -1, which no tile size can equal, so the caller rejects the tile.
  for (int c : counts)
    if (c < 0) return -1;
  // Summed in 64 bits, so that huge counts in a damaged header cannot wrap round to a plausible
  // size.
  return Align4(sizeof(dtMeshHeader)) + Align4(std::int64_t{12} * h.vertCount) +
         Align4(std::int64_t{sizeof(dtPoly)} * h.polyCount) +
         Align4(std::int64_t{sizeof(dtLink)} * h.maxLinkCount) +
         Align4(std::int64_t{sizeof(dtPolyDetail)} * h.detailMeshCount) +
         Align4(std::int64_t{12} * h.detailVertCount) + Align4(std::int64_t{4} * h.detailTriCount) +
         Align4(std::int64_t{sizeof(dtBVNode)} * h.bvNodeCount) +
         Align4(std::int64_t{sizeof(dtOffMeshConnection)} * h.offMeshConCount);
}

}  // namespace

std::uint64_t NavMeshInputHash(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                               const NavMeshBuildSettings& s) {
  CacheHasher h;
  h.AddValue(kNavMeshCacheFormat);
  h.AddValue(static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
  // The settings the mesh depends on; the crowd's size and agent radius are applied after loading.
  for (float f : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize, s.cellHeight})
    h.AddValue(f);
  h.AddValue(s.tileSize);
  // The counts go in before the arrays, so the hash also depends on where the vertices end and the
  // triangles begin.
  h.AddValue(static_cast<std::uint64_t>(vertices.size()));
  h.Add(vertices.data(), vertices.size() * sizeof(Vec3));
  h.AddValue(static_cast<std::uint64_t>(triangles.size()));
  h.Add(triangles.data(), triangles.size() * sizeof(int));
  return h.value();
}

std::string NavMeshCachePath(const std::string& directory, std::uint64_t inputHash) {
  // The hash is padded to 16 hex digits: 0x2a gives navmesh-000000000000002a.bin. Different hashes
  // therefore get different files.
  return (std::filesystem::path(directory) / fmt::format("navmesh-{:016x}.bin", inputHash)).string();
}

std::vector<unsigned char> SaveNavMesh(const dtNavMesh& mesh, std::uint64_t inputHash) {
  std::vector<unsigned char> payload;
  std::uint32_t tileCount = 0;
  for (int i = 0; i < mesh.getMaxTiles(); ++i) {
    const dtMeshTile* tile = mesh.getTile(i);
    // The mesh has room for a power of two of tiles, so some slots may be empty; they are left out
    // and not counted.
    if (!tile || !tile->header || tile->dataSize <= 0) continue;
    const std::uint32_t size = static_cast<std::uint32_t>(tile->dataSize);
    const auto* sizeBytes = reinterpret_cast<const unsigned char*>(&size);
    payload.insert(payload.end(), sizeBytes, sizeBytes + sizeof(size));
    payload.insert(payload.end(), tile->data, tile->data + tile->dataSize);
    ++tileCount;
  }
  FileHeader header{};
  std::memcpy(header.magic, kMagic, sizeof(kMagic));
  header.format = kNavMeshCacheFormat;
  header.detourVersion = DT_NAVMESH_VERSION;
  header.tileCount = tileCount;
  header.inputHash = inputHash;
  header.payloadSize = payload.size();
  // Covers the size prefixes as well as the tile data, but not the header.
  header.payloadHash = HashOf(payload.data(), payload.size());
  // Origin, tile size and limits, which LoadNavMesh needs to set up the mesh before it adds tiles.
  header.params = *mesh.getParams();
  std::vector<unsigned char> bytes(sizeof(header) + payload.size());
  std::memcpy(bytes.data(), &header, sizeof(header));
  if (!payload.empty()) std::memcpy(bytes.data() + sizeof(header), payload.data(), payload.size());
  return bytes;
}

NavMeshBuildResult LoadNavMesh(const std::vector<unsigned char>& bytes, std::uint64_t inputHash) {
  NavMeshBuildResult result;
  // Drops a partly filled mesh together with the tiles it already owns, so a caller never gets a
  // mesh along with a reason for refusal.
  auto reject = [&](std::string why) {
    result.mesh.reset();
    result.problem = std::move(why);
    return std::move(result);
  };
  FileHeader header;
  if (bytes.size() < sizeof(header)) return reject("shorter than its header");
  std::memcpy(&header, bytes.data(), sizeof(header));
  if (std::memcmp(header.magic, kMagic, sizeof(kMagic)) != 0) return reject("not a navigation mesh file");
  if (header.format != kNavMeshCacheFormat || header.detourVersion != DT_NAVMESH_VERSION)
    return reject("written by another version");
  if (header.inputHash != inputHash) return reject("built from other content");
  // The subtraction cannot wrap, as the length was checked against the header above.
  if (header.payloadSize != bytes.size() - sizeof(header))
    return reject("its size does not match its header");
  const unsigned char* payload = bytes.data() + sizeof(header);
  if (header.payloadHash != HashOf(payload, header.payloadSize)) return reject("its checksum does not match");

  result.mesh.reset(dtAllocNavMesh());
  if (!result.mesh || dtStatusFailed(result.mesh->init(&header.params)))
    return reject("Detour refused its settings");
  size_t at = 0;
  for (std::uint32_t t = 0; t < header.tileCount; ++t) {
    std::uint32_t size = 0;
    // Compares with what is left rather than adding to `at`, which never passes payloadSize. With
    // 100 bytes and `at` at 98, 2 are left, too few for a size.
    if (header.payloadSize - at < sizeof(size)) return reject("a tile is cut off");
    std::memcpy(&size, payload + at, sizeof(size));
    at += sizeof(size);
    if (size < sizeof(dtMeshHeader) || header.payloadSize - at < size) return reject("a tile is cut off");
    // Copied out because a tile's bytes need not be aligned for the struct.
    dtMeshHeader tileHeader;
    std::memcpy(&tileHeader, payload + at, sizeof(tileHeader));
    if (TileDataSize(tileHeader) != static_cast<std::int64_t>(size))
      return reject("a tile's size does not match it");
    // Detour keeps the tile's memory and frees it with the mesh.
    auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
    if (!data) return reject("out of memory");
    std::memcpy(data, payload + at, size);
    at += size;
    if (dtStatusFailed(result.mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
      // A refused tile is not owned by the mesh and must be freed here; those added before go with
      // the mesh in reject.
      dtFree(data);
      return reject("Detour refused a tile");
    }
  }
  // Leftover bytes mean that the tile count and the payload disagree.
  if (at != header.payloadSize) return reject("bytes left after the last tile");
  if (header.tileCount == 0) return reject("holds no tile");
  return result;
}

}  // namespace wf
