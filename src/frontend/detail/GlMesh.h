// GL meshes: the vertex arrays and buffers the renderer draws its primitives, outlines, sky and
// terrains from. Included only by the front end's .cpp files (it brings in the GL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/Primitives.h"
#include "frontend/detail/Gl.h"

namespace wf {

// A byte offset into the bound buffer in the pointer form GL's draw and attribute calls take it.
inline const void* BufferOffset(size_t bytes) {
  return reinterpret_cast<const void*>(bytes);  // NOLINT(performance-no-int-to-ptr): GL's offset form
}

// Turns on attribute `index` of the bound vertex array: `floats` floats at byte `offset` of each
// `stride`-byte vertex (or instance) of the bound GL_ARRAY_BUFFER.
void FloatAttribute(GLuint index, GLint floats, GLsizei stride, size_t offset);

// Makes a vertex array with a vertex buffer of its own (and an index buffer, given `ibo`), and leaves
// both bound for its attributes to be set up.
void MakeVertexArray(GLuint& vao, GLuint& vbo, GLuint* ibo = nullptr);

// Where the mesh shader reads each instance's model matrix, normal matrix, colour and look (Instance).
constexpr GLuint kModelAttribute = 2, kNormalMatrixAttribute = 6, kColorAttribute = 9, kModeAttribute = 10;

// A mesh of positions and normals with an index buffer, drawn whole or as instances.
struct GlMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;

  // Uploads the mesh, interleaving each position with its normal (attributes 0 and 1).
  void Upload(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
              const std::vector<uint32_t>& indices);
  void Upload(const MeshData& mesh) { Upload(mesh.positions, mesh.normals, mesh.indices); }
  // One draw of the whole mesh; instance attributes, when off, read their constant values.
  void Draw() const {
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
  }
  // `count` instances from the bound GL_ARRAY_BUFFER, starting at instance `first` (GL 3.3 and GLES 3.0
  // have no base instance: the attributes are pointed at it instead).
  void DrawInstances(size_t first, GLsizei count) const;
  void Release();
};

}  // namespace wf
