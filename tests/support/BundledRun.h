// A run of the bundled content for content tests, started as the game starts it (StartRun, over a
// preference store in memory unless the test installs its own) and stepped in fixed frames, with the
// player's hands: find a part by its path, hold a key for one frame, wait for a scene or a condition.
//
//   struct Menu : test::BundledRun {
//     Menu() { RunSetup setup; setup.scene = "MainMenu"; Start(setup); }
//   };
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/sim/RunSetup.h"
#include "platform/ui/Button.h"

namespace wf::test {

// The object at `path` ("Menu/Home/Play") anywhere in `world`. A missing one fails the test and
// throws: nothing after it could mean anything.
inline SceneObject& ObjectAt(World& world, const std::string& path) {
  for (SceneObject* object : world.AllObjects())
    if (object->Path() == path) return *object;
  ADD_FAILURE() << "no object at " << path;
  throw std::runtime_error(path);
}

// `key` down for one frame and up for the next, as a player taps it.
inline void TapKey(World& world, Key key, float dt) {
  InputSystem& input = world.GetSystem<InputSystem>();
  input.SetKey(key, true);
  world.Step(dt);
  input.SetKey(key, false);
  world.Step(dt);
}

// Steps until `done` holds; false after `limit` game seconds without it.
template <class F>
bool StepUntil(World& world, F done, float limit, float dt) {
  for (float t = 0; t < limit; t += dt) {
    if (done()) return true;
    world.Step(dt);
  }
  return done();
}

class BundledRun {
 public:
  // `canvas`: the top-level object whose parts Part and Press find ("Canvas", the level's "HUD").
  explicit BundledRun(std::string canvas = "Canvas", float dt = 0.05f)
      : canvas_(std::move(canvas)), dt_(dt) {}

  // Makes the run's world; a null world has its reason in the test's failure.
  void Start(RunSetup setup) {
    setup.prefsInMemory = true;
    Diagnostics diagnostics;
    world = StartRun(setup, diagnostics);
    EXPECT_TRUE(world) << diagnostics.ToString();
  }

  void Seconds(float seconds) { world->Run(seconds, dt_); }
  // Runs until the scene named `scene` is the active one, or `limit` game seconds pass.
  bool RunUntil(const std::string& scene, float limit) {
    for (float t = 0; t < limit && Scene() != scene; t += dt_)
      world->Step(dt_);
    return Scene() == scene;
  }
  std::string Scene() const { return world->activeScene().name(); }

  // The part at `path` under the canvas; null when there is none.
  SceneObject* Part(const std::string& path) {
    Transform* found = world->Find(canvas_)->transform().Find(path);
    return found ? &found->object() : nullptr;
  }
  // The button's own click, not a click where it is drawn.
  bool Press(const std::string& path) { return Part(path)->GetComponent<Button>()->Click(); }
  SceneObject& At(const std::string& path) { return ObjectAt(*world, path); }
  bool Shown(const std::string& path) { return At(path).activeInHierarchy(); }

  std::unique_ptr<World> world;

 private:
  std::string canvas_;
  float dt_;
};

}  // namespace wf::test
