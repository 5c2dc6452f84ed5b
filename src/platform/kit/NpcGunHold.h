// NpcGunHold: how an armed NPC of the kit holds its gun. After the animation update each frame it
// places the gun model and bends both arms onto it: the right hand on the grip, the left on the
// forend. While the NpcBrain on its object has a target in sight or attacks, the gun is brought up
// to `aimHold` and points at the brain's aim point (where its gunner's shots go), the upper body
// (the Spine bone) turning at the waist towards a target off to the side, as when it fires on the run;
// otherwise it is carried at `readyHold`, muzzle down. Switched off while alive it puts the arms and
// the upper body back as they were built; at death (NpcDamage switches it off) the ragdoll takes the
// bones as they are.
//
// The gun stays a child of the right hand (what NpcDamage hides and the gunner flashes); the arms are
// the skeleton's humanoid bones (RightUpperArm, RightLowerArm, RightHand and the left ones) under the
// Spine, which turns about the NPC's vertical axis. The window draws these arms as placed here and
// does not swing them.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Transform;
class NpcBrain;

class NpcGunHold : public Component {
 public:
  Ref<Transform> gun;                  // the gun model, a child of the right hand
  Vec3 grip{0, -0.03f, -0.12f};        // gun-local point the right hand holds (units, unscaled gun)
  Vec3 forend{0, -0.03f, 0.08f};       // gun-local point the left hand holds
  Vec3 aimHold{0.05f, 1.45f, 0.2f};    // where the grip sits while aiming, local to the NPC's root
  Vec3 readyHold{0.08f, 1.3f, 0.22f};  // where the grip sits otherwise
  float readyPitch = 45;               // degrees, 0..80: the muzzle's dip at the ready
  float readyYaw = -35;                // degrees, -60..60: the muzzle's turn across the body at the ready
  float maxTwist = 90;                 // degrees, 0..120: how far either side the upper body turns
  float maxAimYaw = 25;                // degrees, 0..60: how far either side of the chest it points
  float maxAimPitch = 70;              // degrees, 0..80: how far up or down it points
  float raiseTime = 0.15f;             // seconds, > 0: bringing the gun up to aim or down again

  // 0 at the ready .. 1 aimed, as placed this frame.
  float aimWeight() const { return aimWeight_; }

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

  static void Describe(Describer<NpcGunHold>& d);

 private:
  struct Arm {
    Ref<Transform> upper, lower, hand;
    Quat upperRest{1, 0, 0, 0}, lowerRest{1, 0, 0, 0};  // local rotations the arm was built with
  };
  void FindArm(Arm& arm, bool left);
  // Bends `arm` so that its hand reaches `target` (as near as its length allows), the elbow out
  // towards `pole`.
  static void Reach(Arm& arm, const Vec3& target, const Vec3& pole);
  bool AimPoint(Vec3& point) const;

  Ref<NpcBrain> brain_;
  Ref<Transform> spine_;
  Quat spineRest_{1, 0, 0, 0};
  Arm right_, left_;
  float aimWeight_ = 0;
};

}  // namespace wf
