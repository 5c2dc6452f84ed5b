/*
 * Drives an EventSystem through activation, pausing and falling bodies, and checks which of its
 * listener lists fire and when. The Relay fixture owns the world and turns each invocation into a
 * recorded game time or a count. The tests advance it in fixed frames and compare those records.
 */
#include "scene/EventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace wf {
namespace {

constexpr float kFrame = 0.02f;

struct Relay {
  Relay() {
    SceneObject& o = world.CreateObject("Relay");
    // Inactive before the component is added, so the listeners are in place before the first
    // enabling.
    o.SetActive(false);
    events = &o.AddComponent<EventSystem>();
    events->OnEnableEvent.AddListener([this] { enables.push_back(world.time().time); });
    events->OnInitWithDelayEvent.AddListener([this] { delayed.push_back(world.time().time); });
    events->OnDisableEvent.AddListener([this] { ++disables; });
    events->OnTriggerEnterEvent.AddListener([this] { ++entries; });
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(kFrame);
  }
  SceneObject& object() { return events->object(); }

  World world;
  EventSystem* events = nullptr;
  std::vector<double> enables, delayed;
  int disables = 0;
  int entries = 0;
};

TEST(EventSystem, EachEnablingRelaysAtOnceAndAfterTwoTenthsUnlessSwitchedOffMeanwhile) {
  Relay relay;
  relay.Frames(1);
  relay.object().SetActive(true);
  relay.Frames(5);  // 0.1 s
  // Halfway through the 0.2 s wait. Had that wait survived, it would end within the 30 frames
  // below and leave two entries in delayed.
  relay.object().SetActive(false);
  relay.Frames(2);
  relay.object().SetActive(true);
  const double second = relay.world.time().time;
  relay.Frames(30);
  ASSERT_EQ(relay.enables.size(), 2u);
  ASSERT_EQ(relay.delayed.size(), 1u) << "the first wait ended with the deactivation";
  // The delay can end only on a frame, so it may come up to one 0.02 s frame late but not early;
  // 1e-6 absorbs rounding.
  EXPECT_NEAR(relay.delayed[0] - second, 0.2, kFrame + 1e-6);
  EXPECT_GE(relay.delayed[0] - second, 0.2 - 1e-6);
  relay.object().SetActive(false);
  relay.Frames(20);
  EXPECT_EQ(relay.disables, 0) << "the disable list is never invoked";
}

TEST(EventSystem, TheDelayCountsGameTimeAndStopsWhilePaused) {
  Relay relay;
  relay.object().SetActive(true);
  relay.world.time().timeScale = 0;
  relay.Frames(50);  // a real second, no game time
  EXPECT_TRUE(relay.delayed.empty());
  relay.world.time().timeScale = 1;
  // 11 frames make 0.22 s, one frame past the delay, so rounding in the summed time cannot miss
  // it.
  relay.Frames(11);
  EXPECT_EQ(relay.delayed.size(), 1u);
}

TEST(EventSystem, TriggerEntriesAreRelayedForAnyColliderOrOnlyForTheTag) {
  struct Case {
    bool checkTag;
    const char* tag;
    int entries;  // of a tagged "Player" ball and an untagged one
  };
  // The last case shows that an unchecked tag is ignored: "Enemy" matches neither ball, yet both
  // count.
  for (const Case& c :
       {Case{false, "", 2}, Case{true, "Player", 1}, Case{true, "Enemy", 0}, Case{false, "Enemy", 2}}) {
    SCOPED_TRACE(std::string(c.checkTag ? "checked " : "unchecked ") + c.tag);
    Relay relay;
    relay.world.GetSystem<PhysicsWorld>();
    relay.object().SetActive(true);
    relay.events->checkTag = c.checkTag;
    relay.events->tag = c.tag;
    relay.object().transform().SetPosition({0, 5, 0});
    relay.object().AddComponent<BoxCollider>().isTrigger = true;
    relay.object().GetComponent<BoxCollider>()->size = {6, 2, 6};
    // Both start within the zone's x range of -3 to 3, and 3 apart with radius 0.4, so they fall
    // without touching each other.
    for (float x : {-1.5f, 1.5f}) {
      SceneObject& ball = relay.world.CreateObject(x < 0 ? "PlayerBall" : "Ball");
      if (x < 0) ball.SetTag("Player");
      ball.transform().SetPosition({x, 9, 0});
      ball.AddComponent<SphereCollider>().radius = 0.4f;
      ball.AddComponent<Rigidbody>();
    }
    relay.Frames(100);  // both fall through the zone
    EXPECT_EQ(relay.entries, c.entries);
  }
}

}  // namespace
}  // namespace wf
