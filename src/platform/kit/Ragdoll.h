// Ragdoll: the physics body of a humanoid NPC, one rigid body per bone.
//
// The skeleton is the humanoid bones under the object: the Animator's bones (Animator::GetBoneTransform)
// when the object or a child has an Animator, else the first descendant named like the bone ("Hips",
// "LeftLowerLeg"). Of them the ragdoll uses Hips, Spine, Head, Left/Right Upper/Lower Arm and
// Left/Right Upper/Lower Leg. On Awake each of those bones gets a kinematic Rigidbody (it follows the
// animated/moved skeleton and serves as the NPC's hit boxes) and, unless it has one, a capsule collider
// running to its child bone. GoLimp() makes the bodies dynamic and hangs each bone on its parent bone
// with a BallJoint at the bone's root (swing and twist bounded by `swingLimit`/`twistLimit`, breaking
// above `jointBreakForce`); the body then folds limp as it falls.
//
// The joint of a bone sits on its PARENT bone's object (connectedBody = the child bone's body), so a
// bone's own object carries no ragdoll joint: a joint the game adds to a bone (the gorilla seizing an
// NPC by its left lower leg) is the only joint there and can be found and broken by type.
// NpcDamage adds a Ragdoll when its object has none and calls GoLimp() at death.
#pragma once

#include <vector>

#include "platform/anim/HumanBone.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Rigidbody;
class Transform;
class SceneObject;

class Ragdoll : public Component {
 public:
  float totalMass = 70;            // kg, > 0: shared among the bones by body proportion
  float jointBreakForce = 1.0e7f;  // newtons, > 0: high, so the body holds together when thrown
  float boneRadius = 0.09f;        // units, > 0: radius of the generated limb capsules
  float drag = 0.05f;              // linear damping of the limp bodies, 1/s, >= 0
  float angularDrag = 0.5f;        // angular damping of the limp bodies, 1/s, >= 0
  float swingLimit = 70;           // degrees, (0, 180]: how far a limb swings from its pose at death
  float twistLimit = 35;           // degrees, (0, 180]: how far it twists about itself
  // Limp bones fall asleep below these speeds. Jointed capsules lying on uneven ground keep rocking
  // by a few centimetres a second, so the bones sleep where a lone crate would still be awake.
  float sleepVelocity = 0.5f;         // units/s, >= 0
  float sleepAngularVelocity = 1.0f;  // radians/s, >= 0

  // The bones the ragdoll uses, parents before children.
  static const std::vector<HumanBone>& RagdollBones();

  // The bone's transform under `root` (see above), or null. Works while the tree is still being built
  // (the load-time check uses it).
  static Transform* FindBone(const SceneObject& root, HumanBone bone);

  // Builds the bodies (kinematic) if not yet built. Awake calls it.
  void Build();
  bool built() const { return built_; }
  // Dynamic bodies joined by ball joints, falling from where the skeleton stands now. Once.
  void GoLimp();
  bool limp() const { return limp_; }

  // The bone's body (null when the skeleton lacks the bone or Build has not run).
  Rigidbody* BodyOf(HumanBone bone) const;
  // Every bone body, in RagdollBones() order, missing bones skipped.
  std::vector<Rigidbody*> bodies() const;
  // True when `body` is one of this ragdoll's bone bodies.
  bool Owns(const Rigidbody* body) const;

  void Awake() override;

  static void Describe(Describer<Ragdoll>& d);

 private:
  struct Part {
    HumanBone bone;
    Ref<Transform> transform;
    Ref<Rigidbody> body;
    int parent = -1;  // index into parts_ of the nearest ragdoll ancestor bone
  };
  std::vector<Part> parts_;
  bool built_ = false;
  bool limp_ = false;
};

}  // namespace wf
