// CameraRig asks the game's weapon holder to drop the off-hand throw and re-centre the weapon when the
// view switches between first and third person.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WeaponTestRig.h"
#include "platform/kit/CameraRig.h"
#include "platform/kit/PlayerCamera.h"

namespace wf::test {
namespace {

TEST(CameraRig, SwitchingTheViewCancelsTheThrowAndRecentresTheWeaponOncePerSwitch) {
  World world;
  SceneObject& player = world.CreateObject("Player");
  SceneObject& rigObject = world.CreateObject("CameraObject", player);
  auto& rig = rigObject.AddComponent<CameraRig>();
  SceneObject& cameraObject = world.CreateObject("Camera", rigObject);
  cameraObject.AddComponent<Camera>();
  auto& camera = cameraObject.AddComponent<PlayerCamera>();
  auto& holder = world.CreateObject("Weapons").AddComponent<FakeHolder>();
  holder.pulled = true;
  for (int i = 0; i < 3; ++i)
    world.Step(0.02f);
  EXPECT_TRUE(holder.calls.empty()) << "no switch, no calls";

  camera.thirdPersonView = true;
  world.Step(0.02f);
  world.Step(0.02f);
  EXPECT_EQ(holder.calls, (std::vector<std::string>{"CancelOffhandThrow", "RecentreWeapon"}));
  EXPECT_FALSE(holder.pulled);

  camera.thirdPersonView = false;
  world.Step(0.02f);
  EXPECT_EQ(holder.calls.size(), 4u) << "and again on the way back";

  // Without a holder in the scene the call does nothing.
  world.Destroy(holder.object());
  world.Step(0.02f);
  rig.CancelPlayerActions();
}

}  // namespace
}  // namespace wf::test
