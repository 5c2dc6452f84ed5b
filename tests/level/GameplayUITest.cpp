// The gameplay HUD over real frames: the claw overlay's fade in game time, the delayed end panels under
// pause, the ammunition sliders following the held weapon, the win panel's labels and the pick-up
// button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level/GameplayUI.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/WeaponItem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace wf {
namespace {

// The length of one step, 20 to the second; the frame counts in the tests below are worked out
// from it.
constexpr float kFrame = 0.05f;

// Counts how often its object is shown.
class ShowCounter : public Component {
 public:
  int shown = 0;
  // An object created active counts once before Start hides it, so a test compares with a count
  // taken after the first step, not with zero.
  void OnEnable() override { ++shown; }
};

// A HUD canvas with every widget the HUD writes, all shown, as a scene would have them before Start.
struct Hud {
  // The world owns the objects and components behind the pointers below, so it must outlive the
  // Hud.
  World& world;
  GameplayUI* ui = nullptr;
  SceneObject* button = nullptr;
  Image* claw = nullptr;
  Slider* clip = nullptr;
  Slider* reserve = nullptr;

  // Without sliders, clip and reserve stay null and the HUD's two slider slots stay unset, leaving
  // a test to wire just one of them.
  explicit Hud(World& w, bool withSliders = true) : world(w) {
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    auto widget = [&](const char* name) -> SceneObject& { return world.CreateObject(name, canvas); };
    ui = &canvas.AddComponent<GameplayUI>();
    button = &widget("PickupButton");
    button->AddComponent<ShowCounter>();
    ui->pickupButtonObj = button;
    claw = &widget("Claws").AddComponent<Image>();
    // Three different channels let a test see that a fade leaves the color alone, and an alpha of
    // 0.5 shows that a hit starts again from full.
    claw->color = Color{0.8f, 0.1f, 0.2f, 0.5f};
    ui->clawDamageScreen = claw;
    ui->playerHealthBar = &widget("PlayerHealth").AddComponent<Image>();
    ui->gorillaHealthBar = &widget("GorillaHealth").AddComponent<Image>();
    ui->pauseMenu = &widget("Pause");
    ui->gameoverMenu = &widget("GameOver");
    ui->levelupMenu = &widget("Win");
    if (withSliders) {
      clip = &widget("Clip").AddComponent<Slider>();
      reserve = &widget("Reserve").AddComponent<Slider>();
      ui->currentClipSlider = clip;
      ui->bulletsLeftSlider = reserve;
    }
    ui->modeText = &widget("Mode").AddComponent<Text>();
    ui->animalKillsText = &widget("Animals").AddComponent<Text>();
    ui->gorillaKillsText = &widget("Gorillas").AddComponent<Text>();
    ui->rewardText = &widget("Reward").AddComponent<Text>();
  }
};

TEST(GameplayUI, StartHidesThePanelsTheOverlayAndThePickupButton) {
  World world;
  Hud hud(world);
  // Start runs within this first step, so the widgets are still shown until it has been taken.
  world.Step(kFrame);
  EXPECT_FALSE(hud.button->activeSelf());
  EXPECT_FALSE(hud.claw->object().activeSelf());
  EXPECT_FALSE(hud.ui->pauseMenu->activeSelf());
  EXPECT_FALSE(hud.ui->gameoverMenu->activeSelf());
  EXPECT_FALSE(hud.ui->levelupMenu->activeSelf());
  hud.ui->TriggerPauseMenu(true);
  EXPECT_TRUE(hud.ui->pauseMenu->activeSelf());
  hud.ui->UpdatePlayerHealthBar(0.25f);
  EXPECT_FLOAT_EQ(hud.ui->playerHealthBar->fillAmount(), 0.25f);
  hud.ui->UpdateGorillaHealthBar(0.75f);
  EXPECT_FLOAT_EQ(hud.ui->gorillaHealthBar->fillAmount(), 0.75f);
}

// Alpha starts at 1 and loses 1 per game second, 0.05 per frame, until it is 0.1 or less. The call
// itself takes the first step, to 0.95; the remaining 0.85 needs about 17 frames, or 0.85 s. Float
// rounding can cost one frame more, which the limits of 0.8 and 0.95 s leave room for.
TEST(GameplayUI, ClawOverlayFadesOverAboutNineTenthsOfASecondOfGameTime) {
  World world;
  Hud hud(world);
  world.Step(kFrame);
  hud.ui->ShowClawDamageScreen();
  ASSERT_TRUE(hud.claw->object().activeSelf());
  EXPECT_LT(hud.claw->color.a, 1.0f) << "the fade's first step runs in the call";
  EXPECT_GT(hud.claw->color.a, 0.9f);

  // Paused: the overlay holds still.
  const float held = hud.claw->color.a;
  // The world keeps stepping at scale 0, so these 20 frames show that the fade counts game time
  // and not frames.
  world.time().timeScale = 0;
  for (int i = 0; i < 20; ++i)
    world.Step(kFrame);
  EXPECT_FLOAT_EQ(hud.claw->color.a, held);
  EXPECT_TRUE(hud.claw->object().activeSelf());
  world.time().timeScale = 1;

  float gameSeconds = 0, last = held;
  // The limit of 3 s turns a fade that never ends into a failed check instead of an endless loop.
  while (hud.claw->object().activeSelf() && gameSeconds < 3) {
    world.Step(kFrame);
    gameSeconds += kFrame;
    // The frame that hides the overlay is left out here; its final alpha is checked after the
    // loop.
    if (!hud.claw->object().activeSelf()) break;
    EXPECT_LT(hud.claw->color.a, last);
    last = hud.claw->color.a;
    // Red, green and blue stay what the overlay had.
    EXPECT_FLOAT_EQ(hud.claw->color.r, 0.8f);
    EXPECT_FLOAT_EQ(hud.claw->color.g, 0.1f);
    EXPECT_FLOAT_EQ(hud.claw->color.b, 0.2f);
  }
  EXPECT_FALSE(hud.claw->object().activeSelf());
  EXPECT_GE(gameSeconds, 0.8f);
  EXPECT_LE(gameSeconds, 0.95f);
  EXPECT_LE(hud.claw->color.a, 0.1f + 1e-5f);
  // The fade stops at the first step that reaches 0.1, so it can undershoot by less than one
  // frame's 0.05.
  EXPECT_GT(hud.claw->color.a, 0.1f - kFrame - 1e-5f);
}

TEST(GameplayUI, ASecondClawHitRestartsTheOverlayButTheFirstFadeStillHidesIt) {
  World world;
  Hud hud(world);
  world.Step(kFrame);
  // After this call alpha is 0.95, and ten frames take off another 0.5, which gives the 0.45 named
  // below.
  hud.ui->ShowClawDamageScreen();
  for (int i = 0; i < 10; ++i)
    world.Step(kFrame);  // half a second: the first fade is near alpha 0.45
  EXPECT_LT(hud.claw->color.a, 0.6f);
  hud.ui->ShowClawDamageScreen();
  EXPECT_GT(hud.claw->color.a, 0.9f) << "set back to full and faded one step by the second fade";
  // The second hit does not cancel the first fade: both routines now write the same overlay.
  EXPECT_EQ(world.runningRoutineCount(), 2u);

  // The first fade ends about 0.4 s later and hides the overlay although the second one is young.
  int framesToHide = 0;
  while (hud.claw->object().activeSelf() && framesToHide < 40) {
    world.Step(kFrame);
    ++framesToHide;
  }
  // The first fade has to go from 0.45 to 0.1, about 7 frames. It counts its own alpha, so the
  // second hit's reset to full does not prolong it.
  EXPECT_GE(framesToHide, 7);
  EXPECT_LE(framesToHide, 10);
  EXPECT_EQ(world.runningRoutineCount(), 1u);

  // The second fade goes on writing the hidden overlay until its own end.
  const float whenHidden = hud.claw->color.a;
  int framesToEnd = 0;
  while (world.runningRoutineCount() > 0 && framesToEnd < 40) {
    world.Step(kFrame);
    ++framesToEnd;
    // The second fade changes only the color; it does not show the overlay again.
    EXPECT_FALSE(hud.claw->object().activeSelf());
  }
  EXPECT_EQ(world.runningRoutineCount(), 0u);
  // Counted from the second hit, its fade takes the full 17 or so frames from 0.95 to 0.1, however
  // early the overlay was hidden.
  EXPECT_GE(framesToHide + framesToEnd, 16);
  EXPECT_LE(framesToHide + framesToEnd, 19);
  EXPECT_LT(hud.claw->color.a, whenHidden);
  EXPECT_LE(hud.claw->color.a, 0.1f + 1e-5f);
}

TEST(GameplayUI, EndPanelsShowTwoGameSecondsAfterTheirTriggerAndPausingDelaysThem) {
  struct Case {
    const char* name;
    void (*trigger)(GameplayUI&);
    SceneObject* (*panel)(GameplayUI&);
  };
  // Lambdas without captures convert to plain function pointers, so one table can hold both
  // triggers and panels.
  const Case cases[] = {
      {"GameOver", [](GameplayUI& ui) { ui.TriggerGameOverMenu(false); },
       [](GameplayUI& ui) { return ui.gameoverMenu.Get(); }},
      {"Win", [](GameplayUI& ui) { ui.TriggerGameWinMenu(); },
       [](GameplayUI& ui) { return ui.levelupMenu.Get(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    Hud hud(world);
    world.Step(kFrame);
    c.trigger(*hud.ui);
    // Each trigger waits on its own, and the routine count of 0 at the end shows that both waits
    // have finished.
    c.trigger(*hud.ui);  // a second trigger shows the same panel once more, no harm
    SceneObject* panel = c.panel(*hud.ui);
    for (int i = 0; i < 20; ++i)
      world.Step(kFrame);  // 1 s
    EXPECT_FALSE(panel->activeSelf());
    world.time().timeScale = 0;  // paused for 3 real seconds
    for (int i = 0; i < 60; ++i)
      world.Step(kFrame);
    EXPECT_FALSE(panel->activeSelf());
    world.time().timeScale = 1;
    // 20 + 18 frames make 1.9 s and three more make 2.05 s. Checking on both sides of 2 s, not at
    // it, keeps the sum of many 0.05 steps from deciding the result.
    for (int i = 0; i < 18; ++i)
      world.Step(kFrame);  // 1.9 s of game time in all
    EXPECT_FALSE(panel->activeSelf());
    for (int i = 0; i < 3; ++i)
      world.Step(kFrame);  // 2.05 s
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(world.runningRoutineCount(), 0u);
    EXPECT_FALSE(hud.ui->pauseMenu->activeSelf()) << "nothing else changes";
  }
}

TEST(GameplayUI, AmmunitionSlidersFollowTheFirstActiveWeaponAndKeepTheirValuesWithNone) {
  World world;
  Hud hud(world);
  auto weapon = [&](const char* name, int clipSize, int clip, int reserve, int reserveMax) -> WeaponItem& {
    WeaponItem& item = world.CreateObject(name).AddComponent<WeaponItem>();
    item.clipSize = clipSize;
    item.clipAmmo = clip;
    item.reserveAmmo = reserve;
    item.reserveAmmoMax = reserveMax;
    item.autoReload = false;
    return item;
  };
  WeaponItem& pistol = weapon("Pistol", 12, 7, 40, 96);
  WeaponItem& rifle = weapon("Rifle", 30, 21, 150, 240);
  // The pistol is created first but inactive, so the sliders must pass over it and show the rifle.
  pistol.object().SetActive(false);
  world.Step(kFrame);
  EXPECT_FLOAT_EQ(hud.clip->maxValue(), 30);
  EXPECT_FLOAT_EQ(hud.clip->value(), 21);
  EXPECT_FLOAT_EQ(hud.reserve->maxValue(), 240);
  EXPECT_FLOAT_EQ(hud.reserve->value(), 150);

  rifle.clipAmmo = 3;
  // The clip is read again each frame; nothing tells the HUD about the change.
  world.Step(kFrame);
  EXPECT_FLOAT_EQ(hud.clip->value(), 3);

  // A switch: only the held weapon's model is active.
  rifle.object().SetActive(false);
  pistol.object().SetActive(true);
  world.Step(kFrame);
  EXPECT_FLOAT_EQ(hud.clip->maxValue(), 12);
  EXPECT_FLOAT_EQ(hud.clip->value(), 7);
  EXPECT_FLOAT_EQ(hud.reserve->maxValue(), 96);
  EXPECT_FLOAT_EQ(hud.reserve->value(), 40);

  // Empty hands: the last values stay.
  pistol.object().SetActive(false);
  // Changed while the pistol is inactive: the slider staying at 7 shows that a weapon that is not
  // held is no longer read.
  pistol.clipAmmo = 1;
  world.Step(kFrame);
  EXPECT_FLOAT_EQ(hud.clip->value(), 7);
  EXPECT_FLOAT_EQ(hud.reserve->value(), 40);
}

TEST(GameplayUI, WithOneSliderMissingTheOtherIsLeftAlone) {
  World world;
  Hud hud(world, /*withSliders=*/false);
  Slider& reserve = world.CreateObject("Reserve").AddComponent<Slider>();
  // Values that differ from the weapon's would reveal any write to the slider.
  reserve.SetMaxValue(5);
  reserve.SetValue(2);
  hud.ui->bulletsLeftSlider = &reserve;
  // An active weapon must exist here, or the slider would keep its values simply because there was
  // nothing to show.
  world.CreateObject("Rifle").AddComponent<WeaponItem>();
  world.Step(kFrame);
  EXPECT_FLOAT_EQ(reserve.maxValue(), 5);
  EXPECT_FLOAT_EQ(reserve.value(), 2);
}

TEST(GameplayUI, WinInfoNamesTheModeAndWritesPlainNumbers) {
  struct Case {
    int mode;
    const char* name;
  };
  // Only 0 and 1 have names of their own; any other mode in the table, 5 and -1 included, reads
  // "Hard".
  const Case cases[] = {{0, "Easy"}, {1, "Medium"}, {2, "Hard"}, {5, "Hard"}, {-1, "Hard"}};
  World world;
  Hud hud(world);
  world.Step(kFrame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The animal count changes with the mode, from 11 for -1 to 17 for 5, so a label left over
    // from the previous case in this shared world would be noticed.
    hud.ui->UpdateGameWinInfo(c.mode, 12 + c.mode, 3, 1450);
    EXPECT_EQ(hud.ui->modeText->text, c.name);
    EXPECT_EQ(hud.ui->animalKillsText->text, std::to_string(12 + c.mode));
    EXPECT_EQ(hud.ui->gorillaKillsText->text, "3");
    EXPECT_EQ(hud.ui->rewardText->text, "1450");
  }
  EXPECT_FALSE(hud.ui->levelupMenu->activeSelf()) << "the labels fill while the panel is hidden";
}

TEST(GameplayUI, PickupButtonChangesOnlyWhenAskedForTheOtherState) {
  World world;
  Hud hud(world);
  world.Step(kFrame);
  auto& counter = *hud.button->GetComponent<ShowCounter>();
  // The baseline, since the button was already shown once before Start hid it.
  const int shownAtStart = counter.shown;
  hud.ui->TriggerPickupButton(true);
  hud.ui->TriggerPickupButton(true);
  EXPECT_TRUE(hud.button->activeSelf());
  // Two requests for the same state add one showing, not two.
  EXPECT_EQ(counter.shown, shownAtStart + 1);
  hud.ui->TriggerPickupButton(false);
  hud.ui->TriggerPickupButton(false);
  EXPECT_FALSE(hud.button->activeSelf());
  hud.ui->TriggerPickupButton(true);
  EXPECT_EQ(counter.shown, shownAtStart + 2);
}

TEST(GameplayUI, ThePlayerAvatarsCallsReachTheHud) {
  World world;
  Hud hud(world);
  // The test does not connect the two: the avatar's calls have to find the HUD through the world.
  PlayerAvatar& avatar = world.CreateObject("Player").AddComponent<PlayerAvatar>();
  world.Step(kFrame);
  EXPECT_FLOAT_EQ(hud.ui->playerHealthBar->fillAmount(), 1);

  // The hit shows the health from before it; the after-update step shows the new one.
  avatar.TakeHit(30, nullptr, false);
  EXPECT_FLOAT_EQ(hud.ui->playerHealthBar->fillAmount(), 1);
  world.Step(kFrame);
  // 30 damage takes the bar from 1 to 0.7, so full health is 100.
  EXPECT_FLOAT_EQ(hud.ui->playerHealthBar->fillAmount(), 0.7f);

  avatar.TogglePause();
  EXPECT_TRUE(hud.ui->pauseMenu->activeSelf());
  EXPECT_FLOAT_EQ(world.time().timeScale, 0);
  // Time has to run again before the fatal hit below, because the game over panel waits in game
  // time.
  avatar.TogglePause();
  EXPECT_FALSE(hud.ui->pauseMenu->activeSelf());
  EXPECT_FLOAT_EQ(world.time().timeScale, 1);

  // With 70 health left, 80 damage is fatal.
  avatar.TakeHit(80, nullptr, false);
  world.Step(kFrame);
  EXPECT_FALSE(hud.ui->gameoverMenu->activeSelf());
  // 41 frames are 2.05 s, just past the panel's delay of two game seconds; the check before the
  // loop shows that it does not appear at once.
  for (int i = 0; i < 41; ++i)
    world.Step(kFrame);
  EXPECT_TRUE(hud.ui->gameoverMenu->activeSelf());
}

}  // namespace
}  // namespace wf
