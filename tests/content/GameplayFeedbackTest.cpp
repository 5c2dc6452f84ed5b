// What the bundled Gameplay scene draws beside its HUD, seen over real frames: a creature's bite
// flashes the red vignette and puts the damage marker on the side the creature stands, and both fade
// once the bites stop.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "creatures/AIHealthManager.h"
#include "level/AnimalSpawnManager.h"
#include "level/DamageIndicator.h"
#include "level/LevelManager.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"

namespace wf {
namespace {

constexpr float kDt = 1.0f / 60;

class GameplayFeedback : public ::testing::Test {
 protected:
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

  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kDt)
      world_.Step(kDt);
  }

  // Steps until `done` holds; false after `limit` seconds without it.
  template <class F>
  bool RunUntil(F done, float limit) {
    for (float t = 0; t < limit; t += kDt) {
      if (done()) return true;
      world_.Step(kDt);
    }
    return done();
  }

  SceneObject* FirstAttacker() {
    for (const Ref<SceneObject>& ref : spawner_->attackersOfCurrentWave)
      if (SceneObject* o = ref.Get()) return o;
    return nullptr;
  }

  World world_;
  LevelManager* level_ = nullptr;
  AnimalSpawnManager* spawner_ = nullptr;
  PlayerAvatar* player_ = nullptr;
  DamageIndicator* indicator_ = nullptr;
};

struct Side {
  std::string name;
  float right, ahead;      // where the attacker stands, in the view's right and forward directions
  float markerX, markerY;  // the expected sign of the marker's offset from the screen's centre
};

void PrintTo(const Side& side, std::ostream* out) {
  *out << side.name;
}

class DamageMarker : public GameplayFeedback, public ::testing::WithParamInterface<Side> {};

TEST_P(DamageMarker, ABitePointsTheMarkerAtTheAttackersSideAndBothFadeAfterwards) {
  const Side side = GetParam();
  Image* vignette = indicator_->vignette.Get();
  Image* marker = indicator_->marker.Get();
  ASSERT_TRUE(vignette && marker && Camera::main());
  ASSERT_TRUE(RunUntil([&] { return level_->currentLevel >= 1; }, 1.0f));
  world_.Step(kDt);
  EXPECT_FLOAT_EQ(vignette->color.a, 0) << "clear before any hit";
  EXPECT_FALSE(marker->object().activeSelf());

  SceneObject* attacker = FirstAttacker();
  ASSERT_TRUE(attacker);
  const Transform& view = Camera::main()->transform();
  Vec3 forward = view.Forward(), right = view.Right();
  forward.y = right.y = 0;
  const Vec3 at = player_->transform().position() + Normalized(right) * (1.6f * side.right) +
                  Normalized(forward) * (1.6f * side.ahead);
  attacker->transform().SetPosition(at);
  const float before = player_->lifePoints;
  ASSERT_TRUE(RunUntil([&] { return player_->lifePoints < before; }, 3.0f))
      << attacker->name() << " never bit";
  world_.Step(kDt);

  EXPECT_GT(vignette->color.a, 0.1f);
  ASSERT_TRUE(marker->object().activeInHierarchy());
  const Vec2 offset = marker->GetComponent<UiRect>()->anchoredPosition;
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

}  // namespace
}  // namespace wf
