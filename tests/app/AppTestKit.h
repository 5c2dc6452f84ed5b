// What the app shell's tests share: one launch of the app over the scenes of tests/fixtures/app (0
// Home, 1 Next, 2 Heavy, 3 StartUp, 4 MainMenu), with an in-memory store (or one an earlier launch
// left) and a launcher that records the web addresses opened instead of starting a browser.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"

namespace wf {

class SceneObject;

namespace test {

struct AppLaunch {
  explicit AppLaunch(std::shared_ptr<PreferenceStore> earlier = nullptr);
  // Loads a fixture scene between frames; fails the test when it does not load.
  void Load(const std::string& scene);
  void Frames(int count);  // frames of 0.05 s
  // An object under the scene's "Canvas".
  SceneObject& Part(const std::string& path);
  // Clicks the button on a part; false when it is hidden.
  bool Press(const std::string& path);
  std::string Scene() const;

  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  World world;
  std::vector<std::string> opened;
};

}  // namespace test
}  // namespace wf
