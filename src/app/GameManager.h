// GameManager: the application component of a scene (the main menu and the level each have their own;
// nothing is carried across a scene change). At start it asks for the 960 x 540 canvas and 20 frames
// per second, hides the loading screen and lets time run; every frame it applies the sound on/off
// setting ("Volume") to every active audio source, or silences them all while `forceStopAudio` is set
// (the player's pause). Scene buttons call LoadScene (behind an interstitial and a loading bar),
// TriggerAudio (mute, unmute), Redirect, Exit and PlayButtonClickAudio.
//
// It also owns the player's settings (GameSettings) and applies them at start and after each change
// (ApplySettings): the frame-rate cap as the target frame rate, look speed, inverted look and field of
// view on the scene's player, and the master volume as the listener's gain in the volume pass, so it
// scales every source on top of the on/off setting and of the music's and creatures' own levels.
//
// Others reach it through Instance(). The player's avatar sets forceStopAudio and calls OnGameOver
// through PlayerAvatarListener; the level manager calls OnGameWin.
//
// Timed routine: "LoadScene" (an interstitial unless the index is 1, 0.3 s of game time, then the
// asynchronous load with the bar). It stands still while the time scale is 0, so a load asked for
// while paused starts only once time runs.
#pragma once

#include <memory>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"
#include "platform/kit/PlayerAvatarListener.h"

namespace wf {

template <class T>
class Describer;
class AudioClip;
class AudioSource;
class AimSights;
class GameSettings;
class PlayerInput;
class PreferenceManager;
class SceneObject;
class Slider;
class Text;

class GameManager : public Component, public PlayerAvatarListener {
 public:
  Ref<SceneObject> loadingScreen;   // overlay, hidden except while a scene loads
  Ref<Slider> loadingBar;           // load progress 0..1
  Ref<Text> LoadingText;            // "LOADING 50"
  Ref<SceneObject> audioMuteBtn;    // shown while the sound is on
  Ref<SceneObject> audioUnmuteBtn;  // shown while it is muted
  std::shared_ptr<AudioClip> buttonClickAudio;
  bool forceStopAudio = false;  // while true every source is silenced each frame (the pause)

  // The current scene's game manager: the cached one while it lives, else the first found by type.
  // Null when the scene has none.
  static GameManager* Instance();

  GameManager();
  ~GameManager() override;

  void Start() override;
  void Update() override;

  // Loads the scene with build index `_index` behind the loading screen. A second call while a load
  // is under way is ignored, so a double click loads once and shows one interstitial.
  void LoadScene(int _index);
  // Stores the sound setting (1 on, 0 muted) and applies it at once. For the mute/unmute buttons.
  void TriggerAudio(bool _enable);
  // Asks for an interstitial; a failure is logged as "Exception" and the caller goes on.
  void Adds();
  void OnGameOver() override {}
  void OnGameWin() {}
  // Opens a web address (http and https only) with the system's handler.
  void Redirect(const std::string& _url);
  void Exit();
  void PlayButtonClickAudio();

  // The player's settings; ApplySettings after changing one makes it take effect at once.
  GameSettings& settings();
  void ApplySettings();

  // --- PlayerAvatarListener: only the pause mute concerns the game manager -------------------------
  void SetForceStopAudio(bool _stop) override { forceStopAudio = _stop; }
  void UpdatePlayerHealthBar(float) override {}
  void TriggerPickupButton(bool) override {}
  void TriggerPauseMenu(bool) override {}
  void TriggerGameOverMenu(bool) override {}

  static constexpr int kCanvasWidth = 960;
  static constexpr int kCanvasHeight = 540;
  static constexpr int kTargetFrameRate = 20;     // the frame-rate cap's default
  static constexpr float kLoadDelay = 0.3f;       // game s between the request and the load
  static constexpr float kFullProgress = 0.9f;    // the load's progress that fills the bar
  static constexpr int kNoInterstitialIndex = 1;  // the scene after the consent screen shows no ad

  static void Describe(Describer<GameManager>& d);

 private:
  void SetupAudioSources(int _value);
  void AudioSourceVolume(int _v);
  int StoredVolume();
  Routine LoadRoutine(int _sceneIndex);

  static Ref<GameManager> instance;
  Ref<AudioSource> audioSource;
  Ref<PreferenceManager> preferenceManager;
  RoutineHandle loading_;

  std::unique_ptr<GameSettings> settings_;
  float masterVolume_ = 1;  // 0..1, the listener's gain
  Ref<PlayerInput> playerInput_;
  Ref<AimSights> aimSights_;
  float baseMouseSensitivity_ = 0;  // the scene's look speed, which MouseSensitivity scales
};

}  // namespace wf
