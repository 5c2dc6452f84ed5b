// The first minutes of the bundled Gameplay level as a newcomer plays them, run for real frames from
// the scene as the menu starts it: a player who stands still where the level puts them sees the first
// attacker on screen before anything bites.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "creatures/AIHealthManager.h"
#include "level/AnimalSpawnManager.h"
#include "level/LevelManager.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerInput.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/sim/RunSetup.h"

namespace wf {
namespace {

constexpr float kDt = 0.05f;
constexpr float kAspect = 960.0f / 540.0f;  // the game's canvas

struct Level {
  Level(int mode, uint64_t seed) {
    RunSetup setup;
    setup.prefsInMemory = true;
    setup.scene = "Gameplay";
    setup.seed = seed;
    setup.beforeScene = [mode](World& w) { w.GetSystem<Preferences>().SetInt("Mode", mode); };
    Diagnostics diagnostics;
    world = StartRun(setup, diagnostics);
    EXPECT_TRUE(world) << diagnostics.ToString();
    if (world) world->FindObjectOfType<PlayerInput>()->readDevices = false;  // the player stands still
  }
  std::unique_ptr<World> world;
};

// Whether `target` is inside the main camera's picture and nothing but itself is nearer along the
// line from the eye to the middle of its body.
bool OnScreen(const SceneObject& target) {
  const Camera* camera = Camera::main();
  const Collider* body = target.GetComponentInChildren<Collider>();
  if (!camera || !body) return false;
  const Transform& eye = camera->transform();
  const Vec3 toTarget = body->bounds().center - eye.position();
  const float ahead = glm::dot(toTarget, eye.Forward());
  if (ahead <= 0) return false;
  const float tanHalf = std::tan(glm::radians(camera->fieldOfView * 0.5f));
  if (std::abs(glm::dot(toTarget, eye.Right())) > ahead * tanHalf * kAspect ||
      std::abs(glm::dot(toTarget, eye.Up())) > ahead * tanHalf)
    return false;
  const PlayerAvatar* avatar = camera->GetComponentInParent<PlayerAvatar>();
  const SceneObject* player = avatar ? &avatar->object() : nullptr;
  for (const RaycastHit& hit : Physics::RaycastAllByDistance(eye.position(), toTarget, glm::length(toTarget),
                                                             kAllLayers, QueryTriggers::Ignore)) {
    const Transform& t = hit.collider->transform();
    if (player && t.IsChildOf(player->transform())) continue;
    return &t == &target.transform() || t.IsChildOf(target.transform());
  }
  return true;
}

TEST(GameplayOpening, APlayerStandingStillOnMediumSeesTheFirstAttackerBeforeItBites) {
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Level level(1, seed);
    ASSERT_TRUE(level.world);
    World& world = *level.world;
    PlayerAvatar& player = *world.FindObjectOfType<PlayerAvatar>();
    AnimalSpawnManager& spawner = *world.FindObjectOfType<AnimalSpawnManager>();
    const size_t allPoints = spawner.spawnPoints.size();
    float seenAt = -1, bittenAt = -1;
    const float startLife = player.lifePoints;
    for (float t = 0; t < 60 && bittenAt < 0; t += kDt) {
      world.Step(kDt);
      if (player.lifePoints < startLife) bittenAt = t;
      if (seenAt < 0)
        for (const Ref<SceneObject>& attacker : spawner.attackersOfCurrentWave)
          if (SceneObject* a = attacker.Get();
              a && a->GetComponent<AIHealthManager>()->isAlive && OnScreen(*a))
            seenAt = t;
    }
    EXPECT_EQ(world.FindObjectOfType<LevelManager>()->currentLevel, 1);
    EXPECT_GE(seenAt, 0) << "no attacker of the first wave was ever on screen";
    if (bittenAt >= 0) {
      EXPECT_LT(seenAt, bittenAt) << "bitten at " << bittenAt << " s";
    }
    EXPECT_EQ(spawner.spawnPoints.size(), allPoints) << "later waves come from every spawn point again";
  }
}

}  // namespace
}  // namespace wf
