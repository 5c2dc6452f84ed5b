#include "platform/kit/WeaponFx.h"

#include <algorithm>
#include <string>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

namespace {
// A visual that removes itself: the front end draws its MeshRenderer until the delayed destroy.
MeshRenderer& SpawnVisual(World& world, const char* name, const Vec3& position, const Quat& rotation,
                          const Vec3& size, MeshShape shape, const Color& color, float lifetime) {
  SceneObject& object = world.CreateObject(name);
  object.SetLayer(2);  // the ignore-ray-cast layer: effects never block shots
  object.transform().SetPositionAndRotation(position, rotation);
  auto& renderer = object.AddComponent<MeshRenderer>();
  renderer.shape = shape;
  renderer.size = size;
  renderer.color = color;
  renderer.emissive = true;
  world.Destroy(object, lifetime);
  return renderer;
}

// A muzzle flash: a short bright cone, its tip at the muzzle, opening along the shot.
constexpr float kFlashWidth = 0.06f;   // units across the open end
constexpr float kFlashLength = 0.12f;  // units from the tip
// A blast's fireball grows from kBlastStart to kBlastEnd of the blast's radius (its own radius, not
// its diameter) while it fades out; the smoke behind it is a little larger and rises a little.
constexpr float kBlastStart = 0.3f;
constexpr float kBlastEnd = 0.8f;
constexpr float kSmokeEnd = 0.95f;
constexpr float kSmokeRise = 0.4f;  // of the radius, by the end
const Color kFireColor{1, 0.7f, 0.25f, 1};
const Color kSmokeColor{0.22f, 0.2f, 0.18f, 0.7f};

// The fireball and smoke `fraction` (0..1) of the way through their life.
void PoseBlast(MeshRenderer& fire, MeshRenderer* smoke, float radius, float fraction) {
  const float t = Clamp01(fraction);
  fire.size = Vec3(2 * radius * Lerp(kBlastStart, kBlastEnd, t));
  // Bright at first, then fading faster as it ends; never fully opaque, so it is sorted as see-through.
  fire.color.a = 0.95f * (1 - t * t);
  if (!smoke) return;
  smoke->size = Vec3(2 * radius * Lerp(kBlastStart, kSmokeEnd, t));
  smoke->offset = Vec3(0, radius * kSmokeRise * t, 0);
  smoke->color.a = kSmokeColor.a * (1 - t);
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
  // A strike leaves no mark: its hit lies an arm's length before the eye, where the mark filled the
  // middle of the view with a dark square.
  if (!spawnVisuals || melee) return;
  // A flat dark mark just off the surface, so it does not flicker into it.
  SpawnVisual(world(), "Impact", point + n * 0.01f, LookRotation(n), Vec3(0.08f, 0.08f, 0.005f),
              MeshShape::Box, Color{0.15f, 0.12f, 0.1f, 1}, impactLifetime);
}

void WeaponFx::SpawnMuzzleFlash(const Vec3& position, const Vec3& direction, bool fromPlayer) {
  Vec3 dir = Normalized(direction);
  if (dir == Vectors::zero) dir = Vectors::forward;
  flashes_.push_back({position, dir, fromPlayer, world().time().time});
  ++flashesSpawned;
  if (!spawnVisuals) return;
  // The cone mesh points its tip along +Y: turned so its tip is at the muzzle and it opens forward.
  const Quat rotation = LookRotation(dir) * AngleAxis(-90, Vectors::right);
  SpawnVisual(world(), "MuzzleFlash", position + dir * (kFlashLength * 0.5f), rotation,
              Vec3(kFlashWidth, kFlashLength, kFlashWidth), MeshShape::Cone,
              fromPlayer ? Color{1, 0.95f, 0.7f, 1} : Color{1, 0.85f, 0.5f, 1}, flashLifetime);
}

void WeaponFx::SpawnBlast(const Vec3& centre, float radius) {
  if (!(radius > 0)) return;
  const double now = world().time().time;
  blasts_.push_back({centre, radius, now});
  ++blastsSpawned;
  if (!spawnVisuals) return;
  MeshRenderer& fire = SpawnVisual(world(), "Blast", centre, IdentityRotation(), Vec3(1), MeshShape::Sphere,
                                   kFireColor, blastLifetime);
  // The smoke shares the fireball's object (one object per blast); it is not lit from within.
  auto& smoke = fire.object().AddComponent<MeshRenderer>();
  smoke.shape = MeshShape::Sphere;
  smoke.color = kSmokeColor;
  PoseBlast(fire, &smoke, radius, 0);
  blastLooks_.push_back({fire, smoke, radius, now});
}

void WeaponFx::Update() {
  double now = world().time().time;
  std::erase_if(tracers_, [&](const Tracer& t) { return now - t.time > tracerLifetime; });
  std::erase_if(impacts_, [&](const Impact& i) { return now - i.time > impactLifetime; });
  std::erase_if(flashes_, [&](const Flash& f) { return now - f.time > flashLifetime; });
  std::erase_if(blasts_, [&](const Blast& b) { return now - b.time > blastLifetime; });
  // The looks end with their objects (destroyed after blastLifetime), or earlier if someone else
  // destroys them.
  std::erase_if(blastLooks_, [&](const BlastLook& look) {
    MeshRenderer* fire = look.fire.Get();
    if (!fire) return true;
    PoseBlast(*fire, look.smoke.Get(), look.radius,
              static_cast<float>((now - look.time) / std::max(blastLifetime, 1e-3f)));
    return false;
  });
}

void WeaponFx::Describe(Describer<WeaponFx>& d) {
  d.Field("tracerLifetime", &WeaponFx::tracerLifetime);
  d.Field("impactLifetime", &WeaponFx::impactLifetime);
  d.Field("tracerLength", &WeaponFx::tracerLength);
  d.Field("flashLifetime", &WeaponFx::flashLifetime);
  d.Field("blastLifetime", &WeaponFx::blastLifetime);
  d.Field("spawnVisuals", &WeaponFx::spawnVisuals);
  d.ReadOnly("tracersSpawned", &WeaponFx::tracersSpawned);
  d.ReadOnly("impactsSpawned", &WeaponFx::impactsSpawned);
  d.ReadOnly("flashesSpawned", &WeaponFx::flashesSpawned);
  d.ReadOnly("blastsSpawned", &WeaponFx::blastsSpawned);
  d.Validate([](const WeaponFx& fx, LoadContext& ctx) {
    if (!(fx.tracerLifetime > 0)) ctx.Error("WeaponFx tracerLifetime must be above 0 seconds");
    if (!(fx.impactLifetime > 0)) ctx.Error("WeaponFx impactLifetime must be above 0 seconds");
    if (!(fx.tracerLength > 0)) ctx.Error("WeaponFx tracerLength must be above 0");
    if (!(fx.flashLifetime > 0))
      ctx.Error("WeaponFx flashLifetime must be above 0 seconds, got " + std::to_string(fx.flashLifetime));
    if (!(fx.blastLifetime > 0))
      ctx.Error("WeaponFx blastLifetime must be above 0 seconds, got " + std::to_string(fx.blastLifetime));
  });
}

WF_REGISTER_COMPONENT(WeaponFx, Component)

}  // namespace wf
