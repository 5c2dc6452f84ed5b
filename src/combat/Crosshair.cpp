/*
 * Each unpaused frame turns the player's horizontal speed and the held weapon's new shots into a
 * target gap, eases the drawn gap towards it and places the four lines. The shots' share is kept
 * between frames and decays by itself, while the movement share is computed afresh.
 */
#include "combat/Crosshair.h"

#include <algorithm>
#include <cmath>

#include "combat/PlayerWeapons.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/kit/WeaponItem.h"
#include "platform/ui/UiRect.h"

namespace wf {

void Crosshair::Start() {
  motor_ = FindObjectOfType<PlayerMotor>();
  weapons_ = FindObjectOfType<PlayerWeapons>();
  gap_ = target_ = restGap;
  Place();
}

void Crosshair::LateUpdate() {
  const float dt = world().time().deltaTime;
  if (dt <= 0) return;  // paused: the spread holds

  float speedShare = 0;
  // The runSpeed test also guards the division below; without a motor the movement share stays 0.
  if (PlayerMotor* motor = motor_.Get(); motor && motor->runSpeed > 0) {
    Vec3 v = motor->velocity();
    v.y = 0;  // falling and jumping are not aim
    speedShare = std::clamp(Length(v) / motor->runSpeed, 0.0f, 1.0f);
  }

  // Shots are counted on the held weapon; a switch starts counting afresh instead of opening the gap.
  WeaponItem* held = nullptr;
  if (PlayerWeapons* weapons = weapons_.Get()) held = weapons->CurrentWeaponItem.Get();
  // The new weapon's existing count becomes the baseline: switching to one that has fired 30 shots
  // adds nothing, and the share already open keeps settling.
  if (held != lastWeapon_.Get()) {
    lastWeapon_ = held;
    lastShots_ = held ? held->shotsFired : 0;
  }
  if (held && held->shotsFired > lastShots_) {
    // Counts every shot since the last frame, then caps the sum: with the defaults, 15 pixels plus
    // one shot gives 18, not 20.
    shotShare_ =
        std::min(maxShotGap, shotShare_ + shotGap * static_cast<float>(held->shotsFired - lastShots_));
    lastShots_ = held->shotsFired;
  }
  // Exponential decay makes the settling independent of frame rate; at 6 per second the share
  // halves in about 0.12 s.
  shotShare_ *= std::exp(-shotSettle * dt);

  target_ = restGap + moveGap * speedShare + shotShare_;
  gap_ += (target_ - gap_) * (1.0f - std::exp(-followRate * dt));
  Place();
}

void Crosshair::Place() {
  // Half the length is added because the position set is the line's middle: 6 + 4.5 puts it at
  // 10.5, leaving the inner end at 6.
  const float centre = gap_ + lineLength * 0.5f;
  if (UiRect* r = top.Get()) r->anchoredPosition = Vec2{0, centre};
  if (UiRect* r = bottom.Get()) r->anchoredPosition = Vec2{0, -centre};
  if (UiRect* r = left.Get()) r->anchoredPosition = Vec2{-centre, 0};
  if (UiRect* r = right.Get()) r->anchoredPosition = Vec2{centre, 0};
}

void Crosshair::Describe(Describer<Crosshair>& d) {
  d.Field("top", &Crosshair::top);
  d.Field("bottom", &Crosshair::bottom);
  d.Field("left", &Crosshair::left);
  d.Field("right", &Crosshair::right);
  d.Field("restGap", &Crosshair::restGap);
  d.Field("moveGap", &Crosshair::moveGap);
  d.Field("shotGap", &Crosshair::shotGap);
  d.Field("maxShotGap", &Crosshair::maxShotGap);
  d.Field("shotSettle", &Crosshair::shotSettle);
  d.Field("followRate", &Crosshair::followRate);
  d.Field("lineLength", &Crosshair::lineLength);
  d.ReadOnly("gap", &Crosshair::gap_);
  d.Validate([](const Crosshair& c, LoadContext& ctx) {
    if (c.restGap < 0 || c.moveGap < 0 || c.shotGap < 0 || c.maxShotGap < 0)
      ctx.Error("restGap, moveGap, shotGap and maxShotGap must be 0 or more");
    if (!(c.shotSettle > 0) || !(c.followRate > 0))
      ctx.Error("shotSettle and followRate must be more than 0");
  });
}

WF_REGISTER_COMPONENT(Crosshair, Component)

}  // namespace wf
