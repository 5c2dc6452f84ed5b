/*
 * Checks that enabling the object that holds a CityActivator activates the object it points to,
 * each time and not just the first, and that a missing target is tolerated.
 */
#include "scene/CityActivator.h"

#include <gtest/gtest.h>

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace wf {
namespace {

TEST(CityActivator, EveryEnablingSwitchesTheEnvironmentOn) {
  World world;
  SceneObject& city = world.CreateObject("City");
  city.SetActive(false);
  SceneObject& gameplay = world.CreateObject("Gameplay");
  gameplay.SetActive(false);
  gameplay.AddComponent<CityActivator>().Enviorment = &city;
  world.Step(0.1f);
  EXPECT_FALSE(city.activeSelf()) << "nothing until its own object is enabled";
  gameplay.SetActive(true);
  EXPECT_TRUE(city.activeSelf());
  // Turned off by hand, so the last check can pass only if the second enabling acts again.
  city.SetActive(false);
  gameplay.SetActive(false);
  gameplay.SetActive(true);
  EXPECT_TRUE(city.activeSelf());
  // Without an environment set, enabling is harmless.
  world.CreateObject("Loose").AddComponent<CityActivator>();
  world.Step(0.1f);
}

}  // namespace
}  // namespace wf
