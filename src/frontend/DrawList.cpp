// DrawList sections: the view and the lights | levels of detail and culling | gathering, sorting and
// batching.
#include "frontend/DrawList.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "frontend/CreaturePoser.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/WeaponFx.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

// --- The view and the lights ----------------------------------------------------------------------------

View ViewOf(World& world) {
  View view;
  if (Camera* camera = Camera::main()) {
    const Transform& t = camera->transform();
    view.position = t.position();
    view.forward = t.Forward();
    view.up = t.Up();
    view.fieldOfView = camera->fieldOfView;
    view.nearClip = camera->nearClipPlane;
    view.farClip = camera->farClipPlane;
    view.background = camera->backgroundColor;
  } else {
    // No camera: look at the origin from behind and above it.
    view.forward = glm::normalize(-view.position);
    view.up = glm::normalize(glm::cross(view.forward, glm::cross(Vectors::up, view.forward)));
  }
  (void)world;
  return view;
}

Mat4 ViewProjectionOf(const View& view, int width, int height) {
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  // +Z is forward and +X right: a left-handed view, so the LH forms keep +X on the screen's right.
  const Mat4 viewMatrix = glm::lookAtLH(view.position, view.position + view.forward, view.up);
  const Mat4 projection =
      glm::perspectiveLH_NO(glm::radians(view.fieldOfView), aspect, view.nearClip, view.farClip);
  return projection * viewMatrix;
}

SceneLights GatherLights(World& world) {
  SceneLights lights;
  lights.toSun = glm::normalize(Vec3{-0.35f, 0.75f, -0.45f});
  lights.sunColor = Vec3{1.0f, 0.95f, 0.85f};
  bool haveSun = false;
  for (Light* light : world.FindObjectsOfType<Light>()) {
    if (!light->isActiveAndEnabled()) continue;
    if (light->type == LightType::Directional) {
      if (haveSun) continue;
      haveSun = true;
      lights.toSun = -light->transform().Forward();
      lights.sunColor = Rgb(light->color) * light->intensity;
    } else if (static_cast<int>(lights.locals.size()) < kMaxLights) {
      lights.locals.push_back(light);
    }
  }
  return lights;
}

DrawView MakeDrawView(const View& view, const Mat4& viewProjection, int height,
                      const std::vector<Light*>& locals) {
  DrawView drawView{view.position,
                    Frustum(viewProjection),
                    static_cast<float>(height) * 0.5f / std::tan(glm::radians(view.fieldOfView) * 0.5f),
                    {}};
  for (const Light* light : locals)
    drawView.lightReach.emplace_back(light->transform().position(), light->range);
  return drawView;
}

// --- Levels of detail and culling ---------------------------------------------------------------------

namespace {

// Projected round radius in pixels below which each cheaper level is used (see MeshIndex).
constexpr float kFineDetailPixels = 52, kMediumDetailPixels = 30, kCoarseDetailPixels = 13,
                kLowDetailPixels = 10, kTinyDetailPixels = 8;

// The mesh for a round shape by how big its curve looks: the facets' error is a share of the radius
// of the round part (a sphere's largest half-axis, a cylinder's or cone's cross-section), not of the
// whole bounding sphere, which a tall thin trunk makes far too large.
int DetailedMesh(int shape, const Mat4& model, float distance, float pixelsPerUnitAtOne) {
  if (shape != kSphere && shape != kCylinder && shape != kCone) return shape;
  const float x = glm::length(Vec3(model[0])), z = glm::length(Vec3(model[2]));
  float round = std::max(x, z);
  if (shape == kSphere) round = std::max(round, glm::length(Vec3(model[1])));
  const float pixels = 0.5f * round * pixelsPerUnitAtOne / std::max(distance, 1e-3f);
  if (pixels < kTinyDetailPixels) return shape + 5;
  if (pixels < kLowDetailPixels) return shape + 4;
  if (pixels < kCoarseDetailPixels) return shape + 3;
  if (pixels < kMediumDetailPixels) return shape + 2;
  if (pixels < kFineDetailPixels) return shape + 1;
  return shape;
}

bool IsSilhouette(int mesh) {
  return mesh == kSphereTiny || mesh == kCylinderTiny || mesh == kConeTiny;
}

// Gathers one primitive: culled when its bounding sphere is outside the view, else given the level of
// detail its size on screen needs. Returns whether it is drawn.
bool AddDraw(int shape, const Mat4& model, const Color& color, bool emissive, const DrawView& view,
             std::vector<MeshDraw>& out) {
  // Every primitive fits the unit box around its origin, so the box's corners bound it: the longest
  // half-diagonal under the model matrix is the sphere's radius.
  const Vec3 x(model[0]), y(model[1]), z(model[2]);
  const float radius =
      0.5f * std::sqrt(std::max(std::max(glm::dot(x + y + z, x + y + z), glm::dot(x + y - z, x + y - z)),
                                std::max(glm::dot(x - y + z, x - y + z), glm::dot(x - y - z, x - y - z))));
  const Vec3 centre(model[3]);
  if (!view.frustum.Touches(centre, radius)) return false;
  const float distance = glm::length(centre - view.eye);
  int mesh = DetailedMesh(shape, model, distance, view.pixelsPerUnitAtOne);
  // The outlines share one opaque draw; a see-through one would lose its place in the back-to-front
  // order, so it takes the low mesh.
  if (color.a < 1 && IsSilhouette(mesh)) --mesh;
  out.push_back({mesh, model, color, emissive, distance, emissive ? 0 : view.LightsFor(centre, radius)});
  return true;
}

// Returns how many of the renderer's primitives were culled.
int AddRendererDraws(const MeshRenderer& renderer, const Mat4& objectToWorld, const DrawView& view,
                     std::vector<MeshDraw>& out) {
  const Vec3 size = renderer.size;
  int culled = 0;
  auto push = [&](int mesh, const Vec3& centre, const Vec3& scale) {
    const Mat4 model = glm::scale(glm::translate(objectToWorld, centre), scale);
    if (!AddDraw(mesh, model, renderer.color, renderer.emissive, view, out)) ++culled;
  };
  switch (renderer.shape) {
    case MeshShape::Box:
      push(kBox, renderer.offset, size);
      break;
    case MeshShape::Sphere:
      push(kSphere, renderer.offset, size);
      break;
    case MeshShape::Cylinder:
      push(kCylinder, renderer.offset, size);
      break;
    case MeshShape::Cone:
      push(kCone, renderer.offset, size);
      break;
    case MeshShape::Plane:
      push(kPlane, renderer.offset, {size.x, 1, size.z});
      break;
    case MeshShape::Capsule: {
      // A cylinder between two half-spheres: size.x/z the diameter, size.y the whole height.
      const float diameter = std::max(size.x, size.z);
      const float body = std::max(0.0f, size.y - diameter);
      if (body > 0) push(kCylinder, renderer.offset, {size.x, body, size.z});
      const float capHeight = std::min(size.y, diameter);
      push(kSphere, renderer.offset + Vec3{0, body * 0.5f, 0}, {size.x, capHeight, size.z});
      if (body > 0) push(kSphere, renderer.offset - Vec3{0, body * 0.5f, 0}, {size.x, capHeight, size.z});
      break;
    }
  }
  return culled;
}

Instance InstanceOf(const MeshDraw& d) {
  Instance instance;
  std::copy_n(glm::value_ptr(d.model), 16, instance.model);
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(d.model));
  std::copy_n(glm::value_ptr(normalMatrix), 9, instance.normalMatrix);
  instance.color[0] = d.color.r;
  instance.color[1] = d.color.g;
  instance.color[2] = d.color.b;
  instance.color[3] = d.color.a;
  instance.mode = d.emissive ? 1.0f : 0.0f;
  return instance;
}

}  // namespace

// --- Gathering, sorting and batching ------------------------------------------------------------------

void DrawList::Build(World& world, const CreaturePoser& poser, const DrawView& drawView) {
  meshes = 0;
  culled = 0;
  // The view model's renderers are gathered apart (or not at all while it is hidden).
  viewModelRenderers_.clear();
  const Camera* camera = Camera::main();
  const bool showViewModel = camera && camera->showViewModel;
  if (SceneObject* root = camera ? camera->viewModel.Get() : nullptr)
    viewModelRenderers_ = root->GetComponentsInChildren<MeshRenderer>(true);
  std::sort(viewModelRenderers_.begin(), viewModelRenderers_.end());
  // Gathering: every live primitive whose bounding sphere touches the view.
  draws.clear();
  viewModelDraws.clear();
  for (MeshRenderer* renderer : world.FindObjectsOfType<MeshRenderer>()) {
    if (!renderer->isActiveAndEnabled() || renderer->color.a <= 0) continue;
    const bool inViewModel =
        !viewModelRenderers_.empty() &&
        std::binary_search(viewModelRenderers_.begin(), viewModelRenderers_.end(), renderer);
    if (inViewModel && !showViewModel) continue;
    culled += AddRendererDraws(*renderer, poser.ObjectToWorld(renderer->transform()), drawView,
                               inViewModel ? viewModelDraws : draws);
    ++meshes;
  }
  // Effects the kit keeps only as records (no visual objects of their own) are drawn from the records.
  for (WeaponFx* fx : world.FindObjectsOfType<WeaponFx>()) {
    if (!fx->isActiveAndEnabled() || fx->spawnVisuals) continue;
    for (const WeaponFx::Tracer& t : fx->tracers()) {
      const Vec3 centre = t.origin + t.direction * (t.distance + fx->tracerLength * 0.5f);
      const Mat4 model =
          glm::scale(glm::translate(Mat4(1), centre) * glm::mat4_cast(LookRotation(t.direction)),
                     Vec3{0.02f, 0.02f, fx->tracerLength});
      const Color color = t.fromPlayer ? Color{1, 0.9f, 0.5f, 1} : Color{1, 0.5f, 0.3f, 1};
      if (!AddDraw(kBox, model, color, true, drawView, draws)) ++culled;
    }
    for (const WeaponFx::Impact& i : fx->impacts()) {
      const Mat4 model = glm::scale(glm::translate(Mat4(1), i.point + i.normal * 0.01f), Vec3{0.08f});
      if (!AddDraw(kSphere, model, Color{1, 0.85f, 0.6f, 1}, true, drawView, draws)) ++culled;
    }
  }

  // Opaque ones by mesh, each mesh's front to back (early depth rejection saves shading), then the
  // opaque outlines by distance alone; see-through ones back to front over them, so only neighbours in
  // that order share an instanced draw.
  const auto opaqueEnd =
      std::partition(draws.begin(), draws.end(), [](const MeshDraw& d) { return d.color.a >= 1; });
  const auto outlines =
      std::partition(draws.begin(), opaqueEnd, [](const MeshDraw& d) { return !IsSilhouette(d.mesh); });
  std::sort(draws.begin(), outlines, [](const MeshDraw& a, const MeshDraw& b) {
    if (a.lights != b.lights) return a.lights < b.lights;
    return a.mesh != b.mesh ? a.mesh < b.mesh : a.distance < b.distance;
  });
  std::sort(outlines, opaqueEnd, [](const MeshDraw& a, const MeshDraw& b) {
    return a.lights != b.lights ? a.lights < b.lights : a.distance < b.distance;
  });
  std::sort(opaqueEnd, draws.end(),
            [](const MeshDraw& a, const MeshDraw& b) { return a.distance > b.distance; });
  outlinesBegin = static_cast<size_t>(outlines - draws.begin());
  outlinesEnd = static_cast<size_t>(opaqueEnd - draws.begin());
  instances.clear();
  opaqueBatches.clear();
  transparentBatches.clear();
  auto batch = [&](std::vector<MeshDraw>::iterator begin, std::vector<MeshDraw>::iterator end,
                   std::vector<DrawBatch>& batches) {
    for (auto it = begin; it != end; ++it) {
      if (batches.empty() || batches.back().mesh != it->mesh || batches.back().lights != it->lights)
        batches.push_back({it->mesh, it->lights, instances.size(), 0, it->distance});
      ++batches.back().count;
      instances.push_back(InstanceOf(*it));
    }
  };
  batch(draws.begin(), outlines, opaqueBatches);
  batch(opaqueEnd, draws.end(), transparentBatches);
  // The view model: few parts, all close; opaque ones first, then see-through ones back to front. Its
  // parts are never far enough to be outlines, but one drawn so would miss its batch.
  for (MeshDraw& d : viewModelDraws)
    if (IsSilhouette(d.mesh)) --d.mesh;
  std::sort(viewModelDraws.begin(), viewModelDraws.end(), [](const MeshDraw& a, const MeshDraw& b) {
    const bool opaqueA = a.color.a >= 1, opaqueB = b.color.a >= 1;
    if (opaqueA != opaqueB) return opaqueA;
    return opaqueA ? a.mesh < b.mesh : a.distance > b.distance;
  });
  viewModelBatches.clear();
  batch(viewModelDraws.begin(), viewModelDraws.end(), viewModelBatches);

  // The nearest meshes' batches first, so the things in front fill the depth buffer early.
  std::sort(opaqueBatches.begin(), opaqueBatches.end(),
            [](const DrawBatch& a, const DrawBatch& b) { return a.nearest < b.nearest; });
}

}  // namespace wf
