// A creature's sounds on real frames: a clip by its index, the random choice for an index out of
// range that never picks clip 0, a list too short to choose from, and the volume cap over the game
// manager's sound setting.
#include "scene/AIAudioManager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/GameManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace wf {
namespace {

constexpr float kFrame = 0.05f;

// A creature with `clips` one-second sounds named clip0, clip1, ...
struct Creature {
  explicit Creature(int clips) {
    SceneObject& wolf = world.CreateObject("Wolf");
    source = &wolf.AddComponent<AudioSource>();
    sounds = &wolf.AddComponent<AIAudioManager>();
    for (int i = 0; i < clips; ++i)
      sounds->audioClips.push_back(
          std::make_shared<AudioClip>("clip" + std::to_string(i), std::vector<float>(44100, 0.2f), 44100));
    sounds->volume = 0.6f;
    world.Step(kFrame);
  }
  // How many voices of each clip the output was handed at the end of the last frame.
  std::map<std::string, int> Heard() {
    std::map<std::string, int> out;
    for (const AudioVoice& voice : world.GetSystem<AudioSystem>().voices())
      ++out[voice.clip->name()];
    return out;
  }
  World world;
  AudioSource* source = nullptr;
  AIAudioManager* sounds = nullptr;
};

TEST(AIAudioManager, AClipInRangePlaysOnceOverTheOthersClipZeroIncluded) {
  Creature wolf(3);
  wolf.sounds->PlayAudio(0);
  wolf.sounds->PlayAudio(2);
  wolf.sounds->PlayAudio(2);
  wolf.world.Step(kFrame);
  EXPECT_EQ(wolf.Heard(), (std::map<std::string, int>{{"clip0", 1}, {"clip2", 2}})) << "one-shots overlap";
  for (int i = 0; i < 21; ++i)
    wolf.world.Step(kFrame);
  EXPECT_TRUE(wolf.Heard().empty()) << "each played once, not looped";
}

struct OutOfRange {
  const char* name;
  int index;  // below 0 or not below the count (3)
};

class PlayAudioOutOfRange : public ::testing::TestWithParam<OutOfRange> {};

TEST_P(PlayAudioOutOfRange, PlaysARandomClipOtherThanClipZero) {
  Creature wolf(3);
  for (int i = 0; i < 40; ++i)
    wolf.sounds->PlayAudio(GetParam().index);
  wolf.world.Step(kFrame);
  const auto heard = wolf.Heard();
  EXPECT_EQ(heard.count("clip0"), 0u);
  EXPECT_GT(heard.count("clip1"), 0u) << "every other clip can be drawn";
  EXPECT_GT(heard.count("clip2"), 0u) << "the last clip can be drawn";
  EXPECT_EQ(wolf.source->oneShotCount(), 40);
}

INSTANTIATE_TEST_SUITE_P(Indices, PlayAudioOutOfRange,
                         ::testing::Values(OutOfRange{"MinusOne", -1}, OutOfRange{"EqualToTheCount", 3},
                                           OutOfRange{"FarPastTheEnd", 99}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AIAudioManager, WithFewerThanTwoClipsAnIndexOutOfRangePlaysNothingAndSaysSoOnce) {
  for (int clips : {0, 1}) {
    SCOPED_TRACE(clips);
    Creature wolf(clips);
    for (int index : {-1, clips, 5, -1})
      wolf.sounds->PlayAudio(index);
    wolf.world.Step(kFrame);
    EXPECT_TRUE(wolf.Heard().empty());
    EXPECT_EQ(
        wolf.world.log().Count(
            "AIAudioManager on 'Wolf': a clip index out of range, and no clip besides clip 0 to choose from; "
            "nothing plays"),
        1);
  }
}

TEST(AIAudioManager, WithSoundOnTheCreatureIsHeardAtItsCapAndMutedItIsSilent) {
  Creature wolf(3);
  GameManager& game = wolf.world.CreateObject("GameManager").AddComponent<GameManager>();
  wolf.sounds->PlayAudio(1);
  wolf.world.Step(kFrame);
  const auto gainOfClip1 = [&] {
    for (const AudioVoice& voice : wolf.world.GetSystem<AudioSystem>().voices())
      if (voice.clip->name() == "clip1") return voice.gain;
    return -1.0f;
  };
  EXPECT_EQ(gainOfClip1(), 0.6f);
  game.TriggerAudio(false);
  wolf.world.Step(kFrame);
  EXPECT_EQ(gainOfClip1(), 0.0f);
  game.TriggerAudio(true);
  wolf.world.Step(kFrame);
  EXPECT_EQ(gainOfClip1(), 0.6f);
}

}  // namespace
}  // namespace wf
