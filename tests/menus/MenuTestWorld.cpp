/*
 * Drives a World in 0.05-second frames and looks scene objects up by path, so that tests can press
 * buttons and read labels. The constructor connects the preferences to the in-memory store and
 * reads the build list before Load opens a scene from it. Press, the label readers and the two
 * component getters all go through At, which searches the world's objects on every call, so no
 * pointer is kept across scene loads.
 */
#include "menus/MenuTestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "menus/MainMenuUI.h"
#include "menus/WeaponSelectionUIBehaviour.h"
#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace wf::test {

MenuWorld::MenuWorld() {
  world.GetSystem<Preferences>().Install(store);
  world.assets().SetRoot(std::filesystem::path(WF_SOURCE_DIR) / "tests/fixtures/menus");
  Diagnostics diagnostics;
  EXPECT_TRUE(world.scenes().LoadBuildList("build.json", diagnostics)) << diagnostics.ToString();
}

void MenuWorld::Load(const std::string& scene) {
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow(scene, diagnostics)) << diagnostics.ToString();
}

void MenuWorld::Frames(int count) {
  for (int i = 0; i < count; ++i)
    world.Step(0.05f);
}

void MenuWorld::Seconds(float seconds) {
  world.Run(seconds, 0.05f);
}

SceneObject& MenuWorld::At(const std::string& path) {
  for (SceneObject* object : world.AllObjects())
    if (object->Path() == path) return *object;
  // The throw is needed as well as the recorded failure: a reference must be returned and there is
  // no object to refer to.
  ADD_FAILURE() << "no object at " << path;
  throw std::runtime_error("no object at " + path);
}

void MenuWorld::Press(const std::string& path) {
  Button* button = At(path).GetComponent<Button>();
  ASSERT_NE(button, nullptr) << path;
  EXPECT_TRUE(button->Click()) << path << " did not act: hidden or not interactable";
}

std::string MenuWorld::CoinsLabel() {
  return At("Canvas/Coins").GetComponent<Text>()->text;
}

std::string MenuWorld::PriceLabel() {
  return At("Canvas/Weapons/Buy/Price").GetComponent<Text>()->text;
}

std::string MenuWorld::VisibleModels() {
  std::string names;
  // Looks at direct children only, and tests activeInHierarchy, so hiding the stand itself also
  // gives an empty string.
  for (Transform* child : At("Stand").transform().children())
    if (child->object().activeInHierarchy()) names += (names.empty() ? "" : " ") + child->object().name();
  return names;
}

MainMenuUI& MenuWorld::menu() {
  return *At("Canvas").GetComponent<MainMenuUI>();
}

WeaponSelectionUIBehaviour& MenuWorld::shop() {
  return *At("Canvas/Weapons").GetComponent<WeaponSelectionUIBehaviour>();
}

}  // namespace wf::test
