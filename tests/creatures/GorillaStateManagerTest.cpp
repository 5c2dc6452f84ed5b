/*
 * Steps a small world in 0.1 s frames and checks which state the scheduler on the gorilla's object
 * puts its AI into. The scheduling tests set the schedule before the first frame, then read the
 * AI's currentState. The last test goes through the asset loader instead, where a schedule without
 * entries is turned down.
 */
#include "creatures/GorillaStateManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "creatures/GorillaAI.h"
#include "creatures/StatesData.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"

namespace wf {
namespace {

std::shared_ptr<StatesData> Schedule(std::vector<StatesData::Data> entries) {
  auto data = std::make_shared<StatesData>();
  data->states = std::move(entries);
  return data;
}

struct Arena {
  Arena() {
    player = &world.CreateObject("Player").AddComponent<PlayerAvatar>();
    SceneObject& g = world.CreateObject("Gorilla");
    gorilla = &g.AddComponent<GorillaAI>();
    scheduler = &g.AddComponent<GorillaStateManager>();
  }
  // Frame by frame until `seconds` passed, recording the state after every frame.
  std::vector<States> Run(float seconds) {
    std::vector<States> states;
    // The sum of float steps drifts, and the 1e-4 margin keeps that from adding a frame: Run(10)
    // gives 100 frames and Run(0.1f) exactly one.
    for (float t = 0; t < seconds - 1e-4f; t += 0.1f) {
      world.Step(0.1f);
      states.push_back(gorilla->currentState);
    }
    return states;
  }
  World world;
  PlayerAvatar* player = nullptr;
  GorillaAI* gorilla = nullptr;
  GorillaStateManager* scheduler = nullptr;
};

TEST(GorillaStateManager, AgainstThePlayerTheScheduleCyclesButAnAirAttackWaitsForItsLanding) {
  Arena arena;
  arena.scheduler->attackPlayer = true;
  arena.scheduler->data = Schedule({{States::Attacking, 3}, {States::AirAttack, 4}});
  std::vector<States> states = arena.Run(10);
  ASSERT_EQ(states.size(), 100u);
  EXPECT_EQ(arena.gorilla->targetToKill.Get(), &arena.player->transform()) << "no NPC about: the player";
  // First frame: ready at once (no time owed), Attacking; its 3 s run out on frame 31.
  EXPECT_EQ(states[0], States::Attacking);
  EXPECT_EQ(states[29], States::Attacking);
  // Index 29 is frame 30 and index 31 is frame 32, so the frame of the change itself, where float
  // rounding matters, is not pinned.
  EXPECT_EQ(states[31], States::AirAttack);
  // Counted by time alone, the 4 s from frame 31 would end near frame 71 and the schedule would be
  // back at Attacking by now.
  EXPECT_EQ(states[99], States::AirAttack) << "only the boss's landing ends an air attack";
  EXPECT_TRUE(arena.scheduler->canChangeState);
}

TEST(GorillaStateManager, WithoutOrdersToAttackTheGorillaFleesOnceItsTimeIsUp) {
  Arena arena;
  arena.scheduler->data = Schedule({{States::Attacking, 1}});
  arena.Run(0.1f);
  EXPECT_EQ(arena.gorilla->currentState, States::RunAway) << "a new scheduler owes no time";
  int escapes = 0;
  arena.gorilla->OnEscape.AddListener([&] { ++escapes; });
  arena.gorilla->object().SetActive(false);
  EXPECT_EQ(escapes, 1) << "switched off while fleeing: an escape";
}

TEST(GorillaStateManager, AScheduledGrabOfThePlayerBecomesOneOfTheTwoAttacks) {
  std::set<States> seen;
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Arena arena;
    // Seeding must come before the first frame, in which the scheduler already picks a state.
    arena.world.random().Seed(seed);
    arena.scheduler->attackPlayer = true;
    arena.scheduler->data = Schedule({{States::GrabThrowNpc, 0}});
    arena.Run(0.5f);
    seen.insert(arena.gorilla->currentState);
  }
  // Equality checks both ways: no seed leaves the grab in place, and the 40 seeds between them
  // reach both attacks.
  EXPECT_EQ(seen, (std::set<States>{States::Attacking, States::AirAttack}));

  Arena npc;
  SceneObject& soldier = npc.world.CreateObject("Soldier");
  npc.scheduler->data = Schedule({{States::GrabThrowNpc, 0}});
  npc.world.Step(0.1f);
  npc.gorilla->targetToKill = &soldier.transform();  // an NPC quarry: the grab stays
  // Called directly, with no frame in between that could change the target just set.
  npc.scheduler->UpdateState();
  EXPECT_EQ(npc.gorilla->currentState, States::GrabThrowNpc);
}

TEST(GorillaStateManager, AnEmptyScheduleIsRefusedWhenItLoads) {
  World world;
  world.assets().SetRoot(std::string(WF_SOURCE_DIR) + "/tests/fixtures/level");
  Diagnostics diagnostics;
  EXPECT_EQ(world.assets().Load<StatesData>("bad/empty_schedule.json", diagnostics), nullptr);
  EXPECT_NE(diagnostics.ToString().find("states must hold at least one entry"), std::string::npos)
      << diagnostics.ToString();
  diagnostics.Clear();
  // A good file under the same root loads, so the null above comes from the file's content and not
  // from the root path.
  std::shared_ptr<StatesData> boss = world.assets().Load<StatesData>("assets/boss_fight.json", diagnostics);
  ASSERT_NE(boss, nullptr) << diagnostics.ToString();
  ASSERT_EQ(boss->states.size(), 2u);
  EXPECT_EQ(boss->states[1].state, States::AirAttack);
  EXPECT_EQ(boss->states[1].duration, 4);
}

}  // namespace
}  // namespace wf
