#include "frontend/CreaturePoser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/NpcGunHold.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

// Sections: name words and matrices; the pose of each motion; walking a creature; the frame.

namespace {

constexpr float kBlendSeconds = 0.15f;  // crossfade between motions, about a transition's length
constexpr float kTwoPi = 2 * kPi;

// The words of a part name: "Front Left Leg" and "FrontLeftLeg" both give front, left, leg.
std::vector<std::string> Words(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (!std::isalnum(c)) {
      flush();
      continue;
    }
    const bool upperAfterLower =
        std::isupper(c) && i > 0 && std::islower(static_cast<unsigned char>(name[i - 1]));
    if (upperAfterLower) flush();
    word.push_back(static_cast<char>(std::tolower(c)));
  }
  flush();
  return words;
}

bool HasAny(const std::vector<std::string>& words, std::initializer_list<std::string_view> wanted) {
  for (const std::string& w : words)
    for (std::string_view x : wanted)
      if (w == x) return true;
  return false;
}

// The same as translate * rotate * scale, without the matrix products.
Mat4 LocalMatrix(const Transform& t) {
  Mat4 m = glm::mat4_cast(t.localRotation());
  const Vec3& s = t.localScale();
  m[0] *= s.x;
  m[1] *= s.y;
  m[2] *= s.z;
  m[3] = Vec4(t.localPosition(), 1);
  return m;
}

// A turn of `degrees` about `axis` (local units) through the local point `pivot`.
Mat4 TurnAbout(const Vec3& pivot, const Vec3& axis, float degrees) {
  if (degrees == 0) return Mat4(1);
  Mat4 m = glm::mat4_cast(AngleAxis(degrees, axis));
  m[3] = Vec4(pivot - Vec3(m * Vec4(pivot, 0)), 1);
  return m;
}

float Fraction(float value) {
  return value - std::floor(value);
}

float SmoothStep(float t) {
  t = Clamp01(t);
  return t * t * (3 - 2 * t);
}

// Phase of a limb in the gait: the two sides swing opposite, and front and hind ends opposite, so
// diagonal legs move together.
float LimbPhase(bool left, bool front) {
  return (left ? 0 : kPi) + (front ? 0 : kPi);
}

}  // namespace

// --- The pose of each motion ---------------------------------------------------------------------

// Angles in degrees (positive swings a hanging limb's far end backwards and tilts the nose down),
// offsets as fractions of the creature's body height.
struct CreaturePoser::Pose {
  float gaitSwing = 0;  // leg swing amplitude
  float bob = 0;        // torso rise and fall, twice per stride
  float gaitTail = 0;   // tail sway amplitude while moving
  float breathe = 0;    // weight of the idle breathing and sway
  float frontLegs = 0;  // held angle of the front legs (tucks, braces)
  float hindLegs = 0;
  float arms = 0;       // held angle of the arms (negative raises them forward)
  float lowerArms = 0;  // elbows
  float torsoForward = 0;
  float torsoPitch = 0;
  float headForward = 0;
  float headPitch = 0;
  float bodyPitch = 0;  // the whole creature about its middle (leaps)
  float death = 0;      // 0 standing .. 1 lying on its side

  void Add(Motion motion, float weight, float clock) {
    if (weight <= 0) return;
    const float u = Clamp01(clock);      // one-shot states
    const float loop = Fraction(clock);  // looping states
    switch (motion) {
      case Motion::Idle:
        breathe += weight;
        break;
      case Motion::Walk:
        gaitSwing += 25 * weight;
        bob += 0.025f * weight;
        gaitTail += 10 * weight;
        break;
      case Motion::Run:
        gaitSwing += 42 * weight;
        bob += 0.05f * weight;
        gaitTail += 6 * weight;
        torsoPitch += 4 * weight;
        break;
      case Motion::Attack: {
        // Out and back once per loop, furthest at mid-state.
        const float s = std::sin(kPi * loop);
        torsoForward += 0.22f * s * weight;
        torsoPitch += 10 * s * weight;
        headForward += 0.15f * s * weight;
        headPitch += 12 * s * weight;
        frontLegs += -12 * s * weight;
        hindLegs += 8 * s * weight;
        arms += -150 * s * weight;
        break;
      }
      case Motion::Leap: {
        const float tuck = std::sin(kPi * u);
        frontLegs += 55 * tuck * weight;
        hindLegs += -55 * tuck * weight;
        arms += -140 * tuck * weight;
        bodyPitch += -15 * std::sin(kTwoPi * u) * weight;  // nose up at take-off, down to land
        break;
      }
      case Motion::Grab: {
        const float s = std::sin(kPi * u);
        arms += -85 * s * weight;
        torsoForward += 0.12f * s * weight;
        torsoPitch += 10 * s * weight;
        break;
      }
      case Motion::Throw: {
        // Wind back, then swing through to finish raised in front.
        const float arm = u < 0.35f ? 50 * (u / 0.35f) : 50 - 190 * Clamp01((u - 0.35f) / 0.4f);
        arms += arm * weight;
        torsoPitch += 12 * std::sin(kPi * u) * weight;
        break;
      }
      case Motion::Aim:
      case Motion::Shoot: {
        // The rifle held level out in front; a shot's kick raises the arm further, throwing the
        // muzzle up, and fades over the state.
        const float kick = motion == Motion::Shoot ? 1 - u : 0;
        arms += (-55 - 10 * kick) * weight;
        lowerArms += 55 * weight;
        torsoPitch += -3 * kick * weight;
        break;
      }
      case Motion::Die:
        death += SmoothStep(u) * weight;
        break;
      case Motion::Count:
        break;
    }
  }
};

CreaturePoser::Motion CreaturePoser::MotionOf(const std::string& stateName) {
  std::string lower(stateName);
  for (char& c : lower)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
      if (lower.find(p) != std::string::npos) return true;
    return false;
  };
  if (has({"die", "death", "dead"})) return Motion::Die;
  if (has({"shoot", "fire"})) return Motion::Shoot;
  if (has({"aim"})) return Motion::Aim;
  if (has({"throw"})) return Motion::Throw;
  if (has({"grab"})) return Motion::Grab;
  if (has({"leap", "jump", "pounce"})) return Motion::Leap;
  if (has({"attack", "bite", "strike", "slam", "punch", "swipe"})) return Motion::Attack;
  if (has({"run", "trot", "gallop", "sprint", "flee", "chase"})) return Motion::Run;
  if (has({"walk", "patrol"})) return Motion::Walk;
  return Motion::Idle;
}

// --- Walking a creature --------------------------------------------------------------------------

void CreaturePoser::Classify(Creature& creature) {
  const size_t count = walk_.size();
  creature.parts.assign(count, Part{});
  creature.height = 1;
  creature.halfWidth = 0.3f;
  bool haveTorso = false;
  std::vector<Mat4> rest(count);
  for (size_t i = 0; i < count; ++i) {
    const Transform& t = *walk_[i];
    Part& part = creature.parts[i];
    part.transform = Ref<Transform>(const_cast<Transform*>(&t));
    const int parent = walkParent_[i];
    rest[i] = parent < 0 ? Mat4(1) : rest[parent] * LocalMatrix(t);
    if (parent < 0) {
      part.role = Role::Root;
      continue;
    }
    // Roles of the ancestors decide upper or lower limb, and keep a second torso or head passive.
    bool underLeg = false, underArm = false, underHead = false, underTorso = false;
    for (int a = parent; a >= 0; a = walkParent_[a]) {
      const Role r = creature.parts[a].role;
      underLeg |= r == Role::Leg || r == Role::LowerLeg;
      underArm |= r == Role::Arm || r == Role::LowerArm;
      underHead |= r == Role::Head;
      underTorso |= r == Role::Torso;
    }
    const std::vector<std::string> words = Words(t.object().name());
    if (HasAny(words, {"leg", "legs", "thigh", "shin", "calf"}))
      part.role = underLeg ? Role::LowerLeg : Role::Leg;
    else if (HasAny(words, {"arm", "arms", "forearm"}))
      part.role = underArm ? Role::LowerArm : Role::Arm;
    else if (HasAny(words, {"head"}) && !underHead)
      part.role = Role::Head;
    else if (HasAny(words, {"tail"}))
      part.role = Role::Tail;
    else if (HasAny(words, {"torso", "body", "hips", "pelvis", "spine", "trunk"}) && !underTorso)
      part.role = Role::Torso;

    const Vec3 atRoot = Vec3(rest[i][3]);
    part.rootToLocal = glm::inverse(glm::mat3(rest[i]));
    if (HasAny(words, {"left"}))
      part.left = true;
    else if (!HasAny(words, {"right"}))
      part.left = atRoot.x < 0;
    if (HasAny(words, {"front", "fore"}))
      part.front = true;
    else if (!HasAny(words, {"hind", "back", "rear"}))
      part.front = atRoot.z > 0;

    const MeshRenderer* mesh = t.object().GetComponent<MeshRenderer>();
    switch (part.role) {
      case Role::Leg:
      case Role::LowerLeg:
      case Role::Arm:
      case Role::LowerArm:
        if (mesh) part.pivot = mesh->offset + Vec3(0, mesh->size.y * 0.5f, 0);
        break;
      case Role::Tail:
        if (mesh) part.pivot = mesh->offset + Vec3(0, 0, mesh->size.z * 0.5f);
        break;
      case Role::Torso:
        if (!haveTorso) {
          haveTorso = true;
          creature.height = std::max(atRoot.y, 0.1f);
          creature.halfWidth = mesh ? 0.5f * mesh->size.x * Length(Vec3(rest[i][0])) : 0.3f * creature.height;
        }
        break;
      default:
        break;
    }
  }
}

void CreaturePoser::PoseCreature(Creature& c, Animator& animator, const Mat4& base, float dt) {
  // The walk: parents before children below the animator, stopping at objects another animator poses.
  walk_.clear();
  walkParent_.clear();
  walk_.push_back(&animator.transform());
  walkParent_.push_back(-1);
  for (size_t i = 0; i < walk_.size(); ++i) {
    for (const Transform* child : walk_[i]->children()) {
      if (animated_.count(child)) continue;
      walk_.push_back(child);
      walkParent_.push_back(static_cast<int>(i));
    }
  }
  bool same = c.parts.size() == walk_.size();
  for (size_t i = 0; same && i < walk_.size(); ++i)
    same = c.parts[i].transform.Get() == walk_[i];
  if (!same) Classify(c);

  // Which motions play: the current state, or the one a transition blends into.
  const AnimatorController* controller = animator.controller.get();
  auto rateOf = [&](const std::string& name) {
    const int state = controller->FindState(name, 0);
    if (state < 0) return 1.0f;
    const AnimatorState& s = controller->states[static_cast<size_t>(state)];
    return s.speed * std::max(animator.speed, 0.0f) / std::max(s.length, 1e-3f);
  };
  std::string current = animator.GetCurrentStateName(0);
  if (current != c.currentName || c.fresh) {
    c.currentName = std::move(current);
    c.current = MotionOf(c.currentName);
    c.rates[static_cast<int>(c.current)] = rateOf(c.currentName);
  }
  std::string next = animator.GetNextStateName(0);
  if (next != c.nextName || c.fresh) {
    c.nextName = std::move(next);
    c.next = c.nextName.empty() ? Motion::Count : MotionOf(c.nextName);
    if (c.next != Motion::Count) {
      c.rates[static_cast<int>(c.next)] = rateOf(c.nextName);
      if (c.next != c.current) c.clocks[static_cast<int>(c.next)] = 0;  // starts blending in
    }
  }
  c.target = c.next != Motion::Count ? c.next : c.current;

  for (int k = 0; k < kMotionCount; ++k) {
    const float goal = k == static_cast<int>(c.target) ? 1.0f : 0.0f;
    c.weights[k] = c.fresh ? goal : MoveTowards(c.weights[k], goal, dt / kBlendSeconds);
    if (k == static_cast<int>(c.current))
      c.clocks[k] = animator.normalizedTime(0);
    else if (c.weights[k] > 0 || k == static_cast<int>(c.target))
      c.clocks[k] += dt * c.rates[k];  // a motion fading out or in keeps moving
  }
  c.fresh = false;

  Pose pose;
  float total = 0;
  for (int k = 0; k < kMotionCount; ++k)
    total += c.weights[k];
  for (int k = 0; k < kMotionCount; ++k)
    pose.Add(static_cast<Motion>(k), total > 0 ? c.weights[k] / total : 0, c.clocks[k]);

  // The stride follows the blended speed of the moving states, so a walk speeds up into a run.
  const float walkWeight = c.weights[static_cast<int>(Motion::Walk)];
  const float runWeight = c.weights[static_cast<int>(Motion::Run)];
  if (walkWeight + runWeight > 1e-4f) {
    const float rate = (walkWeight * c.rates[static_cast<int>(Motion::Walk)] +
                        runWeight * c.rates[static_cast<int>(Motion::Run)]) /
                       (walkWeight + runWeight);
    c.gaitPhase = std::fmod(c.gaitPhase + kTwoPi * rate * dt, kTwoPi);
  }
  c.idleTime = std::fmod(c.idleTime + dt, 30.0f);
  const float phase = c.gaitPhase;
  const float breath = pose.breathe * std::sin(kTwoPi * c.idleTime / 2.5f);
  const float h = c.height;
  const Vec3 side = Vectors::right, up = Vectors::up, forward = Vectors::forward;
  // A soldier's arms hold its gun where the game put them; swinging them would pull the hands off it.
  const NpcGunHold* hold = animator.object().GetComponent<NpcGunHold>();
  const bool armsHeld = hold && hold->isActiveAndEnabled();

  world_.resize(walk_.size());
  for (size_t i = 0; i < walk_.size(); ++i) {
    const Transform& t = *walk_[i];
    const Part& part = c.parts[i];
    const int parent = walkParent_[i];
    const Mat4 local = LocalMatrix(t);
    Mat4 delta(1);
    switch (part.role) {
      case Role::Root: {
        // Falls onto its right side, turning about the ground under that side.
        const Mat4 fall = TurnAbout(Vec3(c.halfWidth, 0, 0), forward, -90 * pose.death);
        delta = fall * TurnAbout(Vec3(0, h, 0), side, pose.bodyPitch);
        break;
      }
      case Role::Torso: {
        const Vec3 shift(0, h * (pose.bob * std::cos(2 * phase) + 0.012f * breath), h * pose.torsoForward);
        delta = glm::translate(Mat4(1), part.rootToLocal * shift) *
                TurnAbout(Vec3(0), part.rootToLocal * side, pose.torsoPitch);
        break;
      }
      case Role::Head:
        delta = glm::translate(Mat4(1), part.rootToLocal * (forward * (h * pose.headForward))) *
                TurnAbout(Vec3(0), part.rootToLocal * side, pose.headPitch);
        break;
      case Role::Tail: {
        const float sway =
            pose.gaitTail * std::sin(2 * phase) + 5 * pose.breathe * std::sin(kTwoPi * c.idleTime / 1.5f);
        delta = TurnAbout(part.pivot, part.rootToLocal * up, sway);
        break;
      }
      case Role::Leg: {
        const float angle = pose.gaitSwing * std::sin(phase + LimbPhase(part.left, part.front)) +
                            (part.front ? pose.frontLegs : pose.hindLegs);
        delta = TurnAbout(part.pivot, part.rootToLocal * side, angle);
        break;
      }
      case Role::LowerLeg: {
        // The knee bends only backwards, while the leg swings forward.
        const float swing = std::sin(phase + LimbPhase(part.left, part.front) - kPi / 2);
        delta = TurnAbout(part.pivot, part.rootToLocal * side, 0.6f * pose.gaitSwing * std::max(0.0f, swing));
        break;
      }
      case Role::Arm: {
        if (armsHeld) break;
        // Arms swing against the leg of their side.
        const float angle = 0.6f * pose.gaitSwing * std::sin(phase + LimbPhase(part.left, false) + kPi) +
                            pose.arms + 3 * breath;
        delta = TurnAbout(part.pivot, part.rootToLocal * side, angle);
        break;
      }
      case Role::LowerArm:
        if (armsHeld) break;
        delta = TurnAbout(part.pivot, part.rootToLocal * side, pose.lowerArms);
        break;
      case Role::None:
        break;
    }
    const Mat4& above = parent < 0 ? base : world_[parent];
    world_[i] = part.role == Role::None ? above * local : above * local * delta;
    Posed& entry = posed_[&t];
    entry.matrix = world_[i];
    entry.update = updates_;
    ++posedLive_;
  }
}

// --- The frame -----------------------------------------------------------------------------------

void CreaturePoser::Update(World& world) {
  ++updates_;
  posedLive_ = 0;
  animated_.clear();
  // A second call in the same frame poses again without moving the clocks on.
  const int64_t frame = world.time().frameCount;
  const bool newFrame = frame != lastFrame_;
  lastFrame_ = frame;

  std::vector<Animator*> animators = world.FindObjectsOfType<Animator>();
  std::erase_if(animators,
                [](Animator* a) { return !a->enabled() || !a->controller || a->layerCount() == 0; });
  // Outer creatures first, so one held by another (a grabbed soldier) starts from its posed holder.
  auto depth = [](const Animator* a) {
    int d = 0;
    for (const Transform* t = a->transform().parent(); t; t = t->parent())
      ++d;
    return d;
  };
  std::stable_sort(animators.begin(), animators.end(),
                   [&](const Animator* a, const Animator* b) { return depth(a) < depth(b); });
  for (Animator* a : animators)
    animated_.insert(&a->transform());

  for (Animator* a : animators) {
    Creature& creature = creatures_[a->handle().get()];
    if (!creature.animator) creature.animator = Ref<Animator>(a);
    creature.seenFrame = updates_;
    const GameTime& time = world.time();
    const float dt = newFrame ? (a->unscaledTime ? time.unscaledDeltaTime : time.deltaTime) : 0;
    Mat4 base(1);
    if (const Transform* parent = a->transform().parent()) {
      auto it = posed_.find(parent);
      base = it != posed_.end() && it->second.update == updates_ ? it->second.matrix
                                                                 : parent->localToWorldMatrix();
    }
    PoseCreature(creature, *a, base, std::max(dt, 0.0f));
  }
  // Creatures gone or stopped since the last frame start afresh when they come back.
  std::erase_if(creatures_, [&](const auto& entry) { return entry.second.seenFrame != updates_; });
  if (posed_.size() > 2 * posedLive_ + 256)
    std::erase_if(posed_, [&](const auto& entry) { return entry.second.update != updates_; });
}

Mat4 CreaturePoser::ObjectToWorld(const Transform& transform) const {
  auto it = posed_.find(&transform);
  return it != posed_.end() && it->second.update == updates_ ? it->second.matrix
                                                             : transform.localToWorldMatrix();
}

}  // namespace wf
