// Procedural creature poses over real frames: the real creature templates from assets/, instantiated
// in a real World whose animators run their real controllers, with the brains switched off so the
// test sets the parameters the AI would. Checks the gait (opposite sides, diagonals, run wider than
// walk, no snap into a run), the death fall, the attack lunge, the leap, grab, throw, aim and shot,
// that children follow their posed parents, that a soldier's gun-holding arms are drawn where the game
// bent them and that objects no animator drives are drawn exactly where their transforms are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/CreaturePoser.h"
#include "platform/anim/Animator.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/NpcGunHold.h"
#include "platform/render/MeshRenderer.h"

namespace wf {
namespace {

constexpr float kFrame = 1.0f / 60;

struct Stage {
  World world;
  CreaturePoser poser;

  Stage() { world.assets().SetRoot(std::filesystem::path(WF_SOURCE_DIR) / "assets"); }

  // A creature from its real template, its brain and body switched off: only the animator runs.
  SceneObject& Spawn(const std::string& templatePath, const Vec3& position = Vec3(0)) {
    Diagnostics diagnostics;
    std::shared_ptr<Template> tmpl = world.assets().LoadTemplate(templatePath, diagnostics);
    EXPECT_TRUE(tmpl) << templatePath << ": " << diagnostics.ToString();
    SceneObject& creature = world.Instantiate(*tmpl, position, IdentityRotation());
    for (const auto& component : creature.components())
      if (component.get() != &creature.transform() && !dynamic_cast<Animator*>(component.get()))
        component->SetEnabled(false);
    return creature;
  }
  void Frame() {
    world.Step(kFrame);
    poser.Update(world);
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds - 1e-4f; t += kFrame)
      Frame();
  }
};

Animator& AnimatorOf(SceneObject& creature) {
  return *creature.GetComponent<Animator>();
}

Transform& Part(SceneObject& creature, const std::string& path) {
  Transform* part = creature.transform().Find(path);
  EXPECT_NE(part, nullptr) << path;
  return part ? *part : creature.transform();
}

// A point of a part in the creature's root space, as drawn (posed) or at rest.
Vec3 InRoot(const Stage& stage, const Transform& part, const Vec3& local, bool posed) {
  const Transform* root = &part;
  while (root->parent())
    root = root->parent();
  const Mat4 toRoot = glm::inverse(root->localToWorldMatrix());
  const Mat4 world = posed ? stage.poser.ObjectToWorld(part) : part.localToWorldMatrix();
  return Vec3(toRoot * world * Vec4(local, 1));
}

// The bottom of a limb's mesh: the end that swings.
Vec3 FootOf(const Transform& leg) {
  const MeshRenderer* mesh = leg.object().GetComponent<MeshRenderer>();
  return mesh ? mesh->offset - Vec3(0, mesh->size.y * 0.5f, 0) : Vec3(0);
}

// How far forward of its rest the foot is drawn, in root units.
float FootForward(const Stage& stage, const Transform& leg) {
  return InRoot(stage, leg, FootOf(leg), true).z - InRoot(stage, leg, FootOf(leg), false).z;
}

struct GaitSample {
  float correlation = 0;  // of the two legs' forward swings, -1 opposite .. 1 together
  float amplitude = 0;    // largest forward or backward swing of the first leg
  float largestStep = 0;  // largest move of the first foot between two frames
};

GaitSample SampleGait(Stage& stage, Transform& a, Transform& b, float seconds) {
  GaitSample sample;
  float ab = 0, aa = 0, bb = 0;
  Vec3 last = InRoot(stage, a, FootOf(a), true);
  for (float t = 0; t < seconds; t += kFrame) {
    stage.Frame();
    const float da = FootForward(stage, a), db = FootForward(stage, b);
    ab += da * db, aa += da * da, bb += db * db;
    sample.amplitude = std::max(sample.amplitude, std::abs(da));
    const Vec3 foot = InRoot(stage, a, FootOf(a), true);
    sample.largestStep = std::max(sample.largestStep, Distance(foot, last));
    last = foot;
  }
  sample.correlation = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
  return sample;
}

struct GaitCase {
  const char* creature;
  const char* walkParameter;  // empty when the creature has no walk
  const char* runParameter;
  const char* legA;
  const char* legB;
  bool together;  // the diagonal pair of a four-legged gait moves together
};

TEST(CreaturePoser, LegsSwingOppositeByDiagonalAndWiderRunningThanWalking) {
  const GaitCase cases[] = {
      {"creatures/wolf", "isWalking", "isRunning", "Front Left Leg", "Front Right Leg", false},
      {"creatures/wolf", "isWalking", "isRunning", "Front Left Leg", "Hind Right Leg", true},
      {"creatures/deer", "isWalking", "isRunning", "Front Left Leg", "Hind Left Leg", false},
      {"creatures/boar", "isWalking", "isRunning", "Hind Left Leg", "Hind Right Leg", false},
      {"creatures/bear", "isWalking", "isRunning", "Front Right Leg", "Hind Left Leg", true},
      {"creatures/rabbit", "isWalking", "isRunning", "Front Left Leg", "Front Right Leg", false},
      {"creatures/mini_gorilla", "", "isRunning", "Left Leg", "Right Leg", false},
      {"kit/npc_soldier", "", "isRunning", "Hips/LeftUpperLeg", "Hips/RightUpperLeg", false},
  };
  for (const GaitCase& c : cases) {
    SCOPED_TRACE(std::string(c.creature) + ": " + c.legA + " / " + c.legB);
    Stage stage;
    SceneObject& creature = stage.Spawn(std::string("templates/") + c.creature + ".json");
    Animator& animator = AnimatorOf(creature);
    Transform& a = Part(creature, c.legA);
    Transform& b = Part(creature, c.legB);
    float walkAmplitude = 0;
    if (*c.walkParameter) {
      animator.SetBool(c.walkParameter, true);
      stage.Run(0.5f);
      ASSERT_TRUE(animator.IsInState(0, "Walk"));
      const GaitSample walk = SampleGait(stage, a, b, 2);
      EXPECT_LT(walk.correlation * (c.together ? -1 : 1), -0.9f) << walk.correlation;
      walkAmplitude = walk.amplitude;
      animator.SetBool(c.walkParameter, false);
    }
    animator.SetBool(c.runParameter, true);
    stage.Run(0.5f);
    ASSERT_TRUE(animator.IsInState(0, "Run"));
    const GaitSample run = SampleGait(stage, a, b, 1.2f);
    EXPECT_LT(run.correlation * (c.together ? -1 : 1), -0.9f) << run.correlation;
    const float legLength = 2 * std::abs(FootOf(a).y);
    EXPECT_GT(run.amplitude, 0.3f * legLength);
    if (*c.walkParameter) {
      EXPECT_GT(run.amplitude, 1.3f * walkAmplitude);
    }
  }
}

// Going from a walk into a run blends: switched when the foot is furthest forward, where a snap to
// the run's wider swing would show most, no frame moves it much further than a steady run does.
TEST(CreaturePoser, WalkIntoRunDoesNotSnap) {
  Stage stage;
  SceneObject& wolf = stage.Spawn("templates/creatures/wolf.json");
  Animator& animator = AnimatorOf(wolf);
  Transform& leg = Part(wolf, "Front Left Leg");
  Transform& other = Part(wolf, "Hind Left Leg");
  animator.SetBool("isRunning", true);
  stage.Run(1);
  const GaitSample steady = SampleGait(stage, leg, other, 1.2f);
  animator.SetBool("isRunning", false);
  animator.SetBool("isWalking", true);
  stage.Run(0.5f);
  const GaitSample walk = SampleGait(stage, leg, other, 1);
  ASSERT_TRUE(animator.IsInState(0, "Walk"));
  for (int i = 0; i < 120 && FootForward(stage, leg) < 0.95f * walk.amplitude; ++i)
    stage.Frame();
  ASSERT_GE(FootForward(stage, leg), 0.95f * walk.amplitude);
  animator.SetBool("isWalking", false);
  animator.SetBool("isRunning", true);
  const GaitSample change = SampleGait(stage, leg, other, 0.6f);
  ASSERT_TRUE(animator.IsInState(0, "Run"));
  EXPECT_GT(steady.largestStep, 0);
  EXPECT_LT(change.largestStep, 1.25f * steady.largestStep) << steady.largestStep;
}

// The torso's up axis as drawn, and how high its centre is above the root.
struct TorsoPose {
  float upright = 0;  // the drawn up axis against world up: 1 standing, 0 on its side
  float height = 0;
};
TorsoPose TorsoOf(const Stage& stage, SceneObject& creature, const std::string& torso) {
  const Mat4 m = stage.poser.ObjectToWorld(Part(creature, torso));
  return {Dot(Normalized(Vec3(m[1])), Vectors::up), Vec3(m[3]).y - creature.transform().position().y};
}

TEST(CreaturePoser, DyingCreatureFallsOntoItsSideAndStaysThere) {
  const struct {
    const char* creature;
    const char* torso;
    float dieSeconds;
  } cases[] = {
      {"wolf", "Torso", 1.2f}, {"bear", "Torso", 1.2f},   {"deer", "Torso", 1.2f},
      {"boar", "Torso", 1.2f}, {"rabbit", "Torso", 1.2f}, {"mini_gorilla", "Torso", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.creature);
    Stage stage;
    SceneObject& creature = stage.Spawn(std::string("templates/creatures/") + c.creature + ".json");
    stage.Run(0.5f);
    EXPECT_GT(TorsoOf(stage, creature, c.torso).upright, 0.99f);
    AnimatorOf(creature).Play("Die");
    stage.Run(0.5f * c.dieSeconds);
    const TorsoPose midway = TorsoOf(stage, creature, c.torso);
    EXPECT_GT(midway.upright, 0.2f);
    EXPECT_LT(midway.upright, 0.95f);
    stage.Run(0.5f * c.dieSeconds + 0.3f);
    const TorsoPose fallen = TorsoOf(stage, creature, c.torso);
    EXPECT_LT(std::abs(fallen.upright), 0.1f);
    EXPECT_GT(fallen.height, 0);  // on the ground, not through it
    stage.Run(3);
    const TorsoPose later = TorsoOf(stage, creature, c.torso);
    EXPECT_LT(std::abs(later.upright), 0.1f);
    EXPECT_NEAR(later.height, fallen.height, 1e-3f);
  }
}

TEST(CreaturePoser, AttackLungesTheHeadForwardAtMidStateAndBack) {
  const char* creatures[] = {"wolf", "boar", "bear", "mini_gorilla"};
  for (const char* name : creatures) {
    SCOPED_TRACE(name);
    Stage stage;
    SceneObject& creature = stage.Spawn(std::string("templates/creatures/") + name + ".json");
    Animator& animator = AnimatorOf(creature);
    Transform& head = Part(creature, "Torso/Head");
    const float height = Part(creature, "Torso").localPosition().y;
    animator.SetBool("isAttacking", true);
    stage.Run(0.3f);
    ASSERT_TRUE(animator.IsInState(0, "Attack"));
    // Into the second loop, then to its middle and to its end.
    auto runTo = [&](float loopFraction) {
      for (int i = 0; i < 600; ++i) {
        const float t = animator.normalizedTime(0);
        if (t >= 1 && std::abs(t - std::floor(t) - loopFraction) < 0.02f) return true;
        stage.Frame();
      }
      return false;
    };
    ASSERT_TRUE(runTo(0.5f));
    const float mid = InRoot(stage, head, Vec3(0), true).z - InRoot(stage, head, Vec3(0), false).z;
    EXPECT_GT(mid, 0.15f * height);
    ASSERT_TRUE(runTo(0.99f));
    const float end = InRoot(stage, head, Vec3(0), true).z - InRoot(stage, head, Vec3(0), false).z;
    EXPECT_LT(std::abs(end), 0.2f * mid);
  }
}

// The one-shot and held poses of the gorilla (leap, grab, throw) and the soldier (aim, shoot): at set
// points of the state a part is drawn well off where an idle twin draws it, along the creature's own
// axes and the way the motion moves it, and it settles back onto the twin once idle again. The twin
// has breathed in step since the first frame, so only the motion's own pose tells them apart.
struct PoseCheck {
  float at;          // normalized time in the state
  const char* part;  // path under the creature
  bool foot;         // the swinging end of a limb, else the part's origin
  Vec3 axis;         // root-space direction it must move in
  float least;       // how far along it, at least, in root units
};
struct PoseCase {
  const char* what;
  const char* creature;
  const char* state;
  std::function<bool(Stage&, Animator&)> enter;  // puts the animator into `state`
  std::function<void(Animator&)> leave;          // lets it go back to idle
  std::vector<PoseCheck> checks;                 // in order of `at`
};

TEST(CreaturePoser, LeapGrabThrowAimAndShootMoveTheirPartsAndSettleBack) {
  auto until = [](Stage& stage, auto done) {
    for (int i = 0; i < 600 && !done(); ++i)
      stage.Frame();
    return done();
  };
  auto setBool = [](const char* parameter, bool value) {
    return [=](Animator& a) { a.SetBool(parameter, value); };
  };
  const Vec3 up = Vectors::up, forward = Vectors::forward;
  const PoseCase cases[] = {
      {"leap tucks the legs, throws the arms up and pitches nose up then down",
       "creatures/mini_gorilla",
       "Leap",
       [](Stage&, Animator& a) {
         a.SetBool("jump", true);
         return true;
       },
       setBool("jump", false),
       {{0.25f, "Torso/Head", false, -forward, 0.06f},
        {0.5f, "Left Leg", true, forward, 0.2f},
        {0.5f, "Left Leg", true, up, 0.08f},
        {0.5f, "Right Arm/Fist", false, up, 0.6f},
        {0.75f, "Torso/Head", false, forward, 0.06f}}},
      {"grab reaches the arms forward and leans in",
       "creatures/mini_gorilla",
       "Grab",
       [](Stage&, Animator& a) {
         a.SetBool("grab", true);
         return true;
       },
       setBool("grab", false),
       {{0.5f, "Right Arm/Fist", false, forward, 0.4f},
        {0.5f, "Right Arm/Fist", false, up, 0.3f},
        {0.5f, "Torso/Head", false, forward, 0.08f}}},
      {"throw winds the arm back, then swings it up in front",
       "creatures/mini_gorilla",
       "Throw",
       [&](Stage& stage, Animator& a) {
         a.SetBool("grab", true);
         // From the end of the grab, where its own reach has gone back to rest.
         if (!until(stage, [&] { return a.IsInState(0, "Grab") && a.normalizedTime(0) >= 1; })) return false;
         a.SetBool("throw", true);
         if (!until(stage, [&] { return a.IsInState(0, "Throw"); })) return false;
         a.SetBool("grab", false);  // else the idle it ends in grabs again
         a.SetBool("throw", false);
         return true;
       },
       [](Animator&) {},  // ends by itself
       {{0.3f, "Right Arm/Fist", false, -forward, 0.25f},
        {0.9f, "Right Arm/Fist", false, up, 0.6f},
        {0.9f, "Right Arm/Fist", false, forward, 0.06f}}},
      {"aim brings the rifle hand up in front, the muzzle with it",
       "kit/npc_soldier",
       "Aim",
       [&](Stage& stage, Animator& a) {
         a.SetBool("isShooting", true);
         a.SetTrigger("Shoot");
         return until(stage, [&] { return a.IsInState(0, "Aim"); });
       },
       setBool("isShooting", false),
       {{2, "Hips/Spine/RightUpperArm/RightLowerArm/RightHand", false, forward, 0.12f},
        {2, "Hips/Spine/RightUpperArm/RightLowerArm/RightHand", false, up, 0.05f},
        {2, "Hips/Spine/RightUpperArm/RightLowerArm/RightHand/Rifle/MuzzleFlash", false, forward, 0.12f}}},
      {"a shot from the hip raises the rifle hand in front",
       "kit/npc_soldier",
       "Shoot",
       [](Stage&, Animator& a) {
         a.SetTrigger("Shoot");
         return true;
       },
       [](Animator&) {},  // ends by itself
       {{0.9f, "Hips/Spine/RightUpperArm/RightLowerArm/RightHand", false, forward, 0.12f},
        {0.9f, "Hips/Spine/RightUpperArm/RightLowerArm/RightHand", false, up, 0.05f}}},
  };
  for (const PoseCase& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage;
    SceneObject& creature = stage.Spawn(std::string("templates/") + c.creature + ".json");
    SceneObject& twin = stage.Spawn(std::string("templates/") + c.creature + ".json", Vec3(4, 0, 0));
    Animator& animator = AnimatorOf(creature);
    stage.Run(0.5f);
    ASSERT_TRUE(animator.IsInState(0, "Idle"));
    ASSERT_TRUE(c.enter(stage, animator));
    auto along = [&](const PoseCheck& check) {
      const Transform& part = Part(creature, check.part);
      const Vec3 point = check.foot ? FootOf(part) : Vec3(0);
      return Dot(InRoot(stage, part, point, true) - InRoot(stage, Part(twin, check.part), point, true),
                 check.axis);
    };
    std::vector<float> peaks;
    for (const PoseCheck& check : c.checks) {
      SCOPED_TRACE(std::string(check.part) + " at " + std::to_string(check.at));
      ASSERT_TRUE(until(
          stage, [&] { return animator.IsInState(0, c.state) && animator.normalizedTime(0) >= check.at; }));
      peaks.push_back(along(check));
      EXPECT_GT(peaks.back(), check.least);
    }
    c.leave(animator);
    ASSERT_TRUE(until(stage, [&] { return animator.IsInState(0, "Idle") && !animator.IsInTransition(0); }));
    stage.Run(0.5f);
    for (size_t i = 0; i < c.checks.size(); ++i) {
      SCOPED_TRACE(std::string("back from ") + c.checks[i].part);
      EXPECT_LT(std::abs(along(c.checks[i])), 0.1f * peaks[i]);
    }
  }
}

// Recoil throws the muzzle up at the shot, and it comes back down as the kick fades.
TEST(CreaturePoser, AShotKicksTheMuzzleUp) {
  Stage stage;
  SceneObject& soldier = stage.Spawn("templates/kit/npc_soldier.json");
  Animator& animator = AnimatorOf(soldier);
  stage.Run(0.5f);
  animator.SetTrigger("Shoot");
  const Transform& rifle = Part(soldier, "Hips/Spine/RightUpperArm/RightLowerArm/RightHand/Rifle");
  // How far up the rifle points, as drawn, in the soldier's own frame.
  auto muzzleRise = [&] {
    return glm::normalize(InRoot(stage, rifle, Vectors::forward, true) - InRoot(stage, rifle, Vec3(0), true))
        .y;
  };
  auto reach = [&](float at) {
    for (int i = 0; i < 600; ++i) {
      if (animator.IsInState(0, "Shoot") && animator.normalizedTime(0) >= at) return true;
      stage.Frame();
    }
    return false;
  };
  ASSERT_TRUE(reach(0.3f));  // once the shot has fully blended in
  const float soonAfterTheShot = muzzleRise();
  ASSERT_TRUE(reach(0.9f));
  const float kickFaded = muzzleRise();
  // The kick is 7 degrees at 0.3 and 1 at 0.9 (plus the lean back): over sin(4 degrees) between them.
  EXPECT_GT(soonAfterTheShot - kickFaded, 0.07f);
}

TEST(CreaturePoser, ChildrenFollowTheirPosedParent) {
  Stage stage;
  SceneObject& wolf = stage.Spawn("templates/creatures/wolf.json", Vec3(3, 0, -2));
  wolf.transform().SetRotation(AngleAxis(40, Vectors::up));
  AnimatorOf(wolf).SetBool("isAttacking", true);
  stage.Run(0.6f);
  Transform& head = Part(wolf, "Torso/Head");
  const Mat4 posedHead = stage.poser.ObjectToWorld(head);
  EXPECT_GT(Distance(Vec3(posedHead[3]), head.position()), 0.02f);  // the head is really posed
  for (const char* child : {"Torso/Head/Left Ear", "Torso/Head/Snout", "Torso/Head/Mouth"}) {
    SCOPED_TRACE(child);
    Transform& part = Part(wolf, child);
    const Mat4 posedRelative = glm::inverse(posedHead) * stage.poser.ObjectToWorld(part);
    const Mat4 restRelative = glm::inverse(head.localToWorldMatrix()) * part.localToWorldMatrix();
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 4; ++row)
        EXPECT_NEAR(posedRelative[col][row], restRelative[col][row], 1e-4f) << col << "," << row;
  }
}

// A soldier holding its gun (NpcGunHold) is drawn with its arms and gun where the game bent them, on
// the run and aiming alike; without the hold the same states swing the arms off that place.
TEST(CreaturePoser, ASoldiersArmsAreDrawnWhereItsGunHoldBentThem) {
  struct State {
    const char* name;
    std::function<void(Animator&)> enter;
  };
  const State states[] = {
      {"running", [](Animator& a) { a.SetBool("isRunning", true); }},
      {"aiming",
       [](Animator& a) {
         a.SetBool("isShooting", true);
         a.SetTrigger("Shoot");
       }},
  };
  const char* const parts[] = {"Hips/Spine/RightUpperArm/RightLowerArm/RightHand",
                               "Hips/Spine/LeftUpperArm/LeftLowerArm/LeftHand",
                               "Hips/Spine/RightUpperArm/RightLowerArm/RightHand/Rifle/MuzzleFlash"};
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    // Where each part is drawn from the drawn chest, less where the scene has it from its chest.
    auto offsets = [&](bool held) {
      Stage stage;
      SceneObject& soldier = stage.Spawn("templates/kit/npc_soldier.json");
      if (held) soldier.GetComponent<NpcGunHold>()->SetEnabled(true);
      state.enter(AnimatorOf(soldier));
      stage.Run(1.2f);
      const Transform& spine = Part(soldier, "Hips/Spine");
      const Mat4 drawnChest = glm::inverse(stage.poser.ObjectToWorld(spine));
      const Mat4 sceneChest = glm::inverse(spine.localToWorldMatrix());
      float worst = 0;
      for (const char* path : parts) {
        const Transform& part = Part(soldier, path);
        const Vec3 drawn = Vec3(drawnChest * stage.poser.ObjectToWorld(part)[3]);
        const Vec3 placed = Vec3(sceneChest * part.localToWorldMatrix()[3]);
        worst = std::max(worst, Distance(drawn, placed));
      }
      return worst;
    };
    EXPECT_LT(offsets(true), 1e-3f) << "drawn as the hold placed them";
    EXPECT_GT(offsets(false), 0.05f) << "the same state without the hold swings the arms";
  }
}

// Anything no live, enabled animator drives is drawn exactly where its transform puts it.
TEST(CreaturePoser, ObjectsNoAnimatorDrivesKeepTheirExactMatrix) {
  Stage stage;
  SceneObject& crate = stage.world.CreateObject("Crate");
  crate.transform().SetPosition(Vec3(1.5f, 2, -3));
  crate.transform().SetRotation(AngleAxis(33, Vec3(1, 2, 0.5f)));
  crate.transform().SetLocalScale(Vec3(1, 2, 0.5f));
  SceneObject& lid = stage.world.CreateObject("Left Leg", crate);  // a limb's name alone poses nothing
  lid.transform().SetLocalPosition(Vec3(0, 0.5f, 0.1f));
  lid.AddComponent<MeshRenderer>();
  SceneObject& walking = stage.Spawn("templates/creatures/wolf.json", Vec3(5, 0, 0));
  SceneObject& stopped = stage.Spawn("templates/creatures/wolf.json", Vec3(-5, 0, 0));
  AnimatorOf(walking).SetBool("isWalking", true);
  AnimatorOf(stopped).SetBool("isWalking", true);
  stage.Run(0.5f);
  AnimatorOf(stopped).SetEnabled(false);
  stage.Run(0.3f);

  const struct {
    const char* what;
    const Transform& transform;
    bool posed;
  } cases[] = {
      {"plain object", crate.transform(), false},
      {"plain child", lid.transform(), false},
      {"disabled animator's leg", Part(stopped, "Front Left Leg"), false},
      {"disabled animator's head", Part(stopped, "Torso/Head"), false},
      {"walking leg", Part(walking, "Front Left Leg"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Mat4 drawn = stage.poser.ObjectToWorld(c.transform);
    if (c.posed)
      EXPECT_NE(drawn, c.transform.localToWorldMatrix());
    else
      EXPECT_EQ(drawn, c.transform.localToWorldMatrix());
  }
}

}  // namespace
}  // namespace wf
