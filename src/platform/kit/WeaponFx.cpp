#include "platform/kit/WeaponFx.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

namespace {
// A visual that removes itself: the front end draws its MeshRenderer until the delayed destroy.
void SpawnVisual(World& world, const char* name, const Vec3& position, const Quat& rotation, const Vec3& size,
                 MeshShape shape, const Color& color, float lifetime) {
  SceneObject& object = world.CreateObject(name);
  object.SetLayer(2);  // the ignore-ray-cast layer: effects never block shots
  object.transform().SetPositionAndRotation(position, rotation);
  auto& renderer = object.AddComponent<MeshRenderer>();
  renderer.shape = shape;
  renderer.size = size;
  renderer.color = color;
  renderer.emissive = true;
  world.Destroy(object, lifetime);
}
}  // namespace

void WeaponFx::SpawnTracer(const Vec3& direction, const Vec3& origin, float distance, float swimDistance,
                           bool fromPlayer) {
  Vec3 dir = Normalized(direction);
  if (dir == Vectors::zero) dir = Vectors::forward;
  tracers_.push_back({origin, dir, distance, swimDistance, fromPlayer, world().time().time});
  ++tracersSpawned;
  if (!spawnVisuals) return;
  Vec3 centre = origin + dir * (distance + tracerLength * 0.5f);
  SpawnVisual(world(), "Tracer", centre, LookRotation(dir), Vec3(0.02f, 0.02f, tracerLength), MeshShape::Box,
              fromPlayer ? Color{1, 0.9f, 0.5f, 1} : Color{1, 0.5f, 0.3f, 1}, tracerLifetime);
}

void WeaponFx::SpawnImpact(Collider* collider, const Vec3& point, bool fromNpc, bool melee,
                           const Vec3& normal) {
  Vec3 n = Normalized(normal);
  if (n == Vectors::zero) n = Vectors::up;
  impacts_.push_back({point, n, collider ? collider->layer() : 0, fromNpc, melee, world().time().time});
  ++impactsSpawned;
  if (!spawnVisuals) return;
  // A flat dark mark just off the surface, so it does not flicker into it.
  SpawnVisual(world(), "Impact", point + n * 0.01f, LookRotation(n), Vec3(0.08f, 0.08f, 0.005f),
              MeshShape::Box, Color{0.15f, 0.12f, 0.1f, 1}, impactLifetime);
}

void WeaponFx::Update() {
  double now = world().time().time;
  std::erase_if(tracers_, [&](const Tracer& t) { return now - t.time > tracerLifetime; });
  std::erase_if(impacts_, [&](const Impact& i) { return now - i.time > impactLifetime; });
}

void WeaponFx::Describe(Describer<WeaponFx>& d) {
  d.Field("tracerLifetime", &WeaponFx::tracerLifetime);
  d.Field("impactLifetime", &WeaponFx::impactLifetime);
  d.Field("tracerLength", &WeaponFx::tracerLength);
  d.Field("spawnVisuals", &WeaponFx::spawnVisuals);
  d.ReadOnly("tracersSpawned", &WeaponFx::tracersSpawned);
  d.ReadOnly("impactsSpawned", &WeaponFx::impactsSpawned);
  d.Validate([](const WeaponFx& fx, LoadContext& ctx) {
    if (!(fx.tracerLifetime > 0)) ctx.Error("WeaponFx tracerLifetime must be above 0 seconds");
    if (!(fx.impactLifetime > 0)) ctx.Error("WeaponFx impactLifetime must be above 0 seconds");
    if (!(fx.tracerLength > 0)) ctx.Error("WeaponFx tracerLength must be above 0");
  });
}

WF_REGISTER_COMPONENT(WeaponFx, Component)

}  // namespace wf
