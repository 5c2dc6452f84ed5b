// CreaturePoser: the procedural poses the renderer draws animated creatures with. Each frame it reads
// every live Animator's current state (walk, run, attack, leap, death...) and works out a posed world
// matrix for the parts below it; the renderer draws each MeshRenderer's object with ObjectToWorld.
// Purely visual: transforms, colliders and bones keep their rest pose. The arms of an NPC that holds
// its gun (NpcGunHold) are the exception: they are drawn as the game bent them onto the gun.
//
// Parts are told apart by the words of their names (leg, arm, head, tail, torso/body/hips) and their
// side and end by "left"/"right", "front"/"hind" or, failing those, by where they sit under the root.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

class World;
class Transform;
class Animator;

class CreaturePoser {
 public:
  // Works out this frame's pose of every live Animator's hierarchy.
  void Update(World& world);
  // The matrix to draw `transform`'s object with: posed when it belongs to an animated creature, else
  // its localToWorldMatrix().
  Mat4 ObjectToWorld(const Transform& transform) const;

 private:
  // What a state looks like; the weights of these blend so that poses do not snap.
  enum class Motion { Idle, Walk, Run, Attack, Leap, Grab, Throw, Aim, Shoot, Die, Count };
  static constexpr int kMotionCount = static_cast<int>(Motion::Count);

  enum class Role : uint8_t { None, Root, Torso, Head, Tail, Leg, LowerLeg, Arm, LowerArm };
  struct Part {
    Ref<Transform> transform;  // checked against the live hierarchy every frame
    Role role = Role::None;
    bool left = false;
    bool front = false;
    Vec3 pivot{0};             // local point the part turns about: the top of a limb, the base of a tail
    glm::mat3 rootToLocal{1};  // turns directions relative to the root into the part's local space
  };

  // What one creature carries from frame to frame.
  struct Creature {
    Ref<Animator> animator;
    float weights[kMotionCount] = {};
    float clocks[kMotionCount] = {};  // normalized time of a state blending in, before it is current
    float rates[kMotionCount] = {};   // normalized time per second of the state last seen per motion
    Motion target = Motion::Idle;
    std::string currentName, nextName;  // the state names the two motions below were read from
    Motion current = Motion::Idle, next = Motion::Count;
    float gaitPhase = 0;  // radians
    float idleTime = 0;   // seconds
    bool fresh = true;
    uint64_t seenFrame = 0;
    std::vector<Part> parts;  // parents before children, as last walked
    float height = 1;         // rest height of the body above the root, world units
    float halfWidth = 0.3f;   // half the body's width: the side a death falls onto
  };

  // The blended pose parameters of one creature this frame (angles in degrees, offsets in root units).
  struct Pose;

  void PoseCreature(Creature& creature, Animator& animator, const Mat4& base, float dt);
  // Re-reads the parts' roles when the walked hierarchy differs from the one they were read from.
  void Classify(Creature& creature);
  static Motion MotionOf(const std::string& stateName);

  // Posed matrices stay in the map between frames (so a frame allocates nothing); an entry counts only
  // for the update that wrote it, and stale ones are swept out when they pile up.
  struct Posed {
    Mat4 matrix;
    uint64_t update = 0;
  };
  std::unordered_map<const Transform*, Posed> posed_;
  size_t posedLive_ = 0;
  std::unordered_map<const void*, Creature> creatures_;  // keyed by the animator's handle
  std::unordered_set<const Transform*> animated_;        // this frame's animator objects
  // Scratch of one creature's walk, kept to save allocations: the transforms (parents before
  // children), each one's parent index in the walk and its posed world matrix.
  std::vector<const Transform*> walk_;
  std::vector<int> walkParent_;
  std::vector<Mat4> world_;
  uint64_t updates_ = 0;
  int64_t lastFrame_ = -1;
};

}  // namespace wf
