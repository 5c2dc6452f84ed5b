// TriangleBvhCache: the collision tree of a large static triangle mesh (the level's terrain) kept on
// disk between runs. Bullet's build of that tree was a third of a headless start to the first frame,
// and its input only changes with the content, so a mesh reads the tree back when a file for exactly
// its triangles exists. A file is never trusted as it stands: header, sizes, the input hash it claims
// and a checksum must pass, and then every node must be a sound tree over exactly these triangles with
// the boxes a build gives them, or it counts as missing and the tree is built (and written) anew.
// Names Bullet types: include it from .cpp files of the physics layer only.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace wf::detail {

// Bump when the tree or the file layout changes in a way the hash of the input cannot see.
constexpr std::uint32_t kTriangleBvhCacheFormat = 1;
// Smaller meshes build faster than a file is read: only these are kept.
constexpr int kMinCachedTriangles = 2048;

// A tree Bullet queries as its own, filled by a build or from a file.
class TriangleBvh final : public btOptimizedBvh {
 public:
  // Bullet's own build, as btBvhTriangleMeshShape does it.
  void Build(btStridingMeshInterface& mesh, const btVector3& aabbMin, const btVector3& aabbMax);
  // The file's bytes, with the mesh's local bounds, claiming `inputHash`.
  std::vector<unsigned char> Save(std::uint64_t inputHash, const btVector3& localAabbMin,
                                  const btVector3& localAabbMax) const;
  // Fills the tree and the bounds from a file; false with the reason in `problem` unless every check
  // passes against the mesh (`vertices` xyz triples, `indices` triples).
  bool Load(const std::vector<unsigned char>& bytes, std::uint64_t inputHash,
            const std::vector<btScalar>& vertices, const std::vector<int>& indices, btVector3& localAabbMin,
            btVector3& localAabbMax, std::string& problem);
};

// The hash of a mesh's triangles and of what its tree depends on besides them.
std::uint64_t TriangleBvhInputHash(const std::vector<btScalar>& vertices, const std::vector<int>& indices);
// The file for one input within `directory`.
std::string TriangleBvhCachePath(const std::string& directory, std::uint64_t inputHash);

}  // namespace wf::detail
