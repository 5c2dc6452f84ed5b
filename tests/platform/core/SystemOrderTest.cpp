// Systems run at their place in the frame order, whatever order they were created in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace wf {
namespace {

using Journal = std::vector<std::string>;

// A system that writes every frame hook it receives into a journal, under the name of its place.
template <SystemOrder Place>
class JournalSystem final : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = Place;
  explicit JournalSystem(World&) {}
  Journal* journal = nullptr;
  std::string label;
  std::function<void(const char* hook)> onHook;  // runs after the note

  void BeginFrame(float) override { Note("BeginFrame"); }
  void FixedStep(float) override { Note("FixedStep"); }
  void FrameUpdate(float) override { Note("FrameUpdate"); }
  void AnimationUpdate(float) override { Note("AnimationUpdate"); }
  void EndFrame(float) override { Note("EndFrame"); }

 private:
  void Note(const char* hook) {
    if (journal) journal->push_back(label + "." + hook);
    if (onHook) onHook(hook);
  }
};

template <SystemOrder Place>
JournalSystem<Place>& AddJournalSystem(World& world, Journal& journal, const std::string& label) {
  auto& system = world.GetSystem<JournalSystem<Place>>();
  system.journal = &journal;
  system.label = label;
  return system;
}

// The component hooks of every frame, so the journal shows where the systems sit between them.
class FrameHookJournal : public Component {
 public:
  Journal* journal = nullptr;
  void FixedUpdate() override { journal->push_back("hooks.FixedUpdate"); }
  void Update() override { journal->push_back("hooks.Update"); }
  void LateUpdate() override { journal->push_back("hooks.LateUpdate"); }
};

TEST(SystemOrder, SystemsCreatedInAScrambledOrderRunInFrameOrder) {
  Journal journal;
  World world;
  world.CreateObject("Hooks").AddComponent<FrameHookJournal>().journal = &journal;
  world.Step(0.02f);  // Start runs in this frame; the next one is the frame under test
  journal.clear();
  AddJournalSystem<SystemOrder::Audio>(world, journal, "audio");
  AddJournalSystem<SystemOrder::Navigation>(world, journal, "nav");
  AddJournalSystem<SystemOrder::PlayerInput>(world, journal, "player");
  AddJournalSystem<SystemOrder::Animation>(world, journal, "anim");
  AddJournalSystem<SystemOrder::Input>(world, journal, "input");
  AddJournalSystem<SystemOrder::Physics>(world, journal, "physics");

  world.Step(0.02f);  // one physics step

  const std::vector<std::string> systems = {"input", "player", "physics", "nav", "anim", "audio"};
  Journal expected;
  auto all = [&](const std::string& hook) {
    for (const std::string& s : systems)
      expected.push_back(s + "." + hook);
  };
  all("BeginFrame");
  expected.push_back("hooks.FixedUpdate");
  all("FixedStep");
  expected.push_back("hooks.Update");
  all("FrameUpdate");
  all("AnimationUpdate");
  expected.push_back("hooks.LateUpdate");
  all("EndFrame");
  EXPECT_EQ(journal, expected);
}

TEST(SystemOrder, SystemMadeDuringAPassJoinsItWhenItsPlaceIsStillAhead) {
  Journal journal;
  World world;
  auto& physics = AddJournalSystem<SystemOrder::Physics>(world, journal, "physics");
  // In its BeginFrame the physics system brings up one system placed after it and one before it.
  physics.onHook = [&](const char* hook) {
    if (std::string(hook) != "BeginFrame") return;
    AddJournalSystem<SystemOrder::Audio>(world, journal, "audio");
    AddJournalSystem<SystemOrder::Input>(world, journal, "input");
  };

  world.Step(0.01f);  // no physics step: BeginFrame, FrameUpdate, AnimationUpdate, EndFrame
  physics.onHook = nullptr;
  EXPECT_EQ(journal, (Journal{"physics.BeginFrame", "audio.BeginFrame",  // input's place had passed
                              "input.FrameUpdate", "physics.FrameUpdate", "audio.FrameUpdate",
                              "input.AnimationUpdate", "physics.AnimationUpdate", "audio.AnimationUpdate",
                              "input.EndFrame", "physics.EndFrame", "audio.EndFrame"}));
}

// A second system that claims the physics place.
struct RivalPhysics final : WorldSystem {
  static constexpr SystemOrder kFrameOrder = SystemOrder::Physics;
  explicit RivalPhysics(World&) {}
};

TEST(SystemOrderDeathTest, TwoSystemsCannotShareAPlace) {
  EXPECT_DEATH(
      {
        World world;
        world.GetSystem<JournalSystem<SystemOrder::Physics>>();
        world.GetSystem<RivalPhysics>();
      },
      "two systems claim one place in the frame order");
}

}  // namespace
}  // namespace wf
