/*
 * Turns player input into the velocity of a dynamic Rigidbody, while the physics engine resolves
 * the collisions. Update runs per frame: it refreshes the input, changes posture, derives the
 * movement flags, plays footsteps and eases the eye height. FixedUpdate runs per physics step: it
 * tests the ground, picks a speed from the posture and flags, and writes the velocity. The two
 * share the posture, isSprinting, onGround and a queued jump, so a change to one side usually
 * touches the other. Awake must have cached the components first.
 */
#include "platform/kit/PlayerMotor.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/WeaponHolder.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

namespace {
constexpr float kSkin = 0.02f;           // units kept between probes and what they start against
constexpr float kJumpGroundLock = 0.2f;  // game seconds after a jump before the ground counts again
// Used for both the flags in Update and the wish in FixedUpdate, so a push too small to move the
// body sets no movement flag either.
constexpr float kMinMove = 0.1f;         // stick push (0..1) below which the player stands still
}  // namespace

// The probes below start inside or right beside the player's own capsule, so their hits must be
// filtered by this. A null collider counts as foreign.
bool PlayerMotor::IsOwnCollider(const Collider* collider) const {
  return collider && collider->object().transform().IsChildOf(transform());
}

float PlayerMotor::HeightOf(Posture p) const {
  switch (p) {
    case Posture::Crouched:
      return crouchHeight;
    case Posture::Prone:
      return proneHeight;
    case Posture::Standing:
      break;
  }
  return standingHeight;
}

Vec3 PlayerMotor::velocity() const {
  return body_ ? body_->velocity() : Vec3(0);
}

// Grows or shrinks the capsule upward from the feet without checking for room; SetPosture does
// that check first. The height is raised to twice the radius if needed, as a capsule cannot be
// shorter than its two end spheres.
void PlayerMotor::ApplyCapsule(float height) {
  CapsuleCollider* capsule = capsule_.Get();
  if (!capsule) return;
  capsule->height = std::max(height, capsule->radius * 2.0f);
  capsule->direction = 1;
  capsule->center = Vec3(0, capsule->height * 0.5f, 0);  // the feet stay at the object's origin
}

// Tests two spheres slightly thinner than the capsule, so walls the player merely touches do not
// count. With height 1.8 and radius 0.3 the top sphere sits at 1.5 and reaches 1.785. The lower
// centre never drops below radius + kSkin, which keeps that sphere off the floor even when prone.
bool PlayerMotor::HasRoomFor(float height) const {
  const CapsuleCollider* capsule = capsule_.Get();
  if (!capsule) return true;
  float r = capsule->radius * 0.95f;
  Vec3 feet = transform().position();
  // The new capsule's top sphere and its middle must be free of anything but the player itself.
  const Vec3 probes[] = {feet + Vectors::up * (height - capsule->radius),
                         feet + Vectors::up * std::max(height * 0.5f, capsule->radius + kSkin)};
  for (const Vec3& centre : probes)
    for (Collider* c : Physics::OverlapSphere(centre, r, groundMask, QueryTriggers::Ignore))
      if (!IsOwnCollider(c)) return false;
  return true;
}

// Asking for the current posture succeeds at once. Only a taller posture is probed for room, since
// a shorter capsule fits inside the old one. The posture, its two flags and the capsule change
// together here, and the eye height follows later in Update.
bool PlayerMotor::SetPosture(Posture p) {
  if (p == posture_) return true;
  float height = HeightOf(p);
  if (height > HeightOf(posture_) && !HasRoomFor(height)) return false;
  posture_ = p;
  isCrouched = p == Posture::Crouched;
  isProne = p == Posture::Prone;
  ApplyCapsule(height);
  return true;
}

// From a crouch or prone this only tries to stand up, so a second call is needed to jump. On the
// ground it just sets a flag, which the next FixedUpdate turns into velocity.
void PlayerMotor::Jump() {
  if (posture_ != Posture::Standing) {
    SetPosture(Posture::Standing);
    return;
  }
  if (onGround) jumpQueued_ = true;
}

// Leaves normal and distance untouched when it returns false, so callers must preset them. On
// success distance is the smallest gap between the feet and walkable ground.
bool PlayerMotor::GroundTest(Vec3& normal, float& distance) const {
  const CapsuleCollider* capsule = capsule_.Get();
  if (!capsule) return false;
  float r = capsule->radius;
  Vec3 feet = transform().position();
  Vec3 centre = feet + Vectors::up * r;  // the bottom sphere's centre
  // Rays start one radius above the feet, so the radius is added here and taken off each hit
  // distance. With radius 0.3 and groundCheckDistance 0.12 a ray is 0.42 long, and a hit at 0.35
  // means a gap of 0.05.
  float reach = r + groundCheckDistance;
  // A surface is walkable when its normal's y is at least this cosine, about 0.707 for 45 degrees.
  // The clamp to 89 keeps the value above zero, so the accepted normals all point upward and their
  // sum cannot cancel out.
  float minNormalY = std::cos(Clamp(slopeLimit, 0.0f, 89.0f) * kDegToRad);
  // A fan of rays under the bottom sphere: the middle one and four around it, so an edge still holds.
  const Vec3 offsets[] = {
      {0, 0, 0}, {0.5f * r, 0, 0}, {-0.5f * r, 0, 0}, {0, 0, 0.5f * r}, {0, 0, -0.5f * r}};
  bool found = false;
  float best = INFINITY;
  Vec3 normalSum(0);
  for (const Vec3& offset : offsets) {
    for (const RaycastHit& hit :
         Physics::RaycastAll(centre + offset, Vectors::down, reach, groundMask, QueryTriggers::Ignore)) {
      if (IsOwnCollider(hit.collider) || hit.normal.y < minNormalY) continue;
      found = true;
      normalSum += hit.normal;
      best = std::min(best, hit.distance - r);
    }
  }
  if (!found) return false;
  normal = Normalized(normalSum);
  // Ground slightly above the feet gives a negative gap; zero keeps FixedUpdate from turning that
  // into an upward push.
  distance = std::max(best, 0.0f);
  return true;
}

// Expects a horizontal unit direction. It lifts the feet onto a low ledge by moving the transform
// directly, and the velocity set in the same step carries the player on.
bool PlayerMotor::TryStepUp(const Vec3& direction) {
  const CapsuleCollider* capsule = capsule_.Get();
  if (!capsule || stepOffset <= 0) return false;
  float r = capsule->radius;
  Vec3 feet = transform().position();
  float reach = r + 0.15f;
  float minNormalY = std::cos(Clamp(slopeLimit, 0.0f, 89.0f) * kDegToRad);
  // Hits on walkable slopes do not block, so a ramp is left to the ordinary ground movement
  // instead of being treated as a step.
  auto blocked = [&](float height) {
    for (const RaycastHit& hit : Physics::RaycastAll(feet + Vectors::up * height, direction, reach,
                                                     groundMask, QueryTriggers::Ignore))
      if (!IsOwnCollider(hit.collider) && hit.normal.y < minNormalY) return true;
    return false;
  };
  // Something low in the way, nothing at step height: a ledge we may climb.
  if (!blocked(0.05f) || blocked(stepOffset + 0.05f)) return false;
  // Looks down from just past the obstacle, from above step height to the level of the feet. With
  // stepOffset 0.35 the ray starts at 0.40, and a ledge hit at 0.25 gives top = 0.25.
  Vec3 above = feet + direction * reach + Vectors::up * (stepOffset + 0.05f);
  float top = -1;
  for (const RaycastHit& hit :
       Physics::RaycastAll(above, Vectors::down, stepOffset + 0.05f, groundMask, QueryTriggers::Ignore)) {
    if (IsOwnCollider(hit.collider) || hit.normal.y < minNormalY) continue;
    top = std::max(top, hit.point.y - feet.y);
  }
  // The first test also catches top still at -1, when no walkable surface was found.
  if (top <= kSkin || top > stepOffset) return false;
  // The raised capsule needs its own height plus the rise: standing at 1.8 on a 0.25 ledge asks
  // for 2.05.
  if (!HasRoomFor(HeightOf(posture_) + top)) return false;
  transform().SetPosition(feet + Vectors::up * (top + kSkin) + direction * kSkin);
  return true;
}

void PlayerMotor::Awake() {
  capsule_ = GetComponent<CapsuleCollider>();
  body_ = GetComponent<Rigidbody>();
  input_ = GetComponent<PlayerInput>();
  avatar_ = GetComponent<PlayerAvatar>();
  // The motor turns the body itself (yaw through the transform); physics must never tip it over.
  if (Rigidbody* body = body_.Get()) body->freezeRotation = true;
  if (!capsule_ || !body_ || body_->isKinematic)
    Debug::Log(
        "PlayerMotor on '" + object().Path() +
        "' needs a CapsuleCollider and a dynamic (not kinematic) Rigidbody on its object; it will not move");
  if (!leanPivot)
    if (Transform* t = transform().Find("LeanPivot")) leanPivot = &t->object();
  ApplyCapsule(HeightOf(posture_));
  // Starts at the posture's target, 1.8 - 0.2 = 1.6 with the defaults, so the view does not glide
  // into place at the beginning.
  eyeHeight_ = HeightOf(posture_) - eyeBelowTop;
}

// Creates the pivot only when neither the scene data nor the lookup in Awake supplied one.
void PlayerMotor::Start() {
  if (!leanPivot) {
    SceneObject& pivot = world().CreateObject("LeanPivot", object());
    leanPivot = &pivot;
  }
  if (SceneObject* pivot = leanPivot.Get()) pivot->transform().SetLocalPosition(Vec3(0, eyeHeight_, 0));
}

void PlayerMotor::Update() {
  PlayerInput* input = input_.Get();
  PlayerAvatar* avatar = avatar_.Get();
  bool alive = !(avatar && avatar->dead);
  // Refreshed even when the player is dead or the game is paused; the values are then ignored
  // below.
  if (input) input->Refresh();
  float mx = 0, my = 0;
  bool sprintHeld = false;
  if (input && alive && Time::timeScale() > 0) {  // no posture changes while paused
    mx = input->moveX;
    my = input->moveY;
    sprintHeld = input->sprint;
    if (input->crouchPressed)
      SetPosture(posture_ == Posture::Crouched ? Posture::Standing : Posture::Crouched);
    if (input->pronePressed)
      if (!SetPosture(posture_ == Posture::Prone ? Posture::Standing : Posture::Prone) &&
          posture_ == Posture::Prone)
        SetPosture(Posture::Crouched);  // no head room to stand: get up to a crouch at least
    if (input->jumpPressed) Jump();
    // Sprinting from a crouch stands up first.
    if (sprintHeld && my > kMinMove && posture_ == Posture::Crouched) SetPosture(Posture::Standing);
  }
  forwardInput = my;
  // Only the change from free to busy cancels a throw, so the holder is not searched for on each
  // frame the hands stay busy.
  bool handsBusy = weaponHidden || isHoldingObject;
  if (handsBusy && !handsWereBusy_)
    if (auto* holder = FindObjectOfType<WeaponHolder>()) holder->CancelOffhandThrow();
  handsWereBusy_ = handsBusy;
  // Caps diagonals: an input of (1, 1) has length 1.41 and counts as a full push of 1.
  float push = std::min(1.0f, std::sqrt(mx * mx + my * my));
  Vec3 v = velocity();
  float speed = std::sqrt(v.x * v.x + v.z * v.z);
  bool standing = posture_ == Posture::Standing;
  bool moving = push >= kMinMove;
  // Needs real speed as well as input, so pushing against a wall does not count as moving.
  isMoving = moving && speed > 0.1f;
  isSprinting = sprintHeld && my > kMinMove && standing;
  // Running needs a forward push, so a full push straight sideways or backward sets neither
  // isRunning nor isWalking.
  isRunning =
      onGround && standing && !isSprinting && my > kMinMove && push >= walkInputThreshold && speed > 0.5f;
  isWalking = onGround && standing && !isSprinting && moving && push < walkInputThreshold && speed > 0.1f;
  isCrawling = isProne && moving;
  if (onGround && isMoving && footstepSound && strideLength > 0) {
    strideLeft_ -= speed * Time::deltaTime();
    if (strideLeft_ <= 0) {
      // Adding the stride instead of resetting keeps the overshoot, so the rhythm stays even. At
      // 4.5 units/s and a stride of 1.6 a step sounds about every 0.36 seconds.
      strideLeft_ += strideLength;
      // Softer when sneaking.
      if (auto* source = GetComponent<AudioSource>())
        source->PlayOneShot(footstepSound, standing ? 0.6f : 0.3f);
    }
  }

  float targetEye = HeightOf(posture_) - eyeBelowTop;
  // The capsule switches height at once, but the eyes glide: from 1.6 to 1.0 for a crouch takes
  // 0.15 seconds at 4 units/s.
  eyeHeight_ = MoveTowards(eyeHeight_, targetEye, postureChangeSpeed * Time::deltaTime());
  if (SceneObject* pivot = leanPivot.Get()) {
    Vec3 local = pivot->transform().localPosition();
    // Only y is written, so any sideways offset the pivot already has is preserved.
    local.y = eyeHeight_;
    pivot->transform().SetLocalPosition(local);
  }
}

void PlayerMotor::FixedUpdate() {
  Rigidbody* body = body_.Get();
  if (!body || !capsule_) return;
  float dt = Time::fixedDeltaTime();
  PlayerInput* input = input_.Get();
  PlayerAvatar* avatar = avatar_.Get();
  bool alive = !(avatar && avatar->dead);

  Vec3 normal(0, 1, 0);
  float gap = 0;
  // While the jump lock runs the ground test is skipped. Otherwise the first steps of a jump would
  // still find ground, and the snap below would pull the player back down.
  bool ground = jumpCooldown_ <= 0 && GroundTest(normal, gap);
  onGround = ground;
  groundNormal_ = ground ? normal : Vec3(0, 1, 0);

  float mx = input && alive ? input->moveX : 0;
  float my = input && alive ? input->moveY : 0;
  float push = std::min(1.0f, std::sqrt(mx * mx + my * my));
  // The order matters: a low posture overrides sprinting, and sprinting overrides the walk
  // threshold, so a light forward push with sprint held still gives sprintSpeed.
  float speed = runSpeed;
  if (posture_ == Posture::Prone)
    speed = crawlSpeed;
  else if (posture_ == Posture::Crouched)
    speed = crouchSpeed;
  else if (isSprinting)
    speed = sprintSpeed;
  else if (push < walkInputThreshold)
    speed = walkSpeed;
  if (my < 0) speed *= backwardSpeedFactor;

  // The wanted horizontal velocity, in the player's yaw frame.
  Vec3 forward = transform().Forward();
  forward.y = 0;
  forward = Normalized(forward);
  // With forward along +z, up x forward gives +x; swapping the operands would mirror sideways
  // movement.
  Vec3 right = Cross(Vectors::up, forward);
  Vec3 wish(0);
  // The direction is normalised, so the push strength only selects the speed above and does not
  // scale it. Below kMinMove the wish stays zero and the player brakes.
  if (push >= kMinMove) wish = Normalized(right * mx + forward * my) * speed;

  Vec3 v = body->velocity();
  Vec3 horizontal(v.x, 0, v.z);
  float accel = ground ? groundAcceleration : airAcceleration;
  // At 40 units/s^2 and a 0.02 second step the velocity changes by up to 0.8 units/s, so reaching
  // 4.5 from rest takes six steps.
  horizontal = MoveTowards(horizontal, wish, accel * dt);

  Vec3 gravity = Physics::gravity();
  Vec3 next;
  if (ground) {
    // Along the slope at the same speed, so walking up and down hills neither slows nor launches.
    Vec3 along = horizontal - normal * Dot(horizontal, normal);
    float h = Length(horizontal);
    // Walking straight up a 30 degree slope at 4 units/s, the projection is 3.46 long and is
    // scaled back to 4. The length check avoids normalising a zero vector at rest.
    next = Length(along) > 1e-5f ? Normalized(along) * h : Vec3(0);
    // Close any gap to the ground (stepping down, cresting a hill) and cancel this step's gravity, so
    // the body neither floats off nor creeps down a slope while standing.
    next.y -= std::min(gap, groundCheckDistance) / dt;
    next -= gravity * dt;
    if (jumpQueued_) {
      // Replaces the snap and gravity terms with the take-off speed sqrt(2gh): with gravity at
      // -9.81 and jumpHeight 1 that is about 4.43 units/s.
      next.y = std::sqrt(2.0f * std::max(0.0f, -gravity.y) * jumpHeight);
      jumpCooldown_ = kJumpGroundLock;
      onGround = false;
    } else if (Length(wish) > 0) {
      TryStepUp(Normalized(wish));
    }
  } else {
    // In the air the vertical speed is left to the physics engine; only the horizontal part is
    // steered.
    next = Vec3(horizontal.x, v.y, horizontal.z);
  }
  // Cleared even when no jump happened, so a request made just as the ground was lost does not
  // fire on landing.
  jumpQueued_ = false;
  jumpCooldown_ = std::max(0.0f, jumpCooldown_ - dt);
  body->SetVelocity(next);
}

void PlayerMotor::Describe(Describer<PlayerMotor>& d) {
  d.Field("walkSpeed", &PlayerMotor::walkSpeed);
  d.Field("runSpeed", &PlayerMotor::runSpeed);
  d.Field("sprintSpeed", &PlayerMotor::sprintSpeed);
  d.Field("crouchSpeed", &PlayerMotor::crouchSpeed);
  d.Field("crawlSpeed", &PlayerMotor::crawlSpeed);
  d.Field("backwardSpeedFactor", &PlayerMotor::backwardSpeedFactor);
  d.Field("walkInputThreshold", &PlayerMotor::walkInputThreshold);
  d.Field("groundAcceleration", &PlayerMotor::groundAcceleration);
  d.Field("airAcceleration", &PlayerMotor::airAcceleration);
  d.Field("jumpHeight", &PlayerMotor::jumpHeight);
  d.Field("standingHeight", &PlayerMotor::standingHeight);
  d.Field("crouchHeight", &PlayerMotor::crouchHeight);
  d.Field("proneHeight", &PlayerMotor::proneHeight);
  d.Field("eyeBelowTop", &PlayerMotor::eyeBelowTop);
  d.Field("postureChangeSpeed", &PlayerMotor::postureChangeSpeed);
  d.Field("slopeLimit", &PlayerMotor::slopeLimit);
  d.Field("stepOffset", &PlayerMotor::stepOffset);
  d.Field("groundCheckDistance", &PlayerMotor::groundCheckDistance);
  d.Field("groundMask", &PlayerMotor::groundMask);
  d.Field("footstepSound", &PlayerMotor::footstepSound);
  d.Field("strideLength", &PlayerMotor::strideLength);
  d.Field("leanPivot", &PlayerMotor::leanPivot);
  d.Field("isHoldingObject", &PlayerMotor::isHoldingObject);
  d.Field("weaponHidden", &PlayerMotor::weaponHidden);
  // From here on the values are derived by the motor itself, so they are exposed for reading only.
  d.ReadOnly("forwardInput", &PlayerMotor::forwardInput);
  d.ReadOnly("onGround", &PlayerMotor::onGround);
  d.ReadOnly("isMoving", &PlayerMotor::isMoving);
  d.ReadOnly("isWalking", &PlayerMotor::isWalking);
  d.ReadOnly("isRunning", &PlayerMotor::isRunning);
  d.ReadOnly("isSprinting", &PlayerMotor::isSprinting);
  d.ReadOnly("isCrouched", &PlayerMotor::isCrouched);
  d.ReadOnly("isProne", &PlayerMotor::isProne);
  d.ReadOnly("isCrawling", &PlayerMotor::isCrawling);
  // The conditions are written as negated expectations so that NaN, which fails every ordered
  // comparison, is reported too.
  d.Validate([](const PlayerMotor& m, LoadContext& ctx) {
    if (!(m.walkSpeed > 0 && m.runSpeed >= m.walkSpeed && m.sprintSpeed >= m.runSpeed))
      ctx.Error("expected speeds with 0 < walkSpeed <= runSpeed <= sprintSpeed");
    if (!(m.proneHeight > 0 && m.proneHeight <= m.crouchHeight && m.crouchHeight <= m.standingHeight))
      ctx.Error("expected heights with 0 < proneHeight <= crouchHeight <= standingHeight");
    if (!(m.slopeLimit >= 0 && m.slopeLimit < 90)) ctx.Error("expected slopeLimit in 0..89 degrees");
    if (!(m.groundCheckDistance > 0)) ctx.Error("expected groundCheckDistance > 0");
  });
}

// The numbers given for Posture repeat the enum values in the header and must stay in step with
// them.
WF_REGISTER_COMPONENT(PlayerMotor, Component)
WF_REGISTER_ENUM(Posture, {{"Standing", 0}, {"Crouched", 1}, {"Prone", 2}})

}  // namespace wf
