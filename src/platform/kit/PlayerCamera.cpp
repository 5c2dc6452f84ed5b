/*
 * Turns look input into the player's heading and the camera's pose. Update changes the root's yaw,
 * the pitch, the orbit yaw and the view flags; LateUpdate then builds the camera's transform from
 * them, adding the rig's offset and roll in first person. Start must settle playerObject first,
 * because the input and the avatar are looked up on it. Without a PlayerInput, Update does
 * nothing, but LateUpdate still places the camera.
 */
#include "platform/kit/PlayerCamera.h"

#include "platform/render/MeshRenderer.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/kit/CameraRig.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"

namespace wf {

void PlayerCamera::Look(float yawDegrees, float pitchDegrees) {
  if (SceneObject* player = playerObject.Get(); player && yawDegrees != 0) {
    Transform& root = player->transform();
    // Multiplied from the left, so the turn is about the world's up axis even if the root is
    // tilted.
    root.SetRotation(AngleAxis(yawDegrees, Vectors::up) * root.rotation());
  }
  // Only stored here; LateUpdate applies it. At pitch 80, a further 10 stops at the default limit
  // of 85.
  pitch = Clamp(pitch + pitchDegrees, minPitch, maxPitch);
}

void PlayerCamera::Start() {
  if (!playerObject) {
    if (auto* motor = GetComponentInParent<PlayerMotor>())
      playerObject = &motor->object();
    else
      playerObject = &transform().root().object();
  }
  if (SceneObject* player = playerObject.Get()) {
    input_ = player->GetComponent<PlayerInput>();
    avatar_ = player->GetComponent<PlayerAvatar>();
  }
  // DeltaAngle makes the angle signed before the clamp: a camera saved at 350 degrees starts at
  // -10, where clamping 350 itself would give maxPitch.
  pitch = Clamp(DeltaAngle(0, transform().localEulerAngles().x), minPitch, maxPitch);
}

void PlayerCamera::Update() {
  PlayerInput* input = input_.Get();
  if (!input) return;
  input->Refresh();
  // The view-toggle key: a short press switches first / third person; held in third person it orbits.
  if (input->viewToggleHeld) {
    // Unscaled time, so the press is still measured while the time scale is 0.
    viewToggleHeldFor_ += Time::unscaledDeltaTime();
  } else if (viewToggleHeldFor_ > 0) {
    // Decided on release: with orbitHoldTime at 0.3, a press of 0.2 seconds switches the view and
    // one of 0.5 does not. Either way the orbit yaw returns to 0, which puts the camera behind the
    // player again.
    if (viewToggleHeldFor_ < orbitHoldTime) thirdPersonView = !thirdPersonView;
    viewToggleHeldFor_ = 0;
    orbitYaw = 0;
  }
  isOrbiting = thirdPersonView && input->viewToggleHeld && viewToggleHeldFor_ >= orbitHoldTime;

  // No looking round while paused or dead.
  if (Time::timeScale() <= 0) return;
  // The view toggle above has already been handled, so switching the view still works when looking
  // round is stopped.
  if (PlayerAvatar* avatar = avatar_.Get(); avatar && avatar->dead) return;
  if (isOrbiting) {
    orbitYaw += input->lookX;
    // lookY is positive upwards while pitch is positive downwards, hence the minus.
    pitch = Clamp(pitch - input->lookY, minPitch, maxPitch);
  } else {
    Look(input->lookX, -input->lookY);
  }
}

void PlayerCamera::LateUpdate() {
  Transform& self = transform();
  CameraRig* rig = GetComponentInParent<CameraRig>();
  Vec3 offset = rig ? rig->viewOffset : Vec3(0);
  float roll = rig ? rig->viewRoll : 0.0f;
  // The animation angles are added after pitch was clamped and are not stored in it, so recoil can
  // pass the limits for a moment without moving the player's aim for good.
  Quat look = FromEuler(Vec3(pitch + animAngles.x, animAngles.y, animAngles.z + roll));
  SceneObject* player = playerObject.Get();
  for (const Ref<SceneObject>& shown : thirdPersonOnly)
    if (SceneObject* o = shown.Get())
      for (MeshRenderer* r : o->GetComponentsInChildren<MeshRenderer>(true))
        r->SetEnabled(thirdPersonView);
  // The first-person weapon would float before the body seen from behind.
  if (Camera* camera = GetComponent<Camera>()) camera->showViewModel = !thirdPersonView;
  // Third person needs both a player and a parent as pivot; lacking either, the camera takes the
  // first-person pose.
  if (!thirdPersonView || !player || !self.parent()) {
    self.SetLocalPosition(offset);
    self.SetLocalRotation(look);
    return;
  }
  // Third person: back from the pivot along the view, stopping short of whatever is behind.
  Transform& pivot = *self.parent();
  // Relative to the player's heading: an orbitYaw of 180 looks at the player from the front.
  Quat yaw = AngleAxis(orbitYaw, Vectors::up) * player->transform().rotation();
  Quat view = yaw * FromEuler(Vec3(pitch, 0, 0));
  Vec3 back = -(view * Vectors::forward);
  Vec3 origin = pivot.position() + Vectors::up * orbitHeight;
  // Shortened by the closest obstacle outside the player's own hierarchy, less a gap of 0.2: a
  // wall 2.0 units back puts the camera at 1.8, and one at 0.1 gives 0 rather than a negative
  // distance.
  float distance = orbitDistance;
  for (const RaycastHit& hit :
       Physics::RaycastAll(origin, back, orbitDistance, orbitMask, QueryTriggers::Ignore))
    if (hit.collider && !hit.collider->transform().IsChildOf(player->transform()))
      distance = std::min(distance, std::max(0.0f, hit.distance - 0.2f));
  // Written in world space, so the pivot's own rotation does not tilt the third-person view.
  self.SetPositionAndRotation(origin + back * distance, view);
}

void PlayerCamera::Describe(Describer<PlayerCamera>& d) {
  d.Field("playerObject", &PlayerCamera::playerObject);
  d.Field("gunObject", &PlayerCamera::gunObject);
  d.Field("minPitch", &PlayerCamera::minPitch);
  d.Field("maxPitch", &PlayerCamera::maxPitch);
  d.Field("orbitDistance", &PlayerCamera::orbitDistance);
  d.Field("orbitHeight", &PlayerCamera::orbitHeight);
  d.Field("orbitHoldTime", &PlayerCamera::orbitHoldTime);
  d.Field("orbitMask", &PlayerCamera::orbitMask);
  d.Field("thirdPersonOnly", &PlayerCamera::thirdPersonOnly);
  d.Field("animAngles", &PlayerCamera::animAngles);
  d.Field("thirdPersonView", &PlayerCamera::thirdPersonView);
  d.ReadOnly("isOrbiting", &PlayerCamera::isOrbiting);
  d.ReadOnly("pitch", &PlayerCamera::pitch);
  d.ReadOnly("orbitYaw", &PlayerCamera::orbitYaw);
  d.Validate([](const PlayerCamera& c, LoadContext& ctx) {
    // Equal limits pass and fix the pitch; staying within 89 keeps the view from pointing straight
    // up or down.
    if (!(c.minPitch >= -89 && c.minPitch <= c.maxPitch && c.maxPitch <= 89))
      ctx.Error("expected -89 <= minPitch <= maxPitch <= 89 degrees");
    if (!(c.orbitDistance > 0)) ctx.Error("expected orbitDistance > 0");
  });
}

WF_REGISTER_COMPONENT(PlayerCamera, Component)

}  // namespace wf
