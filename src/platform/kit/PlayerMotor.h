// PlayerMotor: the player's body. A capsule (the root's CapsuleCollider) on a dynamic Rigidbody with
// frozen rotation: every physics step the motor sets the body's velocity from the PlayerInput axes,
// so the physics engine does the collide-and-slide against the world; the motor adds what a bare
// capsule lacks: a ray-fan ground test, walking up and down slopes without sliding, stepping onto
// ledges up to stepOffset, jumping, and the standing / crouched / prone postures (the capsule's height
// changes, keeping its feet; standing up needs head room). The root object's origin is at the feet.
//
// Speeds: walkSpeed when the move stick is pushed less than walkInputThreshold, runSpeed above it,
// sprintSpeed while sprint is held and moving forward standing; crouchSpeed and crawlSpeed (prone).
// When weaponHidden or isHoldingObject turns on, an off-hand grenade throw under way is called off
// (WeaponHolder::CancelOffhandThrow). Read by the game's weapon code (forwardInput and the state flags), the
// NPC brain and gunner (isCrouched, isProne, leanPivot), CameraRig, AimSights and PlayerCamera.
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <class T>
class Describer;
class CapsuleCollider;
class Collider;
class Rigidbody;
class PlayerInput;
class PlayerAvatar;
class AudioClip;

enum class Posture { Standing = 0, Crouched = 1, Prone = 2 };

class PlayerMotor final : public Component {
 public:
  // --- Tunables (scene data) ---------------------------------------------------------------------
  float walkSpeed = 2.2f;                    // units/s, > 0
  float runSpeed = 4.5f;                     // units/s, >= walkSpeed
  float sprintSpeed = 7.5f;                  // units/s, >= runSpeed
  float crouchSpeed = 2.0f;                  // units/s, > 0
  float crawlSpeed = 1.0f;                   // units/s, > 0 (prone)
  float backwardSpeedFactor = 0.8f;          // 0..1, scales speed when moving backward
  float walkInputThreshold = 0.6f;           // 0..1: stick pushed less than this walks
  float groundAcceleration = 40.0f;          // units/s^2, > 0
  float airAcceleration = 8.0f;              // units/s^2, >= 0 (air control)
  float jumpHeight = 1.0f;                   // units, >= 0
  float standingHeight = 1.8f;               // capsule height, units, > 2 * radius
  float crouchHeight = 1.2f;                 // units, 2 * radius .. standingHeight
  float proneHeight = 0.7f;                  // units, 2 * radius .. crouchHeight
  float eyeBelowTop = 0.2f;                  // units: the eyes (leanPivot) sit this far below the capsule top
  float postureChangeSpeed = 4.0f;           // units/s the eye height moves towards its posture's
  float slopeLimit = 45.0f;                  // degrees, 0..89: steeper ground is not walkable
  float stepOffset = 0.35f;                  // units, >= 0: highest ledge walked onto
  float groundCheckDistance = 0.12f;         // units below the feet still counted as ground, > 0
  std::shared_ptr<AudioClip> footstepSound;  // played on the player's AudioSource once per stride
  float strideLength = 1.6f;                 // units walked on the ground between footsteps, > 0
  LayerMask groundMask = LayerMask(~(1u << 2));  // what the body stands on and steps onto

  // --- State (read by the game and the kit) ----------------------------------------------------------
  float forwardInput = 0;  // movement input of this frame, positive forward, negative backward
  bool onGround = false;
  bool isMoving = false;     // moving horizontally under input
  bool isWalking = false;    // moving slower than running (small stick push), standing
  bool isRunning = false;    // moving forward on the ground at run speed, standing, not sprinting
  bool isSprinting = false;  // sprint held while moving forward on the ground, standing
  bool isCrouched = false;
  bool isProne = false;
  bool isCrawling = false;       // prone and moving
  bool isHoldingObject = false;  // carrying a physics object (set by whoever grabs one)
  bool weaponHidden = false;     // the weapon is put away (ladders, swimming); blocks weapon switches
  Ref<SceneObject> leanPivot;    // child the camera rig hangs from; moves with the eye height

  // --- Operations -----------------------------------------------------------------------------------
  // Changes posture when the capsule fits; returns false (and changes nothing) when it does not.
  bool SetPosture(Posture posture);
  Posture posture() const { return posture_; }
  // Jumps when on the ground (prone or crouched: stands up instead, when there is room).
  void Jump();
  // The posture's capsule height.
  float HeightOf(Posture posture) const;
  // The body's velocity (units/s, world axes).
  Vec3 velocity() const;
  // The normal of the ground under the feet (up when airborne).
  Vec3 groundNormal() const { return groundNormal_; }
  // Current eye height above the feet (leanPivot's local height).
  float eyeHeight() const { return eyeHeight_; }

  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void Update() override;

  static void Describe(Describer<PlayerMotor>& d);

 private:
  void ApplyCapsule(float height);
  bool HasRoomFor(float height) const;
  bool GroundTest(Vec3& normal, float& distance) const;
  bool TryStepUp(const Vec3& direction);
  bool IsOwnCollider(const Collider* collider) const;

  Ref<CapsuleCollider> capsule_;
  Ref<Rigidbody> body_;
  Ref<PlayerInput> input_;
  Ref<PlayerAvatar> avatar_;
  Posture posture_ = Posture::Standing;
  Vec3 groundNormal_{0, 1, 0};
  float eyeHeight_ = 1.6f;
  float jumpCooldown_ = 0;  // game seconds the ground snap stays off after a jump
  bool jumpQueued_ = false;
  bool handsWereBusy_ = false;
  float strideLeft_ =
      0;  // units still to walk before the next footstep  // weaponHidden or isHoldingObject, last frame
};

}  // namespace wf
