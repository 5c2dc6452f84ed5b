// Primitives: the unit meshes the renderer draws MeshRenderer shapes with, built on the CPU once at
// start. Each fits the unit box centred on the origin (-0.5..0.5 on every axis), so a renderer's `size`
// scales it straight to its extents. Front faces wind so that (b - a) x (c - a) points out, as the
// colliders' triangles do. Used by Renderer (and by its tests, which check the shapes' extents).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Math.h"

namespace wf {

struct MeshData {
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;  // one per position, unit length
  std::vector<uint32_t> indices;
};

MeshData MakeBoxMesh();
MeshData MakeSphereMesh(int slices = 24, int stacks = 14);
MeshData MakeCylinderMesh(int slices = 24);
MeshData MakeConeMesh(int slices = 24);  // base at y = -0.5, tip at y = +0.5
MeshData MakePlaneMesh();                // the y = 0 square, facing +Y
// A flat outline in the z = 0 plane, facing +Z, for a shape too small on screen to show its depth; the
// renderer turns it to the eye. 3 corners: a cone's triangle (tip up); 4: a cylinder's rectangle; more:
// a sphere's outline as a regular polygon about a middle vertex. Fits the unit box as the others do.
// Its normals are in the outline's own frame (x across, y up the shape's axis, z to the eye) and shade
// it as the shape would be.
MeshData MakeSilhouetteMesh(int corners);
// Appends `outline` (a MakeSilhouetteMesh) to `out` in world space: at the model's origin, turned to
// `eye` about the model's up axis (its second column, which also gives the height), as wide as the
// model's widest cross-section, with its normals turned along. Its indices are offset past what `out`
// already holds, so many outlines make one mesh.
void AppendTurnedOutline(const MeshData& outline, const Mat4& model, const Vec3& eye, MeshData& out);

// Smooth normals for an indexed triangle list (terrain): the area-weighted mean of the faces at a vertex.
std::vector<Vec3> SmoothNormals(const std::vector<Vec3>& positions, const std::vector<uint32_t>& indices);

}  // namespace wf
