/*
 * Two markers, one for a hit and one for a kill, are switched on by OnPlayerHitCreature and off by
 * Update when their game-time countdowns run out. A kill takes precedence over a hit.
 */
#include "level/HitMarker.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"

namespace wf {

namespace {

void Show(Ref<Image>& image, bool on) {
  if (Image* i = image.Get()) i->object().SetActive(on);
}

}  // namespace

void HitMarker::Start() {
  Show(hitMarker, false);
  Show(killMarker, false);
}

void HitMarker::OnPlayerHitCreature(bool killed) {
  if (killed) {
    // The kill replaces the plain hit: one marker at a time reads clearly.
    killLeft_ = killTime;
    hitLeft_ = 0;
    Show(hitMarker, false);
    Show(killMarker, true);
  } else if (killLeft_ <= 0) {
    hitLeft_ = hitTime;
    Show(hitMarker, true);
  }
}

void HitMarker::Update() {
  const float dt = world().time().deltaTime;
  // The countdown stops at exactly 0, so the marker is hidden once, in the frame that uses up its
  // time.
  if (hitLeft_ > 0 && (hitLeft_ = std::max(0.0f, hitLeft_ - dt)) <= 0) Show(hitMarker, false);
  if (killLeft_ > 0 && (killLeft_ = std::max(0.0f, killLeft_ - dt)) <= 0) Show(killMarker, false);
}

void HitMarker::Describe(Describer<HitMarker>& d) {
  d.Field("hitMarker", &HitMarker::hitMarker);
  d.Field("killMarker", &HitMarker::killMarker);
  d.Field("hitTime", &HitMarker::hitTime);
  d.Field("killTime", &HitMarker::killTime);
  d.Validate([](const HitMarker& m, LoadContext& ctx) {
    if (m.hitTime <= 0 || m.killTime <= 0) ctx.Error("hitTime and killTime must be more than 0");
  });
}

WF_REGISTER_COMPONENT(HitMarker, Component)

}  // namespace wf
