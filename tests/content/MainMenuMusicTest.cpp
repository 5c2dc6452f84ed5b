// The bundled MainMenu scene's music through the real game manager: heard at the music's own volume
// with sound on, silenced by the menu's sound button (the store keeps it for the next launch) and
// back at its volume when the sound is turned on again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiSystem.h"
#include "scene/BGMPlayer.h"

namespace wf {
namespace {

constexpr float kDt = 0.05f;

// An output that plays aloud, as far as the audio system can tell: it keeps what it is handed.
class KeepingOutput final : public AudioOutput {
 public:
  std::string name() const override { return "keeping"; }
  void Mix(const AudioListenerState&, const std::vector<AudioVoice>& voices, float) override {
    last = voices;
  }
  std::vector<AudioVoice> last;
};

// One launch of the menu over `store`; `output`, when given, is installed before the load.
struct Menu {
  explicit Menu(std::shared_ptr<PreferenceStore> store, std::unique_ptr<AudioOutput> output = nullptr) {
    if (output) world.GetSystem<AudioSystem>().SetOutput(std::move(output));
    world.GetSystem<Preferences>().Install(std::move(store));
    world.assets().SetRoot(WF_SOURCE_DIR "/assets");
    Diagnostics diagnostics;
    EXPECT_TRUE(world.scenes().LoadNow("scenes/MainMenu.json", diagnostics)) << diagnostics.ToString();
    world.Step(kDt);
    music = world.FindObjectOfType<BGMPlayer>();
  }
  // The gain the output was handed for the music at the end of the last frame; -1 when none played.
  float MusicGain() {
    std::vector<AudioVoice> voices;
    music->GetComponent<AudioSource>()->CollectVoices(voices);
    return voices.size() == 1 && voices[0].loop ? voices[0].gain : -1.0f;
  }
  void Click(const std::string& path) {
    for (SceneObject* object : world.AllObjects())
      if (object->Path() == path) {
        const Rect r = world.GetSystem<UiSystem>().WorldRect(*object);
        EXPECT_EQ(world.GetSystem<UiSystem>().Click(r.center()), object->GetComponent<Button>()) << path;
      }
    world.Step(kDt);
  }
  World world;
  BGMPlayer* music = nullptr;
};

TEST(MainMenuMusic, PlaysAtItsVolumeIsSilencedByTheSoundButtonAndStaysSoAtTheNextLaunch) {
  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  {
    Menu menu(store);
    ASSERT_NE(menu.music, nullptr);
    ASSERT_LT(menu.music->volume, 1.0f);
    EXPECT_EQ(menu.MusicGain(), menu.music->volume) << "the first run turns the sound on";
    menu.Click("Menu/Home/Sound On");  // shown while the sound is on; mutes
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(menu.MusicGain(), 0.0f);
      menu.world.Step(kDt);
    }
  }
  Menu again(store);
  EXPECT_EQ(again.MusicGain(), 0.0f) << "muted from the first frame of the next launch";
  again.Click("Menu/Home/Sound Off");
  EXPECT_EQ(again.MusicGain(), again.music->volume);
}

// Headless, nothing reads the music's samples: the tracks play (their place in the loop moves on)
// without being made. With an output that plays aloud both are made at load, before any plays.
TEST(MainMenuMusic, PlaysHeadlessWithoutItsTracksBeingMadeAndAnAudibleOutputGetsThemMadeAtLoad) {
  Menu headless(PreferenceStore::InMemory());
  ASSERT_NE(headless.music, nullptr);
  ASSERT_EQ(headless.music->bgmList.size(), 2u);
  std::vector<AudioVoice> voices;
  headless.music->GetComponent<AudioSource>()->CollectVoices(voices);
  ASSERT_EQ(voices.size(), 1u);
  const float startedAt = voices[0].offset;
  headless.world.Run(1.0f, kDt);
  voices.clear();
  headless.music->GetComponent<AudioSource>()->CollectVoices(voices);
  ASSERT_EQ(voices.size(), 1u);
  EXPECT_NEAR(voices[0].offset - startedAt, 1.0f, 0.06f) << "the track plays on";
  for (const auto& track : headless.music->bgmList) {
    EXPECT_FALSE(track->rendered()) << track->name();
    EXPECT_GT(track->length(), 1.0f) << track->name() << ": its length is known all the same";
  }

  auto output = std::make_unique<KeepingOutput>();
  KeepingOutput& kept = *output;
  Menu aloud(PreferenceStore::InMemory(), std::move(output));
  ASSERT_NE(aloud.music, nullptr);
  for (const auto& track : aloud.music->bgmList)
    EXPECT_TRUE(track->rendered()) << track->name() << " is made at load, not when first switched to";
  ASSERT_FALSE(kept.last.empty()) << "the output was handed the frame's voices";
  bool music = false;
  for (const AudioVoice& voice : kept.last)
    music = music || (voice.loop && voice.clip->sampleCount() > 0 &&
                      static_cast<int>(voice.clip->samples().size()) == voice.clip->sampleCount());
  EXPECT_TRUE(music) << "the output plays the music with its samples";
}

}  // namespace
}  // namespace wf
