/*
 * Checks how a creature loses health, dies, pays its reward and leaves the world. Hits come either
 * straight through GetDamage or from a WeaponHit on a collider, and their effects are read from
 * the creature, its two events, the preference store and the level manager. Most tests share a
 * fixture that sets up those parts in one world. A creature takes its health from `maxHealth` in
 * its first frame, so a frame has to run between making it and hitting it.
 */
#include "creatures/AIHealthManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include <memory>
#include <string>
#include <vector>

#include "app/PreferenceManager.h"
#include "level/LevelManager.h"
#include "platform/anim/Animator.h"
#include "platform/anim/AnimatorController.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/WeaponHits.h"
#include "platform/physics/BoxCollider.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"

namespace wf {
namespace {

const std::string kFixtures = std::string(WF_SOURCE_DIR) + "/tests/fixtures/level";

// A gameplay scene's bookkeeping (preferences, level manager) and creatures made in code.
struct Range {
  // The coins are stored and the store installed before the preference manager is added, so it
  // finds a balance of 400 and not an empty store. The controller is only checked with EXPECT, as
  // a constructor cannot use ASSERT.
  Range() {
    store = PreferenceStore::InMemory();
    store->SetInt("GameRunFirstTime", 1);
    store->SetInt("TotalCoins", 400);
    world.GetSystem<Preferences>().Install(store);
    world.assets().SetRoot(kFixtures);
    world.CreateObject("Prefs").AddComponent<PreferenceManager>();
    level = &world.CreateObject("Level").AddComponent<LevelManager>();
    level->miniFightAtEveryNthLevel = 2;
    level->fullFightAfterNthMiniFights = 1;
    Diagnostics diagnostics;
    controller = world.assets().Load<AnimatorController>("assets/creature_anim.json", diagnostics);
    EXPECT_TRUE(controller) << diagnostics.ToString();
  }
  // The fields are set after the component is added, which is early enough because health is
  // filled in when the first frame runs. The counter gives each creature a name of its own.
  AIHealthManager& Creature(int maxHealth, int killReward = 0, bool removeBodyOnDie = false) {
    SceneObject& o = world.CreateObject("Creature" + std::to_string(++made));
    o.AddComponent<Animator>().controller = controller;
    AIHealthManager& h = o.AddComponent<AIHealthManager>();
    h.maxHealth = maxHealth;
    h.killReward = killReward;
    h.removeBodyOnDie = removeBodyOnDie;
    h.deathAnimName = "Die";
    return h;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(0.1f);
  }

  World world;
  std::shared_ptr<PreferenceStore> store;
  // Borrowed: the component belongs to the world.
  LevelManager* level = nullptr;
  std::shared_ptr<AnimatorController> controller;
  int made = 0;
};

TEST(AIHealthManager, HitsLowerHealthAndTheOneThatReachesZeroKills) {
  struct Case {
    const char* name;
    int maxHealth;
    std::vector<int> hits;
    int health;
    bool alive;
    int getDamageEvents;
  };
  // Health is a plain subtraction with no limit at either end: 50 - 80 leaves -30, and 50 + 25
  // gives 75. In the last row the first hit already kills, so the 5 and the -100 must change
  // nothing; if they counted, health would end at 95.
  const Case cases[] = {
      {"a hit to exactly 0 kills", 50, {20, 30}, 0, false, 2},
      {"one short of 0 lives", 50, {20, 29}, 1, true, 2},
      {"an overkill is not clamped", 50, {80}, -30, false, 1},
      {"0 still counts as a hit", 50, {0}, 50, true, 1},
      {"negative damage heals past the maximum", 50, {-25}, 75, true, 1},
      {"hits after the fatal one are ignored", 10, {10, 5, -100}, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Range range;
    AIHealthManager& creature = range.Creature(c.maxHealth);
    int getDamage = 0, die = 0;
    creature.OnGetDamage.AddListener([&] { ++getDamage; });
    creature.OnDie.AddListener([&] { ++die; });
    range.Frames(1);
    ASSERT_TRUE(creature.isAlive);
    ASSERT_EQ(creature.health, c.maxHealth);
    for (int hit : c.hits)
      creature.GetDamage(hit);
    EXPECT_EQ(creature.health, c.health);
    EXPECT_EQ(creature.isAlive, c.alive);
    EXPECT_EQ(getDamage, c.getDamageEvents);
    EXPECT_EQ(die, c.alive ? 0 : 1);
    // Despite its name this is a fraction, and it is not clamped either: -30 of 50 gives -0.6 and
    // 75 of 50 gives 1.5.
    EXPECT_FLOAT_EQ(creature.GetCurrentHealthPercentage(), static_cast<float>(c.health) / c.maxHealth);
    // The refill writes health only. A dead creature can therefore show full health, so `isAlive`
    // and not `health` tells whether it lives.
    creature.InitHealth();
    EXPECT_EQ(creature.health, c.maxHealth);
    EXPECT_EQ(creature.isAlive, c.alive) << "a refill never revives";
  }
}

TEST(AIHealthManager, TheFatalHitTellsOnGetDamageWithTheOldHealthThenDiesThenPaysOnce) {
  Range range;
  AIHealthManager& creature = range.Creature(40, 35, false);
  Animator* animator = creature.GetComponent<Animator>();
  std::vector<std::string> journal;
  // The event fires before the damage is taken off, so two hits of 20 on 40 health report 1.0 and
  // 0.5, not 0.5 and 0.
  creature.OnGetDamage.AddListener(
      [&] { journal.push_back("damage at " + std::to_string(creature.GetCurrentHealthPercentage())); });
  creature.OnDie.AddListener([&] {
    // Dead and in its death animation already; the reward is paid after this list.
    journal.push_back(std::string("die ") + (creature.isAlive ? "alive " : "dead ") +
                      animator->GetCurrentStateName(0) + " coins " +
                      std::to_string(range.store->GetInt("TotalCoins")));
  });
  range.Frames(1);
  creature.GetDamage(20);
  creature.GetDamage(20);  // fatal
  creature.GetDamage(20);  // same frame, after death
  EXPECT_EQ(journal,
            (std::vector<std::string>{"damage at 1.000000", "damage at 0.500000", "die dead Die coins 400"}));
  // The third hit came after death and pays nothing: 400 + 35, once. The level's own tally gets
  // the same 35.
  EXPECT_EQ(range.store->GetInt("TotalCoins"), 435);
  EXPECT_EQ(range.level->reward, 35);

  AIHealthManager& second = range.Creature(10, 15, false);
  range.Frames(1);
  second.GetDamage(10);
  // 435 + 15 in the store and 35 + 15 in the level's tally.
  EXPECT_EQ(range.store->GetInt("TotalCoins"), 450) << "each kill adds its own reward";
  EXPECT_EQ(range.level->reward, 50);
  range.Frames(5);
  EXPECT_EQ(animator->GetCurrentStateName(0), "Die");
}

TEST(AIHealthManager, AKillRewardOnABalanceNearTheLimitStopsAtTheLimit) {
  constexpr int kMax = std::numeric_limits<int32_t>::max();
  Range range;
  // Both sums would pass the limit, the balance by 25 and the level's tally by 15, so each
  // addition has to be capped on its own. The balance is changed after the fixture was built, so
  // the reward must be added to what the store holds at the kill.
  range.store->SetInt("TotalCoins", kMax - 10);
  range.level->reward = kMax - 20;
  AIHealthManager& creature = range.Creature(10, 35, false);
  range.Frames(1);
  creature.GetDamage(10);
  EXPECT_EQ(range.store->GetInt("TotalCoins"), kMax) << "a wrapped balance would be negative";
  EXPECT_EQ(range.level->reward, kMax);
  // A purchase after that still takes its price off the full balance.
  EXPECT_EQ(PreferenceManager::AddCoins(range.store->GetInt("TotalCoins"), -400), kMax - 400);
}

TEST(AIHealthManager, TheBodyIsRemovedFifteenSecondsAfterDeathOnlyWhenAsked) {
  Range range;
  // A Ref turns false once its object is destroyed, so the test can ask about a body that may be
  // gone.
  Ref<AIHealthManager> removed = &range.Creature(5, 0, true);
  Ref<AIHealthManager> kept = &range.Creature(5, 0, false);
  range.Frames(1);
  removed->GetDamage(5);
  kept->GetDamage(5);
  for (int frame = 0; frame < 149; ++frame)
    range.world.Step(0.1f);  // 14.9 s
  ASSERT_TRUE(removed) << "the body stays while its death animation plays";
  // The two checks stand at 14.9 s and 15.1 s, a frame to either side of the limit, so the
  // rounding of many added tenths cannot decide the result.
  range.Frames(2);
  EXPECT_FALSE(removed);
  // Thirty more seconds, twice the delay, show that the other body is not merely removed later.
  range.Frames(300);
  EXPECT_TRUE(kept);
}

TEST(AIHealthManager, WeaponHitsReachItThroughTheKitsCreatureSeamByLayer) {
  struct Case {
    const char* name;
    int layer;
    bool onChild;  // the collider sits on a child of the creature
    float damage;
    int health;   // of the creature after the hit
    bool logged;  // "hit"
  };
  // Damage loses its fraction on the way to the creature: 37.9 takes 37, and 0.5 takes 0 but still
  // counts as a hit, with its event and log line. Layer 13 is accepted on the creature or a child
  // of it, layer 23 only on the creature itself.
  const Case cases[] = {
      {"layer 13 on the creature", 13, false, 37.9f, 100 - 37, true},
      {"layer 13 on a child counts", 13, true, 37.9f, 100 - 37, true},
      {"layer 23 on the creature", 23, false, 12.0f, 100 - 12, true},
      {"layer 23 on a child is ignored", 23, true, 12.0f, 100, false},
      {"other layers never reach it", 0, false, 50.0f, 100, false},
      {"melee of 0.5 passes 0", 23, false, 0.5f, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Range range;
    AIHealthManager& creature = range.Creature(100);
    int hits = 0;
    creature.OnGetDamage.AddListener([&] { ++hits; });
    // The collider's holder is either the creature or a child placed under it, and the layer is
    // set on that holder alone. In the child cases the creature keeps its own layer.
    SceneObject& holder = c.onChild ? range.world.CreateObject("Arm", creature.object()) : creature.object();
    holder.SetLayer(c.layer);
    BoxCollider& box = holder.AddComponent<BoxCollider>();
    range.Frames(1);
    WeaponHit hit;
    hit.collider = &box;
    hit.damage = c.damage;
    // The hit names only a collider and a damage, so the creature has to be found from the
    // collider.
    WeaponHits::Apply(hit);
    EXPECT_EQ(creature.health, c.health);
    EXPECT_EQ(hits, c.logged ? 1 : 0);
    EXPECT_EQ(range.world.log().Count("hit"), c.logged ? 1 : 0);
  }
}

TEST(AIHealthManager, ATemplateWithoutPositiveMaxHealthIsRefusedWhenItLoads) {
  World world;
  world.assets().SetRoot(kFixtures);
  Diagnostics diagnostics;
  EXPECT_EQ(world.assets().LoadTemplate("bad/zero_health.json", diagnostics), nullptr);
  // The message gives the place in the template, the first component of the root, as well as the
  // rule it broke.
  EXPECT_NE(diagnostics.ToString().find("/root/components/0: maxHealth must be more than 0"),
            std::string::npos)
      << diagnostics.ToString();
  // Cleared so that a failure below prints only its own messages. The second template loads from
  // the same root, which shows that the first was refused for its content and not because the
  // fixtures could not be found.
  diagnostics.Clear();
  EXPECT_NE(world.assets().LoadTemplate("templates/wolf_plain.json", diagnostics), nullptr)
      << diagnostics.ToString();
}

}  // namespace
}  // namespace wf
