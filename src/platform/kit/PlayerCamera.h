// PlayerCamera: the player's view, on the main camera (a child of the CameraRig object, which hangs
// from PlayerMotor::leanPivot). Mouse or touch look: yaw turns the player's root object, pitch tilts
// this camera between minPitch and maxPitch; animAngles (weapon switches, recoil) are added on top.
// thirdPersonView pulls the camera back behind the player (kept out of walls by a ray); while the view
// toggle is held in third person the camera orbits the player instead of turning it (isOrbiting).
// Used by the game's weapon code (playerObject, gunObject, animAngles, thirdPersonView, isOrbiting),
// the NPC gunner (playerObject through Camera::main()), AimSights and CameraRig.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <class T>
class Describer;
class PlayerInput;
class PlayerAvatar;

class PlayerCamera final : public Component {
 public:
  // --- Scene data --------------------------------------------------------------------------------
  Ref<SceneObject> playerObject;  // the player's root object (carries PlayerInput, PlayerMotor...)
  Ref<SceneObject> gunObject;     // the held weapon's model (set at each weapon switch)
  float minPitch = -85.0f;        // degrees, looking up is negative pitch; -89..maxPitch
  float maxPitch = 85.0f;         // degrees, looking down; minPitch..89
  float orbitDistance = 3.0f;     // units behind the pivot in third person, > 0
  float orbitHeight = 0.3f;       // units above the pivot in third person
  float orbitHoldTime = 0.3f;     // seconds: a shorter view-toggle press switches the view instead
  LayerMask orbitMask = LayerMask(~(1u << 2));  // what the third-person camera is kept in front of
  // Drawn only in third person: the player's own body would fill a first-person view.
  std::vector<Ref<SceneObject>> thirdPersonOnly;

  // --- State -----------------------------------------------------------------------------------------
  Vec3 animAngles{0};  // degrees (pitch, yaw, roll) added to the view by animations
  bool thirdPersonView = false;
  bool isOrbiting = false;  // third person and the view toggle held: the camera circles the player
  float pitch = 0;          // degrees, current view pitch (positive looks down)
  float orbitYaw = 0;       // degrees, the orbit's yaw relative to the player while orbiting

  // Turns the view by these degrees (yaw right, pitch down positive), clamping pitch.
  void Look(float yawDegrees, float pitchDegrees);

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  static void Describe(Describer<PlayerCamera>& d);

 private:
  Ref<PlayerInput> input_;
  Ref<PlayerAvatar> avatar_;
  float viewToggleHeldFor_ = 0;
};

}  // namespace wf
