// The gorillas of the Gameplay scene fight through their real content: the bundled animation
// controller calls Jump, the landing shock, Grab and Throw at its key frames, the templates carry the
// bodies and fields, and physics flies and lands them. Nothing here calls those operations by hand;
// the tests follow what the fight does over tens of seconds of real frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "creatures/AIHealthManager.h"
#include "creatures/GorillaAI.h"
#include "creatures/GorillaStateManager.h"
#include "creatures/StatesData.h"
#include "level/GameplayUI.h"
#include "level/LevelManager.h"
#include "platform/anim/Animator.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/physics/FixedJoint.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/ui/Image.h"

namespace wf {
namespace {

constexpr float kDt = 1.0f / 60;

std::shared_ptr<StatesData> Schedule(std::vector<StatesData::Data> entries) {
  auto data = std::make_shared<StatesData>();
  data->states = std::move(entries);
  return data;
}

// One stretch of a gorilla's state, with what its animations set off meanwhile.
struct Span {
  States state;
  float start = 0;
  float end = -1;  // -1 while it lasts
  int leaps = 0;
  int landings = 0;
  bool endedOnLanding = false;
};

class GorillaFight : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.assets().SetRoot(WF_SOURCE_DIR "/assets");
    Diagnostics diagnostics;
    ASSERT_TRUE(world_.scenes().LoadNow("scenes/Gameplay.json", diagnostics)) << diagnostics.ToString();
    level_ = world_.FindObjectOfType<LevelManager>();
    player_ = world_.FindObjectOfType<PlayerAvatar>();
    boss_ = world_.FindObjectOfType<GorillaAI>(true);
    ASSERT_TRUE(level_ && player_ && boss_);
    // The fight has to go on for the whole test: the player cannot die.
    player_->maxLifePoints = player_->lifePoints = 1e9f;
    world_.Step(kDt);
  }

  void WithoutAllies() { world_.Find("Allies")->SetActive(false); }

  // The full fight's start as the level manager makes it, on a schedule of the test's, with a boss
  // that the allies' fire cannot kill.
  void StartBossFight(std::shared_ptr<StatesData> schedule) {
    level_->SetupGorillaFight(std::move(schedule));
    world_.Step(kDt);
    boss_->GetComponent<AIHealthManager>()->health = 1000000;
  }

  float Now() const { return static_cast<float>(world_.time().time); }

  // Steps `seconds`, keeping the spans of `gorilla`'s states.
  void Follow(GorillaAI& gorilla, float seconds, std::vector<Span>& spans) {
    Ref<GorillaAI> ref(&gorilla);
    for (int frame = 0, frames = static_cast<int>(std::lround(seconds / kDt)); frame < frames && ref;
         ++frame) {
      const int leaps = gorilla.leaps, landings = gorilla.landings;
      world_.Step(kDt);
      if (!ref) break;
      if (gorilla.leaps > leaps) takeOffSpeeds_.push_back(gorilla.GetComponent<Rigidbody>()->velocity().y);
      if (!spans.empty()) {
        spans.back().leaps += gorilla.leaps - leaps;
        spans.back().landings += gorilla.landings - landings;
      }
      if (spans.empty() || spans.back().state != gorilla.currentState) {
        if (!spans.empty()) {
          spans.back().end = Now();
          spans.back().endedOnLanding = gorilla.landings > landings;
        }
        spans.push_back({gorilla.currentState, Now()});
      }
    }
  }

  World world_;
  LevelManager* level_ = nullptr;
  PlayerAvatar* player_ = nullptr;
  GorillaAI* boss_ = nullptr;
  std::vector<float> takeOffSpeeds_;  // upward speed at each leap's take-off, as Jump set it
};

// The worked example of a schedule against the player: Attacking for 3 s, then AirAttack, which
// holds until the boss lands after its 4 s are up, then Attacking again, round and round.
TEST_F(GorillaFight, TheBossAttacksForThreeSecondsThenLeapsUntilALandingAfterFourAndComesRound) {
  WithoutAllies();
  StartBossFight(Schedule({{States::Attacking, 3}, {States::AirAttack, 4}}));
  std::vector<Span> spans;
  Follow(*boss_, 50, spans);
  // The boss's own start puts it in Idle after the level manager applied the first entry, so the
  // first entry's time is spent standing (the boss is still dropping in); the cycle follows.
  ASSERT_GE(spans.size(), 2u);
  EXPECT_EQ(spans[0].state, States::Idle);
  spans.erase(spans.begin());

  int airAttacks = 0, leaps = 0;
  for (size_t i = 0; i + 1 < spans.size(); ++i) {
    const Span& span = spans[i];
    SCOPED_TRACE("span " + std::to_string(i) + " from " + std::to_string(span.start) + " s");
    ASSERT_EQ(span.state, i % 2 == 0 ? States::AirAttack : States::Attacking) << "the schedule's order";
    if (span.state == States::Attacking) {
      EXPECT_NEAR(span.end - span.start, 3, 2 * kDt);
      continue;
    }
    ++airAttacks;
    leaps += span.leaps;
    EXPECT_GE(span.end - span.start, 4 - 2 * kDt);
    EXPECT_TRUE(span.endedOnLanding) << "an air attack ends at a landing";
    EXPECT_GE(span.leaps, 1);
    EXPECT_EQ(span.landings, span.leaps) << "every leap lands";
  }
  EXPECT_GE(airAttacks, 3) << "the schedule comes round";
  EXPECT_GT(leaps, airAttacks) << "a boss still in its air attack after landing leaps again";
  // The air attack's take-off: straight up at sqrt(2 g h) for the boss's apex of 7 (the lead is
  // horizontal), whatever the flight before it.
  const float rise = std::sqrt(2 * -Physics::gravity().y * boss_->airAttackJumpHeight);
  ASSERT_FALSE(takeOffSpeeds_.empty());
  for (float speed : takeOffSpeeds_)
    EXPECT_NEAR(speed, rise, 0.05f);
  const Vec3 at = boss_->transform().position();
  EXPECT_LT(std::max(std::abs(at.x), std::abs(at.z)), 100) << "the boss stays on the map";
  EXPECT_LT(Distance(at, player_->transform().position()), 20) << "and at the player";
}

// A mini gorilla of the real template, on the mini fight's schedule: it harries the player, runs off,
// bounds after five seconds of running with half its jump height, and leaves 50 units away.
TEST_F(GorillaFight, AFleeingMiniGorillaBoundsIntoTheAirAndLeaves) {
  WithoutAllies();
  level_->SetupMiniGorillaFight();
  std::vector<GorillaAI*> minis;
  for (GorillaAI* gorilla : world_.FindObjectsOfType<GorillaAI>())
    if (!gorilla->isMainBoss) minis.push_back(gorilla);
  ASSERT_GE(minis.size(), 2u);
  GorillaAI& mini = *minis.front();
  Ref<GorillaAI> alive(&mini);
  Rigidbody* body = mini.GetComponent<Rigidbody>();
  const float expectedRise = std::sqrt(2 * -Physics::gravity().y * mini.jumpHeight * 0.5f);

  std::vector<Span> spans;
  float runAwayAt = -1, boundAt = -1, riseSpeed = 0, groundY = 0, peakY = 0;
  for (int frame = 0; frame < 60 * 45 && alive && mini.object().activeSelf(); ++frame) {
    const int bounds = mini.bounds;
    world_.Step(kDt);
    if (runAwayAt < 0 && mini.currentState == States::RunAway) runAwayAt = Now();
    if (boundAt < 0 && mini.bounds > bounds) {
      boundAt = Now();
      groundY = peakY = mini.transform().position().y;
    }
    if (boundAt >= 0 && Now() - boundAt < 0.25f) riseSpeed = std::max(riseSpeed, body->velocity().y);
    if (boundAt >= 0 && Now() - boundAt < 1.5f) peakY = std::max(peakY, mini.transform().position().y);
  }
  ASSERT_GE(runAwayAt, 14) << "the schedule's 16 s of idling and attacking come first";
  ASSERT_GE(boundAt, 0) << "no bound in 45 s";
  EXPECT_GE(boundAt - runAwayAt, mini.timeBetweenRunAndJump_Escaping) << "five seconds of running first";
  EXPECT_NEAR(riseSpeed, expectedRise, 0.3f) << "the bound's take-off";
  EXPECT_GT(peakY - groundY, 0.6f * mini.jumpHeight * 0.5f) << "it leaves the ground";
  ASSERT_TRUE(alive);
  EXPECT_FALSE(mini.object().activeSelf()) << "it ran off and left";
  EXPECT_GT(Distance(mini.transform().position(), player_->transform().position()), 50);
}

// With the armed allies about, the boss's grab seizes a soldier through the grab clip, holds him by
// the left lower leg in its right hand until the throw clip lets go, and goes back to Idle.
TEST_F(GorillaFight, TheBossHoldsASeizedSoldierByTheLegInItsHandUntilItsThrow) {
  StartBossFight(Schedule({{States::Idle, 1}, {States::GrabThrowNpc, 6}}));
  Animator* animator = boss_->GetComponent<Animator>();
  Transform* hand = animator->GetBoneTransform(HumanBone::RightHand);
  ASSERT_NE(hand, nullptr);

  Transform* leg = nullptr;
  NpcDamage* seized = nullptr;
  float grabbedAt = -1, thrownAt = -1, farthest = 0;
  for (int frame = 0; frame < 60 * 30 && thrownAt < 0; ++frame) {
    Transform* quarry = boss_->targetToKill.Get();
    world_.Step(kDt);
    if (grabbedAt < 0 && boss_->grabs > 0) {
      grabbedAt = Now();
      ASSERT_NE(quarry, nullptr);
      seized = quarry->GetComponent<NpcDamage>();
      ASSERT_NE(seized, nullptr) << "the quarry is a soldier";
      leg = quarry->GetComponentInChildren<Animator>()->GetBoneTransform(HumanBone::LeftLowerLeg);
      ASSERT_NE(leg, nullptr);
      EXPECT_EQ(animator->GetCurrentStateName(0), "Grab");
      continue;
    }
    // The joint pulls the leg in from where the soldier stood (up to the grab reach away) within
    // a few tenths of a second; from then on it is held at the hand.
    if (grabbedAt >= 0 && boss_->throws == 0 && Now() - grabbedAt > 0.5f)
      farthest = std::max(farthest, Distance(leg->position(), hand->position()));
    if (boss_->throws > 0) thrownAt = Now();
  }
  ASSERT_GE(grabbedAt, 0) << "no soldier seized in 30 s";
  ASSERT_GE(thrownAt, 0) << "the seized soldier was never thrown";
  EXPECT_TRUE(seized->dead()) << "the grab's 500 damage";
  EXPECT_GT(thrownAt - grabbedAt, 1.0f) << "held a while first";
  EXPECT_LT(farthest, 0.3f) << "the leg stays in the hand while held";
  EXPECT_EQ(boss_->currentState, States::Idle);
  FixedJoint* joint = leg->GetComponent<FixedJoint>();
  ASSERT_NE(joint, nullptr);
  // The throw lets the body go: the joint breaks and the hand no longer carries the leg.
  for (int frame = 0; frame < 90; ++frame)
    world_.Step(kDt);
  EXPECT_TRUE(joint->broken());
  EXPECT_EQ(boss_->throws, 1);
}

// The bundled full-fight schedule with the armed allies about: the boss goes through every entry
// against them (a strike until one dies, an air attack, a grab and throw), then against the player,
// and no state holds it for good.
TEST_F(GorillaFight, TheFullFightScheduleComesRoundWithTheAlliesAboutAndAfterThem) {
  world_.Find("Level Start")->SetActive(false);  // no waves: only the boss fights the allies
  StartBossFight(level_->gorillaFullFightStateData);
  std::vector<Span> spans;
  Follow(*boss_, 120, spans);
  std::vector<States> seen;
  for (size_t i = 0; i + 1 < spans.size(); ++i) {
    seen.push_back(spans[i].state);
    EXPECT_LT(spans[i].end - spans[i].start, 25)
        << "state " << static_cast<int>(spans[i].state) << " from " << spans[i].start << " s holds on";
  }
  for (States state : {States::Idle, States::Attacking, States::AirAttack, States::GrabThrowNpc})
    EXPECT_NE(std::find(seen.begin(), seen.end(), state), seen.end()) << static_cast<int>(state);
  EXPECT_GE(spans.size(), 10u) << "the schedule comes round";
  EXPECT_GE(boss_->leaps, 2);
  EXPECT_GE(boss_->landings, boss_->leaps - 1);
  EXPECT_GE(boss_->grabs, 1);
  EXPECT_EQ(boss_->throws, boss_->grabs);
}

// The boss's health bar: nothing shows while no boss is out; it comes out full and follows the hits.
TEST_F(GorillaFight, TheBossHealthBarShowsOnlyOnceTheBossIsOutAndStartsFull) {
  GameplayUI* ui = world_.FindObjectOfType<GameplayUI>();
  ASSERT_NE(ui, nullptr);
  Image* fill = ui->gorillaHealthBar.Get();
  ASSERT_NE(fill, nullptr);
  for (int frame = 0; frame < 120; ++frame)
    world_.Step(kDt);
  EXPECT_FALSE(fill->object().activeInHierarchy()) << "no boss, no bar";
  level_->SetupGorillaFight(level_->gorillaFullFightStateData);
  world_.Step(kDt);
  EXPECT_TRUE(fill->object().activeInHierarchy());
  EXPECT_FLOAT_EQ(fill->fillAmount(), 1) << "a boss at full health";
  AIHealthManager* health = boss_->GetComponent<AIHealthManager>();
  health->GetDamage(health->maxHealth / 2);
  health->GetDamage(1);
  EXPECT_NEAR(fill->fillAmount(), 0.5f, 0.01f);
}

}  // namespace
}  // namespace wf
