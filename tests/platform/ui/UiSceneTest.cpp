// A UI built from scene data: widgets set from JSON and a button whose click list was bound there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiSystem.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// The process id in the directory name keeps test processes that run at the same time out of each
// other's files. Tests in one process share the directory, so each one removes it when it is done.
// The temporary stream is destroyed at the end of its statement, which flushes and closes the file
// before a loader can open the returned path.
fs::path WriteScene(const std::string& name, const std::string& json) {
  fs::path dir = fs::temp_directory_path() / ("wf_ui_scene_" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::ofstream(dir / name) << json;
  return dir;
}

// Play gives a size but no anchors or position, so the test's click at (480, 270) relies on the
// defaults centring it: 200 x 80 there covers x 380 to 580 and y 230 to 310. The two click
// bindings name their targets by full path from the root object.
constexpr const char* kMenu = R"({
  "kind": "scene",
  "name": "Menu",
  "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Home", "components": [
        {"type": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Image", "color": [0, 0, 0, 0.25], "raycastTarget": false}]},
      {"name": "Loading", "components": [
        {"type": "UiRect", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0],
         "anchoredPosition": [0, 40], "sizeDelta": [400, 20]},
        {"type": "Slider", "maxValue": 1, "value": 0.1, "fillColor": [0, 1, 0, 1]}]},
      {"name": "Play", "components": [
        {"type": "UiRect", "sizeDelta": [200, 80]},
        {"type": "Image"},
        {"type": "Button", "onClick": [
          {"target": "Canvas/Loading", "component": "Slider", "operation": "SetValue", "arg": 0.75},
          {"target": "Canvas/Home", "component": "SceneObject", "operation": "SetActive", "arg": false}]}]}
    ]}
  ]
})";

TEST(UiScene, AButtonBoundInSceneDataRunsItsBindingsWhenClicked) {
  World world;
  const fs::path dir = WriteScene("Menu.json", kMenu);
  world.assets().SetRoot(dir);
  Diagnostics diagnostics;
  // A failed load has to end the test here, because the lines below dereference objects found in
  // the scene.
  ASSERT_TRUE(world.scenes().LoadNow("Menu.json", diagnostics)) << diagnostics.ToString();
  world.Step(0.05f);

  UiSystem& ui = world.GetSystem<UiSystem>();
  SceneObject* home = world.Find("Canvas/Home");
  Slider* loading = world.Find("Canvas/Loading")->GetComponent<Slider>();
  ASSERT_TRUE(home && loading);
  // The bottom-centre anchor sits at (480, 0). Half of the 400 width goes to the left of it,
  // giving x = 280, and the anchored position lifts the bar to y = 40.
  EXPECT_EQ(ui.WorldRect(*loading), (Rect{280, 40, 400, 20}));
  EXPECT_FLOAT_EQ(loading->value(), 0.1f);

  EXPECT_EQ(ui.Click({100, 500}), nullptr);  // the home panel lets clicks through and has no button
  EXPECT_NE(ui.Click({480, 270}), nullptr);  // the centred Play button
  // One click has to run both entries of the list: the first moves the slider from 0.1 to 0.75,
  // the second switches Home off.
  EXPECT_FLOAT_EQ(loading->value(), 0.75f);
  EXPECT_FALSE(home->activeSelf());
  fs::remove_all(dir);
}

// Only the x anchors are crossed here; the y pair, 0 to 1, is valid, so the message has to single
// out x.
TEST(UiScene, CrossedAnchorsAreRejectedWithTheirPlace) {
  World world;
  const fs::path dir = WriteScene("Bad.json", R"({"kind": "scene", "name": "Bad", "objects": [
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Bar", "components": [{"type": "UiRect", "anchorMin": [0.8, 0], "anchorMax": [0.2, 1]}]}]}]})");
  world.assets().SetRoot(dir);
  Diagnostics diagnostics;
  EXPECT_FALSE(world.scenes().LoadNow("Bad.json", diagnostics));
  const std::string text = diagnostics.ToString();
  // The file name and the explanation are searched for separately, which leaves the text around
  // them free to change.
  EXPECT_NE(text.find("Bad.json"), std::string::npos) << text;
  EXPECT_NE(text.find("anchorMin.x (0.8) is above anchorMax.x (0.2)"), std::string::npos) << text;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace wf
