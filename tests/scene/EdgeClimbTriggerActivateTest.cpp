/*
 * Drops a ball through a trigger zone and checks that the zone's component enables a second
 * collider, which then stays enabled.
 */
#include "scene/EdgeClimbTriggerActivate.h"

#include <gtest/gtest.h>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace wf {
namespace {

TEST(EdgeClimbTriggerActivate, AnythingEnteringItsTriggerEnablesTheOtherTriggerForGood) {
  World world;
  world.GetSystem<PhysicsWorld>();
  SceneObject& ledge = world.CreateObject("LedgeClimb");
  // Twenty units aside, clear of the rock's fall, so the rock never touches this collider itself.
  ledge.transform().SetPosition({20, 0, 0});
  BoxCollider& climb = ledge.AddComponent<BoxCollider>();
  climb.isTrigger = true;
  climb.SetEnabled(false);

  SceneObject& edge = world.CreateObject("Edge");
  edge.transform().SetPosition({0, 4, 0});
  BoxCollider& zone = edge.AddComponent<BoxCollider>();
  zone.isTrigger = true;
  zone.size = {4, 2, 4};
  edge.AddComponent<EdgeClimbTriggerActivate>().triggerToActivate = &climb;
  for (int i = 0; i < 20; ++i)
    world.Step(0.02f);
  EXPECT_FALSE(climb.enabled()) << "nothing entered yet";

  SceneObject& rock = world.CreateObject("Rock");  // untagged: there is no filter
  rock.transform().SetPosition({0, 8, 0});
  rock.AddComponent<SphereCollider>().radius = 0.3f;
  rock.AddComponent<Rigidbody>();
  // Two seconds of falling: the zone spans y 3 to 5 and the ball starts at 8 with radius 0.3, so
  // it drops 2.7 before touching the top.
  for (int i = 0; i < 100; ++i)
    world.Step(0.02f);
  EXPECT_TRUE(climb.enabled());
  // Nothing below catches the ball, so this stretch also covers the time after it has left the
  // zone.
  for (int i = 0; i < 100; ++i)
    world.Step(0.02f);
  EXPECT_TRUE(climb.enabled()) << "nothing switches it off again";
}

}  // namespace
}  // namespace wf
