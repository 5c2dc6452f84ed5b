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

// One launch of the menu over `store`.
struct Menu {
  explicit Menu(std::shared_ptr<PreferenceStore> store) {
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

}  // namespace
}  // namespace wf
