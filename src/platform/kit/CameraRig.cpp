/*
 * Turns the motor's speed, ground contact and strafe input into a view offset and roll, recomputed
 * each Update from a bob phase and a landing dip that carry over between frames. Start must find
 * the motor and camera first; without a motor the offsets keep their last values.
 */
#include "platform/kit/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/kit/WeaponHolder.h"

namespace wf {

void CameraRig::CancelPlayerActions() {
  if (auto* holder = FindObjectOfType<WeaponHolder>()) {
    holder->CancelOffhandThrow();
    holder->RecentreWeapon();
  }
}

void CameraRig::Start() {
  motor_ = GetComponentInParent<PlayerMotor>();
  camera_ = GetComponentInChildren<PlayerCamera>();
  // Taking the starting view as already seen keeps the first Update from treating it as a switch.
  if (PlayerCamera* camera = camera_.Get()) wasThirdPerson_ = camera->thirdPersonView;
}

void CameraRig::Update() {
  float dt = Time::deltaTime();
  PlayerMotor* motor = motor_.Get();
  if (PlayerCamera* camera = camera_.Get(); camera && camera->thirdPersonView != wasThirdPerson_) {
    wasThirdPerson_ = camera->thirdPersonView;
    CancelPlayerActions();
  }
  // The view switch above is handled even when no time passes; everything below advances by dt.
  if (!motor || dt <= 0) return;
  Vec3 v = motor->velocity();
  float speed = std::sqrt(v.x * v.x + v.z * v.z);
  // Standing still gives 0, run speed 1, and faster movement is capped at 1.5; a run speed of 0
  // avoids the division.
  float scale = motor->runSpeed > 0 ? std::min(speed / motor->runSpeed, 1.5f) : 0.0f;
  // The bob runs while moving on the ground and settles back to centre otherwise.
  if (motor->onGround && scale > 0.05f) {
    bobPhase_ = std::fmod(bobPhase_ + dt * bobFrequency * scale * 2.0f * kPi, 2.0f * kPi);
  } else {
    // Eases to the nearer end of the cycle, as 0 and a full turn are the same pose: a phase of 4
    // goes up to 6.28, not back.
    bobPhase_ = MoveTowards(bobPhase_, bobPhase_ < kPi ? 0.0f : 2.0f * kPi, dt * 2.0f * kPi);
  }
  // Doubling the phase gives two vertical bobs for each side-to-side sway.
  float bob = motor->onGround ? std::sin(bobPhase_ * 2.0f) * bobAmount * scale : 0.0f;
  float sway = motor->onGround ? std::cos(bobPhase_) * bobAmount * 0.5f * scale : 0.0f;
  // A landing pushes the view down, a damped spring brings it back.
  if (motor->onGround && !wasOnGround_) dip_ = -landingDip;
  // Stored after the landing test, which needs last frame's value to see the change.
  wasOnGround_ = motor->onGround;
  dip_ = SmoothDamp(dip_, 0.0f, dipVelocity_, 0.12f, dt);
  viewOffset = Vec3(sway, bob + dip_, 0);
  float strafe = 0;
  if (auto* input = motor->GetComponent<PlayerInput>()) strafe = input->moveX;
  // Full strafe is reached from level in a sixth of a second, whatever strafeRoll is.
  viewRoll = MoveTowards(viewRoll, -strafe * strafeRoll, dt * strafeRoll * 6.0f);
}

void CameraRig::Describe(Describer<CameraRig>& d) {
  d.Field("bobAmount", &CameraRig::bobAmount);
  d.Field("bobFrequency", &CameraRig::bobFrequency);
  d.Field("landingDip", &CameraRig::landingDip);
  d.Field("strafeRoll", &CameraRig::strafeRoll);
  d.ReadOnly("viewOffset", &CameraRig::viewOffset);
  d.ReadOnly("viewRoll", &CameraRig::viewRoll);
  d.Operation("CancelPlayerActions", &CameraRig::CancelPlayerActions);
}

WF_REGISTER_COMPONENT(CameraRig, Component)

}  // namespace wf
