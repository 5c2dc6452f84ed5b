// DrawList: what the 3D pass draws this frame, worked out without the GL: the view (the main camera's,
// or a default one), the sun and the local lights, and every live MeshRenderer and kit effect record,
// culled against the view, at the level of detail its size on screen needs, sorted and batched into
// instanced draws. The renderer uploads `instances` and issues the batches; tests build one from a
// World with no GL context at all.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/Math.h"

namespace wf {

class CreaturePoser;
class Light;
class MeshRenderer;
class World;

// Local lights (spot and point) drawn at once, the first ones found; the mesh shader's arrays hold so
// many.
constexpr int kMaxLights = 8;

struct View {
  Vec3 position{0, 6, -14};
  Vec3 forward{0, 0, 1};
  Vec3 up{0, 1, 0};
  float fieldOfView = 60, nearClip = 0.1f, farClip = 600;
  Color background{0.55f, 0.70f, 0.90f, 1};
};

// The main camera's view, or without one a view of the origin from behind and above it.
View ViewOf(World& world);
// The LH view-projection of `view` into a `width` x `height` picture.
Mat4 ViewProjectionOf(const View& view, int width, int height);

inline Vec3 Rgb(const Color& c) {
  return {c.r, c.g, c.b};
}

// The sun (the first live directional light, shining along its forward; a default one without) and the
// local lights that add to it.
struct SceneLights {
  Vec3 toSun{0, 1, 0};
  Vec3 sunColor{1, 1, 1};
  std::vector<Light*> locals;  // at most kMaxLights
};
SceneLights GatherLights(World& world);

// A draw of one primitive: the model matrix, colour and look.
struct MeshDraw {
  int mesh;  // a MeshIndex, after the level of detail is chosen
  Mat4 model;
  Color color;
  bool emissive;
  float distance;  // to the camera, for sorting
  int lights;      // local lights that reach it: 0 or all of them
};

// Each shape has a full mesh and cheaper ones for when it covers few pixels, each used while its
// facets stray from the true curve by about a pixel at most: n slices stray by r (1 - cos(pi / n)), so
// 16 slices hold to a pixel up to a radius of 52 px, 12 up to 30 px, 8 up to 13 px, and the 6-slice
// one strays by about a pixel below 10 px. Below 8 pixels a shape is drawn as its outline turned to
// the eye, one to six triangles shaded as the shape would be (a hexagon strays from a circle that size
// by about a pixel): small things are most of a landscape's triangles, and on a software GL each costs
// about the same however few pixels it covers. The outlines are written out on the CPU, all in one
// draw: a software GL spends more on each instance of an instanced draw than on an outline's few
// vertices. Sphere stacks stay even, so a ring lies on the equator and the outline keeps its full
// width. A round shape's levels follow it in this order, full to tiny.
enum MeshIndex {
  kBox,
  kSphere,
  kSphereFine,
  kSphereMedium,
  kSphereCoarse,
  kSphereLow,
  kSphereTiny,
  kCylinder,
  kCylinderFine,
  kCylinderMedium,
  kCylinderCoarse,
  kCylinderLow,
  kCylinderTiny,
  kCone,
  kConeFine,
  kConeMedium,
  kConeCoarse,
  kConeLow,
  kConeTiny,
  kPlane,
  kMeshCount
};

// The six planes of a view-projection (each (n, d) with n pointing inside, n unit length), from the
// rows of the matrix (Gribb and Hartmann).
struct Frustum {
  Vec4 planes[6];

  explicit Frustum(const Mat4& viewProjection) {
    const Mat4 t = glm::transpose(viewProjection);  // t[i] is row i
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];  // the far plane: what lies beyond the far clip is not drawn either
    for (Vec4& p : planes)
      p /= glm::length(Vec3(p));
  }
  bool Touches(const Vec3& centre, float radius) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
    return true;
  }
  // For an axis-aligned box: tighter than its bounding sphere for a wide flat one (a terrain chunk).
  bool TouchesBox(const Vec3& centre, const Vec3& halfExtents) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), centre) + p.w < -glm::dot(glm::abs(Vec3(p)), halfExtents)) return false;
    return true;
  }
};

// Everything a draw needs to know about the view: where it is, what it sees, how big a unit looks.
struct DrawView {
  Vec3 eye;
  Frustum frustum;
  float pixelsPerUnitAtOne;      // projected size of one unit at one unit's distance, in pixels
  std::vector<Vec4> lightReach;  // each local light's position and range

  // How many local lights a sphere needs: all of them when one reaches it, else none.
  int LightsFor(const Vec3& centre, float radius) const {
    for (const Vec4& light : lightReach)
      if (glm::length(Vec3(light) - centre) < light.w + radius) return static_cast<int>(lightReach.size());
    return 0;
  }
};

// The view as the draws need it, for a picture `height` pixels high.
DrawView MakeDrawView(const View& view, const Mat4& viewProjection, int height,
                      const std::vector<Light*>& locals);

// What each instance of a primitive brings (see the vertex shader's attribute locations).
struct Instance {
  float model[16];
  float normalMatrix[9];
  float color[4];
  float mode;  // 0 lit, 1 emissive
};
static_assert(sizeof(Instance) == 30 * sizeof(float));

// Neighbouring draws of one mesh and one count of local lights: one instanced draw.
struct DrawBatch {
  int mesh;
  int lights;
  size_t first;  // instance
  int count;
  float nearest;  // its first draw's distance
};

class DrawList {
 public:
  // Gathers, sorts and batches this frame's draws, dropping the last frame's. `poser` places the
  // creatures' parts.
  void Build(World& world, const CreaturePoser& poser, const DrawView& view);

  // After Build: the opaque batched draws, the opaque outlines (their own range, drawn as one mesh),
  // then the see-through ones back to front.
  std::vector<MeshDraw> draws;
  // The main camera's view model (Camera::viewModel), opaque ones first: drawn after the world over a
  // cleared depth buffer, so up close it never sinks into what it touches. Empty while it is hidden.
  std::vector<MeshDraw> viewModelDraws;
  std::vector<DrawBatch> viewModelBatches;
  size_t outlinesBegin = 0, outlinesEnd = 0;
  std::vector<Instance> instances;            // one per batched draw, batch by batch
  std::vector<DrawBatch> opaqueBatches;       // the batch with the nearest draw first
  std::vector<DrawBatch> transparentBatches;  // back to front
  int meshes = 0;                             // live MeshRenderers gathered
  int culled = 0;                             // primitives whose bounding spheres lie outside the view

 private:
  std::vector<MeshRenderer*> viewModelRenderers_;  // this frame's, sorted for lookup
};

}  // namespace wf
