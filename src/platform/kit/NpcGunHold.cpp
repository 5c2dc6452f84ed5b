#include "platform/kit/NpcGunHold.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/anim/HumanBone.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/Ragdoll.h"

namespace wf {

namespace {

// The shortest turn taking direction `from` onto direction `to` (both of length 1).
Quat FromTo(const Vec3& from, const Vec3& to) {
  const float d = glm::dot(from, to);
  if (d < -0.9999f) {
    Vec3 axis = glm::cross(Vectors::right, from);
    if (glm::length(axis) < 1e-3f) axis = glm::cross(Vectors::up, from);
    return glm::angleAxis(kPi, glm::normalize(axis));
  }
  const Vec3 c = glm::cross(from, to);
  return glm::normalize(Quat(1 + d, c.x, c.y, c.z));
}

// A direction in the NPC's frame from a turn (degrees, positive to its right) and an elevation
// (degrees, positive up).
Vec3 Heading(float yaw, float pitch) {
  const float y = yaw * kDegToRad, p = pitch * kDegToRad;
  return {std::cos(p) * std::sin(y), std::sin(p), std::cos(p) * std::cos(y)};
}

// Elbows out to the side and down, a little behind the hands.
constexpr Vec3 kRightElbow{1, -1, -0.4f};
constexpr Vec3 kLeftElbow{-0.6f, -1, -0.2f};

}  // namespace

void NpcGunHold::FindArm(Arm& arm, bool left) {
  const SceneObject& root = object();
  arm.upper = Ragdoll::FindBone(root, left ? HumanBone::LeftUpperArm : HumanBone::RightUpperArm);
  arm.lower = Ragdoll::FindBone(root, left ? HumanBone::LeftLowerArm : HumanBone::RightLowerArm);
  arm.hand = Ragdoll::FindBone(root, left ? HumanBone::LeftHand : HumanBone::RightHand);
  if (arm.upper) arm.upperRest = arm.upper->localRotation();
  if (arm.lower) arm.lowerRest = arm.lower->localRotation();
}

void NpcGunHold::Start() {
  brain_ = GetComponent<NpcBrain>();
  spine_ = Ragdoll::FindBone(object(), HumanBone::Spine);
  if (spine_) spineRest_ = spine_->localRotation();
  FindArm(right_, false);
  FindArm(left_, true);
}

void NpcGunHold::OnDisable() {
  // A dead NPC's ragdoll takes the bones as they are, the gun dropped where it was held.
  if (const NpcDamage* damage = GetComponent<NpcDamage>(); damage && damage->dead()) return;
  for (Arm* arm : {&right_, &left_}) {
    if (Transform* upper = arm->upper.Get()) upper->SetLocalRotation(arm->upperRest);
    if (Transform* lower = arm->lower.Get()) lower->SetLocalRotation(arm->lowerRest);
  }
  if (Transform* spine = spine_.Get()) spine->SetLocalRotation(spineRest_);
  aimWeight_ = 0;
}

void NpcGunHold::Reach(Arm& arm, const Vec3& target, const Vec3& pole) {
  Transform* upper = arm.upper.Get();
  Transform* lower = arm.lower.Get();
  Transform* hand = arm.hand.Get();
  if (!upper || !lower || !hand) return;
  // From the rest pose every frame, so no error builds up from one frame to the next.
  upper->SetLocalRotation(arm.upperRest);
  lower->SetLocalRotation(arm.lowerRest);
  const Vec3 shoulder = upper->position(), elbowRest = lower->position();
  const float a = glm::distance(shoulder, elbowRest), b = glm::distance(elbowRest, hand->position());
  const Vec3 toTarget = target - shoulder;
  const float d = glm::length(toTarget);
  if (a < 1e-4f || b < 1e-4f || d < 1e-4f) return;
  const Vec3 along = toTarget / d;
  // Out of reach the arm stretches towards the target; too close it folds as far as it can.
  const float reach = std::clamp(d, std::abs(a - b) + 1e-4f, a + b - 1e-4f);
  const float cosShoulder = std::clamp((a * a + reach * reach - b * b) / (2 * a * reach), -1.0f, 1.0f);
  Vec3 bend = pole - glm::dot(pole, along) * along;
  if (glm::length(bend) < 1e-4f) bend = glm::cross(along, Vectors::right);
  bend = glm::normalize(bend);
  const Vec3 elbow = shoulder + a * (cosShoulder * along + std::sqrt(1 - cosShoulder * cosShoulder) * bend);
  upper->SetRotation(FromTo(glm::normalize(elbowRest - shoulder), glm::normalize(elbow - shoulder)) *
                     upper->rotation());
  const Vec3 elbowNow = lower->position();
  const Vec3 handNow = hand->position();
  if (glm::distance(target, elbowNow) < 1e-4f) return;
  lower->SetRotation(FromTo(glm::normalize(handNow - elbowNow), glm::normalize(target - elbowNow)) *
                     lower->rotation());
}

// Where the NPC's shots go: the target's point the brain last saw, lifted to the eyes for the player
// (as the gunner lifts it). False while it has nothing to aim at.
bool NpcGunHold::AimPoint(Vec3& point) const {
  const NpcBrain* brain = brain_.Get();
  if (!brain || !brain->isActiveAndEnabled() || !brain->currentTarget) return false;
  if (!brain->attacking() && !brain->targetInSight) return false;
  point = brain->lastSeenTargetPoint;
  if (brain->targetIsPlayer) point += Vectors::up * brain->targetEyeLevel;
  return true;
}

void NpcGunHold::LateUpdate() {
  if (const NpcDamage* damage = GetComponent<NpcDamage>(); damage && damage->dead()) return;
  Transform* model = gun.Get();
  if (!model) return;
  Vec3 aimAt{0};
  const bool aiming = AimPoint(aimAt);
  aimWeight_ = MoveTowards(aimWeight_, aiming ? 1.0f : 0.0f, Time::deltaTime() / raiseTime);

  // The upper body turns at the waist towards the target; the hold and the gun's turn are the chest's.
  const Transform& body = transform();
  Transform* spine = spine_.Get();
  if (spine) spine->SetLocalRotation(spineRest_);
  float twist = 0;
  if (aiming) {
    const Vec3 to = body.InverseTransformDirection(aimAt - body.position());
    if (std::hypot(to.x, to.z) > 1e-3f)
      twist = std::clamp(std::atan2(to.x, to.z) * kRadToDeg, -maxTwist, maxTwist) * aimWeight_;
  }
  if (spine && twist != 0) spine->SetLocalRotation(AngleAxis(twist, Vectors::up) * spineRest_);
  const Quat chest = body.rotation() * AngleAxis(twist, Vectors::up);
  const Vec3 hold = body.TransformPoint(AngleAxis(twist, Vectors::up) * Lerp(readyHold, aimHold, aimWeight_));
  const Vec3 ready = Heading(readyYaw, -readyPitch);
  Vec3 aimLocal = ready;
  if (aiming) {
    const Vec3 to = glm::inverse(chest) * (aimAt - hold);
    if (glm::length(to) > 1e-3f) {
      const float yaw = std::atan2(to.x, to.z) * kRadToDeg;
      const float pitch = std::atan2(to.y, std::hypot(to.x, to.z)) * kRadToDeg;
      aimLocal =
          Heading(std::clamp(yaw, -maxAimYaw, maxAimYaw), std::clamp(pitch, -maxAimPitch, maxAimPitch));
    }
  }
  const Vec3 along = Normalized(Lerp(ready, aimLocal, aimWeight_));
  const Quat turn = LookRotation(chest * along, body.Up());

  // The right hand goes to the grip first: the gun hangs from it, so it is placed after the arm.
  Reach(right_, hold, chest * kRightElbow);
  model->SetPositionAndRotation(hold - turn * grip, turn);
  Reach(left_, model->TransformPoint(forend), chest * kLeftElbow);
}

void NpcGunHold::Describe(Describer<NpcGunHold>& d) {
  d.Field("gun", &NpcGunHold::gun);
  d.Field("grip", &NpcGunHold::grip);
  d.Field("forend", &NpcGunHold::forend);
  d.Field("aimHold", &NpcGunHold::aimHold);
  d.Field("readyHold", &NpcGunHold::readyHold);
  d.Field("readyPitch", &NpcGunHold::readyPitch);
  d.Field("readyYaw", &NpcGunHold::readyYaw);
  d.Field("maxTwist", &NpcGunHold::maxTwist);
  d.Field("maxAimYaw", &NpcGunHold::maxAimYaw);
  d.Field("maxAimPitch", &NpcGunHold::maxAimPitch);
  d.Field("raiseTime", &NpcGunHold::raiseTime);
  d.ReadOnly("aimWeight", &NpcGunHold::aimWeight_);
  d.Validate([](const NpcGunHold& h, LoadContext& ctx) {
    auto range = [&ctx](const char* name, float v, float lo, float hi) {
      if (!(v >= lo && v <= hi))
        ctx.Error(std::string(name) + " must be " + std::to_string(lo) + ".." + std::to_string(hi) +
                  ", got " + std::to_string(v));
    };
    range("readyPitch", h.readyPitch, 0, 80);
    range("readyYaw", h.readyYaw, -60, 60);
    range("maxTwist", h.maxTwist, 0, 120);
    range("maxAimYaw", h.maxAimYaw, 0, 60);
    range("maxAimPitch", h.maxAimPitch, 0, 80);
    if (!(h.raiseTime > 0)) ctx.Error("raiseTime must be above 0, got " + std::to_string(h.raiseTime));
    const SceneObject& root = h.object();
    for (HumanBone bone : {HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand,
                           HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand})
      if (!Ragdoll::FindBone(root, bone))
        ctx.Error("the NPC's skeleton under '" + root.Path() + "' has no " + std::string(ToString(bone)) +
                  " bone (expected a descendant object of that name, or an Animator bone binding for it)");
    if (!h.gun) {
      ctx.Error("gun is not set: name the gun model in the NPC's right hand");
    } else if (const Transform* hand = Ragdoll::FindBone(root, HumanBone::RightHand);
               hand && !h.gun->IsChildOf(*hand)) {
      ctx.Error("gun '" + h.gun->object().Path() + "' must be a child of the right hand '" +
                hand->object().Path() + "': the hand carries it");
    }
  });
}

WF_REGISTER_COMPONENT(NpcGunHold, Component)

}  // namespace wf
