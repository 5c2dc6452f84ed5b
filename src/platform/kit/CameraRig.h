// CameraRig: on the camera's parent object (the player's "camera object", which is also
// PlayerMotor::leanPivot: the motor places it at eye height). It works out how the view moves with the
// body: a walking bob scaled by speed, a dip on landing and a roll while strafing (viewOffset,
// viewRoll, computed in Update); PlayerCamera applies them to the camera in LateUpdate, so one
// component writes the camera's transform. When the player switches between first and third person it asks
// the game's weapon holder to re-centre the weapon (CancelPlayerActions, through the weapons' holder seam).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class PlayerMotor;
class PlayerCamera;

class CameraRig final : public Component {
 public:
  float bobAmount = 0.04f;    // units of vertical bob at run speed, >= 0
  float bobFrequency = 1.8f;  // bob cycles per second at run speed, >= 0
  float landingDip = 0.12f;   // units the view dips when landing from a fall, >= 0
  float strafeRoll = 1.5f;    // degrees of roll at full strafe, >= 0

  Vec3 viewOffset{0};  // units, in the rig's local axes, added to the camera's position
  float viewRoll = 0;  // degrees, added to the camera's roll

  // Asks the weapon holder to drop what the player is doing and re-centre the weapon.
  void CancelPlayerActions();

  void Start() override;
  void Update() override;

  static void Describe(Describer<CameraRig>& d);

 private:
  Ref<PlayerMotor> motor_;
  Ref<PlayerCamera> camera_;
  float bobPhase_ = 0;
  float dip_ = 0;
  float dipVelocity_ = 0;
  bool wasOnGround_ = true;
  bool wasThirdPerson_ = false;
};

}  // namespace wf
