// The bundled Gameplay scene's own game manager and its panels, run for real frames from the build list
// as the menu starts it: the pause panel's buttons, the game-over and win panels' buttons (each leaves
// through LoadScene), and which panel may be drawn over which.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameManager.h"
#include "level/LevelManager.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/sim/RunSetup.h"
#include "platform/ui/Button.h"
#include "support/BundledRun.h"

namespace wf {
namespace {

struct Play : test::BundledRun {
  Play() : BundledRun("HUD") {
    RunSetup setup;
    setup.scene = "Gameplay";
    Start(setup);
  }
  SceneObject& Panel(const std::string& path) { return *Part(path); }
  PlayerAvatar& player() { return *world->FindObjectOfType<PlayerAvatar>(); }
  // The Escape key for one frame, as the player presses it.
  void PressEscape() { test::TapKey(*world, Key::Escape, 0.05f); }
};

TEST(GameplayPanels, ThePauseButtonsResumeRestartAndLeaveForTheMenu) {
  struct Case {
    const char* button;
    const char* scene;  // where the button leads; empty: the level goes on
  };
  const Case cases[] = {{"Pause Panel/Resume Button", ""},
                        {"Pause Panel/Restart Button", "Gameplay"},
                        {"Pause Panel/Menu Button", "MainMenu"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    Play run;
    ASSERT_TRUE(run.world);
    run.Seconds(0.5f);
    GameManager* manager = GameManager::Instance();
    ASSERT_NE(manager, nullptr) << "the level has its own game manager";
    run.PressEscape();
    ASSERT_TRUE(run.Panel("Pause Panel").activeSelf());
    EXPECT_EQ(run.world->time().timeScale, 0.0f);
    EXPECT_TRUE(manager->forceStopAudio);
    ASSERT_TRUE(run.Press(c.button));
    EXPECT_EQ(run.world->time().timeScale, 1.0f) << "the pause ends first, so a load can start";
    EXPECT_FALSE(manager->forceStopAudio);
    if (*c.scene == 0) {
      run.Seconds(1);
      EXPECT_FALSE(run.Panel("Pause Panel").activeSelf());
      EXPECT_EQ(GameManager::Instance(), manager) << "still the same level";
      continue;
    }
    run.Seconds(0.35f);
    EXPECT_TRUE(run.Panel("Loading Screen").activeSelf());
    // The same name again for a restart: a new level replaces the old one.
    for (int frame = 0; frame < 200 && GameManager::Instance() == manager; ++frame)
      run.world->Step(0.05f);
    EXPECT_NE(GameManager::Instance(), manager);
    EXPECT_EQ(run.Scene(), c.scene);
  }
}

TEST(GameplayPanels, TheEndPanelsButtonsLeaveAndOneEndPanelStaysAlone) {
  struct Case {
    const char* name;
    bool winFirst;
    const char* shown;
    const char* hidden;
    const char* button;
    const char* scene;
  };
  const Case cases[] = {
      {"death then win", false, "Game Over Panel", "Win Panel", "Game Over Panel/Menu Button", "MainMenu"},
      {"win then death", true, "Win Panel", "Game Over Panel", "Win Panel/Again Button", "Gameplay"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Play run;
    ASSERT_TRUE(run.world);
    run.Seconds(0.5f);
    GameManager* manager = GameManager::Instance();
    LevelManager& level = *run.world->FindObjectOfType<LevelManager>();
    auto die = [&] { run.player().TakeHit(10000, nullptr, false); };
    if (c.winFirst)
      level.OnPlayerWon();
    else
      die();
    run.Seconds(1);
    if (c.winFirst)
      die();
    else
      level.OnPlayerWon();
    run.Seconds(3.5f);
    EXPECT_TRUE(run.Panel(c.shown).activeSelf());
    EXPECT_FALSE(run.Panel(c.hidden).activeSelf()) << "the later end of the run is not drawn over the first";

    // No pause over an end panel: the key does nothing, so the panel's buttons keep working.
    run.PressEscape();
    EXPECT_FALSE(run.Panel("Pause Panel").activeSelf());
    EXPECT_EQ(run.world->time().timeScale, 1.0f);

    ASSERT_TRUE(run.Press(c.button));
    for (int frame = 0; frame < 200 && GameManager::Instance() == manager; ++frame)
      run.world->Step(0.05f);
    EXPECT_EQ(run.Scene(), c.scene);
    EXPECT_NE(GameManager::Instance(), manager);
  }
}

}  // namespace
}  // namespace wf
