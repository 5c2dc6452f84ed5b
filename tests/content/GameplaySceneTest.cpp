// The playable Gameplay scene, loaded from assets/ through the real scene manager and run for real
// frames: level 1 starts by itself, the wave and the prey come out at spawn points away from the player
// and walk the navigation mesh, killing the wave pays its rewards and (once the bodies are gone) starts
// level 2, the boss's death wins the game, and every bundled data file passes `wildfront check`.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/PreferenceManager.h"
#include "combat/NPCAttack.h"
#include "creatures/AIHealthManager.h"
#include "creatures/AnimalAI.h"
#include "creatures/GorillaAI.h"
#include "creatures/GorillaStateManager.h"
#include "level/AnimalSpawnManager.h"
#include "level/GameplayUI.h"
#include "level/LevelManager.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/WeaponItem.h"
#include "platform/nav/NavMeshSystem.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace wf {
namespace {

constexpr float kDt = 1.0f / 60;

float Horizontal(const Vec3& a, const Vec3& b) {
  return std::hypot(a.x - b.x, a.z - b.z);
}

class GameplayScene : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.assets().SetRoot(WF_SOURCE_DIR "/assets");
    Diagnostics diagnostics;
    ASSERT_TRUE(world_.scenes().LoadNow("scenes/Gameplay.json", diagnostics)) << diagnostics.ToString();
    ASSERT_TRUE(diagnostics.ok()) << diagnostics.ToString();
    level_ = world_.FindObjectOfType<LevelManager>();
    spawner_ = world_.FindObjectOfType<AnimalSpawnManager>();
    player_ = world_.FindObjectOfType<PlayerAvatar>();
    prefs_ = world_.FindObjectOfType<PreferenceManager>();
    ASSERT_TRUE(level_ && spawner_ && player_ && prefs_);
  }

  void Run(float seconds) {
    for (int frame = 0, frames = static_cast<int>(std::lround(seconds / kDt)); frame < frames; ++frame)
      world_.Step(kDt);
  }

  // Steps until the level counter reaches `level`; false after `limit` seconds without it.
  bool RunUntilLevel(int level, float limit) {
    for (float t = 0; t < limit; t += kDt) {
      if (level_->currentLevel >= level) return true;
      world_.Step(kDt);
    }
    return level_->currentLevel >= level;
  }

  std::vector<SceneObject*> Live(const std::vector<Ref<SceneObject>>& list) {
    std::vector<SceneObject*> out;
    for (const Ref<SceneObject>& ref : list)
      if (SceneObject* o = ref.Get()) out.push_back(o);
    return out;
  }

  std::vector<Vec3> SpawnPointPositions() {
    std::vector<Vec3> out;
    for (Transform* child : world_.Find("SpawnPoints")->transform().children())
      out.push_back(child->position());
    return out;
  }

  World world_;
  LevelManager* level_ = nullptr;
  AnimalSpawnManager* spawner_ = nullptr;
  PlayerAvatar* player_ = nullptr;
  PreferenceManager* prefs_ = nullptr;
};

TEST_F(GameplayScene, TheFirstWaveComesOutAwayFromThePlayerAndWalksTheNavMesh) {
  // The scene wires N = 5, M = 3 and leaves the first level to its EventSystem.
  EXPECT_EQ(level_->miniFightAtEveryNthLevel, 5);
  EXPECT_EQ(level_->fullFightAfterNthMiniFights, 3);
  EXPECT_EQ(spawner_->spawnPoints.size(), 16u);
  EXPECT_EQ(level_->currentLevel, 0);
  world_.Step(kDt);
  EXPECT_EQ(level_->currentLevel, 0) << "level 1 waits for the EventSystem's delayed call";

  ASSERT_TRUE(RunUntilLevel(1, 1.0f));
  EXPECT_EQ(level_->currentLevel, 1);
  const auto attackers = Live(spawner_->attackersOfCurrentWave);
  const auto prey = Live(spawner_->othersInScene);
  EXPECT_GE(attackers.size(), 2u);  // Easy: 2 or 3
  EXPECT_LE(attackers.size(), 3u);
  EXPECT_GE(prey.size(), 2u);
  EXPECT_LE(prey.size(), 5u);

  const Vec3 playerAt = player_->transform().position();
  const std::vector<Vec3> points = SpawnPointPositions();
  std::vector<std::pair<SceneObject*, Vec3>> starts;
  for (const auto* group : {&attackers, &prey}) {
    for (SceneObject* animal : *group) {
      SCOPED_TRACE(animal->name());
      AnimalAI* ai = animal->GetComponent<AnimalAI>();
      ASSERT_NE(ai, nullptr);
      EXPECT_EQ(ai->escapeFromPlayer, group == &prey);
      EXPECT_EQ(animal->layer(), 13);
      const Vec3 at = animal->transform().position();
      float nearest = 1e9f;
      for (const Vec3& p : points)
        nearest = std::min(nearest, Distance(p, at));
      EXPECT_LT(nearest, 0.5f) << "spawned at a spawn point";
      EXPECT_GE(Distance(at, playerAt), 30.0f);
      starts.emplace_back(animal, at);
    }
  }

  Run(5.8f);
  NavMeshSystem& nav = world_.GetSystem<NavMeshSystem>();
  int attackersCloser = 0;
  for (const auto& [animal, start] : starts) {
    SCOPED_TRACE(animal->name());
    const Vec3 now = animal->transform().position();
    Vec3 onMesh;
    ASSERT_TRUE(nav.FindNearestPoint(now, onMesh, 5));
    EXPECT_LT(Horizontal(onMesh, now), 0.3f) << "stays on the navigation mesh";
    EXPECT_LT(std::abs(onMesh.y - now.y), 1.0f);
    if (!animal->GetComponent<AnimalAI>()->escapeFromPlayer) {
      // Attackers come looking for the player at walking pace from the start.
      EXPECT_GT(Horizontal(now, start), 5.0f);
      if (Horizontal(now, playerAt) < Horizontal(start, playerAt) - 5) ++attackersCloser;
    }
  }
  EXPECT_EQ(attackersCloser, static_cast<int>(attackers.size()));
  EXPECT_EQ(level_->currentLevel, 1);
  EXPECT_EQ(level_->text->text, "1     " + std::to_string(attackers.size()));
  EXPECT_EQ(player_->lifePoints, player_->maxLifePoints) << "nothing reached the player yet";
  // The creatures' data fits their code: no missing animator parameter or event target, no spawn
  // fallback, no refused level rule.
  for (const auto& line : world_.log().lines()) {
    EXPECT_EQ(line.text.find("has no parameter"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("AnimalSpawnManager:"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("LevelManager:"), std::string::npos) << line.text;
    EXPECT_EQ(line.text.find("Animator"), std::string::npos) << line.text;
  }
}

TEST_F(GameplayScene, KillingTheWavePaysItsRewardsAndStartsLevelTwoOnceTheBodiesAreGone) {
  ASSERT_TRUE(RunUntilLevel(1, 1.0f));
  Run(0.5f);
  const int coinsBefore = prefs_->GetPref(prefs_->coinsString);
  EXPECT_EQ(coinsBefore, PreferenceManager::kStartingCoins);
  const auto wave = Live(spawner_->attackersOfCurrentWave);
  ASSERT_GE(wave.size(), 2u);
  int rewards = 0;
  std::vector<Ref<SceneObject>> bodies;
  for (SceneObject* animal : wave) {
    AIHealthManager* health = animal->GetComponent<AIHealthManager>();
    ASSERT_NE(health, nullptr);
    ASSERT_TRUE(health->isAlive);
    EXPECT_GT(health->killReward, 0);
    // Two hits: the first only hurts (and turns the animal on the player), the second kills.
    health->GetDamage(health->maxHealth / 2);
    EXPECT_TRUE(health->isAlive);
    health->GetDamage(health->maxHealth);
    EXPECT_FALSE(health->isAlive);
    rewards += health->killReward;
    bodies.emplace_back(animal);
  }
  EXPECT_EQ(prefs_->GetPref("TotalCoins"), coinsBefore + rewards);
  EXPECT_EQ(level_->reward, rewards);

  // The wave ends when the last body is removed, 15 s after its death.
  Run(14.0f);
  EXPECT_EQ(level_->currentLevel, 1);
  for (const Ref<SceneObject>& body : bodies)
    EXPECT_NE(body.Get(), nullptr);
  Run(1.5f);
  for (const Ref<SceneObject>& body : bodies)
    EXPECT_EQ(body.Get(), nullptr);
  EXPECT_EQ(level_->currentLevel, 2);
  const auto next = Live(spawner_->attackersOfCurrentWave);
  EXPECT_GE(next.size(), 2u);
  EXPECT_LE(next.size(), 3u);
  for (SceneObject* animal : next)
    EXPECT_TRUE(animal->GetComponent<AIHealthManager>()->isAlive);
  EXPECT_EQ(prefs_->GetPref("TotalCoins"), coinsBefore + rewards) << "no pay without a kill";
}

TEST_F(GameplayScene, AnAttackerBesideThePlayerBitesThroughItsAttackAnimation) {
  ASSERT_TRUE(RunUntilLevel(1, 1.0f));
  SceneObject* attacker = Live(spawner_->attackersOfCurrentWave).front();
  // Brought to the player, so the bite comes from the scene's own data: range, radius and animation.
  const Vec3 playerAt = player_->transform().position();
  attacker->transform().SetPosition(playerAt + Vec3(1.6f, 0, 0));
  const float before = player_->lifePoints;
  Run(3.0f);
  const float lost = before - player_->lifePoints;
  EXPECT_GT(lost, 0) << attacker->name() << " never bit";
  EXPECT_LT(lost, before) << "three seconds of one animal must not kill";
}

TEST_F(GameplayScene, ThePlayerHoldsTheRifleAndTheBossWaitsSwitchedOffUntilItsDeathWinsTheGame) {
  SceneObject* rifle = world_.Find("Player/WeaponRoot/Assault Rifle");
  ASSERT_NE(rifle, nullptr);
  Run(0.5f);
  EXPECT_TRUE(rifle->GetComponent<WeaponItem>()->IsHeld());
  // The pistol is switched off, so the name lookup (active objects only) misses it.
  SceneObject* pistol = nullptr;
  for (Transform* child : rifle->transform().parent()->children())
    if (child->object().name() == "Pistol") pistol = &child->object();
  ASSERT_NE(pistol, nullptr);
  EXPECT_FALSE(pistol->activeSelf());
  EXPECT_FALSE(pistol->GetComponent<WeaponItem>()->IsHeld());

  GorillaAI* boss = world_.FindObjectOfType<GorillaAI>(true);
  ASSERT_NE(boss, nullptr);
  EXPECT_TRUE(boss->isMainBoss);
  EXPECT_FALSE(boss->object().activeInHierarchy());

  // The full fight: the boss comes out and is handed its fight schedule.
  level_->SetupGorillaFight(level_->gorillaFullFightStateData);
  EXPECT_TRUE(boss->object().activeInHierarchy());
  GorillaStateManager* scheduler = boss->GetComponent<GorillaStateManager>();
  EXPECT_TRUE(scheduler->attackPlayer);
  EXPECT_EQ(scheduler->data, level_->gorillaFullFightStateData);
  Run(0.2f);
  AIHealthManager* health = boss->GetComponent<AIHealthManager>();
  ASSERT_TRUE(health->isAlive);
  const int coinsBefore = prefs_->GetPref("TotalCoins");
  health->GetDamage(health->maxHealth);
  EXPECT_TRUE(level_->playerWon);
  EXPECT_EQ(prefs_->GetPref("TotalCoins"), coinsBefore + health->killReward);

  GameplayUI* ui = world_.FindObjectOfType<GameplayUI>();
  ASSERT_NE(ui, nullptr);
  SceneObject* win = ui->levelupMenu.Get();
  ASSERT_NE(win, nullptr);
  EXPECT_FALSE(win->activeSelf());
  Run(2.1f);
  EXPECT_TRUE(win->activeInHierarchy());
  EXPECT_EQ(ui->modeText->text, "Easy");
  // The boss's own reward is paid after its OnDie list has filled in the win panel.
  EXPECT_EQ(ui->rewardText->text, std::to_string(level_->reward - health->killReward));
}

// Every data file the game ships: scenes through the build list, and every template and asset on its
// own, so a file no scene uses yet is checked too.
TEST(GameplayData, EveryBundledFilePassesTheCheckCommand) {
  const std::filesystem::path root = WF_SOURCE_DIR "/assets";
  std::string command = WF_BINARY_DIR "/src/main/wildfront check";
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    command += " '" + entry.path().string() + "'";
    ++files;
  }
  EXPECT_GT(files, 40);
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  std::array<char, 4096> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    output.append(buffer.data(), n);
  const int status = pclose(pipe);
  EXPECT_EQ(status, 0) << output;
  int ok = 0;
  for (size_t at = output.find(": ok\n"); at != std::string::npos; at = output.find(": ok\n", at + 1))
    ++ok;
  EXPECT_EQ(ok, files) << output;
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

TEST_F(GameplayScene, TheBossShowsItsHealthAndItsClawsOnTheHud) {
  GameplayUI* ui = world_.FindObjectOfType<GameplayUI>();
  ASSERT_NE(ui, nullptr);
  Image* bar = ui->gorillaHealthBar.Get();
  SceneObject* claws = ui->clawDamageScreen ? &ui->clawDamageScreen->object() : nullptr;
  ASSERT_TRUE(bar && claws);
  Run(0.5f);
  EXPECT_FALSE(claws->activeSelf());
  // Without allies the boss's quarry is the player; a player who cannot die takes every blow.
  for (NpcBrain* ally : world_.FindObjectsOfType<NpcBrain>())
    ally->object().SetActive(false);
  player_->maxLifePoints = player_->lifePoints = 1e6f;

  level_->SetupGorillaFight(level_->gorillaFullFightStateData);

  // The boss drops in, idles, then strikes; about half of its blows claw the screen.
  bool clawed = false;
  for (float t = 0; t < 40 && !clawed; t += kDt) {
    world_.Step(kDt);
    clawed = claws->activeSelf();
  }
  EXPECT_TRUE(clawed) << "40 s of the full fight and no blow clawed the screen";

  // The scene binds the bar to the boss's health lists: each hit shows the health from before it.
  GorillaAI* boss = world_.FindObjectOfType<GorillaAI>();
  ASSERT_NE(boss, nullptr);
  AIHealthManager* health = boss->GetComponent<AIHealthManager>();
  ASSERT_TRUE(health->isAlive);
  health->GetDamage(health->maxHealth / 4);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 1);
  health->GetDamage(health->maxHealth / 4);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0.75f);
  health->GetDamage(health->maxHealth);
  EXPECT_FLOAT_EQ(bar->fillAmount(), 0) << "the death empties it";
}

// The level's armed allies stay by the player and fight the first wave.
TEST_F(GameplayScene, ArmedAlliesFollowThePlayerAndFightTheWave) {
  std::vector<NpcBrain*> allies = world_.FindObjectsOfType<NpcBrain>();
  ASSERT_GE(allies.size(), 2u);
  ASSERT_LE(allies.size(), 4u);
  EXPECT_EQ(world_.FindObjectsOfType<NPCAttack>().size(), allies.size()) << "every ally carries a gunner";
  // The first wave comes from the far side of the view, so it takes a while to come within range.
  auto attacks = [&] {
    int started = 0;
    for (NpcBrain* ally : allies)
      started += ally->attacksStarted;
    return started;
  };
  for (float t = 0; t < 60 && attacks() == 0; t += kDt)
    world_.Step(kDt);
  for (NpcBrain* ally : allies)
    EXPECT_FALSE(ally->GetComponent<NpcDamage>()->dead()) << ally->object().name();
  EXPECT_GT(attacks(), 0) << "no ally shot at anything in a minute of the first wave";
}

}  // namespace
}  // namespace wf
