// What the menu tests share: a World over an in-memory preference store that loads the scenes of
// tests/fixtures/menus (Boot keeps AddsMain, Menu is a small main menu with a three-weapon shop, Level
// has no menu), presses buttons by path and reads what the menu shows.
#pragma once

#include <memory>
#include <string>

#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"

namespace wf {

class MainMenuUI;
class SceneObject;
class WeaponSelectionUIBehaviour;

namespace test {

struct MenuWorld {
  MenuWorld();
  // Loads a scene between frames; fails the test when it does not load.
  void Load(const std::string& scene);
  void Frames(int count);
  void Seconds(float seconds);
  // Clicks the button at `path` (active or not); fails the test when it does not act.
  void Press(const std::string& path);
  // Any object of the loaded scenes by path, active or not.
  SceneObject& At(const std::string& path);
  bool Shown(const std::string& path) { return At(path).activeInHierarchy(); }
  std::string CoinsLabel();
  std::string PriceLabel();
  // The names of the weapon models that are visible.
  std::string VisibleModels();
  MainMenuUI& menu();
  WeaponSelectionUIBehaviour& shop();
  int Pref(const std::string& key) const { return store->GetInt(key); }

  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  World world;
};

}  // namespace test
}  // namespace wf
