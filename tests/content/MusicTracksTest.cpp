// The bundled scenes' music: the menu's and the level's BGMPlayer each list several tracks, every one
// loads as a clip of its own, and the random choice at start plays each of them for some seed.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/sim/RunSetup.h"
#include "scene/BGMPlayer.h"

namespace wf {
namespace {

TEST(MusicTracks, EachBundledSceneHasTracksThatLoadAndTheRandomChoiceReachesEveryOne) {
  for (const char* scene : {"MainMenu", "Gameplay"}) {
    SCOPED_TRACE(scene);
    std::set<std::string> listed, played;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      RunSetup setup;
      setup.prefsInMemory = true;
      setup.scene = scene;
      setup.seed = seed;
      Diagnostics diagnostics;
      std::unique_ptr<World> world = StartRun(setup, diagnostics);
      ASSERT_TRUE(world) << diagnostics.ToString();
      world->Step(0.05f);
      const BGMPlayer* music = world->FindObjectOfType<BGMPlayer>();
      ASSERT_NE(music, nullptr);
      ASSERT_GE(music->bgmList.size(), 2u) << "the random track needs a choice";
      listed.clear();
      for (const auto& track : music->bgmList) {
        ASSERT_NE(track, nullptr);
        EXPECT_GT(track->length(), 2.0f) << track->name();
        listed.insert(track->name());
      }
      EXPECT_EQ(listed.size(), music->bgmList.size()) << "a track listed twice";

      std::vector<AudioVoice> voices;
      music->GetComponent<AudioSource>()->CollectVoices(voices);
      ASSERT_EQ(voices.size(), 1u) << "seed " << seed;
      EXPECT_TRUE(voices[0].loop);
      played.insert(voices[0].clip->name());
    }
    EXPECT_EQ(played, listed) << "eight seeds play every track";
  }
}

}  // namespace
}  // namespace wf
