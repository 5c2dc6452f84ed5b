// The settings panel of the bundled scenes, run for real frames: opened from the main menu and from the
// level's pause panel, worked by clicks where its buttons are drawn and by the keyboard, each value
// taking effect at once (look speed, inverted look, the player's view, the master volume over every
// source, the frame-rate cap), kept for the next launch, and hand-edited values outside their range
// played as the defaults.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/GameManager.h"
#include "app/GameSettings.h"
#include "combat/PlayerWeapons.h"
#include "menus/KeyboardNavigation.h"
#include "platform/app/ApplicationSystem.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/LogSink.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/kit/PlayerInput.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/sim/RunSetup.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "scene/BGMPlayer.h"
#include "support/BundledRun.h"

namespace wf {
namespace {

// One frame is a twentieth of a second. The constant goes to BundledRun and to each click, key tap
// and mouse move below, so any single input costs exactly one frame.
constexpr float kDt = 0.05f;

// One launch of a bundled scene over `store`, with the player's hands: clicks where a button is drawn
// (through the UI's own hit test) and keys held for one frame.
struct Launch : test::BundledRun {
  // Both launches of a restart can be given the same store, since it is shared and outlives them.
  // A constructor cannot use the ASSERT macros, so a failed start only leaves `world` null, and
  // each test checks that before it touches anything else.
  Launch(const std::string& scene, const std::shared_ptr<PreferenceStore>& store)
      : BundledRun("Canvas", kDt) {
    RunSetup setup;
    setup.scene = scene;
    // The store goes in before the scene exists, so whatever reads a setting while the scene is
    // coming up already reads the test's values. The hook holds its own share of the store.
    setup.beforeScene = [store](World& w) { w.GetSystem<Preferences>().Install(store); };
    Start(setup);
    if (world) Seconds(0.5f);
  }
  // The click goes to the centre of the button's rectangle, and the UI reports which button it hit
  // there. A panel lying over it gives another button or none, and the check fails. One frame
  // follows so that the click's effects are in place when the caller looks. A failed ASSERT leaves
  // only this helper; the test itself goes on.
  void ClickOn(const std::string& path) {
    ASSERT_TRUE(Shown(path)) << path;
    UiSystem& ui = world->GetSystem<UiSystem>();
    ASSERT_EQ(ui.Click(ui.WorldRect(At(path)).center()), At(path).GetComponent<Button>())
        << path << " is covered by something else";
    world->Step(kDt);
  }
  void Press(Key key) { test::TapKey(*world, key, kDt); }
  std::string Label(const std::string& path) { return At(path).GetComponent<Text>()->text; }
  // Counts lines and not occurrences: a line that holds `part` twice adds one.
  int LogLinesWith(const std::string& part) {
    int n = 0;
    for (const LogSink::Line& line : world->log().lines())
      if (line.text.find(part) != std::string::npos) ++n;
    return n;
  }
  int targetFrameRate() { return world->GetSystem<ApplicationSystem>().targetFrameRate(); }
  float listenerVolume() { return world->GetSystem<AudioSystem>().listenerVolume(); }
};

// The yaw and pitch one frame of mouse motion turns the player by, after the level runs again.
struct LookDelta {
  // Both are differences in degrees over one frame. Only the yaw is folded into half a turn either
  // way; the pitch is the camera's own number, and its sign is what shows an inverted look.
  float yaw;
  float pitch;
};
// The yaw is read from the root of the player's object and the pitch from the camera component,
// because the two turns are kept in different places. Each is read before and after one frame, so
// it does not matter which way an earlier call left the player facing.
LookDelta MouseLook(Launch& run, Vec2 pixels) {
  PlayerCamera& camera = *run.world->FindObjectOfType<PlayerCamera>();
  Transform& body = camera.playerObject->transform().root();
  const float yaw = body.eulerAngles().y;
  const float pitch = camera.pitch;
  run.world->GetSystem<InputSystem>().AddMouseDelta(pixels);
  run.world->Step(kDt);
  float turned = body.eulerAngles().y - yaw;
  // Euler angles can jump at the full circle. A turn from 359 to 5 degrees subtracts to -354, and
  // the remainder by 360 brings that back to 6.
  turned = std::remainder(turned, 360.0f);
  return {turned, camera.pitch - pitch};
}

TEST(SettingsPanel, FromThePauseEachValueAppliesAtOnceAndEscReturnsToThePause) {
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  Launch run("Gameplay", store);
  ASSERT_TRUE(run.world);
  // This is the yardstick at default settings. The same 40 by 20 pixels are played again at the
  // end, and only the ratio of the two turns is checked, so the test need not know how many
  // degrees a pixel is worth.
  const LookDelta before = MouseLook(run, {40, 20});
  // Without a real turn here the comparison at the end would prove nothing: twice zero is still
  // zero.
  ASSERT_GT(before.yaw, 0.5f);
  ASSERT_GT(std::abs(before.pitch), 0.5f);
  Camera& camera = *Camera::main();
  EXPECT_FLOAT_EQ(camera.fieldOfView, 65) << "the player's view before the setting existed";
  EXPECT_EQ(run.targetFrameRate(), 20);
  EXPECT_FLOAT_EQ(run.listenerVolume(), 1);

  run.Press(Key::Escape);
  ASSERT_TRUE(run.Shown("HUD/Pause Panel"));
  run.ClickOn("HUD/Pause Panel/Settings Button");
  EXPECT_FALSE(run.Shown("HUD/Pause Panel"));
  ASSERT_TRUE(run.Shown("Settings/Panel"));
  EXPECT_EQ(run.Label("Settings/Panel/Box/Mouse Sensitivity/Value"), "100%");
  EXPECT_EQ(run.Label("Settings/Panel/Box/Frame Rate Cap/Value"), "20 FPS");

  // Sensitivity 100% -> 200% with ten clicks, inverted look, a wider view, half volume, 60 fps.
  for (int i = 0; i < 10; ++i)
    run.ClickOn("Settings/Panel/Box/Mouse Sensitivity/More");
  run.ClickOn("Settings/Panel/Box/Invert Look/More");
  // Each click widens the view by 5, so three take it from 65 to 80.
  for (int i = 0; i < 3; ++i)
    run.ClickOn("Settings/Panel/Box/Field Of View/More");
  // Each click takes off 10 points: 100 down to 50 in five.
  for (int i = 0; i < 5; ++i)
    run.ClickOn("Settings/Panel/Box/Master Volume/Less");
  // The cap does not move in even steps. One click from 20 gives 30, as the restart test shows,
  // and two more arrive at 60, where steps of 10 would have stopped at 50.
  for (int i = 0; i < 3; ++i)
    run.ClickOn("Settings/Panel/Box/Frame Rate Cap/More");
  EXPECT_EQ(run.Label("Settings/Panel/Box/Mouse Sensitivity/Value"), "200%");
  EXPECT_EQ(run.Label("Settings/Panel/Box/Invert Look/Value"), "ON");
  EXPECT_EQ(run.Label("Settings/Panel/Box/Field Of View/Value"), "80");
  EXPECT_EQ(run.Label("Settings/Panel/Box/Master Volume/Value"), "50%");
  EXPECT_EQ(run.Label("Settings/Panel/Box/Frame Rate Cap/Value"), "60 FPS");
  // The store is read while the panel is still open, so a step has to write its value at once and
  // not when the panel closes. Percentages are stored as whole numbers: 50 here is the 0.5 the
  // listener gets.
  EXPECT_EQ(store->GetInt("MouseSensitivity"), 200);
  EXPECT_EQ(store->GetInt("InvertLook"), 1);
  EXPECT_EQ(store->GetInt("FieldOfView"), 80);
  EXPECT_EQ(store->GetInt("MasterVolume"), 50);
  EXPECT_EQ(store->GetInt("FrameRateCap"), 60);
  EXPECT_EQ(run.targetFrameRate(), 60) << "while still in the panel";
  EXPECT_FLOAT_EQ(run.listenerVolume(), 0.5f);
  EXPECT_FLOAT_EQ(camera.fieldOfView, 80);

  // Esc goes back to the pause panel; the game stays paused until the pause panel lets it go.
  run.Press(Key::Escape);
  EXPECT_FALSE(run.Shown("Settings/Panel"));
  EXPECT_TRUE(run.Shown("HUD/Pause Panel"));
  // The clock and the avatar hold the pause separately, so both are checked: leaving the settings
  // must release neither.
  EXPECT_EQ(run.world->time().timeScale, 0.0f);
  EXPECT_TRUE(run.world->FindObjectOfType<PlayerAvatar>()->paused);
  run.ClickOn("HUD/Pause Panel/Resume Button");
  EXPECT_EQ(run.world->time().timeScale, 1.0f);
  EXPECT_FALSE(run.Shown("HUD/Pause Panel"));

  const LookDelta after = MouseLook(run, {40, 20});
  // The margin is a twentieth of the first turn. Had that been 6 degrees, this one would have to
  // lie between 11.7 and 12.3.
  EXPECT_NEAR(after.yaw, 2 * before.yaw, 0.05f * before.yaw);
  // The minus comes from the inverted look and the 2 from the sensitivity. The margin takes the
  // absolute value because the first pitch may be negative, and a negative margin could never be
  // met.
  EXPECT_NEAR(after.pitch, -2 * before.pitch, 0.05f * std::abs(before.pitch)) << "inverted and twice as fast";
  EXPECT_FLOAT_EQ(camera.fieldOfView, 80);
  // The music still plays below the sounds, both at half of what they were.
  BGMPlayer& music = *run.world->FindObjectOfType<BGMPlayer>();
  std::vector<AudioVoice> voices;
  music.GetComponent<AudioSource>()->CollectVoices(voices);
  // Guards the read of `voices[0]` below.
  ASSERT_FALSE(voices.empty());
  // The master volume must not be worked into the voice's gain. It reaches the output once, as the
  // listener's volume; if it were in both places, the music would play at a quarter instead of
  // half.
  EXPECT_FLOAT_EQ(voices[0].gain, music.volume) << "the music keeps its own level under the master volume";
  // The cast is to a reference, so an output of another kind throws and fails the test instead of
  // being read as the wrong type.
  auto& output = dynamic_cast<NullAudioOutput&>(run.world->GetSystem<AudioSystem>().output());
  EXPECT_FLOAT_EQ(output.lastListener().volume, 0.5f) << "what the output mixes every source with";
}

TEST(SettingsPanel, TheKeyboardWorksThePauseAndTheSettingsOverIt) {
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  Launch run("Gameplay", store);
  ASSERT_TRUE(run.world);
  // The list is taken once, while both menus are still closed, so it has to include navigations
  // whose objects are inactive. `focused` then asks at each call which of them is active.
  std::vector<KeyboardNavigation*> navigations = run.world->FindObjectsOfType<KeyboardNavigation>(true);
  auto focused = [&] {
    for (KeyboardNavigation* keys : navigations)
      if (keys->isActiveAndEnabled() && keys->focused()) return keys->focused()->object().Path();
    return std::string("(none)");
  };
  EXPECT_EQ(focused(), "(none)") << "in play the HUD's pick-up button is no menu";
  PlayerWeapons& weapons = *run.world->FindObjectOfType<PlayerWeapons>();
  const int held = weapons.currentWeapon;
  ASSERT_NE(held, 0);
  run.Press(Key::Escape);
  ASSERT_TRUE(run.Shown("HUD/Pause Panel"));
  EXPECT_EQ(focused(), "HUD/Pause Panel/Resume Button");
  // This object follows the pause panel: shown with it, hidden while the settings lie over it and
  // hidden again in play. That leaves the settings' own navigation to take the keys while their
  // panel is open.
  EXPECT_TRUE(run.Shown("Settings/Pause Focus"));
  run.Press(Key::RightArrow);
  run.Press(Key::RightArrow);
  run.Press(Key::UpArrow);
  // An ASSERT, because Return presses whatever has the focus, and every later step would then be
  // working on the wrong button.
  ASSERT_EQ(focused(), "HUD/Pause Panel/Settings Button");
  run.Press(Key::Return);
  ASSERT_TRUE(run.Shown("Settings/Panel"));
  EXPECT_FALSE(run.Shown("Settings/Pause Focus"));
  EXPECT_EQ(focused(), "Settings/Panel/Box/Mouse Sensitivity/Less");
  // Two rows down pass the inverted look and reach the view; Right moves from Less to More. Return
  // then makes one step of 5, from 65 to 70.
  run.Press(Key::DownArrow);
  run.Press(Key::DownArrow);
  run.Press(Key::RightArrow);
  EXPECT_EQ(focused(), "Settings/Panel/Box/Field Of View/More");
  run.Press(Key::Return);
  EXPECT_EQ(store->GetInt("FieldOfView"), 70);
  run.Press(Key::Escape);
  EXPECT_TRUE(run.Shown("HUD/Pause Panel"));
  EXPECT_EQ(run.world->time().timeScale, 0.0f) << "Esc in the settings goes back, not out of the pause";
  // The focus starts again at Resume and not at the Settings button it was on when the panel
  // opened. The next Return therefore resumes the game.
  EXPECT_EQ(focused(), "HUD/Pause Panel/Resume Button");
  run.Press(Key::Return);
  EXPECT_EQ(run.world->time().timeScale, 1.0f);
  EXPECT_FALSE(run.Shown("HUD/Pause Panel"));
  EXPECT_FALSE(run.Shown("Settings/Pause Focus"));
  // Four frames with the clock running, so that anything the level does only in play has had its
  // chance to change the view or the weapon.
  run.Seconds(0.2f);
  EXPECT_FLOAT_EQ(Camera::main()->fieldOfView, 70);
  // The arrows also switch and drop weapons in play; in the menus of the pause they do neither.
  EXPECT_EQ(weapons.currentWeapon, held);
}

TEST(SettingsPanel, ValuesSurviveARestartAndApplyFromTheFirstFrame) {
  // The block ends the first launch before the second begins. Only the store is left to carry the
  // values over, and `Camera::main()`, which names no world, is not asked while two launches
  // exist.
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  {
    Launch menu("MainMenu", store);
    ASSERT_TRUE(menu.world);
    menu.ClickOn("Menu/Home/Settings");
    // One step on each of four settings: the view 65 to 60, the volume 100 to 90, the cap 20 to 30
    // and the sensitivity 100 to 90.
    menu.ClickOn("Menu/Settings/Box/Field Of View/Less");
    menu.ClickOn("Menu/Settings/Box/Master Volume/Less");
    menu.ClickOn("Menu/Settings/Box/Frame Rate Cap/More");
    menu.ClickOn("Menu/Settings/Box/Mouse Sensitivity/Less");
    EXPECT_FLOAT_EQ(menu.listenerVolume(), 0.9f);
    EXPECT_EQ(menu.targetFrameRate(), 30);
    EXPECT_FLOAT_EQ(Camera::main()->fieldOfView, 40) << "the menu's shop camera is not the player's view";
  }
  Launch level("Gameplay", store);
  ASSERT_TRUE(level.world);
  // No panel has been opened in this launch yet, so the level must have applied the stored values
  // by itself.
  EXPECT_FLOAT_EQ(Camera::main()->fieldOfView, 60);
  EXPECT_FLOAT_EQ(level.listenerVolume(), 0.9f);
  EXPECT_EQ(level.targetFrameRate(), 30);
  // The percentage scales the default of 0.15: 90% gives 0.135.
  EXPECT_NEAR(level.world->FindObjectOfType<PlayerInput>()->mouseSensitivity, 0.15f * 0.9f, 1e-5f);
  level.Press(Key::Escape);
  level.ClickOn("HUD/Pause Panel/Settings Button");
  EXPECT_EQ(level.Label("Settings/Panel/Box/Field Of View/Value"), "60");
  EXPECT_EQ(level.Label("Settings/Panel/Box/Master Volume/Value"), "90%");
  EXPECT_EQ(level.Label("Settings/Panel/Box/Frame Rate Cap/Value"), "30 FPS");
  EXPECT_EQ(level.Label("Settings/Panel/Box/Mouse Sensitivity/Value"), "90%");
}

TEST(SettingsPanel, TheMainMenuPanelWorksFromTheKeyboardAndEscReturnsHome) {
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  Launch menu("MainMenu", store);
  ASSERT_TRUE(menu.world);
  // One navigation serves the home page and the settings here: the same object reports the focus
  // on both, unlike in the level, where the test has to look for the active one.
  KeyboardNavigation& keys = *menu.world->FindObjectOfType<KeyboardNavigation>();
  auto focused = [&] { return keys.focused() ? keys.focused()->object().Path() : std::string("(none)"); };
  for (int i = 0; i < 4; ++i)
    menu.Press(Key::DownArrow);
  ASSERT_EQ(focused(), "Menu/Home/Settings");
  menu.Press(Key::Return);
  ASSERT_TRUE(menu.Shown("Menu/Settings"));
  EXPECT_FALSE(menu.Shown("Menu/Home"));
  EXPECT_EQ(focused(), "Menu/Settings/Box/Mouse Sensitivity/Less");
  // Right to +, Enter twice; down a row to the inverted look and Enter; down to the volume and - once.
  menu.Press(Key::RightArrow);
  menu.Press(Key::Return);
  menu.Press(Key::Return);
  menu.Press(Key::DownArrow);
  menu.Press(Key::Return);
  // Down keeps the column. From More of the inverted look it passes the view's row and lands on
  // More of the volume, so Left is needed to reach Less.
  menu.Press(Key::DownArrow);
  menu.Press(Key::DownArrow);
  EXPECT_EQ(focused(), "Menu/Settings/Box/Master Volume/More");
  menu.Press(Key::LeftArrow);
  menu.Press(Key::Return);
  // Two steps of 10 up from 100.
  EXPECT_EQ(store->GetInt("MouseSensitivity"), 120);
  EXPECT_EQ(store->GetInt("InvertLook"), 1);
  EXPECT_EQ(store->GetInt("MasterVolume"), 90);
  for (int i = 0; i < 3; ++i)
    menu.Press(Key::DownArrow);
  EXPECT_EQ(focused(), "Menu/Settings/Box/Back");
  menu.Press(Key::Escape);
  EXPECT_FALSE(menu.Shown("Menu/Settings"));
  EXPECT_TRUE(menu.Shown("Menu/Home"));
  // The steppers stop at the ends of their range.
  menu.ClickOn("Menu/Home/Settings");
  // The volume stands at 90, so the first click reaches 100 and the other eleven must change
  // nothing. ClickOn also requires that the button still takes the hit at the end of its range.
  for (int i = 0; i < 12; ++i)
    menu.ClickOn("Menu/Settings/Box/Master Volume/More");
  EXPECT_EQ(store->GetInt("MasterVolume"), 100);
  EXPECT_EQ(menu.Label("Menu/Settings/Box/Master Volume/Value"), "100%");
  menu.ClickOn("Menu/Settings/Box/Back");
  EXPECT_TRUE(menu.Shown("Menu/Home"));
}

TEST(SettingsPanel, HandEditedValuesOutsideTheirRangePlayAsTheDefaultsSaidOnce) {
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  // All five are stored before the launch, each outside what its setting accepts: too small, too
  // large or, for the on/off value, neither 0 nor 1.
  store->SetInt("MouseSensitivity", 0);
  store->SetInt("InvertLook", 2);
  store->SetInt("FieldOfView", 170);
  store->SetInt("MasterVolume", -5);
  store->SetInt("FrameRateCap", 100000);
  Launch level("Gameplay", store);
  ASSERT_TRUE(level.world);
  // A further second of frames, so a complaint repeated on each read would show up in the count of
  // log lines below.
  level.Seconds(1);
  EXPECT_FLOAT_EQ(Camera::main()->fieldOfView, 65);
  EXPECT_FLOAT_EQ(level.listenerVolume(), 1);
  EXPECT_EQ(level.targetFrameRate(), 20);
  PlayerInput& input = *level.world->FindObjectOfType<PlayerInput>();
  EXPECT_FLOAT_EQ(input.mouseSensitivity, 0.15f);
  EXPECT_FALSE(input.invertLookY);
  for (const char* key : {"MouseSensitivity", "InvertLook", "FieldOfView", "MasterVolume", "FrameRateCap"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(level.LogLinesWith(std::string(key) + " holds "), 1) << "said in one line";
  }
  EXPECT_EQ(store->GetInt("FieldOfView"), 170) << "the player's file is left as it is";
  // The panel shows what plays, and a step from there stores a value inside the range.
  level.Press(Key::Escape);
  level.ClickOn("HUD/Pause Panel/Settings Button");
  EXPECT_EQ(level.Label("Settings/Panel/Box/Field Of View/Value"), "65");
  level.ClickOn("Settings/Panel/Box/Field Of View/More");
  // The step starts from the 65 that plays, not from the 170 in the store, and only now is the
  // stored value replaced.
  EXPECT_EQ(store->GetInt("FieldOfView"), 70);
}

}  // namespace
}  // namespace wf
