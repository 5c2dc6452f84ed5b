// Timed routines over real frames: first step inside StartRoutine, game-time waits and the time scale,
// nesting, stopping, and the end of routines when their object goes inactive.
#include <gtest/gtest.h>

#include "platform/core/World.h"

namespace wf {
namespace {

// Steps a real World in small fixed frames and reads the order of events from the journal that
// Stepper's coroutines append to. Calling one of those methods only creates a Routine;
// StartRoutine runs it to its first wait, and later frames resume it when the wait is due. Handles
// and the world's running count show whether a routine has ended. Each test gets a fixture, and so
// a world, of its own.
struct Stepper : Component {
  std::vector<std::string> journal;

  Routine Steps() {
    journal.push_back("first");
    co_await Wait{1.0f};
    journal.push_back("after 1s");
    co_await NextFrame();
    journal.push_back("next frame");
  }
  Routine Inner() {
    journal.push_back("inner start");
    co_await Wait{0.5f};
    journal.push_back("inner end");
  }
  Routine Outer() {
    journal.push_back("outer start");
    // Inner() only creates the routine; co_await starts it at once, so "inner start" is logged
    // before StartRoutine returns.
    Routine inner = Inner();
    co_await inner;
    journal.push_back("outer end");
  }
  // Has no end of its own and logs before it waits, so n finished waits give n + 1 ticks.
  Routine Forever() {
    for (;;) {
      journal.push_back("tick");
      co_await Wait{0.25f};
    }
  }
};

struct RoutineFixture : ::testing::Test {
  World world;
  SceneObject& object = world.CreateObject("Stepper");
  Stepper& stepper = object.AddComponent<Stepper>();
};

TEST_F(RoutineFixture, FirstStepRunsInsideStartAndWaitsCountGameTime) {
  RoutineHandle handle = stepper.StartRoutine(stepper.Steps());
  EXPECT_EQ(stepper.journal, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(handle.IsRunning());
  // 19 frames of 0.05 stop one frame short of the 1 second wait.
  world.Run(0.95f, 0.05f);
  EXPECT_EQ(stepper.journal.size(), 1u);
  world.Step(0.05f);  // game time reaches 1.0
  EXPECT_EQ(stepper.journal.back(), "after 1s");
  world.Step(0.05f);
  EXPECT_EQ(stepper.journal.back(), "next frame");
  EXPECT_FALSE(handle.IsRunning());
  EXPECT_EQ(world.runningRoutineCount(), 0u);
}

TEST_F(RoutineFixture, WaitsDoNotAdvanceWhileTimeScaleIsZero) {
  stepper.StartRoutine(stepper.Steps());
  world.time().timeScale = 0;
  world.Run(5.0f, 0.05f);
  EXPECT_EQ(stepper.journal.size(), 1u);
  world.time().timeScale = 1;
  // Exactly 20 frames, the full wait: the stopped seconds counted for nothing, and one frame more
  // would log "next frame".
  world.Run(1.0f, 0.05f);
  EXPECT_EQ(stepper.journal.back(), "after 1s");
}

TEST_F(RoutineFixture, NestedRoutineRunsToItsEndBeforeTheOuterResumes) {
  stepper.StartRoutine(stepper.Outer());
  EXPECT_EQ(stepper.journal, (std::vector<std::string>{"outer start", "inner start"}));
  // The inner wait falls due on the tenth and last frame, so the outer routine has to resume
  // within that same frame.
  world.Run(0.5f, 0.05f);
  EXPECT_EQ(stepper.journal,
            (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
}

TEST_F(RoutineFixture, CreatedRoutineDoesNothingUntilStarted) {
  Routine later = stepper.Steps();
  world.Run(2.0f, 0.05f);
  EXPECT_TRUE(stepper.journal.empty());
  stepper.StartRoutine(std::move(later));
  EXPECT_EQ(stepper.journal, (std::vector<std::string>{"first"}));
}

TEST_F(RoutineFixture, StopByNameAndDeactivationEndRoutines) {
  // StopRoutine matches the string passed here, not the name of the method.
  stepper.StartRoutine(stepper.Forever(), "Forever");
  world.Run(0.5f, 0.05f);
  size_t ticks = stepper.journal.size();
  EXPECT_EQ(ticks, 3u);  // at 0, 0.25, 0.5
  stepper.StopRoutine("Forever");
  world.Run(1.0f, 0.05f);
  EXPECT_EQ(stepper.journal.size(), ticks);

  stepper.StartRoutine(stepper.Outer());
  stepper.StartRoutine(stepper.Forever());
  // Outer is waiting on Inner, yet the pair counts as one routine.
  EXPECT_EQ(world.runningRoutineCount(), 2u);
  object.SetActive(false);
  EXPECT_EQ(world.runningRoutineCount(), 0u);
  object.SetActive(true);
  world.Run(1.0f, 0.05f);
  // One second is longer than Inner's half-second wait, so a routine that had survived the
  // deactivation would have logged its end by now.
  EXPECT_EQ(std::count(stepper.journal.begin(), stepper.journal.end(), "outer end"), 0);
}

TEST_F(RoutineFixture, DisablingTheComponentKeepsItsRoutinesRunning) {
  stepper.StartRoutine(stepper.Steps());
  stepper.SetEnabled(false);
  world.Run(1.0f, 0.05f);
  EXPECT_EQ(stepper.journal.back(), "after 1s");
}

TEST_F(RoutineFixture, RoutineThatDestroysItsOwnObjectEndsCleanly) {
  struct SelfDestruct : Component {
    int steps = 0;
    Routine Run() {
      ++steps;
      co_await Wait{0.1f};
      ++steps;
      // The routine is still running when it destroys its owner, and it has to get from here to
      // the next wait.
      world().Destroy(object());
      co_await Wait{0.1f};
      ++steps;  // never reached: the object is gone
    }
  };
  auto& s = world.CreateObject("S").AddComponent<SelfDestruct>();
  // Taken before the run because s dangles once the object is gone, which also means steps cannot
  // be read afterwards.
  Ref<SelfDestruct> ref(s);
  s.StartRoutine(s.Run());
  world.Run(1.0f, 0.05f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(world.runningRoutineCount(), 0u);
}

TEST_F(RoutineFixture, StartingOnAnInactiveObjectIsRefused) {
  object.SetActive(false);
  RoutineHandle h = stepper.StartRoutine(stepper.Steps());
  // Refusal still returns a handle that can be asked, and not even the first step runs.
  EXPECT_FALSE(h.IsRunning());
  EXPECT_TRUE(stepper.journal.empty());
  EXPECT_TRUE(world.log().Contains("not started"));
}

}  // namespace
}  // namespace wf
