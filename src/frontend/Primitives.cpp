#include "frontend/Primitives.h"

#include <algorithm>
#include <cmath>

namespace wf {

namespace {

void AddTriangle(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c) {
  mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

uint32_t AddVertex(MeshData& mesh, Vec3 position, Vec3 normal) {
  mesh.positions.push_back(position);
  mesh.normals.push_back(glm::normalize(normal));
  return static_cast<uint32_t>(mesh.positions.size() - 1);
}

// A flat quad a-b-c-d, wound so that the normal points out.
void AddQuad(MeshData& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
  const Vec3 normal = glm::cross(b - a, c - a);
  const uint32_t i = AddVertex(mesh, a, normal);
  AddVertex(mesh, b, normal);
  AddVertex(mesh, c, normal);
  AddVertex(mesh, d, normal);
  AddTriangle(mesh, i, i + 1, i + 2);
  AddTriangle(mesh, i, i + 2, i + 3);
}

// A disc of `slices` at height y facing up (+1) or down (-1).
void AddDisc(MeshData& mesh, float y, float facing, int slices) {
  const Vec3 normal{0, facing, 0};
  const uint32_t centre = AddVertex(mesh, {0, y, 0}, normal);
  for (int i = 0; i <= slices; ++i) {
    const float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
    AddVertex(mesh, {0.5f * std::cos(angle), y, 0.5f * std::sin(angle)}, normal);
  }
  for (int i = 0; i < slices; ++i) {
    const uint32_t a = centre + 1 + i, b = centre + 2 + i;
    // Angles grow from +X towards +Z; seen from above that runs the other way round from the winding
    // rule, so the upward disc takes b before a.
    if (facing > 0)
      AddTriangle(mesh, centre, b, a);
    else
      AddTriangle(mesh, centre, a, b);
  }
}

}  // namespace

MeshData MakeBoxMesh() {
  MeshData mesh;
  const float h = 0.5f;
  AddQuad(mesh, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h});      // +X
  AddQuad(mesh, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-h, -h, -h});  // -X
  AddQuad(mesh, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h});      // +Y
  AddQuad(mesh, {-h, -h, h}, {-h, -h, -h}, {h, -h, -h}, {h, -h, h});  // -Y
  AddQuad(mesh, {h, -h, h}, {h, h, h}, {-h, h, h}, {-h, -h, h});      // +Z
  AddQuad(mesh, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h});  // -Z
  return mesh;
}

MeshData MakeSphereMesh(int slices, int stacks) {
  MeshData mesh;
  for (int stack = 0; stack <= stacks; ++stack) {
    const float polar = kPi * static_cast<float>(stack) / static_cast<float>(stacks);  // 0 at the top
    for (int slice = 0; slice <= slices; ++slice) {
      const float azimuth = 2 * kPi * static_cast<float>(slice) / static_cast<float>(slices);
      const Vec3 n{std::sin(polar) * std::cos(azimuth), std::cos(polar), std::sin(polar) * std::sin(azimuth)};
      mesh.positions.push_back(n * 0.5f);
      mesh.normals.push_back(n);
    }
  }
  const uint32_t row = static_cast<uint32_t>(slices + 1);
  for (int stack = 0; stack < stacks; ++stack) {
    for (int slice = 0; slice < slices; ++slice) {
      const uint32_t a = stack * row + slice, b = a + 1, c = a + row, d = c + 1;
      if (stack != 0) AddTriangle(mesh, a, b, c);
      if (stack != stacks - 1) AddTriangle(mesh, b, d, c);
    }
  }
  return mesh;
}

MeshData MakeCylinderMesh(int slices) {
  MeshData mesh;
  for (int i = 0; i <= slices; ++i) {
    const float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
    const Vec3 n{std::cos(angle), 0, std::sin(angle)};
    AddVertex(mesh, n * 0.5f + Vec3{0, -0.5f, 0}, n);
    AddVertex(mesh, n * 0.5f + Vec3{0, 0.5f, 0}, n);
  }
  for (int i = 0; i < slices; ++i) {
    const uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
    AddTriangle(mesh, a, b, c);
    AddTriangle(mesh, b, d, c);
  }
  AddDisc(mesh, 0.5f, 1, slices);
  AddDisc(mesh, -0.5f, -1, slices);
  return mesh;
}

MeshData MakeConeMesh(int slices) {
  MeshData mesh;
  // The side's normal leans up by the slope: radius 0.5 over height 1.
  const float lean = 0.5f;
  for (int i = 0; i < slices; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(slices);
    const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(slices);
    const float am = 0.5f * (a0 + a1);
    const uint32_t base0 = AddVertex(mesh, {0.5f * std::cos(a0), -0.5f, 0.5f * std::sin(a0)},
                                     {std::cos(a0), lean, std::sin(a0)});
    const uint32_t base1 = AddVertex(mesh, {0.5f * std::cos(a1), -0.5f, 0.5f * std::sin(a1)},
                                     {std::cos(a1), lean, std::sin(a1)});
    const uint32_t tip = AddVertex(mesh, {0, 0.5f, 0}, {std::cos(am), lean, std::sin(am)});
    AddTriangle(mesh, base0, tip, base1);
  }
  AddDisc(mesh, -0.5f, -1, slices);
  return mesh;
}

MeshData MakePlaneMesh() {
  MeshData mesh;
  AddQuad(mesh, {-0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f});
  return mesh;
}

MeshData MakeSilhouetteMesh(int corners) {
  MeshData mesh;
  // Normals in the outline's own frame (x across, y along the shape's axis, z towards the eye): turned
  // out at the edges and to the eye in the middle, so the light falls across it as across the shape.
  if (corners <= 3) {
    AddVertex(mesh, {-0.5f, -0.5f, 0}, {-0.7f, 0.3f, 0.6f});
    AddVertex(mesh, {0.5f, -0.5f, 0}, {0.7f, 0.3f, 0.6f});
    AddVertex(mesh, {0, 0.5f, 0}, {0, 0.45f, 0.9f});
  } else if (corners == 4) {
    AddVertex(mesh, {-0.5f, -0.5f, 0}, {-0.7f, 0, 0.7f});
    AddVertex(mesh, {0.5f, -0.5f, 0}, {0.7f, 0, 0.7f});
    AddVertex(mesh, {0.5f, 0.5f, 0}, {0.7f, 0, 0.7f});
    AddVertex(mesh, {-0.5f, 0.5f, 0}, {-0.7f, 0, 0.7f});
  } else {
    // A fan about the middle, facing the eye there and edge-on at the rim, as a sphere does.
    AddVertex(mesh, {0, 0, 0}, {0, 0, 1});
    for (int i = 0; i < corners; ++i) {
      const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(corners);
      AddVertex(mesh, {0.5f * std::cos(a), 0.5f * std::sin(a), 0}, {std::cos(a), std::sin(a), 0});
    }
    for (uint32_t i = 1; i <= static_cast<uint32_t>(corners); ++i)
      AddTriangle(mesh, 0, i, i % static_cast<uint32_t>(corners) + 1);
    return mesh;
  }
  // A fan, counter-clockwise seen from +Z.
  for (uint32_t i = 1; i + 1 < mesh.positions.size(); ++i)
    AddTriangle(mesh, 0, i, i + 1);
  return mesh;
}

void AppendTurnedOutline(const MeshData& outline, const Mat4& model, const Vec3& eye, MeshData& out) {
  const Vec3 centre(model[3]);
  const Vec3 up(model[1]);
  const Vec3 side = glm::cross(up, eye - centre);
  // Seen straight along its axis the outline has no side to turn to: it keeps the model's own.
  const Vec3 across = glm::dot(side, side) > 1e-12f ? glm::normalize(side) : glm::normalize(Vec3(model[0]));
  const float width = std::max(glm::length(Vec3(model[0])), glm::length(Vec3(model[2])));
  const Vec3 axis = glm::normalize(up);
  const Vec3 toward = glm::normalize(glm::cross(across, up));
  const auto first = static_cast<uint32_t>(out.positions.size());
  for (size_t i = 0; i < outline.positions.size(); ++i) {
    const Vec3& p = outline.positions[i];
    const Vec3& n = outline.normals[i];
    out.positions.push_back(centre + across * (p.x * width) + up * p.y);
    out.normals.push_back(glm::normalize(across * n.x + axis * n.y + toward * n.z));
  }
  for (uint32_t index : outline.indices)
    out.indices.push_back(first + index);
}

std::vector<Vec3> SmoothNormals(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices) {
  std::vector<Vec3> normals(positions.size(), Vec3{0});
  for (size_t i = 0; i + 2 < indices.size(); i += 3) {
    const Vec3& a = positions[indices[i]];
    const Vec3 face = glm::cross(positions[indices[i + 1]] - a, positions[indices[i + 2]] - a);
    for (int k = 0; k < 3; ++k)
      normals[indices[i + k]] += face;
  }
  for (Vec3& n : normals) {
    const float length = glm::length(n);
    n = length > 1e-12f ? n / length : Vec3{0, 1, 0};
  }
  return normals;
}

}  // namespace wf
