/*
 * Turns a quantized Bullet tree into one block of bytes and back, working in memory only. Build
 * fills the inherited tree and Save copies it out behind two headers; Load stands in for Build
 * when bytes for the same triangles are at hand. Load checks from the outside in: file header,
 * checksum, counts, bounds and quantization, then each node and subtree header, and it replaces
 * the tree's arrays only at the end. One input hash ties the parts together: Save stamps it, Load
 * compares it and the file name carries it.
 */
#include "platform/physics/detail/TriangleBvhCache.h"

#include <fmt/format.h>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "platform/core/detail/CacheFile.h"

namespace wf::detail {

namespace {

constexpr char kMagic[4] = {'W', 'F', 'B', 'V'};

// Written and read as raw memory, so changing the order or type of a field changes the file layout
// and calls for a new kTriangleBvhCacheFormat.
struct FileHeader {
  char magic[4];
  std::uint32_t format;
  std::uint32_t bulletVersion;
  std::uint32_t nodeBytes;     // sizeof(btQuantizedBvhNode) when written
  std::uint32_t subtreeBytes;  // sizeof(btBvhSubtreeInfo) when written
  // Brings the six 4-byte fields to 24 bytes, so the 64-bit ones start aligned without a hidden
  // gap.
  std::uint32_t padding;
  std::uint64_t inputHash;
  std::uint64_t payloadSize;  // bytes after this header
  std::uint64_t payloadHash;
};

// The fixed part of the payload; the nodes and then the subtree headers follow.
struct TreeHeader {
  float localAabbMin[4], localAabbMax[4];
  float bvhAabbMin[4], bvhAabbMax[4], quantization[4];
  std::int32_t nodeCount;      // nodes in use
  std::int32_t nodeArraySize;  // nodes stored
  std::int32_t traversalMode;
  std::int32_t subtreeCount;
};

std::uint64_t HashOf(const unsigned char* data, std::size_t size) {
  CacheHasher h;
  h.Add(data, size);
  return h.value();
}

void Store(float (&out)[4], const btVector3& v) {
  std::memcpy(out, v.m_floats, sizeof(out));
}
btVector3 Take(const float (&in)[4]) {
  btVector3 v;
  std::memcpy(v.m_floats, in, sizeof(in));
  return v;
}
// Compares x, y and z only, although Store writes all four floats. The comparison is by bits, so
// 0.0 and -0.0 count as different.
bool SameBits(const btVector3& a, const float (&b)[4]) {
  return std::memcmp(a.m_floats, b, 3 * sizeof(float)) == 0;
}

void Append(std::vector<unsigned char>& out, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.insert(out.end(), bytes, bytes + size);
}

// A leaf packs its mesh part above this bit and its triangle index below it, with the sign bit
// left clear.
constexpr int kPartShift = 31 - MAX_NUM_PARTS_IN_BITS;

}  // namespace

// The `true` asks for quantized nodes, the only kind Save writes and Load restores.
void TriangleBvh::Build(btStridingMeshInterface& mesh, const btVector3& aabbMin, const btVector3& aabbMax) {
  build(&mesh, true, aabbMin, aabbMax);
}

// Needs a finished tree. The traversal mode is stored so that Load can compare it, not so that it
// can be set.
std::vector<unsigned char> TriangleBvh::Save(std::uint64_t inputHash, const btVector3& localAabbMin,
                                             const btVector3& localAabbMax) const {
  TreeHeader tree{};
  Store(tree.localAabbMin, localAabbMin);
  Store(tree.localAabbMax, localAabbMax);
  Store(tree.bvhAabbMin, m_bvhAabbMin);
  Store(tree.bvhAabbMax, m_bvhAabbMax);
  Store(tree.quantization, m_bvhQuantization);
  tree.nodeCount = m_curNodeIndex;
  tree.nodeArraySize = m_quantizedContiguousNodes.size();
  tree.traversalMode = static_cast<std::int32_t>(m_traversalMode);
  tree.subtreeCount = m_SubtreeHeaders.size();
  std::vector<unsigned char> payload;
  Append(payload, &tree, sizeof(tree));
  // An empty array has no element 0 to take the address of.
  if (tree.nodeArraySize > 0)
    Append(payload, &m_quantizedContiguousNodes[0],
           sizeof(btQuantizedBvhNode) * static_cast<std::size_t>(tree.nodeArraySize));
  if (tree.subtreeCount > 0)
    Append(payload, &m_SubtreeHeaders[0],
           sizeof(btBvhSubtreeInfo) * static_cast<std::size_t>(tree.subtreeCount));
  // Zeroed first, so the padding field has a fixed value in the output.
  FileHeader header{};
  std::memcpy(header.magic, kMagic, sizeof(kMagic));
  header.format = kTriangleBvhCacheFormat;
  header.bulletVersion = BT_BULLET_VERSION;
  header.nodeBytes = sizeof(btQuantizedBvhNode);
  header.subtreeBytes = sizeof(btBvhSubtreeInfo);
  header.inputHash = inputHash;
  header.payloadSize = payload.size();
  header.payloadHash = HashOf(payload.data(), payload.size());
  std::vector<unsigned char> bytes;
  bytes.reserve(sizeof(header) + payload.size());
  Append(bytes, &header, sizeof(header));
  bytes.insert(bytes.end(), payload.begin(), payload.end());
  return bytes;
}

bool TriangleBvh::Load(const std::vector<unsigned char>& bytes, std::uint64_t inputHash,
                       const std::vector<btScalar>& vertices, const std::vector<int>& indices,
                       btVector3& localAabbMin, btVector3& localAabbMax, std::string& problem) {
  // Lets each failed check set the reason and leave in one statement; `problem` is not touched on
  // success.
  auto reject = [&](const char* why) {
    problem = why;
    return false;
  };
  FileHeader header;
  if (bytes.size() < sizeof(header)) return reject("shorter than its header");
  std::memcpy(&header, bytes.data(), sizeof(header));
  if (std::memcmp(header.magic, kMagic, sizeof(kMagic)) != 0) return reject("not a collision tree file");
  if (header.format != kTriangleBvhCacheFormat || header.bulletVersion != BT_BULLET_VERSION ||
      header.nodeBytes != sizeof(btQuantizedBvhNode) || header.subtreeBytes != sizeof(btBvhSubtreeInfo))
    return reject("written by another version");
  if (header.inputHash != inputHash) return reject("built from other content");
  // The subtraction cannot wrap, because the size was checked above. Once this passes, hashing
  // payloadSize bytes stays inside the buffer.
  if (header.payloadSize != bytes.size() - sizeof(header))
    return reject("its size does not match its header");
  const unsigned char* payload = bytes.data() + sizeof(header);
  if (header.payloadHash != HashOf(payload, header.payloadSize)) return reject("its checksum does not match");
  TreeHeader tree;
  if (header.payloadSize < sizeof(tree)) return reject("its tree is cut off");
  std::memcpy(&tree, payload, sizeof(tree));

  // A build makes 2n - 1 nodes in an array of 2n for n triangles, and one subtree header at least.
  const int triangleCount = static_cast<int>(indices.size() / 3);
  const int vertexCount = static_cast<int>(vertices.size() / 3);
  // Triangle indices must fit below the part bits. The limit also keeps the doubled count in the
  // next check from overflowing an int.
  if (triangleCount < 1 || triangleCount >= (1 << kPartShift)) return reject("not a mesh it can hold");
  // Three triangles, for example, need 5 nodes in use and 6 stored.
  if (tree.nodeCount != 2 * triangleCount - 1 || tree.nodeArraySize != 2 * triangleCount)
    return reject("its node count does not match the mesh");
  if (tree.subtreeCount < 1 || tree.subtreeCount > tree.nodeCount)
    return reject("its subtree count is wrong");
  const std::size_t nodeBytes = sizeof(btQuantizedBvhNode) * static_cast<std::size_t>(tree.nodeArraySize);
  const std::size_t subtreeBytes = sizeof(btBvhSubtreeInfo) * static_cast<std::size_t>(tree.subtreeCount);
  if (header.payloadSize != sizeof(tree) + nodeBytes + subtreeBytes) return reject("its arrays are cut off");
  if (tree.traversalMode != static_cast<std::int32_t>(m_traversalMode)) return reject("another traversal");

  // The mesh's own bounds, as Bullet finds them (the extreme vertices; a triangle mesh has no margin).
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT),
      hi(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
  // Checks each index as it goes, which is what lets the leaf check below read vertices without
  // testing again.
  for (int index : indices) {
    if (index < 0 || index >= vertexCount) return reject("the mesh has an index out of range");
    const btVector3 v(vertices[3 * index], vertices[3 * index + 1], vertices[3 * index + 2]);
    lo.setMin(v);
    hi.setMax(v);
  }
  if (!SameBits(lo, tree.localAabbMin) || !SameBits(hi, tree.localAabbMax))
    return reject("its bounds are not the mesh's");
  // The quantization a build derives from those bounds.
  setQuantizationValues(lo, hi);
  if (!SameBits(m_bvhAabbMin, tree.bvhAabbMin) || !SameBits(m_bvhAabbMax, tree.bvhAabbMax) ||
      !SameBits(m_bvhQuantization, tree.quantization))
    return reject("its quantization is not the mesh's");

  QuantizedNodeArray nodes;
  nodes.resize(tree.nodeArraySize);
  std::memcpy(&nodes[0], payload + sizeof(tree), nodeBytes);
  BvhSubtreeInfoArray subtrees;
  subtrees.resize(tree.subtreeCount);
  std::memcpy(&subtrees[0], payload + sizeof(tree) + nodeBytes, subtreeBytes);

  // Each leaf holds one triangle, once, in the box a build quantizes for it; each inner node's two
  // children tile its range and its box holds theirs. Walked from the back, so children come first.
  std::vector<int> size(static_cast<std::size_t>(tree.nodeCount), 0);
  std::vector<bool> seen(static_cast<std::size_t>(triangleCount), false);
  for (int i = tree.nodeCount - 1; i >= 0; --i) {
    const btQuantizedBvhNode& node = nodes[i];
    // The sign tells the kinds apart: zero or more is a leaf's packed part and triangle, negative
    // is an inner node's escape index.
    if (node.m_escapeIndexOrTriangleIndex >= 0) {
      const int part = node.m_escapeIndexOrTriangleIndex >> kPartShift;
      const int triangle = node.m_escapeIndexOrTriangleIndex & ((1 << kPartShift) - 1);
      // The range test has to come before `seen` is read.
      if (part != 0 || triangle >= triangleCount || seen[triangle])
        return reject("a leaf is not one triangle");
      seen[triangle] = true;
      btVector3 min(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT),
          max(-BT_LARGE_FLOAT, -BT_LARGE_FLOAT, -BT_LARGE_FLOAT);
      for (int k = 0; k < 3; ++k) {
        const int v = indices[3 * triangle + k];
        const btVector3 p(vertices[3 * v], vertices[3 * v + 1], vertices[3 * v + 2]);
        min.setMin(p);
        max.setMax(p);
      }
      // Bullet widens a flat box the same way before it quantizes it.
      const btScalar minSide = btScalar(0.002), widen = btScalar(0.001);
      // A triangle lying flat at y = 3 has a side of 0 there, so its box becomes about 2.999 to
      // 3.001.
      for (int axis = 0; axis < 3; ++axis)
        if (max[axis] - min[axis] < minSide) {
          max[axis] += widen;
          min[axis] -= widen;
        }
      unsigned short qmin[3], qmax[3];
      // The last argument picks the rounding: minimums go down to an even number, maximums up to
      // an odd one, so the box never shrinks. A scaled 11.4 gives 10 as a minimum and 13 as a
      // maximum.
      quantize(qmin, min, 0);
      quantize(qmax, max, 1);
      if (std::memcmp(qmin, node.m_quantizedAabbMin, sizeof(qmin)) != 0 ||
          std::memcmp(qmax, node.m_quantizedAabbMax, sizeof(qmax)) != 0)
        return reject("a leaf's box is not its triangle's");
      size[i] = 1;
      continue;
    }
    // The escape index is the node count of the whole subtree, which a traversal skips when it
    // misses the box.
    const int escape = -node.m_escapeIndexOrTriangleIndex;
    const int left = i + 1;
    // The smallest inner node is itself plus two leaves, hence 3, and its subtree may not run past
    // the last node.
    if (escape < 3 || escape > tree.nodeCount - i || left >= tree.nodeCount)
      return reject("an inner node is cut off");
    // Nodes lie depth first: the left child follows its parent and the right child follows the
    // whole left subtree. With the root at 0 and a left subtree of 3 nodes, left is 1 and right is
    // 4; a single leaf there makes an escape of 5.
    const int right = left + size[left];
    if (size[left] == 0 || right >= tree.nodeCount || size[right] == 0 ||
        1 + size[left] + size[right] != escape)
      return reject("an inner node's children do not tile it");
    for (int axis = 0; axis < 3; ++axis)
      for (int child : {left, right})
        if (node.m_quantizedAabbMin[axis] > nodes[child].m_quantizedAabbMin[axis] ||
            node.m_quantizedAabbMax[axis] < nodes[child].m_quantizedAabbMax[axis])
          return reject("an inner node's box does not hold its children");
    size[i] = escape;
  }
  // A tree with two children per inner node and 2n - 1 nodes has n leaves. As no triangle repeats,
  // this also proves that none is missing.
  if (size[0] != tree.nodeCount) return reject("the root does not hold every node");
  for (int s = 0; s < tree.subtreeCount; ++s) {
    const btBvhSubtreeInfo& info = subtrees[s];
    // The index is range-checked before it is used to look up the size.
    if (info.m_rootNodeIndex < 0 || info.m_rootNodeIndex >= tree.nodeCount ||
        info.m_subtreeSize != size[info.m_rootNodeIndex])
      return reject("a subtree header does not match its subtree");
    const btQuantizedBvhNode& root = nodes[info.m_rootNodeIndex];
    if (std::memcmp(info.m_quantizedAabbMin, root.m_quantizedAabbMin, sizeof(info.m_quantizedAabbMin)) != 0 ||
        std::memcmp(info.m_quantizedAabbMax, root.m_quantizedAabbMax, sizeof(info.m_quantizedAabbMax)) != 0)
      return reject("a subtree header's box is not its root's");
  }

  // Every check has passed, so from here on the object and the caller's bounds are filled and
  // nothing can be rejected.
  m_useQuantization = true;
  m_curNodeIndex = tree.nodeCount;
  m_quantizedContiguousNodes.copyFromArray(nodes);
  m_SubtreeHeaders.copyFromArray(subtrees);
  m_subtreeHeaderCount = tree.subtreeCount;
  localAabbMin = Take(tree.localAabbMin);
  localAabbMax = Take(tree.localAabbMax);
  return true;
}

// Each array's length goes in before its data, so the same bytes split differently between
// vertices and indices do not form the same input. With the format and Bullet version hashed too,
// a change of either normally leads to a new file name.
std::uint64_t TriangleBvhInputHash(const std::vector<btScalar>& vertices, const std::vector<int>& indices) {
  CacheHasher h;
  h.AddValue(kTriangleBvhCacheFormat);
  h.AddValue(static_cast<std::uint32_t>(BT_BULLET_VERSION));
  h.AddValue(static_cast<std::uint64_t>(vertices.size()));
  h.Add(vertices.data(), vertices.size() * sizeof(btScalar));
  h.AddValue(static_cast<std::uint64_t>(indices.size()));
  h.Add(indices.data(), indices.size() * sizeof(int));
  return h.value();
}

// The hash is padded to 16 hex digits, so 255 gives collision-00000000000000ff.bin.
std::string TriangleBvhCachePath(const std::string& directory, std::uint64_t inputHash) {
  return (std::filesystem::path(directory) / fmt::format("collision-{:016x}.bin", inputHash)).string();
}

}  // namespace wf::detail
