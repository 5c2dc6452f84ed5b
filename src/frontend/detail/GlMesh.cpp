/*
 * Keeps a mesh's vertices and indices in GL buffers and draws them many times over from a separate
 * instance buffer. Upload must come before any draw, and DrawInstances expects the caller to have
 * bound the instance buffer to GL_ARRAY_BUFFER. Attribute pointers remember whichever buffer is
 * bound when they are set, so the order of binds matters throughout.
 */
#include "frontend/detail/GlMesh.h"

#include "frontend/DrawList.h"

namespace wf {

void FloatAttribute(GLuint index, GLint floats, GLsizei stride, size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, floats, GL_FLOAT, GL_FALSE, stride, BufferOffset(offset));
}

void MakeVertexArray(GLuint& vao, GLuint& vbo, GLuint* ibo) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  // The index buffer binding belongs to the bound vertex array, so `vao` has to be bound before
  // this.
  if (ibo) {
    glGenBuffers(1, ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
  }
}

// Needs a normal for every position, as both are read by the same index. A repeated upload keeps
// the GL names and replaces the buffers' contents.
void GlMesh::Upload(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
                    const std::vector<uint32_t>& indices) {
  if (!vao) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
  }
  std::vector<float> interleaved;
  interleaved.reserve(positions.size() * 6);
  for (size_t i = 0; i < positions.size(); ++i) {
    interleaved.insert(interleaved.end(), {positions[i].x, positions[i].y, positions[i].z, normals[i].x,
                                           normals[i].y, normals[i].z});
  }
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
               interleaved.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  FloatAttribute(0, 3, 6 * sizeof(float), 0);
  FloatAttribute(1, 3, 6 * sizeof(float), 3 * sizeof(float));
  // Unbinding keeps a later index buffer bind from changing this mesh's vertex array.
  glBindVertexArray(0);
  indexCount = static_cast<GLsizei>(indices.size());
}

void GlMesh::Release() {
  if (!vao) return;
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ibo);
  glDeleteVertexArrays(1, &vao);
  // Zeroed names make a second Release do nothing and let Upload create new objects.
  vao = vbo = ibo = 0;
}

void GlMesh::DrawInstances(size_t first, GLsizei count) const {
  glBindVertexArray(vao);
  // The float offsets fix the layout of Instance: 16 for the model matrix, 9 for the normal matrix
  // from 16, 4 for the colour from 25, and the mode at 29.
  const auto at = [&](size_t floats) { return first * sizeof(Instance) + floats * sizeof(float); };
  const GLsizei stride = sizeof(Instance);
  // A matrix takes one attribute per column, here locations 2 to 5. The divisor of 1 moves on once
  // per instance instead of once per vertex.
  for (GLuint c = 0; c < 4; ++c) {
    FloatAttribute(kModelAttribute + c, 4, stride, at(size_t{c} * 4));
    glVertexAttribDivisor(kModelAttribute + c, 1);
  }
  for (GLuint c = 0; c < 3; ++c) {
    FloatAttribute(kNormalMatrixAttribute + c, 3, stride, at(16 + c * 3));
    glVertexAttribDivisor(kNormalMatrixAttribute + c, 1);
  }
  FloatAttribute(kColorAttribute, 4, stride, at(25));
  glVertexAttribDivisor(kColorAttribute, 1);
  FloatAttribute(kModeAttribute, 1, stride, at(29));
  glVertexAttribDivisor(kModeAttribute, 1);
  glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, count);
}

}  // namespace wf
