#include "level/LevelManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "app/PreferenceManager.h"
#include "creatures/StatesData.h"
#include "level/GameplayUI.h"
#include "level/LevelTestScene.h"
#include "platform/core/Transform.h"
#include "platform/ui/Text.h"

namespace wf {
namespace {

using test::LevelScene;

// What one UpdateLevel call set up, read from the scene afterwards.
struct Step {
  int level;         // currentLevel after the call
  int attackers;     // attackers added to the wave list
  int miniGorillas;  // mini gorillas created
  bool fullFight;    // the boss got its schedule and order
  bool operator==(const Step&) const = default;
};

std::string ToString(const Step& s) {
  return "level " + std::to_string(s.level) + (s.fullFight ? " full fight" : "") +
         (s.miniGorillas ? " mini(" + std::to_string(s.miniGorillas) + ")" : "") +
         (s.attackers ? " wave(" + std::to_string(s.attackers) + ")" : "");
}

// Clears the wave by killing it and letting the bodies go (15 s), or, in a full fight, lets the boss
// flee out of the level. Either way the level advances through the real callers of UpdateLevel.
Step Advance(LevelScene& s, bool first) {
  const size_t listedBefore = s.spawner->attackersOfCurrentWave.size();
  const int gorillasBefore = s.GorillaCount();
  s.bossSchedule->data = nullptr;
  s.bossSchedule->attackPlayer = false;
  if (first) {
    s.level->UpdateLevel();  // the scene's first call
  } else if (listedBefore == 0) {
    s.boss->currentState = States::RunAway;
    s.boss->object().SetActive(false);  // fled: the disable hook invokes OnEscape
  } else {
    s.KillWave();
    s.Seconds(15.2f);
  }
  const int added = static_cast<int>(s.spawner->attackersOfCurrentWave.size());
  return {s.level->currentLevel, added, s.GorillaCount() - gorillasBefore,
          s.bossSchedule->attackPlayer && s.bossSchedule->data == s.level->gorillaFullFightStateData};
}

TEST(LevelManager, LevelsFollowTheRuleOfNAndMAndTheFullFightComesBackAfterAnEscape) {
  LevelScene s(7, /*mode Easy*/ 0);
  ASSERT_TRUE(s.loaded);
  s.Frames(1);
  ASSERT_EQ(s.level->currentLevel, 0) << "nothing happens before the scene's first call";
  ASSERT_TRUE(s.spawner->attackersOfCurrentWave.empty());

  // N = 5, M = 3: mini fights at 5, 10 and 15 run together with the next level's wave; 20 is the full
  // fight; after the boss escapes, 21-24 are waves and 25 is the full fight again.
  std::vector<std::string> kinds;
  for (int call = 0; call < 21; ++call) {
    Step step = Advance(s, call == 0);
    SCOPED_TRACE(ToString(step));
    const bool wave = step.attackers >= 2 && step.attackers <= 3;
    std::string kind = step.fullFight ? "F" : step.miniGorillas ? "M" : wave ? "W" : "?";
    if (kind == "M" && !wave) kind = "M?";  // a mini fight must bring its next level's wave
    if (step.fullFight && (step.attackers || step.miniGorillas)) kind = "F?";
    kinds.push_back(std::to_string(step.level) + kind);
    if (step.fullFight) {
      EXPECT_EQ(s.boss->currentState, States::Attacking) << "the schedule's first entry";
    }
    s.Frames(1);
  }
  const std::vector<std::string> expected = {"1W",  "2W",  "3W",  "4W",  "6M",  "7W",  "8W",
                                             "9W",  "11M", "12W", "13W", "14W", "16M", "17W",
                                             "18W", "19W", "20F", "21W", "22W", "23W", "24W"};
  EXPECT_EQ(kinds, expected);
  EXPECT_EQ(s.Private("miniFightsDone"), 3);

  Step last = Advance(s, false);
  EXPECT_EQ(last, (Step{25, 0, 0, true})) << ToString(last);
  EXPECT_EQ(s.Private("miniFightsDone"), 3) << "the full fight never counts as a mini fight";
  EXPECT_TRUE(s.boss->object().activeSelf()) << "the full fight brings the boss back";
  const Vec3 expectedBoss = s.player->transform().position() + Vec3(0, 30, 3);
  EXPECT_NEAR(Distance(s.boss->transform().position(), expectedBoss), 0.0f, 1e-4f);
  EXPECT_EQ(s.boss->currentState, States::AirAttack)
      << "the schedule's cursor is not reset: its second entry";
  EXPECT_EQ(s.Private("numberOfGorillaSpawned"), 2 + 2 + 3);
}

TEST(LevelManager, WaveSizesDependOnTheModeOnly) {
  struct Case {
    int mode;
    std::set<int> attackers;
  };
  const std::set<int> prey = {2, 3, 4, 5};
  const Case cases[] = {
      {0, {2, 3}},
      {1, {2, 3, 4, 5}},
      {2, {2, 3, 4, 5, 6, 7}},
      {5, {2, 3, 4, 5, 6, 7}},
      {-1, {2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    LevelScene s(100 + c.mode, c.mode);
    s.spawner->maxOtherAnimalsInScene = 1 << 20;
    s.Frames(1);
    std::set<int> seenAttackers, seenPrey;
    for (int seed = 1; seed <= 300; ++seed) {
      s.world.random().Seed(seed);
      const size_t attackersBefore = s.spawner->attackersOfCurrentWave.size();
      const size_t preyBefore = s.spawner->othersInScene.size();
      s.level->SpawnAnimals();
      const int attackers = static_cast<int>(s.spawner->attackersOfCurrentWave.size() - attackersBefore);
      seenAttackers.insert(attackers);
      seenPrey.insert(static_cast<int>(s.spawner->othersInScene.size() - preyBefore));
      ASSERT_EQ(s.Private("numberOfAnimalsSpawned"), attackers) << "replaced at each wave, not added up";
    }
    EXPECT_EQ(seenAttackers, c.attackers);
    EXPECT_EQ(seenPrey, prey);
  }
}

TEST(LevelManager, MiniFightsBringMoreGorillasAsTheyGoOn) {
  struct Case {
    int mode;
    std::vector<int> gorillas;  // per mini fight, in order
  };
  const Case cases[] = {
      {0, {2, 2, 3, 4, 5}},
      {1, {3, 3, 3, 4, 5}},
      {2, {4, 4, 4, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    LevelScene s(3, c.mode);
    s.level->miniFightAtEveryNthLevel = 2;
    s.level->fullFightAfterNthMiniFights = 50;
    s.Frames(1);
    s.level->UpdateLevel();  // level 1: a wave
    ASSERT_EQ(s.level->currentLevel, 1);
    std::vector<int> brought;
    int total = 0;
    for (size_t fight = 0; fight < c.gorillas.size(); ++fight) {
      const std::vector<GorillaAI*> before = s.world.FindObjectsOfType<GorillaAI>();
      const size_t listed = s.spawner->attackersOfCurrentWave.size();
      const size_t prey = s.spawner->othersInScene.size();
      s.level->UpdateLevel();  // an even level: a mini fight, then the odd level's wave
      std::vector<GorillaAI*> now = s.world.FindObjectsOfType<GorillaAI>();
      const int count = static_cast<int>(now.size() - before.size());
      brought.push_back(count);
      total += count;
      EXPECT_EQ(s.level->currentLevel, 3 + 2 * static_cast<int>(fight));
      // The i-th new gorilla starts i*d above the player, i*b along x and i*c along z, b, c in 3..6
      // and d in 20..29, each its own; the gorillas are in neither list (only the wave was added).
      const Vec3 origin = s.player->transform().position();
      for (int i = 1; i <= count; ++i) {
        const Vec3 offset = now[before.size() + i - 1]->transform().position() - origin;
        EXPECT_EQ(std::fmod(offset.x, static_cast<float>(i)), 0.0f);
        EXPECT_GE(offset.x / i, 3.0f);
        EXPECT_LE(offset.x / i, 6.0f);
        EXPECT_GE(offset.z / i, 3.0f);
        EXPECT_LE(offset.z / i, 6.0f);
        EXPECT_GE(offset.y / i, 20.0f);
        EXPECT_LE(offset.y / i, 29.0f);
        EXPECT_EQ(now[before.size() + i - 1]->transform().rotation(), s.player->transform().rotation());
      }
      EXPECT_EQ(s.spawner->attackersOfCurrentWave.size() - listed,
                static_cast<size_t>(s.Private("numberOfAnimalsSpawned")));
      EXPECT_GT(s.spawner->othersInScene.size(), prey);
    }
    EXPECT_EQ(brought, c.gorillas);
    EXPECT_EQ(s.Private("numberOfGorillaSpawned"), total);
    EXPECT_EQ(s.Private("miniFightsDone"), static_cast<int>(c.gorillas.size()));
  }
}

TEST(LevelManager, ABadLevelRuleRefusesToStartWithALogLine) {
  struct Case {
    int n, m;
    bool refused;
    const char* logged;
  };
  const Case cases[] = {
      {1, 3, true, "miniFightAtEveryNthLevel must be at least 2 (got 1)"},
      {0, 3, true, "miniFightAtEveryNthLevel must be at least 2 (got 0)"},
      {5, 0, true, "fullFightAfterNthMiniFights must be at least 1 (got 0)"},
      {2, 1, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + ", " + std::to_string(c.m));
    LevelScene s;
    s.level->miniFightAtEveryNthLevel = c.n;
    s.level->fullFightAfterNthMiniFights = c.m;
    s.Frames(1);
    EXPECT_EQ(s.level->refused(), c.refused);
    s.level->UpdateLevel();
    s.level->SetupLevel();
    if (c.refused) {
      EXPECT_EQ(s.level->currentLevel, 0);
      EXPECT_TRUE(s.spawner->attackersOfCurrentWave.empty());
      EXPECT_EQ(s.GorillaCount(), 1) << "only the boss";
      EXPECT_TRUE(
          s.world.log().Contains(std::string("LevelManager: the level loop does not start: ") + c.logged))
          << (s.world.log().lines().empty() ? "" : s.world.log().lines().back().text);
    } else {
      EXPECT_EQ(s.level->currentLevel, 1);
      EXPECT_FALSE(s.spawner->attackersOfCurrentWave.empty());
    }
  }
}

TEST(LevelManager, ALevelRuleBelowTheLimitsIsRefusedWhenTheSceneLoads) {
  World world;
  world.assets().SetRoot(test::kLevelFixtures);
  Diagnostics diagnostics;
  EXPECT_FALSE(world.scenes().LoadNow("bad/level_rule.json", diagnostics));
  const std::string text = diagnostics.ToString();
  EXPECT_NE(text.find("/objects/0/components/0: miniFightAtEveryNthLevel must be at least 2"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("fullFightAfterNthMiniFights must be at least 1, got 0"), std::string::npos) << text;
}

TEST(LevelManager, TheLabelShowsTheLevelAndTheAttackersLeft) {
  LevelScene s(11, 2);
  s.Frames(1);
  s.level->UpdateLevel();
  s.level->UpdateLevel();
  s.level->UpdateLevel();
  s.Frames(1);
  Text* label = s.world.Find("Hud/LevelText")->GetComponent<Text>();
  EXPECT_EQ(label->text, "3     " + std::to_string(s.spawner->attackersOfCurrentWave.size()));
  s.spawner->attackersOfCurrentWave.resize(4);
  s.Frames(1);
  EXPECT_EQ(label->text, "3     4");
}

TEST(LevelManager, TheBossDeathWinsTheRunWithTheLastWaveAndAllMiniGorillas) {
  LevelScene s(21, 1);
  s.level->miniFightAtEveryNthLevel = 2;
  s.level->fullFightAfterNthMiniFights = 2;
  s.Frames(1);
  s.level->UpdateLevel();  // 1: wave
  s.level->UpdateLevel();  // 2: mini (3) + 3: wave
  s.level->UpdateLevel();  // 4: mini (3) + 5: wave
  const int lastWave = s.Private("numberOfAnimalsSpawned");
  s.Frames(1);
  s.KillWave();  // kills pay their reward into the run
  const int reward = s.level->reward;
  ASSERT_GT(reward, 0);

  AIHealthManager* bossHealth = s.boss->GetComponent<AIHealthManager>();
  bossHealth->GetDamage(500);  // OnDie is bound to OnPlayerWon
  EXPECT_TRUE(s.level->playerWon);
  EXPECT_EQ(s.level->reward, reward + 1000);

  // OnDie runs before the kill reward is paid, so the win screen shows the reward without the boss's.
  GameplayUI* ui = s.world.FindObjectOfType<GameplayUI>();
  ASSERT_NE(ui, nullptr);
  EXPECT_EQ(ui->modeText->text, "Medium");
  EXPECT_EQ(ui->animalKillsText->text, std::to_string(lastWave)) << "the last wave, not the run's sum";
  EXPECT_EQ(ui->gorillaKillsText->text, "6");
  EXPECT_EQ(ui->rewardText->text, std::to_string(reward));
  EXPECT_FALSE(ui->levelupMenu->activeSelf()) << "the win panel comes 2 s later";

  // After the win, neither a cleared wave nor an escape advances the level.
  const int level = s.level->currentLevel;
  s.Seconds(15.2f);
  s.boss->currentState = States::RunAway;
  s.boss->object().SetActive(false);
  s.level->UpdateLevel();
  EXPECT_EQ(s.level->currentLevel, level);
  EXPECT_TRUE(ui->levelupMenu->activeSelf());
}

TEST(LevelManager, TheSceneBeginsLevelOneThroughTheDelayedEventList) {
  LevelScene s(31, 0, "scenes/Starter.json");
  ASSERT_TRUE(s.loaded);
  s.Frames(1);
  EXPECT_EQ(s.level->currentLevel, 0) << "the level manager's start spawns nothing";
  EXPECT_TRUE(s.spawner->attackersOfCurrentWave.empty());
  s.Frames(2);  // 0.2 s after the scene went live
  EXPECT_EQ(s.level->currentLevel, 1);
  const size_t wave = s.spawner->attackersOfCurrentWave.size();
  EXPECT_TRUE(wave == 2 || wave == 3) << wave;
  s.Frames(20);
  EXPECT_EQ(s.level->currentLevel, 1) << "once only";
}

TEST(LevelManager, ADirectSetupAtLevelZeroIsAGorillaLevel) {
  LevelScene s(5, 0);
  s.Frames(1);
  s.level->SetupLevel();  // 0 is a multiple of N: a mini fight nested with level 1's wave
  EXPECT_EQ(s.level->currentLevel, 1);
  EXPECT_EQ(s.GorillaCount(), 1 + 2);
  EXPECT_EQ(s.Private("miniFightsDone"), 1);
}

}  // namespace
}  // namespace wf
