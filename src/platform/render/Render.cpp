// Descriptions of the render components (their behaviour is the front end's).
#include "platform/core/TypeRegistry.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

// A tagged camera wins as soon as it is met, while the first live untagged one is only remembered.
// With live cameras A (untagged) and B (tagged "MainCamera"), in that order, the result is B;
// without B it is A. Nothing is cached, so each call searches the current world again.
Camera* Camera::main() {
  World& world = World::Current();
  Camera* fallback = nullptr;
  for (Camera* camera : world.FindObjectsOfType<Camera>()) {
    if (!camera->isActiveAndEnabled()) continue;
    if (camera->object().CompareTag("MainCamera")) return camera;
    if (!fallback) fallback = camera;
  }
  return fallback;
}

void Camera::Describe(Describer<Camera>& d) {
  d.Field("fieldOfView", &Camera::fieldOfView);
  d.Field("nearClipPlane", &Camera::nearClipPlane);
  d.Field("farClipPlane", &Camera::farClipPlane);
  d.Field("backgroundColor", &Camera::backgroundColor);
  d.Field("viewModel", &Camera::viewModel);
  d.Field("showViewModel", &Camera::showViewModel);
  // The two checks are independent, so one load can report both. The far plane must be strictly
  // beyond the near one: 0.1 and 0.1 is an error.
  d.Validate([](const Camera& c, LoadContext& ctx) {
    if (c.fieldOfView < 1 || c.fieldOfView > 179) ctx.Error("fieldOfView must be within 1..179 degrees");
    if (c.nearClipPlane <= 0 || c.farClipPlane <= c.nearClipPlane)
      ctx.Error("clip planes must satisfy 0 < nearClipPlane < farClipPlane");
  });
}
WF_REGISTER_COMPONENT(Camera, Component)

WF_REGISTER_ENUM(LightType, {{"Directional", 0}, {"Spot", 1}, {"Point", 2}})

void Light::Describe(Describer<Light>& d) {
  d.Field("lightType", &Light::type);  // "type" names the component in scene files
  d.Field("color", &Light::color);
  d.Field("intensity", &Light::intensity);
  d.Field("range", &Light::range);
  d.Field("spotAngle", &Light::spotAngle);
  // The range is checked whatever the light's type, so a directional light with range 0 is
  // reported too, though only spot and point lights use it.
  d.Validate([](const Light& l, LoadContext& ctx) {
    if (l.intensity < 0) ctx.Error("intensity must be >= 0");
    if (l.range <= 0) ctx.Error("range must be > 0");
  });
}
WF_REGISTER_COMPONENT(Light, Component)

WF_REGISTER_ENUM(MeshShape,
                 {{"Box", 0}, {"Sphere", 1}, {"Capsule", 2}, {"Cylinder", 3}, {"Cone", 4}, {"Plane", 5}})

void MeshRenderer::Describe(Describer<MeshRenderer>& d) {
  d.Field("shape", &MeshRenderer::shape);
  d.Field("size", &MeshRenderer::size);
  d.Field("offset", &MeshRenderer::offset);
  d.Field("color", &MeshRenderer::color);
  d.Field("emissive", &MeshRenderer::emissive);
  d.Field("material", &MeshRenderer::material);
}
WF_REGISTER_COMPONENT(MeshRenderer, Component)

}  // namespace wf
