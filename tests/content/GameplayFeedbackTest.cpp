// What the bundled Gameplay scene draws beside its HUD, seen over real frames: a creature's bite
// flashes the red vignette and puts the damage marker on the side the creature stands, and both fade
// once the bites stop; the player's shots show the hit marker, the killing shot the kill marker, and
// the kill's reward pops up beside the crosshair while the coin balance counts it; the level's start
// shows the "WAVE 1" banner for a moment.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/PreferenceManager.h"
#include "creatures/AIHealthManager.h"
#include "creatures/AnimalAI.h"
#include "level/AnimalSpawnManager.h"
#include "level/CoinPopup.h"
#include "level/DamageIndicator.h"
#include "level/HitMarker.h"
#include "level/LevelManager.h"
#include "level/WaveBanner.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerInput.h"
#include "platform/nav/NavAgent.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "support/BundledRun.h"

namespace wf {
namespace {

// Plays the bundled scene in fixed steps of a sixtieth of a second and reads the feedback widgets'
// own state (alpha, active flags, offsets, text) instead of drawn pixels. The fixture loads the
// scene and looks up the components that the tests share. Each test then forces a situation, by
// moving an attacker, placing a bear or scripting the fire input, and steps the world until the
// gameplay reacts before it looks at the widgets. Baselines such as life and coins are taken
// before the event, because the checks compare against them.
constexpr float kDt = 1.0f / 60;

class GameplayFeedback : public ::testing::Test {
 protected:
  // The asset root has to be set before the load, since the scene is named relative to it. A fatal
  // failure here makes gtest skip the test body, so the tests use the four pointers without
  // checking them again.
  void SetUp() override {
    world_.assets().SetRoot(WF_SOURCE_DIR "/assets");
    Diagnostics diagnostics;
    ASSERT_TRUE(world_.scenes().LoadNow("scenes/Gameplay.json", diagnostics)) << diagnostics.ToString();
    level_ = world_.FindObjectOfType<LevelManager>();
    spawner_ = world_.FindObjectOfType<AnimalSpawnManager>();
    player_ = world_.FindObjectOfType<PlayerAvatar>();
    indicator_ = world_.FindObjectOfType<DamageIndicator>();
    ASSERT_TRUE(level_ && spawner_ && player_ && indicator_);
  }

  // Time is summed in float, so the number of frames can be one off from `seconds` times 60.
  // Callers should leave a margin and not count on an exact frame.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kDt)
      world_.Step(kDt);
  }

  // Steps until `done` holds; false after `limit` seconds without it.
  template <class F>
  bool RunUntil(F done, float limit) {
    return test::StepUntil(world_, done, limit, kDt);
  }

  // Refs whose object is gone resolve to null and are passed over. The result is null when no
  // attacker is left, and a dead attacker whose object still exists can be returned.
  SceneObject* FirstAttacker() {
    for (const Ref<SceneObject>& ref : spawner_->attackersOfCurrentWave)
      if (SceneObject* o = ref.Get()) return o;
    return nullptr;
  }

  // The world owns the scene, and the pointers below only borrow from it. gtest builds a new
  // fixture for each test, so no state carries over from one test to the next.
  World world_;
  LevelManager* level_ = nullptr;
  AnimalSpawnManager* spawner_ = nullptr;
  PlayerAvatar* player_ = nullptr;
  DamageIndicator* indicator_ = nullptr;
};

// `right` and `ahead` are scaled by 1.6 m in the test. Behind, for example, is (0, -1): 1.6 m at
// the player's back, with the marker expected more than 50 units below the centre. A `markerX` of
// 0 demands an offset near the centre, while a `markerY` of 0 leaves the height unchecked.
struct Side {
  std::string name;
  float right, ahead;      // where the attacker stands, in the view's right and forward directions
  float markerX, markerY;  // the expected sign of the marker's offset from the screen's centre
};

// gtest finds this overload through the argument's namespace and prints the case's name on failure
// instead of the raw bytes of the struct.
void PrintTo(const Side& side, std::ostream* out) {
  *out << side.name;
}

class DamageMarker : public GameplayFeedback, public ::testing::WithParamInterface<Side> {};

TEST_P(DamageMarker, ABitePointsTheMarkerAtTheAttackersSideAndBothFadeAfterwards) {
  const Side side = GetParam();
  Image* vignette = indicator_->vignette.Get();
  Image* marker = indicator_->marker.Get();
  ASSERT_TRUE(vignette && marker && Camera::main());
  // Attackers come with a wave, so the level must have started before one can be picked.
  ASSERT_TRUE(RunUntil([&] { return level_->currentLevel >= 1; }, 1.0f));
  world_.Step(kDt);
  EXPECT_FLOAT_EQ(vignette->color.a, 0) << "clear before any hit";
  EXPECT_FALSE(marker->object().activeSelf());

  SceneObject* attacker = FirstAttacker();
  ASSERT_TRUE(attacker);
  const Transform& view = Camera::main()->transform();
  Vec3 forward = view.Forward(), right = view.Right();
  // Without the height, a view tilted up or down would still place the attacker level with the
  // player, and normalising afterwards keeps the distance at 1.6 m.
  forward.y = right.y = 0;
  const Vec3 at = player_->transform().position() + Normalized(right) * (1.6f * side.right) +
                  Normalized(forward) * (1.6f * side.ahead);
  attacker->transform().SetPosition(at);
  // Read after the move and just before the wait, so that only a later loss of life counts as the
  // bite.
  const float before = player_->lifePoints;
  ASSERT_TRUE(RunUntil([&] { return player_->lifePoints < before; }, 3.0f))
      << attacker->name() << " never bit";
  world_.Step(kDt);

  EXPECT_GT(vignette->color.a, 0.1f);
  ASSERT_TRUE(marker->object().activeInHierarchy());
  const Vec2 offset = marker->GetComponent<UiRect>()->anchoredPosition;
  // Multiplying by the expected sign lets one comparison serve both sides: for Left, an offset of
  // -80 times -1 gives 80, which passes, while +80 would give -80 and fail.
  if (side.markerX != 0) {
    EXPECT_GT(offset.x * side.markerX, 50) << "x " << offset.x;
  } else {
    EXPECT_LT(std::abs(offset.x), 50) << "x " << offset.x;
  }
  if (side.markerY != 0) {
    EXPECT_GT(offset.y * side.markerY, 50) << "y " << offset.y;
  }

  // Once the attacker is dead the bites stop and the feedback clears.
  attacker->GetComponent<AIHealthManager>()->GetDamage(100000);
  Run(2.0f);
  EXPECT_FLOAT_EQ(vignette->color.a, 0);
  EXPECT_FALSE(marker->object().activeSelf());
}

INSTANTIATE_TEST_SUITE_P(GameplayFeedback, DamageMarker,
                         ::testing::Values(Side{"Right", 1, 0, 1, 0}, Side{"Left", -1, 0, -1, 0},
                                           Side{"Behind", 0, -1, 0, -1}),
                         [](const ::testing::TestParamInfo<Side>& info) { return info.param.name; });

// Three stages run on one bear: the first hit, the killing shot, then fire into the body. Their
// order matters, since each stage starts from the markers and the balance that the one before
// left.
TEST_F(GameplayFeedback, ShotsShowTheHitMarkerAndTheKillingShotTheKillMarkerAndTheReward) {
  HitMarker* hits = world_.FindObjectOfType<HitMarker>();
  CoinPopup* coins = world_.FindObjectOfType<CoinPopup>();
  PreferenceManager* prefs = world_.FindObjectOfType<PreferenceManager>();
  PlayerInput* input = world_.FindObjectOfType<PlayerInput>();
  ASSERT_TRUE(hits && coins && prefs && input && Camera::main());
  Image* hitMarker = hits->hitMarker.Get();
  Image* killMarker = hits->killMarker.Get();
  Text* balance = coins->balanceText.Get();
  Text* popup = coins->popupText.Get();
  ASSERT_TRUE(hitMarker && killMarker && balance && popup);

  // No waves and no allies: only the player's rifle and one bear standing in its sights.
  level_->SetEnabled(false);
  for (NpcBrain* ally : world_.FindObjectsOfType<NpcBrain>())
    ally->object().SetActive(false);
  world_.Step(kDt);
  Vec3 forward = Camera::main()->transform().Forward();
  forward.y = 0;
  Diagnostics diagnostics;
  std::shared_ptr<Template> bearTemplate =
      world_.assets().LoadTemplate("templates/creatures/bear.json", diagnostics);
  ASSERT_TRUE(bearTemplate) << diagnostics.ToString();
  SceneObject& bear = world_.Instantiate(
      *bearTemplate, player_->transform().position() + Normalized(forward) * 5.0f, IdentityRotation());
  // With its brain and its agent off the bear neither attacks nor walks out of the line of fire.
  bear.GetComponent<AnimalAI>()->SetEnabled(false);
  bear.GetComponent<NavAgent>()->SetEnabled(false);
  AIHealthManager* health = bear.GetComponent<AIHealthManager>();
  world_.Step(kDt);
  // The later checks are relative to this balance, so they hold whatever number of coins the
  // preferences start with.
  const int coinsBefore = prefs->GetPref("TotalCoins");
  EXPECT_EQ(balance->text, std::to_string(coinsBefore));
  EXPECT_FALSE(hitMarker->object().activeSelf());
  EXPECT_FALSE(killMarker->object().activeSelf());

  InputSystem& in = world_.GetSystem<InputSystem>();
  // A scripted value stays in force over the following frames, so the trigger is held until it is
  // set back to 0.
  in.SetScriptedValue("fire", 1);
  ASSERT_TRUE(RunUntil([&] { return health->health < health->maxHealth; }, 3.0f))
      << "the rifle never hit the bear";
  EXPECT_TRUE(hitMarker->object().activeInHierarchy());
  EXPECT_FALSE(killMarker->object().activeSelf());
  EXPECT_FALSE(popup->object().activeSelf()) << "a hit pays nothing";

  ASSERT_TRUE(RunUntil([&] { return !health->isAlive; }, 10.0f)) << "the bear outlived ten seconds of fire";
  in.SetScriptedValue("fire", 0);
  world_.Step(kDt);
  EXPECT_TRUE(killMarker->object().activeInHierarchy());
  EXPECT_FALSE(hitMarker->object().activeSelf());
  // With a reward of 0 the balance check below would pass even if nothing had been paid.
  ASSERT_GT(health->killReward, 0);
  EXPECT_EQ(prefs->GetPref("TotalCoins"), coinsBefore + health->killReward);
  EXPECT_TRUE(popup->object().activeInHierarchy());
  EXPECT_EQ(popup->text, "+" + std::to_string(health->killReward));
  EXPECT_EQ(balance->text, std::to_string(coinsBefore + health->killReward));

  // Shots into the body are no hits: neither marker comes back.
  in.SetScriptedValue("fire", 1);
  // Gathered over every frame, because the marker shows only briefly and a single look at the end
  // could miss it.
  bool markerOnBody = false;
  for (float t = 0; t < 2.0f; t += kDt) {
    world_.Step(kDt);
    markerOnBody = markerOnBody || hitMarker->object().activeSelf();
  }
  in.SetScriptedValue("fire", 0);
  EXPECT_FALSE(markerOnBody) << "a shot into the body flashed the hit marker";
  EXPECT_FALSE(killMarker->object().activeSelf());
  EXPECT_FALSE(popup->object().activeSelf());
  // The balance still holds exactly one reward, so firing on after the death has not paid a second
  // time.
  EXPECT_EQ(balance->text, std::to_string(coinsBefore + health->killReward));
}

TEST_F(GameplayFeedback, TheFirstLevelsStartShowsTheWaveOneBannerForAMoment) {
  WaveBanner* banner = world_.FindObjectOfType<WaveBanner>();
  ASSERT_TRUE(banner && banner->bannerText.Get());
  Text* text = banner->bannerText.Get();
  world_.Step(kDt);
  EXPECT_FALSE(text->object().activeSelf()) << "no banner before the level starts";
  ASSERT_TRUE(RunUntil([&] { return level_->currentLevel >= 1; }, 1.0f));
  world_.Step(kDt);
  EXPECT_TRUE(text->object().activeInHierarchy());
  // The first check ties the text to the level's number, and the second pins that number to 1, so
  // a start at a later level fails too.
  EXPECT_EQ(text->text, "WAVE " + std::to_string(level_->currentLevel));
  EXPECT_EQ(text->text, "WAVE 1");
  // The extra 0.2 s keeps the check clear of the exact frame on which the banner's time runs out.
  Run(banner->showTime + 0.2f);
  EXPECT_FALSE(text->object().activeSelf());
}

}  // namespace
}  // namespace wf
