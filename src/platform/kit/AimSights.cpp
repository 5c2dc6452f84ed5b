/*
 * Blends between hip and aimed view and places the weapon model in front of the camera. Update
 * turns the player's state into zoomAmount, which drives the field of view; LateUpdate reuses it
 * to slide the gun between its two offsets and adds the eased dip for reloads and switches. A zero
 * delta time freezes both blends.
 */
#include "platform/kit/AimSights.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/kit/WeaponItem.h"
#include "platform/render/Camera.h"

namespace wf {

namespace {
// Frame-rate independent easing: the share of the way covered in dt at `rate` per second.
float Ease(float rate, float dt) {
  // Splitting a step changes nothing: at rate 10, one step of 0.1 s covers 1 - e^-1, about 0.63,
  // and two of 0.05 s leave 0.61 * 0.61, about 0.37, which is the same.
  return 1.0f - std::exp(-rate * dt);
}

float SmoothStep(float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}
}  // namespace

// Looked up once; any of the three may be absent, so Update checks each before use.
void AimSights::Start() {
  input_ = GetComponent<PlayerInput>();
  motor_ = GetComponent<PlayerMotor>();
  avatar_ = GetComponent<PlayerAvatar>();
  if (Camera* camera = Camera::main()) camera->fieldOfView = defaultFieldOfView;
}

void AimSights::Update() {
  float dt = Time::deltaTime();
  PlayerInput* input = input_.Get();
  PlayerMotor* motor = motor_.Get();
  PlayerAvatar* avatar = avatar_.Get();
  if (input) input->Refresh();
  bool alive = !(avatar && avatar->dead);
  bool zoom = input && input->aim && alive && !reloadInProgress && !(motor && motor->isSprinting) && dt > 0;
  if (dt > 0) zoomAmount = Lerp(zoomAmount, zoom ? 1.0f : 0.0f, Ease(zoomSpeed, dt));
  // Exponential easing approaches its target without landing on it, so the last thousandth is
  // snapped to an exact 0 or 1.
  if (std::abs(zoomAmount - (zoom ? 1.0f : 0.0f)) < 0.001f) zoomAmount = zoom ? 1.0f : 0.0f;
  // With dt at zero, zoom is forced false above, so the avatar keeps its last flag instead of
  // appearing to leave the sights.
  if (avatar && dt > 0) avatar->isZoomed = zoom;
  // A scoped weapon narrows the view further than the player's own sights.
  float aimed = aimFieldOfView;
  // An item value of zero or less means it has no view of its own, and the player's applies.
  if (WeaponItem* item = weaponItem.Get(); item && item->aimFieldOfView > 0) aimed = item->aimFieldOfView;
  if (Camera* camera = Camera::main()) camera->fieldOfView = Lerp(defaultFieldOfView, aimed, zoomAmount);
}

void AimSights::LateUpdate() {
  float dt = Time::deltaTime();
  // Down at the start of the reload, held, and up again as the clip goes home; eased with the switch
  // dip, so a reload cut short (a switch, a shot between shells) rises smoothly instead of jumping.
  float lowered = 0;
  // The share is a divisor below, so zero turns the reload dip off.
  if (WeaponItem* item = weaponItem.Get(); item && item->reloading && reloadDipShare > 0) {
    const float t = item->ReloadProgress();
    // The smaller ramp wins. With a share of 0.25, progress 0.125 gives SmoothStep(0.5) = 0.5
    // against a clamped 1, so half the dip; from 0.25 to 0.75 both are 1 and the gun stays fully
    // down.
    lowered = reloadDip * std::min(SmoothStep(t / reloadDipShare), SmoothStep((1 - t) / reloadDipShare));
  }
  // Eased before the early return below, so dip_ stays current even while there is no model to
  // place.
  if (dt > 0) dip_ = Lerp(dip_, switchDip + lowered, Ease(zoomSpeed * 2.0f, dt));
  Transform* gun = gunTransform.Get();
  Camera* camera = Camera::main();
  if (!placeWeaponModel || !gun || !camera) return;
  const Transform& view = camera->transform();
  Vec3 offset = Lerp(hipOffset, aimOffset, zoomAmount) + Vec3(0, dip_, 0);
  Vec3 angles(0);
  if (WeaponItem* item = weaponItem.Get()) angles = item->aimAnglesTarget;
  // The offset is in the camera's local space; the item's angles are applied within the view
  // rotation, so the gun turns with the camera.
  gun->SetPositionAndRotation(view.TransformPoint(offset), view.rotation() * FromEuler(angles));
}

void AimSights::Describe(Describer<AimSights>& d) {
  d.Field("defaultFieldOfView", &AimSights::defaultFieldOfView);
  d.Field("aimFieldOfView", &AimSights::aimFieldOfView);
  d.Field("zoomSpeed", &AimSights::zoomSpeed);
  d.Field("hipOffset", &AimSights::hipOffset);
  d.Field("aimOffset", &AimSights::aimOffset);
  d.Field("placeWeaponModel", &AimSights::placeWeaponModel);
  d.Field("reloadDip", &AimSights::reloadDip);
  d.Field("reloadDipShare", &AimSights::reloadDipShare);
  d.Field("reloadInProgress", &AimSights::reloadInProgress);
  d.Field("switchDip", &AimSights::switchDip);
  d.Field("gunTransform", &AimSights::gunTransform);
  d.Field("gunObject", &AimSights::gunObject);
  d.Field("weaponItem", &AimSights::weaponItem);
  d.ReadOnly("zoomAmount", &AimSights::zoomAmount);
  // The conditions are negated as a whole, so a NaN, which fails every comparison, is reported
  // too.
  d.Validate([](const AimSights& a, LoadContext& ctx) {
    if (!(a.aimFieldOfView >= 1 && a.aimFieldOfView <= a.defaultFieldOfView && a.defaultFieldOfView <= 179))
      ctx.Error("expected 1 <= aimFieldOfView <= defaultFieldOfView <= 179 degrees");
    if (!(a.zoomSpeed > 0)) ctx.Error("expected zoomSpeed > 0");
    if (!(a.reloadDip <= 0)) ctx.Error("expected reloadDip <= 0 (the weapon goes down while reloading)");
    // Above 0.5 the falling and rising ramps would overlap and the gun would never reach the full
    // dip.
    if (!(a.reloadDipShare >= 0 && a.reloadDipShare <= 0.5f)) ctx.Error("expected reloadDipShare in 0..0.5");
  });
}

WF_REGISTER_COMPONENT(AimSights, Component)

}  // namespace wf
