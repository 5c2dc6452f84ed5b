// Animator state machines, animation events and bones, over real frames of a real World.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/anim/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

// Records the animation events that reach it, with the state time they arrived at.
class EventProbe : public Component {
 public:
  struct Call {
    std::string what;
    float time;  // normalized time of layer 0 when called
  };
  std::vector<Call> calls;
  // Set by a test to act from inside a callback.
  std::function<void()> onPing;

  void Hit(float amount) { Record("Hit " + Json(amount).dump()); }
  void Ping() {
    Record("Ping");
    if (onPing) onPing();
  }
  void Say(const std::string& text) { Record("Say " + text); }
  int Count(std::string_view what) const {
    int n = 0;
    for (const Call& c : calls)
      n += c.what == what;
    return n;
  }

  static void Describe(Describer<EventProbe>& d) {
    // Stands in for the creature code that drives the fixtures' controllers: the tests set these.
    d.SetsAnimatorParameters(std::vector<std::string>{"isRunning", "Hurt", "isAttacking", "attack", "lean"});
    d.Operation("Hit", &EventProbe::Hit);
    d.Operation("Ping", &EventProbe::Ping);
    d.Operation("Say", &EventProbe::Say);
  }

 private:
  void Record(std::string what) {
    Animator* animator = GetComponent<Animator>();
    calls.push_back({std::move(what), animator ? animator->normalizedTime(0) : -1.0f});
  }
};
WF_REGISTER_COMPONENT(EventProbe, Component)

namespace {

const char* const kFixtures = WF_SOURCE_DIR "/tests/fixtures/anim";
constexpr float kFrame = 0.05f;

// Log lines that contain `text`.
int CountLines(const LogSink& log, std::string_view text) {
  int n = 0;
  for (const LogSink::Line& line : log.lines())
    n += line.text.find(text) != std::string::npos;
  return n;
}

class AnimatorTest : public testing::Test {
 protected:
  AnimatorTest() {
    world.assets().SetRoot(kFixtures);
    Diagnostics diagnostics;
    controller = world.assets().Load<AnimatorController>("creature.json", diagnostics);
    EXPECT_TRUE(controller) << diagnostics.ToString();
    animator.controller = controller;
  }

  void Run(float seconds, float dt = kFrame) {
    for (int frames = static_cast<int>(std::lround(seconds / dt)); frames > 0; --frames)
      world.Step(dt);
  }

  World world;
  std::shared_ptr<AnimatorController> controller;
  SceneObject& wolf = world.CreateObject("Wolf");
  EventProbe& probe = wolf.AddComponent<EventProbe>();
  Animator& animator = wolf.AddComponent<Animator>();
};

TEST_F(AnimatorTest, TransitionsFollowBoolIntFloatAndTriggerConditions) {
  struct Step {
    const char* what;
    std::function<void(Animator&)> act;
    float seconds;
    const char* base;   // expected current state of layer 0 afterwards
    const char* upper;  // of layer 1
  };
  const std::vector<Step> steps = {
      {"starts in the default states", [](Animator&) {}, 0.1f, "Idle", "UpperIdle"},
      // The run transition blends for 0.2 s; the state left stays current until the blend ends.
      {"bool true starts a blend", [](Animator& a) { a.SetBool("isRunning", true); }, kFrame, "Idle",
       "UpperIdle"},
      {"the blend ends", [](Animator&) {}, 0.25f, "Run", "UpperIdle"},
      {"bool false", [](Animator& a) { a.SetBool("isRunning", false); }, kFrame, "Idle", "UpperIdle"},
      {"int equals needs the bool too", [](Animator& a) { a.SetInteger("attack", 1); }, 0.2f, "Idle",
       "UpperIdle"},
      {"int equals and bool", [](Animator& a) { a.SetBool("isAttacking", true); }, kFrame, "Bite",
       "UpperIdle"},
      {"exit time returns to idle", [](Animator& a) { a.SetBool("isAttacking", false); }, 1.1f, "Idle",
       "UpperIdle"},
      {"int greater on the other layer only", [](Animator& a) { a.SetInteger("attack", 2); }, kFrame, "Idle",
       "Wave"},
      {"trigger from any state", [](Animator& a) { a.SetTrigger("Hurt"); }, kFrame, "Hurt", "Wave"},
      {"hurt exits by its exit time", [](Animator&) {}, 0.6f, "Idle", "Wave"},
      {"float greater",
       [](Animator& a) {
         a.SetInteger("attack", 0);
         a.Play("UpperIdle");
         a.SetFloat("lean", 0.75f);
       },
       kFrame, "Idle", "Lean"},
      {"float less", [](Animator& a) { a.SetFloat("lean", 0.25f); }, kFrame, "Idle", "UpperIdle"},
  };
  animator.SetInteger("attack", 0);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(animator);
    Run(step.seconds);
    EXPECT_TRUE(animator.IsInState(0, step.base)) << animator.GetCurrentStateName(0);
    EXPECT_TRUE(animator.IsInState(1, step.upper)) << animator.GetCurrentStateName(1);
    EXPECT_EQ(animator.GetCurrentStateName(0), step.base);
  }
}

TEST_F(AnimatorTest, AnyStateTriggerFiresFromEveryStateOnceAndIsConsumed) {
  for (const char* from : {"Idle", "Bite", "Stomp", "Die"}) {
    SCOPED_TRACE(from);
    animator.Play(from);
    world.Step(kFrame);
    ASSERT_TRUE(animator.IsInState(0, from));
    animator.SetTrigger("Hurt");
    EXPECT_TRUE(animator.IsTriggerSet("Hurt"));
    world.Step(kFrame);
    EXPECT_TRUE(animator.IsInState(0, "Hurt"));
    EXPECT_FALSE(animator.IsTriggerSet("Hurt"));
    // Consumed: it does not restart Hurt on the next frame.
    world.Step(kFrame);
    EXPECT_NEAR(animator.normalizedTime(0), 2 * kFrame / 0.5f, 1e-4);
  }
  // In Hurt the trigger cannot restart Hurt, so it stays set: Hurt ends by its exit time, and the
  // first frame in Idle takes the trigger.
  animator.Play("Hurt");
  animator.SetTrigger("Hurt");
  Run(0.55f);
  EXPECT_TRUE(animator.IsInState(0, "Idle"));
  EXPECT_TRUE(animator.IsTriggerSet("Hurt"));
  world.Step(kFrame);
  EXPECT_TRUE(animator.IsInState(0, "Hurt"));
  EXPECT_FALSE(animator.IsTriggerSet("Hurt"));
  // A reset trigger fires nothing.
  animator.Play("Idle");
  animator.SetTrigger("Hurt");
  animator.ResetTrigger("Hurt");
  Run(0.2f);
  EXPECT_TRUE(animator.IsInState(0, "Idle"));
}

TEST_F(AnimatorTest, PlaySwitchesAtOnceOnTheLayerThatHasTheState) {
  animator.SetBool("isRunning", true);
  world.Step(kFrame);
  ASSERT_TRUE(animator.IsInTransition(0));
  animator.Play("Die");  // cancels the blend
  EXPECT_TRUE(animator.IsInState(0, "Die"));
  EXPECT_FALSE(animator.IsInTransition(0));
  EXPECT_EQ(animator.normalizedTime(0), 0.0f);

  animator.Play("Wave");  // only layer 1 has it
  EXPECT_TRUE(animator.IsInState(1, "Wave"));
  EXPECT_TRUE(animator.IsInState(0, "Die"));

  animator.Play("Stomp", 0, 0.5f);
  EXPECT_TRUE(animator.IsInState(0, "Stomp"));
  EXPECT_FLOAT_EQ(animator.normalizedTime(0), 0.5f);

  // A state of another layer, or of no layer, changes nothing and says so once.
  animator.Play("Wave", 0);
  animator.Play("Fly");
  animator.Play("Fly");
  EXPECT_TRUE(animator.IsInState(0, "Stomp"));
  EXPECT_EQ(CountLines(world.log(), "Play(\"Fly\")"), 1);
  EXPECT_EQ(CountLines(world.log(), "Play(\"Wave\")"), 1);
}

TEST_F(AnimatorTest, NormalizedTimeAdvancesWithStateAndAnimatorSpeed) {
  struct Case {
    const char* state;
    float animatorSpeed;
    float seconds;
    float expected;
    bool running = false;  // keeps Run from going back to Idle
  };
  const std::vector<Case> cases = {
      {"Idle", 1, 0.5f, 0.5f},                                    // length 1
      {"Idle", 0.5f, 0.5f, 0.25f}, {"Run", 1, 0.6f, 1.2f, true},  // length 0.5, looping: keeps counting
      {"Stomp", 1, 0.3f, 0.6f},                                   // state speed 2
      {"Stomp", 2, 0.3f, 1.2f},    {"Die", 1, 1.5f, 1.0f},        // not looping: stops at the end
      {"Idle", 0, 0.5f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " at speed " + std::to_string(c.animatorSpeed));
    animator.speed = c.animatorSpeed;
    animator.SetBool("isRunning", c.running);
    animator.Play(c.state);
    Run(c.seconds);
    EXPECT_NEAR(animator.normalizedTime(0), c.expected, 1e-4);
  }
}

TEST_F(AnimatorTest, EventCallsItsOperationWithItsArgumentAtTheKeyTimeOnce) {
  animator.Play("Bite");  // length 1, Hit(10.5) at 0.45 s
  Run(0.4f);
  EXPECT_TRUE(probe.calls.empty());
  world.Step(kFrame);  // 0.45 s: the frame that reaches the key
  Run(0.3f);
  ASSERT_EQ(probe.calls.size(), 1u);
  EXPECT_EQ(probe.calls[0].what, "Hit 10.5");
  EXPECT_GE(probe.calls[0].time, 0.45f - 1e-4f);
  EXPECT_LT(probe.calls[0].time, 0.45f + kFrame);
  Run(2.0f);  // the state ends and returns to Idle: no second call
  EXPECT_EQ(probe.calls.size(), 1u);
  EXPECT_TRUE(animator.IsInState(0, "Idle"));

  // Played again, it fires again; an event at the time the state starts fires on its first step.
  animator.Play("Bite");
  animator.Play("Wave");
  Run(1.0f);
  EXPECT_EQ(probe.Count("Hit 10.5"), 2);
  EXPECT_EQ(probe.Count("Say hello"), 1);
}

TEST_F(AnimatorTest, LoopingStateFiresItsEventEveryLoopEvenWithinOneFrame) {
  // Stomp: length 1, speed 2, Ping at 0.25 s: a loop every 0.5 s of game time.
  struct Case {
    float dt;
    float seconds;
    int pings;
  };
  // 0.125 s frames land exactly on the key: it fires on the frame that reaches it, and only then.
  const std::vector<Case> cases = {
      {kFrame, 2.0f, 4}, {0.02f, 1.2f, 3}, {0.125f, 0.5f, 1}, {1.0f, 1.0f, 2}, {2.0f, 2.0f, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("dt " + std::to_string(c.dt));
    probe.calls.clear();
    animator.Play("Stomp");
    Run(c.seconds, c.dt);
    EXPECT_EQ(probe.Count("Ping"), c.pings);
  }
}

TEST_F(AnimatorTest, NothingAdvancesOrFiresWhileTheTimeScaleIsZero) {
  animator.Play("Stomp");
  world.time().timeScale = 0;
  animator.SetTrigger("Hurt");
  Run(3.0f);
  EXPECT_TRUE(probe.calls.empty());
  EXPECT_TRUE(animator.IsInState(0, "Stomp"));
  EXPECT_EQ(animator.normalizedTime(0), 0.0f);
  world.time().timeScale = 1;
  Run(0.1f);
  EXPECT_TRUE(animator.IsInState(0, "Hurt"));

  // An animator on real time keeps going through a pause.
  animator.unscaledTime = true;
  animator.Play("Stomp");
  world.time().timeScale = 0;
  Run(0.5f);
  EXPECT_EQ(probe.Count("Ping"), 1);
}

TEST_F(AnimatorTest, CallbackThatSwitchesStateStopsTheOldStatesEvents) {
  // Within one long frame Stomp would ping twice; the first ping plays Idle, so the second never comes.
  probe.onPing = [&] { animator.Play("Idle"); };
  animator.Play("Stomp");
  world.Step(1.0f);
  EXPECT_EQ(probe.Count("Ping"), 1);
  EXPECT_TRUE(animator.IsInState(0, "Idle"));

  // Destroying the object from a callback is deferred to the end of the frame; nothing breaks.
  int pings = 0;
  probe.onPing = [&] {
    if (++pings == 1) world.Destroy(wolf);
  };
  animator.Play("Stomp");
  world.Step(1.0f);
  EXPECT_GE(pings, 1);
  EXPECT_EQ(world.Find("Wolf"), nullptr);
  world.Step(kFrame);
  EXPECT_EQ(world.GetSystem<AnimationSystem>().animatorCount(), 0u);
}

TEST_F(AnimatorTest, DisabledAnimatorOrInactiveObjectDoesNotAdvance) {
  animator.Play("Stomp");
  animator.SetEnabled(false);
  Run(1.0f);
  EXPECT_EQ(animator.normalizedTime(0), 0.0f);
  animator.SetEnabled(true);
  wolf.SetActive(false);
  Run(1.0f);
  EXPECT_TRUE(probe.calls.empty());
  wolf.SetActive(true);
  Run(0.2f);
  EXPECT_NEAR(animator.normalizedTime(0), 0.4f, 1e-4);
  EXPECT_EQ(probe.Count("Ping"), 1);
}

TEST_F(AnimatorTest, UnknownOrMistypedParameterLogsOnceAndChangesNothing) {
  animator.SetBool("Nope", true);
  animator.SetBool("Nope", true);
  animator.SetTrigger("Nope");
  EXPECT_FALSE(animator.GetBool("Nope"));
  EXPECT_EQ(CountLines(world.log(), "SetBool(\"Nope\")"), 1);
  EXPECT_EQ(CountLines(world.log(), "SetTrigger(\"Nope\")"), 1);

  animator.SetInteger("isRunning", 1);  // a bool
  EXPECT_EQ(CountLines(world.log(), "SetInteger(\"isRunning\"): the parameter is of type bool, not int"), 1);
  EXPECT_FALSE(animator.GetBool("isRunning"));
  Run(0.5f);
  EXPECT_TRUE(animator.IsInState(0, "Idle"));

  // An animator without a controller is inert too.
  Animator& bare = world.CreateObject("Bare").AddComponent<Animator>();
  bare.SetTrigger("Hurt");
  EXPECT_FALSE(bare.IsInState(0, "Idle"));
  Run(0.1f);
  EXPECT_EQ(CountLines(world.log(), "Animator on 'Bare' has no controller"), 1);
}

TEST_F(AnimatorTest, BoolSetThroughASlotFollowsAControllerSwapAndLogsMisuseOnce) {
  Animator::ParameterSlot running, missing, mistyped;
  animator.SetBool(running, "isRunning", true);
  Run(0.3f);
  EXPECT_TRUE(animator.IsInState(0, "Run"));

  // The same parameters in another order: a slot still holding the old index would set "lean".
  Json swapped = Json::parse(std::ifstream(std::string(kFixtures) + "/creature.json"));
  std::reverse(swapped["parameters"].begin(), swapped["parameters"].end());
  const std::string path = testing::TempDir() + "/creature_reversed.json";
  std::ofstream(path) << swapped.dump();
  Diagnostics diagnostics;
  animator.controller = world.assets().Load<AnimatorController>(path, diagnostics);
  ASSERT_TRUE(animator.controller) << diagnostics.ToString();
  animator.SetBool(running, "isRunning", true);
  EXPECT_TRUE(animator.GetBool("isRunning"));
  EXPECT_FLOAT_EQ(animator.GetFloat("lean"), 0);
  Run(0.3f);
  EXPECT_TRUE(animator.IsInState(0, "Run"));
  animator.SetBool(running, "isRunning", false);
  EXPECT_FALSE(animator.GetBool("isRunning"));

  for (int i = 0; i < 3; ++i) {
    animator.SetBool(missing, "Nope", true);
    animator.SetBool(mistyped, "attack", true);
  }
  EXPECT_FALSE(animator.GetBool("Nope"));
  EXPECT_EQ(animator.GetInteger("attack"), 0);
  EXPECT_EQ(CountLines(world.log(), "SetBool(\"Nope\")"), 1);
  EXPECT_EQ(CountLines(world.log(), "SetBool(\"attack\"): the parameter is of type int, not bool"), 1);
}

TEST_F(AnimatorTest, EventWithoutATargetOperationIsLoggedOnceAtFirstUse) {
  SceneObject& other = world.CreateObject("NoProbe");
  Animator& lonely = other.AddComponent<Animator>();
  lonely.controller = controller;
  EXPECT_FALSE(lonely.CheckEventTargets().empty());
  lonely.Play("Stomp");
  Run(1.5f);  // three loops
  EXPECT_EQ(CountLines(world.log(), "animation event Ping() of state \"Stomp\" found no component"), 1);
  EXPECT_TRUE(animator.CheckEventTargets().empty());
}

// --- Content -------------------------------------------------------------------------------------------

TEST(AnimatorControllerFile, BadNamesAndNumbersAreLoadErrorsAtTheirJsonPath) {
  struct Case {
    const char* file;
    const char* jsonPath;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"bad/unknown_parameter.json", "/transitions/0/conditions/0/parameter",
       "no parameter named \"isRuning\""},
      {"bad/unknown_state.json", "/transitions/1/to", "no state named \"Walk\""},
      {"bad/unknown_from_state.json", "/transitions/0/from", "no state named \"Sprint\""},
      {"bad/unknown_default_state.json", "/layers/0/defaultState", "no state named \"Idel\""},
      {"bad/mode_does_not_fit.json", "/transitions/0/conditions/0/mode", "does not apply to trigger"},
      {"bad/event_after_end.json", "/states/0/events/0/time", "from 0 to the state's length"},
      // Every object using it would refuse it, so `check` on the controller alone must too.
      {"bad/event_names_no_operation.json", "/states/0/events/0/operation",
       "no component type has an operation named \"Hti\""},
      {"bad/unknown_mode.json", "/transitions/0/conditions/0/mode", "atLeast"},
      {"bad/state_on_unknown_layer.json", "/states/1/layer", "no layer named \"Arms\""},
      // Nothing leads out of a clip that has ended unless the game clears "jump" (a leap that stalls).
      {"bad/stands_on_last_frame.json", "/states/1", "state \"Leap\" does not loop"},
      {"bad/exit_time_after_clip_end.json", "/transitions/0/exitTime", "is never reached"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    World world;
    world.assets().SetRoot(kFixtures);
    Diagnostics diagnostics;
    EXPECT_EQ(world.assets().Load<AnimatorController>(c.file, diagnostics), nullptr);
    ASSERT_EQ(diagnostics.errors().size(), 1u) << diagnostics.ToString();
    const Diagnostic& error = diagnostics.errors()[0];
    EXPECT_EQ(error.file, c.file);
    EXPECT_EQ(error.jsonPath, c.jsonPath);
    EXPECT_NE(error.message.find(c.message), std::string::npos) << error.message;
  }
}

// A transition that reads a parameter no component sets and no animation event sets never fires:
// the template names its place in the controller. Parameters the probe declares, and a trigger an
// animation event sets, pass.
TEST(AnimatorControllerFile, TemplateChecksThatSomethingSetsEveryParameterATransitionReads) {
  World world;
  world.assets().SetRoot(kFixtures);
  Diagnostics diagnostics;
  EXPECT_EQ(world.assets().LoadTemplate("bad/nothing_sets_throw.json", diagnostics), nullptr);
  ASSERT_EQ(diagnostics.errors().size(), 1u) << diagnostics.ToString();
  const Diagnostic& error = diagnostics.errors()[0];
  EXPECT_EQ(error.file, "bad/nothing_sets_throw.json");
  EXPECT_EQ(error.jsonPath, "/root/components/0/controller");
  EXPECT_NE(error.message.find("bad/grab_throw.json: /transitions/1/conditions/0/parameter"),
            std::string::npos)
      << error.message;
  EXPECT_NE(error.message.find("reads \"throw\""), std::string::npos) << error.message;
}

TEST(AnimatorControllerFile, TemplateChecksEventOperationsAndBonePaths) {
  World world;
  world.assets().SetRoot(kFixtures);
  {
    Diagnostics diagnostics;
    EXPECT_EQ(world.assets().LoadTemplate("bad/events_need_probe.json", diagnostics), nullptr);
    ASSERT_FALSE(diagnostics.ok());
    std::string all = diagnostics.ToString();
    EXPECT_NE(all.find("/root/components/0/controller"), std::string::npos) << all;
    EXPECT_NE(all.find("Hit(float)"), std::string::npos) << all;
    EXPECT_NE(all.find("Ping()"), std::string::npos) << all;
  }
  {
    Diagnostics diagnostics;
    EXPECT_EQ(world.assets().LoadTemplate("bad/bone_path.json", diagnostics), nullptr);
    ASSERT_EQ(diagnostics.errors().size(), 1u) << diagnostics.ToString();
    EXPECT_EQ(diagnostics.errors()[0].jsonPath, "/root/components/0/bones/0/path");
  }
  Diagnostics diagnostics;
  auto biter = world.assets().LoadTemplate("biter.json", diagnostics);
  ASSERT_TRUE(biter) << diagnostics.ToString();

  // Built from the template, the animator runs and calls into the template's own probe.
  SceneObject& made = world.Instantiate(*biter, Vec3(0), IdentityRotation());
  Animator* animator = made.GetComponent<Animator>();
  ASSERT_NE(animator, nullptr);
  animator->SetBool("isAttacking", true);
  animator->SetInteger("attack", 1);
  for (int i = 0; i < 12; ++i)
    world.Step(kFrame);
  EXPECT_EQ(made.GetComponent<EventProbe>()->Count("Hit 10.5"), 1);
}

// --- Bones -----------------------------------------------------------------------------------------------

TEST(AnimatorBones, FindsBonesByMappingOrByNameUnderTheObject) {
  World world;
  SceneObject& npc = world.CreateObject("Npc");
  SceneObject& armature = world.CreateObject("Armature", npc);
  SceneObject& hips = world.CreateObject("Hips", armature);
  SceneObject& upperLeg = world.CreateObject("LeftUpperLeg", hips);
  SceneObject& lowerLeg = world.CreateObject("LeftLowerLeg", upperLeg);
  SceneObject& hand = world.CreateObject("hand.R", hips);
  world.CreateObject("RightHand", world.CreateObject("Elsewhere"));  // not under the NPC
  Animator& animator = npc.AddComponent<Animator>();

  EXPECT_EQ(animator.GetBoneTransform(HumanBone::LeftLowerLeg), &lowerLeg.transform());
  EXPECT_EQ(animator.GetBoneTransform(HumanBone::Hips), &hips.transform());
  EXPECT_EQ(animator.GetBoneTransform(HumanBone::RightHand), nullptr);
  animator.bones.push_back({HumanBone::RightHand, "Armature/Hips/hand.R"});
  EXPECT_EQ(animator.GetBoneTransform(HumanBone::RightHand), &hand.transform());

  // A bone moved out of the skeleton is looked up again rather than returned stale.
  lowerLeg.transform().SetParent(nullptr);
  EXPECT_EQ(animator.GetBoneTransform(HumanBone::LeftLowerLeg), nullptr);

  EXPECT_EQ(ToString(HumanBone::LeftLowerLeg), "LeftLowerLeg");
  EXPECT_EQ(HumanBoneFromName("RightHand"), HumanBone::RightHand);
  EXPECT_FALSE(HumanBoneFromName("Tail").has_value());
}

TEST(AnimatorBones, PoseHookRunsAfterEachAdvanceWithTheNewTime) {
  World world;
  auto controller = std::make_shared<AnimatorController>();
  controller->states.push_back({"Swing", "", 2.0f, true, 1.0f, {}});
  Animator& animator = world.CreateObject("Arm").AddComponent<Animator>();
  animator.controller = controller;
  std::vector<float> seen;
  animator.onPose = [&](Animator& a) { seen.push_back(a.normalizedTime(0)); };
  world.Step(0.5f);
  world.Step(0.5f);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_FLOAT_EQ(seen[0], 0.25f);
  EXPECT_FLOAT_EQ(seen[1], 0.5f);
}

}  // namespace
}  // namespace wf
