/*
 * Runs the animal spawner in a small level scene and checks where creatures appear, when a wave
 * ends, which entries leave the two lists and what is refused at load. The scene tests step one
 * frame before they call the spawner. Killing a creature only marks it dead; its body goes later,
 * and that disabling reports to the spawner, which drops one entry and may move the level on. The
 * next wave then lands in the same attacker list. Some tests let game time bring the reports,
 * others call the update methods directly to look at a single report.
 */
#include "level/AnimalSpawnManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "level/LevelTestScene.h"
#include "platform/core/Transform.h"

namespace wf {
namespace {

using test::LevelScene;

// Replaces the scene's spawn points with new ones at these offsets from the player.
std::vector<SceneObject*> PlacePoints(LevelScene& s, const std::vector<Vec3>& offsets) {
  // This parent gives the points the path 'Points/P0', 'Points/P1' and so on, which the fallback's
  // log line is expected to print.
  SceneObject& root = s.world.CreateObject("Points");
  std::vector<SceneObject*> points;
  // Empties the list the spawner draws from; the scene's old point objects themselves stay in the
  // world.
  s.spawner->spawnPoints.clear();
  for (size_t i = 0; i < offsets.size(); ++i) {
    SceneObject& p = s.world.CreateObject("P" + std::to_string(i), root);
    // The offsets count from where the player stands now, so an offset's length is the spawn
    // distance only while the player stays put.
    p.transform().SetPosition(s.player->transform().position() + offsets[i]);
    s.spawner->spawnPoints.push_back(&p.transform());
    points.push_back(&p);
  }
  // In the order of the offsets, so a case's expected index picks the matching point.
  return points;
}

TEST(AnimalSpawnManager, CreaturesSpawnAtPointsAtLeastThirtyFromThePlayerOrElseTheFarthest) {
  struct Case {
    const char* name;
    std::vector<Vec3> offsets;
    int expected;   // index of the point every creature must appear at
    bool fallback;  // the bounded redraw gave up and said so
  };
  // Distance uses all three axes: {18, 24, 0} is the root of 324 + 576, exactly 30, and passes,
  // while {0, 0, 12} does not. In the last case the distances are 10, 25 and 20, so the fallback
  // must take index 1.
  const Case cases[] = {
      {"exactly 30 is accepted, 29.9 is not", {{29.9f, 0, 0}, {30, 0, 0}}, 1, false},
      {"30 in three dimensions", {{0, 0, 12}, {18, 24, 0}}, 1, false},
      {"only 29.9 away: the farthest, logged", {{0, 0, 29.9f}, {10, 0, 0}}, 0, true},
      {"everything close: the farthest, logged", {{10, 0, 0}, {0, 25, 0}, {-20, 0, 0}}, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LevelScene s(9);
    s.Frames(1);
    std::vector<SceneObject*> points = PlacePoints(s, c.offsets);
    s.spawner->SpawnAnimals(20, 5);
    // Kept from the return value because a mini gorilla is in neither list.
    SceneObject* gorilla = s.spawner->SpawnMiniGorilla();
    ASSERT_EQ(s.spawner->attackersOfCurrentWave.size(), 20u);
    ASSERT_EQ(s.spawner->othersInScene.size(), 5u);
    std::vector<SceneObject*> spawned = {gorilla};
    for (const auto& r : s.spawner->attackersOfCurrentWave)
      spawned.push_back(r.Get());
    for (const auto& r : s.spawner->othersInScene)
      spawned.push_back(r.Get());
    for (SceneObject* o : spawned) {
      ASSERT_NE(o, nullptr);
      // Compared exactly: a creature stands on its point, with no scatter around it.
      EXPECT_EQ(o->transform().position(), points[c.expected]->transform().position()) << o->name();
      EXPECT_EQ(o->transform().rotation(), IdentityRotation());
      EXPECT_EQ(o->transform().parent(), nullptr);
    }
    int logged = 0;
    for (const LogSink::Line& line : s.world.log().lines())
      logged += line.text.find("64 draws found no spawn point 30 units or more from the player") !=
                std::string::npos;
    // Each creature draws for itself, so the fallback logs once per spawn: 20 attackers, 5 others
    // and 1 gorilla make 26.
    EXPECT_EQ(logged, c.fallback ? 26 : 0);
    if (c.fallback) {
      EXPECT_TRUE(
          s.world.log().Contains("spawning at the farthest, 'Points/P" + std::to_string(c.expected) + "'"));
    }
  }
}

TEST(AnimalSpawnManager, AWaveAdvancesExactlyWhenItsLastAttackerIsDisabled) {
  // Every order of death over a wave of three; the first two die 0.3 s apart, the third 6 s later,
  // so two bodies go within the same second while the third creature is still alive.
  std::array<int, 3> order = {0, 1, 2};
  // The array must start sorted: next_permutation returns false after the last order, and only
  // from the sorted one does the loop visit all six.
  do {
    SCOPED_TRACE("deaths in list order " + std::to_string(order[0]) + std::to_string(order[1]) +
                 std::to_string(order[2]));
    LevelScene s(13);
    s.Frames(1);
    s.level->currentLevel = 1;  // a first wave the scene placed
    s.spawner->SpawnAnimals(3, 0);
    s.Frames(1);  // the wave starts (alive from then on)
    // A copy, since the spawner's own list shrinks and is refilled; a reference in it turns false
    // once its object is gone.
    const std::vector<Ref<SceneObject>> wave = s.spawner->attackersOfCurrentWave;
    ASSERT_EQ(wave.size(), 3u);
    auto kill = [&](int i) { wave[i]->GetComponent<AIHealthManager>()->GetDamage(20); };

    kill(order[0]);
    s.Seconds(0.3f);
    kill(order[1]);
    s.Seconds(6);
    kill(order[2]);
    // The deaths fall at 0, 0.3 and 6.3 s and a body stays for 15 s, so the clock now reads 15.3 s
    // and the third body is due at 21.3 s.
    s.Seconds(9);  // first body gone at 15 s, second at 15.3 s
    EXPECT_FALSE(wave[order[0]]);
    EXPECT_FALSE(wave[order[1]]);
    EXPECT_TRUE(wave[order[2]]);
    EXPECT_EQ(s.level->currentLevel, 1);
    // Only the count is checked, because a report drops the first dead entry in list order, not
    // the creature that reported. With deaths in the order 2, 1, 0, the entry still listed here is
    // number 2, whose body is already gone.
    EXPECT_EQ(s.spawner->attackersOfCurrentWave.size(), 1u);
    // Takes the clock to 21.8 s, half a second past the third body's end.
    s.Seconds(6.5f);  // the third body goes
    EXPECT_FALSE(wave[order[2]]);
    EXPECT_EQ(s.level->currentLevel, 2);
    // The new wave is all that is listed, every entry alive.
    const int next = test::ReadField(*s.level, "numberOfAnimalsSpawned").get<int>();
    // An exact match also shows that the last report dropped the old wave's final entry.
    ASSERT_EQ(s.spawner->attackersOfCurrentWave.size(), static_cast<size_t>(next));
    for (const auto& entry : s.spawner->attackersOfCurrentWave)
      EXPECT_TRUE(entry && entry->GetComponent<AIHealthManager>()->isAlive);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(AnimalSpawnManager, AReportAdvancesTheLevelOnlyWhenAtMostOneEntryIsLeft) {
  struct Case {
    int listed;
    bool advances;
  };
  // The limit applies to the list as the report finds it: one entry advances the level even though
  // that creature is alive and stays listed, and two do not.
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{4, false}}) {
    SCOPED_TRACE(std::to_string(c.listed) + " listed");
    LevelScene s(17);
    s.Frames(1);
    s.level->currentLevel = 1;
    s.spawner->SpawnAnimals(c.listed, 0);
    s.Frames(1);
    s.spawner->UpdateAttackersListOfCurrentWave();  // an attacker's disabling
    EXPECT_EQ(s.level->currentLevel, c.advances ? 2 : 1);
    // Only dead or missing entries are dropped: living ones, the new wave among them, all stay.
    const size_t added = c.advances ? test::ReadField(*s.level, "numberOfAnimalsSpawned").get<size_t>() : 0;
    EXPECT_EQ(s.spawner->attackersOfCurrentWave.size(), static_cast<size_t>(c.listed) + added);
  }
}

TEST(AnimalSpawnManager, AReportDropsOnlyTheFirstDeadEntry) {
  LevelScene s(19);
  s.Frames(1);
  s.spawner->SpawnAnimals(4, 3);
  s.Frames(1);
  std::vector<Ref<SceneObject>> wave = s.spawner->attackersOfCurrentWave;
  std::vector<Ref<SceneObject>> prey = s.spawner->othersInScene;
  // No frame runs after these hits, so the dead bodies are still in the scene and no report
  // arrives before the direct calls below.
  wave[1]->GetComponent<AIHealthManager>()->GetDamage(100);
  wave[3]->GetComponent<AIHealthManager>()->GetDamage(100);
  prey[2]->GetComponent<AIHealthManager>()->GetDamage(100);
  prey[0]->GetComponent<AIHealthManager>()->GetDamage(100);

  s.spawner->UpdateAttackersListOfCurrentWave();
  // One report removes one entry: wave[3] is dead as well but waits for a report of its own.
  EXPECT_EQ(s.spawner->attackersOfCurrentWave, (std::vector<Ref<SceneObject>>{wave[0], wave[2], wave[3]}));
  s.spawner->UpdateOthersList();
  // prey[2] was killed first, yet prey[0] goes: list order decides, not the order of death.
  EXPECT_EQ(s.spawner->othersInScene, (std::vector<Ref<SceneObject>>{prey[1], prey[2]}));
  EXPECT_EQ(s.level->currentLevel, 0) << "the prey list never touches the level";
}

TEST(AnimalSpawnManager, PreyIsCappedAcrossWavesAndMiniGorillasAreInNoList) {
  struct Case {
    int listed;
    int cap;
    int spawned;  // by SpawnOthers(3)
  };
  // The room left is the cap minus what is listed, and at most the 3 asked for: 2 listed under a
  // cap of 4 leaves 2. A list already over its cap, 5 against 4, gets nothing and is not trimmed.
  for (const Case& c : {Case{4, 4, 0}, Case{2, 4, 2}, Case{0, 4, 3}, Case{5, 4, 0}}) {
    SCOPED_TRACE(std::to_string(c.listed) + " listed, cap " + std::to_string(c.cap));
    LevelScene s(23);
    // Raised first so that the setup can list 5 animals, more than the cap that is set afterwards.
    s.spawner->maxOtherAnimalsInScene = 100;
    s.Frames(1);
    s.spawner->SpawnAnimals(0, c.listed);
    s.spawner->maxOtherAnimalsInScene = c.cap;
    const size_t objects = s.world.AllObjects().size();
    s.spawner->SpawnAnimals(0, 3);
    EXPECT_EQ(s.spawner->othersInScene.size(), static_cast<size_t>(c.listed + c.spawned));
    // Counting all objects shows that no animal beyond the cap was created and merely left off the
    // list.
    EXPECT_EQ(s.world.AllObjects().size(), objects + c.spawned);
  }

  LevelScene s(29);
  s.Frames(1);
  SceneObject* gorilla = s.spawner->SpawnMiniGorilla();
  ASSERT_NE(gorilla, nullptr);
  EXPECT_GE(Distance(gorilla->transform().position(), s.player->transform().position()), 30.0f);
  EXPECT_TRUE(s.spawner->attackersOfCurrentWave.empty());
  EXPECT_TRUE(s.spawner->othersInScene.empty());
}

TEST(AnimalSpawnManager, EmptyListsAreRefusedWhenTheSceneLoads) {
  // A bare world in place of LevelScene, because here the load itself has to fail.
  World world;
  world.assets().SetRoot(test::kLevelFixtures);
  Diagnostics diagnostics;
  EXPECT_FALSE(world.scenes().LoadNow("bad/empty_spawner.json", diagnostics));
  const std::string text = diagnostics.ToString();
  // All three messages must come from the one load, so the checks may not stop at the first empty
  // list.
  for (const char* expected :
       {"attackers must list at least one template", "others must list at least one template",
        "spawnPoints must list at least one transform"})
    EXPECT_NE(text.find(expected), std::string::npos) << text;
}

}  // namespace
}  // namespace wf
