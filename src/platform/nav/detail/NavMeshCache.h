// NavMeshCache: the built navigation mesh kept on disk between runs, keyed by a hash of what it was built
// from (triangles, build settings, the file format and Detour's tile version). The Recast build is most
// of a level's start-up and its input only changes with the content, so NavMeshSystem builds once and
// reads the file afterwards. A file is never trusted as it stands: header, sizes, the input hash it
// claims, a checksum of its tiles and Detour's own checks must all pass, or it counts as missing.
// Names Detour's mesh type: include it from .cpp files only, never from a public header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/detail/CacheFile.h"
#include "platform/nav/NavMeshBuildSettings.h"
#include "platform/nav/detail/NavMeshBuild.h"

namespace wf {

// Bump when the build or the file layout changes in a way the hash of the input cannot see.
constexpr std::uint32_t kNavMeshCacheFormat = 1;

std::uint64_t NavMeshInputHash(const std::vector<Vec3>& vertices, const std::vector<int>& triangles,
                               const NavMeshBuildSettings& settings);

// The file for one input within `directory`.
std::string NavMeshCachePath(const std::string& directory, std::uint64_t inputHash);

// The mesh as a file's bytes, claiming `inputHash`.
std::vector<unsigned char> SaveNavMesh(const dtNavMesh& mesh, std::uint64_t inputHash);
// The mesh back from a file's bytes; null with the reason in `problem` unless every check passes.
NavMeshBuildResult LoadNavMesh(const std::vector<unsigned char>& bytes, std::uint64_t inputHash);

}  // namespace wf
