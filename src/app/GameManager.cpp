#include "app/GameManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/GameSettings.h"
#include "app/InterstitialAds.h"
#include "app/PreferenceManager.h"
#include "platform/app/Application.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/AimSights.h"
#include "platform/kit/PlayerInput.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace wf {

namespace {
constexpr const char* kFirstRunKey = "FirstRun";  // a literal: scenes cannot rename it
constexpr const char* kVolumeKey = "Volume";      // used when the scene has no PreferenceManager
}  // namespace

Ref<GameManager> GameManager::instance;

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

GameManager* GameManager::Instance() {
  // A cached manager of another world (a test's earlier run) does not count as this scene's.
  World* current = World::CurrentOrNull();
  if (!current) return nullptr;
  if (!instance || &instance->world() != current) instance = current->FindObjectOfType<GameManager>();
  return instance.Get();
}

void GameManager::Start() {
  Screen::SetResolution(kCanvasWidth, kCanvasHeight, true);
  if (PlayerInput* input = FindObjectOfType<PlayerInput>()) {
    playerInput_ = *input;
    baseMouseSensitivity_ = input->mouseSensitivity;
  }
  aimSights_ = FindObjectOfType<AimSights>();
  ApplySettings();  // the target frame rate among them
  if (loadingScreen) loadingScreen->SetActive(false);
  Time::SetTimeScale(1);  // also after a pause in the scene before
  preferenceManager = FindObjectOfType<PreferenceManager>();
  if (!preferenceManager)
    Debug::Log("GameManager: the scene has no PreferenceManager; the sound setting is read under \"Volume\"");
  AudioSource& source = object().AddComponent<AudioSource>();
  source.playOnAwake = false;
  source.loop = false;
  audioSource = source;

  Preferences& prefs = world().GetSystem<Preferences>();
  if (prefs.GetInt(kFirstRunKey) != 0) {
    SetupAudioSources(StoredVolume());
  } else {
    SetupAudioSources(1);
    prefs.SetInt(preferenceManager ? preferenceManager->volumeString : kVolumeKey, 1);
    prefs.SetInt(kFirstRunKey, 1);
  }
}

void GameManager::Update() {
  if (world().GetSystem<Preferences>().GetInt(kFirstRunKey) == 0) return;
  // Every frame, so sources that appear later (spawned creatures, new music) follow from their first.
  if (forceStopAudio)
    AudioSourceVolume(0);
  else
    SetupAudioSources(StoredVolume());
}

int GameManager::StoredVolume() {
  Preferences& prefs = world().GetSystem<Preferences>();
  return prefs.GetInt(preferenceManager ? preferenceManager->volumeString : kVolumeKey);
}

void GameManager::LoadScene(int _index) {
  if (loading_.IsRunning()) {
    Debug::Log("GameManager: a scene load is under way; LoadScene(" + std::to_string(_index) +
               ") is ignored");
    return;
  }
  loading_ = StartRoutine(LoadRoutine(_index), "LoadScene");
}

Routine GameManager::LoadRoutine(int _sceneIndex) {
  if (_sceneIndex != kNoInterstitialIndex) Adds();
  co_await Wait{kLoadDelay};
  if (loadingScreen) loadingScreen->SetActive(true);
  std::shared_ptr<AsyncOperation> operation = world().scenes().LoadSceneAsync(_sceneIndex);
  if (!operation) {
    // A button naming an index the build list lacks would otherwise leave the overlay up for good.
    Debug::Log("GameManager: the build list has no scene at index " + std::to_string(_sceneIndex));
    if (loadingScreen) loadingScreen->SetActive(false);
    co_return;
  }
  while (!operation->isDone) {
    const float bar = std::clamp(operation->progress / kFullProgress, 0.0f, 1.0f);
    if (loadingBar) loadingBar->SetValue(bar);
    if (LoadingText) LoadingText->text = "LOADING " + std::to_string(std::lround(bar * 100));
    co_await NextFrame{};
  }
  // Reached only when the load failed (the scene manager logged why) and this scene stays.
  if (loadingScreen) loadingScreen->SetActive(false);
}

void GameManager::TriggerAudio(bool _enable) {
  const int value = _enable ? 1 : 0;
  world().GetSystem<Preferences>().SetInt(preferenceManager ? preferenceManager->volumeString : kVolumeKey,
                                          value);
  SetupAudioSources(value);
}

void GameManager::SetupAudioSources(int _value) {
  if (audioMuteBtn) audioMuteBtn->SetActive(_value == 1);
  if (audioUnmuteBtn) audioUnmuteBtn->SetActive(_value != 1);
  AudioSourceVolume(_value);
}

void GameManager::AudioSourceVolume(int _v) {
  AudioSystem& audio = world().GetSystem<AudioSystem>();
  audio.SetVolumeOfAllActiveSources(static_cast<float>(_v));
  // On the listener, not the sources: the music and the creatures cap their source after this pass,
  // and a cap would undo a scaled source volume.
  audio.SetListenerVolume(masterVolume_);
}

GameSettings& GameManager::settings() {
  if (!settings_) settings_ = std::make_unique<GameSettings>(world());
  return *settings_;
}

void GameManager::ApplySettings() {
  GameSettings& s = settings();
  Application::SetTargetFrameRate(s.Get(Setting::FrameRateCap));
  masterVolume_ = static_cast<float>(s.Get(Setting::MasterVolume)) / 100.0f;
  world().GetSystem<AudioSystem>().SetListenerVolume(masterVolume_);
  if (PlayerInput* input = playerInput_.Get()) {
    input->mouseSensitivity =
        baseMouseSensitivity_ * static_cast<float>(s.Get(Setting::MouseSensitivity)) / 100.0f;
    input->invertLookY = s.Get(Setting::InvertLook) == 1;
  }
  if (AimSights* aim = aimSights_.Get()) {
    // Aiming narrows the view from here, so the sights' own view must stay the narrower one.
    aim->defaultFieldOfView = static_cast<float>(s.Get(Setting::FieldOfView));
    aim->aimFieldOfView = std::min(aim->aimFieldOfView, aim->defaultFieldOfView);
  }
}

void GameManager::Adds() {
  try {
    InterstitialAds::Get().ShowInterstitial();
  } catch (...) {
    Debug::Log("Exception");
  }
}

void GameManager::Redirect(const std::string& _url) {
  Application::OpenURL(_url);
}

void GameManager::Exit() {
  Application::Quit();
}

void GameManager::PlayButtonClickAudio() {
  if (AudioSource* source = audioSource.Get()) source->PlayOneShot(buttonClickAudio, 1);
}

void GameManager::Describe(Describer<GameManager>& d) {
  d.Field("loadingScreen", &GameManager::loadingScreen);
  d.Field("loadingBar", &GameManager::loadingBar);
  d.Field("LoadingText", &GameManager::LoadingText);
  d.Field("audioMuteBtn", &GameManager::audioMuteBtn);
  d.Field("audioUnmuteBtn", &GameManager::audioUnmuteBtn);
  d.Field("buttonClickAudio", &GameManager::buttonClickAudio);
  d.Field("forceStopAudio", &GameManager::forceStopAudio);
  d.Operation("LoadScene", &GameManager::LoadScene);
  d.Operation("TriggerAudio", &GameManager::TriggerAudio);
  d.Operation("Adds", &GameManager::Adds);
  d.Operation("OnGameOver", &GameManager::OnGameOver);
  d.Operation("OnGameWin", &GameManager::OnGameWin);
  d.Operation("Redirect", &GameManager::Redirect);
  d.Operation("Exit", &GameManager::Exit);
  d.Operation("PlayButtonClickAudio", &GameManager::PlayButtonClickAudio);
}

WF_REGISTER_COMPONENT(GameManager, Component)

}  // namespace wf
