// The bundled Gameplay scene for real frames, listened to through the audio system: the music loops at
// its own volume from the first frame, and the creatures are heard through their AIAudioManager as the
// content binds it: an attacker's bite from its attack animation, a hurt at each hit and a death cry
// at the kill from their health event lists. The hits are the armed allies' shots. Nothing plays aloud
// here, so the clips heard are never made.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "creatures/AIHealthManager.h"
#include "creatures/GorillaAI.h"
#include "creatures/StatesData.h"
#include "level/AnimalSpawnManager.h"
#include "level/LevelManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"
#include "scene/AIAudioManager.h"
#include "scene/BGMPlayer.h"

namespace wf {
namespace {

constexpr float kDt = 1.0f / 60;

class GameplaySounds : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.assets().SetRoot(WF_SOURCE_DIR "/assets");
    Diagnostics diagnostics;
    ASSERT_TRUE(world_.scenes().LoadNow("scenes/Gameplay.json", diagnostics)) << diagnostics.ToString();
    player_ = world_.FindObjectOfType<PlayerAvatar>();
    ASSERT_NE(player_, nullptr);
  }

  // One frame; then every voice the creatures' sources started in it, once each.
  void Step() {
    world_.Step(kDt);
    for (AIAudioManager* creature : world_.FindObjectsOfType<AIAudioManager>(true)) {
      AudioSource* source = creature->audioSource.Get();
      if (!source) continue;
      std::vector<AudioVoice> voices;
      source->CollectVoices(voices);
      for (const AudioVoice& voice : voices) {
        if (!seen_.insert(voice.id).second) continue;
        const std::string& clip = voice.clip->name();
        ++heard_[clip];
        ++heardFrom_[creature->object().name()][clip];
        SCOPED_TRACE(creature->object().name() + " " + clip);
        EXPECT_EQ(voice.gain, creature->volume) << "a creature is heard at its own cap";
        EXPECT_TRUE(voice.spatial) << "creatures are heard where they are";
        EXPECT_FALSE(voice.clip->rendered()) << "nothing here plays aloud, so no clip's samples are made";
        // The death cry is clip 0: no random pick may play it, so only the dead cry out.
        if (clip == "death_cry") {
          EXPECT_FALSE(creature->GetComponent<AIHealthManager>()->isAlive);
          EXPECT_TRUE(criedOut_.insert(&creature->object()).second) << "a creature dies once";
        }
      }
    }
  }

  World world_;
  PlayerAvatar* player_ = nullptr;
  std::set<uint64_t> seen_;
  std::map<std::string, int> heard_;                             // by clip name
  std::map<std::string, std::map<std::string, int>> heardFrom_;  // by creature, then clip
  std::set<const SceneObject*> criedOut_;
};

TEST_F(GameplaySounds, TheMusicLoopsAtItsOwnVolumeFromTheFirstFrame) {
  Step();
  SceneObject* music = world_.Find("Music");
  ASSERT_NE(music, nullptr);
  const BGMPlayer* player = music->GetComponent<BGMPlayer>();
  ASSERT_NE(player, nullptr);
  std::vector<AudioVoice> voices;
  music->GetComponent<AudioSource>()->CollectVoices(voices);
  ASSERT_EQ(voices.size(), 1u);
  bool listed = false;
  for (const auto& track : player->bgmList)
    listed = listed || track == voices[0].clip;
  EXPECT_TRUE(listed) << voices[0].clip->name() << " is one of the level's tracks";
  EXPECT_TRUE(voices[0].loop);
  EXPECT_FALSE(voices[0].spatial);
  EXPECT_EQ(voices[0].gain, player->volume);
  EXPECT_LT(player->volume, 1.0f) << "the music sits under the effects";
}

TEST_F(GameplaySounds, ACreatureIsHeardBitingThePlayerThenHurtAndDyingUnderTheAlliesFire) {
  const LevelManager* level = world_.FindObjectOfType<LevelManager>();
  const AnimalSpawnManager* spawner = world_.FindObjectOfType<AnimalSpawnManager>();
  while (level->currentLevel < 1 && world_.time().time < 2)
    Step();
  ASSERT_EQ(level->currentLevel, 1);
  SceneObject* attacker = nullptr;
  for (const Ref<SceneObject>& animal : spawner->attackersOfCurrentWave)
    if (animal) attacker = animal.Get();
  ASSERT_NE(attacker, nullptr);
  // Brought beside the player, so its lunge and bite come from its own template and controller.
  attacker->transform().SetPosition(player_->transform().position() + Vec3(1.6f, 0, 0));
  for (int frame = 0; frame < 60 * 3; ++frame)
    Step();
  EXPECT_GT(heard_["bite"], 0) << attacker->name() << " bit unheard";
  EXPECT_LT(player_->lifePoints, player_->maxLifePoints) << "the bite heard is the bite that landed";

  // The allies follow the player and shoot the wave: hits and kills, each heard.
  for (int frame = 0; frame < 60 * 60 && (heard_["hurt"] == 0 || heard_["death_cry"] == 0); ++frame)
    Step();
  EXPECT_GT(heard_["hurt"], 0);
  EXPECT_GT(heard_["death_cry"], 0);
}

TEST_F(GameplaySounds, TheBossIsHeardStrikingLeapingHurtAndDyingInTheFullFight) {
  LevelManager* level = world_.FindObjectOfType<LevelManager>();
  GorillaAI* boss = world_.FindObjectOfType<GorillaAI>(true);
  ASSERT_TRUE(level && boss);
  player_->maxLifePoints = player_->lifePoints = 1e9f;  // the fight goes on for the whole test
  Step();                                               // the managers start
  level->SetupGorillaFight(level->gorillaFullFightStateData);
  const std::string name = boss->object().name();
  for (int frame = 0; frame < 60 * 60; ++frame) {
    Step();
    const auto& heard = heardFrom_[name];
    if (heard.count("growl") && heard.count("roar") && heard.count("hurt")) break;
  }
  EXPECT_GT(heardFrom_[name]["growl"], 0) << "a blow from the attack animation";
  EXPECT_GT(heardFrom_[name]["roar"], 0) << "a leap's take-off";
  EXPECT_GT(heardFrom_[name]["hurt"], 0) << "the allies' hits";
  EXPECT_EQ(heardFrom_[name]["death_cry"], 0);
  // The last hit, as a weapon deals it; the cry comes from the boss's own OnDie list.
  AIHealthManager* health = boss->GetComponent<AIHealthManager>();
  health->GetDamage(health->health);
  Step();
  EXPECT_EQ(heardFrom_[name]["death_cry"], 1);
}

}  // namespace
}  // namespace wf
