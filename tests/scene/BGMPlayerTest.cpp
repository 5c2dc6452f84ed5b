// The music player on real frames: the random track at start, the chosen track (an index outside
// the list plays track 0), an empty list, and the volume cap over the game manager's sound setting.
#include "scene/BGMPlayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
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

// 4410 samples at 44100 per second last exactly two test frames, so a track that did not loop
// would soon end and the tests would notice.
std::shared_ptr<AudioClip> Track(const std::string& name) {
  return std::make_shared<AudioClip>(name, std::vector<float>(4410, 0.2f), 44100);  // 0.1 s
}

// A music object with three tracks; the player starts on the first frame.
struct Radio {
  // The seed goes to the world, which makes the random first track repeatable for a given seed.
  // The player's fields must be filled in before the Step at the end, since that first frame is
  // when it starts; a later change to playOnAwake would miss it.
  explicit Radio(bool playOnAwake = true, int tracks = 3, uint64_t seed = 1) : world(seed) {
    SceneObject& music = world.CreateObject("Music");
    source = &music.AddComponent<AudioSource>();
    player = &music.AddComponent<BGMPlayer>();
    player->playOnAwake = playOnAwake;
    for (int i = 0; i < tracks; ++i)
      player->bgmList.push_back(Track("track" + std::to_string(i)));
    player->volume = 0.35f;
    world.Step(kFrame);
  }
  // The music voices handed to the output at the end of the last frame.
  std::vector<AudioVoice> Heard() { return world.GetSystem<AudioSystem>().voices(); }
  World world;
  // Both pointers refer to components on an object in the world and are valid only as long as this
  // Radio is.
  AudioSource* source = nullptr;
  BGMPlayer* player = nullptr;
};

TEST(BGMPlayer, StartPlaysARandomTrackOfTheWholeListLooped) {
  std::set<std::string> started;
  // If the draws are even and independent, a given track is missed by all 40 with a chance of
  // (2/3)^40, about one in ten million. The seeds are fixed, so the outcome does not vary between
  // runs.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    Radio radio(true, 3, seed);
    ASSERT_TRUE(radio.source->isPlaying());
    EXPECT_TRUE(radio.source->loop);
    const auto heard = radio.Heard();
    ASSERT_EQ(heard.size(), 1u);
    // The loop flag is checked on the voice as well as on the source, because the voice is what
    // the output receives.
    EXPECT_TRUE(heard[0].loop);
    started.insert(heard[0].clip->name());
  }
  EXPECT_EQ(started, (std::set<std::string>{"track0", "track1", "track2"})) << "the last track is drawn too";
}

TEST(BGMPlayer, WithPlayOnAwakeClearedNothingPlaysUntilATrackIsChosen) {
  Radio radio(false);
  for (int i = 0; i < 5; ++i)
    radio.world.Step(kFrame);
  EXPECT_FALSE(radio.source->isPlaying());
  EXPECT_TRUE(radio.Heard().empty());
  radio.player->PlayAtIndex(2);
  // Voices are read as of the end of the last frame, so a choice shows up in Heard after a Step.
  radio.world.Step(kFrame);
  ASSERT_EQ(radio.Heard().size(), 1u);
  EXPECT_EQ(radio.Heard()[0].clip->name(), "track2");
}

// `index` is what is asked for and may lie outside the list; `plays` is the track that must then
// be heard. `name` becomes part of the test's name, where googletest accepts letters, digits and
// underscores, hence words rather than numbers.
struct ChosenTrack {
  const char* name;
  int index;
  const char* plays;
};

class PlayAtIndex : public ::testing::TestWithParam<ChosenTrack> {};

TEST_P(PlayAtIndex, PlaysThatTrackInPlaceOfTheCurrentOneAndLoopsIt) {
  Radio radio(true);
  // Another track first, so the switch shows.
  radio.player->PlayAtIndex(std::string(GetParam().plays) == "track1" ? 2 : 1);
  // The frame in between lets the first track really sound, so the later check for a single voice
  // proves that it was replaced and not just never started.
  radio.world.Step(kFrame);
  radio.player->PlayAtIndex(GetParam().index);
  // Longer than a track: a one-off play would have ended.
  for (int i = 0; i < 6; ++i)
    radio.world.Step(kFrame);
  // The six frames make 0.3 s, three times a track's length, so a voice that is still here must
  // have looped.
  const auto heard = radio.Heard();
  ASSERT_EQ(heard.size(), 1u) << "the new track replaces the old";
  EXPECT_EQ(heard[0].clip->name(), GetParam().plays);
  EXPECT_TRUE(heard[0].loop);
  EXPECT_EQ(radio.source->clip->name(), GetParam().plays);
}

// With three tracks, 2 is the last valid index and 3 the first invalid one, so the boundary is
// covered from both sides.
INSTANTIATE_TEST_SUITE_P(Tracks, PlayAtIndex,
                         ::testing::Values(ChosenTrack{"MinusOne", -1, "track0"},
                                           ChosenTrack{"EqualToTheCount", 3, "track0"},
                                           ChosenTrack{"FarPastTheEnd", 1000, "track0"},
                                           ChosenTrack{"TheLast", 2, "track2"},
                                           ChosenTrack{"TheSecond", 1, "track1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BGMPlayer, AnEmptyListPlaysNothingAndSaysSoOnce) {
  // With playOnAwake set, the start on the first frame already meets the empty list. Together with
  // the four calls below that makes five attempts, yet the log may hold one message.
  Radio radio(true, 0);
  // Index 0 matters here because it is also the fallback for bad indices: with no tracks even the
  // fallback has nothing to play.
  for (int index : {-1, 0, 1, 0})
    radio.player->PlayAtIndex(index);
  radio.world.Step(kFrame);
  EXPECT_FALSE(radio.source->isPlaying());
  EXPECT_TRUE(radio.Heard().empty());
  EXPECT_EQ(radio.world.log().Count("BGMPlayer on 'Music': bgmList is empty; no music plays"), 1);
}

TEST(BGMPlayer, WithSoundOnTheMusicPlaysAtExactlyItsCapAndMutedItIsSilent) {
  Radio radio(true);
  SceneObject& manager = radio.world.CreateObject("GameManager");
  GameManager& game = manager.AddComponent<GameManager>();
  // Several frames are checked because the cap has to hold on every one of them, not just on the
  // first after the manager appears.
  for (int i = 0; i < 3; ++i) {
    radio.world.Step(kFrame);
    ASSERT_EQ(radio.Heard().size(), 1u);
    EXPECT_EQ(radio.Heard()[0].gain, 0.35f) << "the manager's 1 capped after the frame's updates";
    EXPECT_EQ(radio.source->volume, 0.35f);
  }
  // Muting gives 0, which is below the cap, so the cap must not lift it back to 0.35. The second
  // muted frame below checks that the silence lasts.
  game.TriggerAudio(false);
  radio.world.Step(kFrame);
  EXPECT_EQ(radio.source->volume, 0.0f);
  EXPECT_EQ(radio.Heard()[0].gain, 0.0f) << "mute silences the music too";
  radio.world.Step(kFrame);
  EXPECT_EQ(radio.Heard()[0].gain, 0.0f);
  game.TriggerAudio(true);
  radio.world.Step(kFrame);
  // Sound comes back at the player's cap, not at the manager's full 1.
  EXPECT_EQ(radio.Heard()[0].gain, 0.35f);
}

// There is no GameManager in this world, so the test's own writes to the volume stand until the
// player acts on them. The cap works as a minimum: min(0.1, 0.35) stays 0.1, and min(0.9, 0.35)
// becomes 0.35.
TEST(BGMPlayer, TheCapLeavesALowerVolumeAlone) {
  Radio radio(true);
  radio.source->volume = 0.1f;
  radio.world.Step(kFrame);
  EXPECT_EQ(radio.source->volume, 0.1f);
  radio.source->volume = 0.9f;
  radio.world.Step(kFrame);
  EXPECT_EQ(radio.source->volume, 0.35f);
}

}  // namespace
}  // namespace wf
