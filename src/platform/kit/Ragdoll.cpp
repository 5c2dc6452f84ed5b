/*
 * Builds a set of rigid bodies on a character's bones and later lets them fall as a jointed
 * ragdoll. Build finds the bones, links each to its nearest ragdoll ancestor, and gives them
 * colliders and kinematic bodies. GoLimp makes those bodies dynamic, joins each to its parent and
 * wakes them. Both work on the parts_ list, whose parents-first order the linking relies on, and
 * each takes effect once. The remaining lookups read the same list.
 */
#include "platform/kit/Ragdoll.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/physics/BallJoint.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"

namespace wf {

namespace {

// Share of the total mass per bone (normalised over the bones present).
float MassShare(HumanBone bone) {
  // The shares of the eleven ragdoll bones add up to 0.87, not 1, so Build divides by the sum of
  // those it found.
  switch (bone) {
    case HumanBone::Hips:
      return 0.15f;
    case HumanBone::Spine:
      return 0.20f;
    case HumanBone::Head:
      return 0.08f;
    case HumanBone::LeftUpperArm:
    case HumanBone::RightUpperArm:
      return 0.035f;
    case HumanBone::LeftLowerArm:
    case HumanBone::RightLowerArm:
      return 0.025f;
    case HumanBone::LeftUpperLeg:
    case HumanBone::RightUpperLeg:
      return 0.10f;
    case HumanBone::LeftLowerLeg:
    case HumanBone::RightLowerLeg:
      return 0.06f;
    default:
      return 0.05f;
  }
}

// The bone a limb capsule runs to when the ragdoll has no child bone there (hand, foot, neck end).
HumanBone EndBone(HumanBone bone) {
  switch (bone) {
    case HumanBone::LeftLowerArm:
      return HumanBone::LeftHand;
    case HumanBone::RightLowerArm:
      return HumanBone::RightHand;
    case HumanBone::LeftLowerLeg:
      return HumanBone::LeftFoot;
    case HumanBone::RightLowerLeg:
      return HumanBone::RightFoot;
    default:
      // Returning the bone itself means it has no separate end bone; Build tests for exactly that.
      return bone;
  }
}

// Depth-first search under `from` (not `from` itself) for an object of this name.
Transform* FindNamed(const Transform& from, std::string_view name) {
  for (Transform* child : from.children()) {
    if (child->object().name() == name) return child;
    if (Transform* found = FindNamed(*child, name)) return found;
  }
  return nullptr;
}

// Checks the object itself before its children, depth first, so the first Animator met this way
// wins.
Animator* FindAnimator(const Transform& t) {
  if (Animator* a = t.object().GetComponent<Animator>()) return a;
  for (Transform* child : t.children())
    if (Animator* a = FindAnimator(*child)) return a;
  return nullptr;
}

}  // namespace

// The order is a rule: each bone must come after its possible ancestors, because Build looks for
// parents only among the parts already added.
const std::vector<HumanBone>& Ragdoll::RagdollBones() {
  static const std::vector<HumanBone> bones = {
      HumanBone::Hips,         HumanBone::Spine,         HumanBone::Head,          HumanBone::LeftUpperArm,
      HumanBone::LeftLowerArm, HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::LeftUpperLeg,
      HumanBone::LeftLowerLeg, HumanBone::RightUpperLeg, HumanBone::RightLowerLeg,
  };
  return bones;
}

// An Animator's binding takes precedence and its path is resolved from the Animator's object. If a
// binding exists but its path finds nothing, that result is returned without trying the name. Only
// an unbound bone is searched for by its enum name.
Transform* Ragdoll::FindBone(const SceneObject& root, HumanBone bone) {
  const Transform& top = root.transform();
  const Transform* base = &top;
  if (Animator* animator = FindAnimator(top)) {
    base = &animator->transform();
    for (const HumanBoneBinding& binding : animator->bones)
      if (binding.bone == bone) return base->Find(binding.path);
  }
  return FindNamed(*base, ToString(bone));
}

void Ragdoll::Awake() {
  Build();
}

// Called from both Awake and GoLimp, whichever comes first. boneRadius and totalMass are read only
// here, so later changes to them have no effect.
void Ragdoll::Build() {
  if (built_) return;
  built_ = true;
  const auto& bones = RagdollBones();
  float shares = 0;
  for (HumanBone bone : bones) {
    Transform* t = FindBone(object(), bone);
    // A missing bone is simply left out; its descendants then attach to the next ragdoll bone
    // further up.
    if (!t) continue;
    Part part;
    part.bone = bone;
    part.transform = t;
    // The nearest ragdoll bone above this one; bones are listed parents first.
    for (int i = static_cast<int>(parts_.size()) - 1; i >= 0 && part.parent < 0; --i)
      if (Transform* p = parts_[i].transform.Get(); p && t->IsChildOf(*p) && p != t) part.parent = i;
    shares += MassShare(bone);
    parts_.push_back(part);
  }

  // Needs a second pass, because the mass split uses the full sum of shares and the limb ends
  // depend on parts listed later.
  for (size_t i = 0; i < parts_.size(); ++i) {
    Part& part = parts_[i];
    Transform& t = *part.transform;
    SceneObject& bone = t.object();
    // The limb's far end: its first child ragdoll bone, else the hand/foot, else the parent's length.
    Vec3 end = t.position();
    bool hasEnd = false;
    for (size_t j = i + 1; j < parts_.size() && !hasEnd; ++j)
      if (parts_[j].parent == static_cast<int>(i)) end = parts_[j].transform->position(), hasEnd = true;
    if (!hasEnd && EndBone(part.bone) != part.bone)
      if (Transform* e = FindBone(object(), EndBone(part.bone))) end = e->position(), hasEnd = true;
    Vec3 segment = end - t.position();
    // Without a usable end point the capsule would have no direction, so a length is made up:
    // upward for the head, onward along the parent's line for a limb, and upward for a part with
    // no parent.
    if (!hasEnd || glm::length(segment) < 1e-3f) {
      if (part.bone == HumanBone::Head) {
        segment = t.Up() * 0.25f;
      } else if (part.parent >= 0) {
        const Transform& p = *parts_[part.parent].transform;
        segment = (t.position() - p.position()) * 0.9f;
        // The bone sits on its parent's position, so there is no line to extend.
        if (glm::length(segment) < 1e-3f) segment = -t.Up() * 0.4f;
      } else {
        segment = t.Up() * 0.3f;
      }
    }

    // A collider already on the bone is kept as it is.
    if (!bone.GetComponent<Collider>()) {
      auto& capsule = bone.AddComponent<CapsuleCollider>();
      Vec3 local = t.InverseTransformDirection(segment);
      // The segment is in world units but the capsule is sized in the bone's local space, so a 0.4
      // limb under scale 2 becomes 0.2. The lower bound prevents division by zero.
      const Vec3 scale = glm::max(glm::abs(t.lossyScale()), Vec3(1e-4f));
      local /= scale;
      // A capsule can only lie along a local axis, so the one closest to the limb is taken. For
      // local (0.05, -0.3, 0.02) that is y, with height 0.3 unless twice the radius is more; the
      // centre keeps the sign and ends up halfway down the limb.
      int axis = 0;
      for (int a = 1; a < 3; ++a)
        if (std::abs(local[a]) > std::abs(local[axis])) axis = a;
      const bool torso = part.bone == HumanBone::Hips || part.bone == HumanBone::Spine;
      const bool head = part.bone == HumanBone::Head;
      // With boneRadius 0.05 the torso gets 0.08 and the head 0.12.
      capsule.radius = torso ? boneRadius * 1.6f : head ? std::max(boneRadius, 0.12f) : boneRadius;
      capsule.direction = axis;
      capsule.height = std::max(std::abs(local[axis]), 2 * capsule.radius);
      capsule.center = local * 0.5f;
    }

    auto& body = bone.AddComponent<Rigidbody>();
    // Kinematic bodies are not moved by forces, so the bones can follow the animation until
    // GoLimp.
    body.isKinematic = true;
    // With all eleven bones and totalMass 70 the hips get 70 * 0.15 / 0.87, about 12.1.
    body.mass = totalMass * MassShare(part.bone) / std::max(shares, 1e-4f);
    body.drag = drag;
    body.angularDrag = angularDrag;
    part.body = &body;
  }
}

// The order of steps matters: bodies become dynamic, the physics world takes that over, joints
// connect them, and only then are they woken. A second call returns early, so joints are not added
// twice.
void Ragdoll::GoLimp() {
  Build();
  if (limp_) return;
  limp_ = true;
  for (Part& part : parts_)
    if (Rigidbody* body = part.body.Get()) {
      body->isKinematic = false;
      body->useGravity = true;
      // Damping is copied again so that values changed since Build still count.
      body->drag = drag;
      body->angularDrag = angularDrag;
      body->sleepVelocity = sleepVelocity;
      body->sleepAngularVelocity = sleepAngularVelocity;
    }
  // Rebuild the bodies as dynamic now, so a push given in this same call takes.
  if (PhysicsWorld* physics = world().FindSystem<PhysicsWorld>()) physics->Reconcile();
  for (Part& part : parts_) {
    // A part without a ragdoll parent, such as the hips, is left unjointed, as is one whose body
    // is gone.
    if (part.parent < 0 || !part.body) continue;
    Part& parent = parts_[part.parent];
    if (!parent.transform || !parent.body) continue;
    // Pivot at the child bone's root, where the limb hinges on its parent.
    Transform& parentBone = *parent.transform;
    // The joint lives on the parent bone, so one object may carry several, for example a spine
    // holding the head and both arms.
    auto& joint = parentBone.object().AddComponent<BallJoint>();
    joint.anchor = parentBone.InverseTransformPoint(part.transform->position());
    joint.connectedBody = part.body;
    joint.breakForce = jointBreakForce;
    joint.swingLimit = swingLimit;
    joint.twistLimit = twistLimit;
  }
  for (Part& part : parts_)
    if (Rigidbody* body = part.body.Get()) body->WakeUp();
}

// Gives null for a bone that is not part of the ragdoll, was not found, or has lost its body.
Rigidbody* Ragdoll::BodyOf(HumanBone bone) const {
  for (const Part& part : parts_)
    if (part.bone == bone) return part.body.Get();
  return nullptr;
}

// Follows the order of the bone list and leaves out bodies that no longer exist.
std::vector<Rigidbody*> Ragdoll::bodies() const {
  std::vector<Rigidbody*> out;
  for (const Part& part : parts_)
    if (Rigidbody* body = part.body.Get()) out.push_back(body);
  return out;
}

bool Ragdoll::Owns(const Rigidbody* body) const {
  // Without this check a null argument would match a part whose body is gone.
  if (!body) return false;
  for (const Part& part : parts_)
    if (part.body.Get() == body) return true;
  return false;
}

void Ragdoll::Describe(Describer<Ragdoll>& d) {
  d.Field("totalMass", &Ragdoll::totalMass);
  d.Field("jointBreakForce", &Ragdoll::jointBreakForce);
  d.Field("boneRadius", &Ragdoll::boneRadius);
  d.Field("drag", &Ragdoll::drag);
  d.Field("angularDrag", &Ragdoll::angularDrag);
  d.Field("swingLimit", &Ragdoll::swingLimit);
  d.Field("twistLimit", &Ragdoll::twistLimit);
  d.Field("sleepVelocity", &Ragdoll::sleepVelocity);
  d.Field("sleepAngularVelocity", &Ragdoll::sleepAngularVelocity);
  d.ReadOnly("limp", &Ragdoll::limp_);
  d.Operation("GoLimp", &Ragdoll::GoLimp);
  d.Validate([](const Ragdoll& r, LoadContext& ctx) {
    if (!(r.totalMass > 0)) ctx.Error("totalMass must be above 0, got " + std::to_string(r.totalMass));
    if (!(r.jointBreakForce > 0))
      ctx.Error("jointBreakForce must be above 0, got " + std::to_string(r.jointBreakForce));
    if (!(r.boneRadius > 0)) ctx.Error("boneRadius must be above 0, got " + std::to_string(r.boneRadius));
    if (!(r.sleepVelocity >= 0) || !(r.sleepAngularVelocity >= 0))
      ctx.Error("sleepVelocity and sleepAngularVelocity must be 0 or more");
    // Both joint limits share one range, and the loop names the offending one in its message.
    for (auto [name, limit] : {std::pair{"swingLimit", r.swingLimit}, std::pair{"twistLimit", r.twistLimit}})
      if (!(limit > 0 && limit <= 180))
        ctx.Error(std::string(name) + " must be above 0 and at most 180 degrees, got " +
                  std::to_string(limit));
  });
}

WF_REGISTER_COMPONENT(Ragdoll, Component)

}  // namespace wf
