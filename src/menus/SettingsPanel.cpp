/*
 * Turns the panel's button presses into setting changes and draws the stored values back. The
 * operations for the stepped settings go through Step, which writes through the GameManager's
 * settings, applies them and then calls Refresh; Refresh rereads every setting, so the widgets
 * show what was stored and not what was asked for. Open and Back only switch active flags, while
 * OnEnable and OnDisable do the work that goes with showing and hiding: redrawing, and taking or
 * releasing the avatar's pause input.
 */
#include "menus/SettingsPanel.h"

#include <algorithm>
#include <string>

#include "app/GameManager.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace wf {

namespace {

// The bar shows where the value sits among the stepper's choices, so every step moves it alike.
void ShowOnBar(Slider* bar, Setting setting, int value) {
  // A row without a bar is allowed and is simply not drawn.
  if (!bar) return;
  const std::vector<int>& choices = GameSettings::Info(setting).choices;
  // upper_bound finds the first choice above the value, so the one before it is the last choice
  // not above it; this needs the choices in ascending order. With choices 50, 75 and 100, a value
  // of 80 gives position 2 and so index 1. A value below the first choice gives -1, which max
  // raises to 0.
  const auto at = std::upper_bound(choices.begin(), choices.end(), value);
  const int index = std::max(0, static_cast<int>(at - choices.begin()) - 1);
  bar->SetMinValue(0);
  // The list needs at least one choice: size() is unsigned, so 0 - 1 would wrap to a huge maximum.
  bar->SetMaxValue(static_cast<float>(choices.size() - 1));
  bar->SetValue(static_cast<float>(index));
}

void Show(Text* label, const std::string& value) {
  if (label) label->text = value;
}

}  // namespace

void SettingsPanel::Open() {
  // With no returnPanel set, opening and going back switch this panel alone.
  if (returnPanel) returnPanel->SetActive(false);
  object().SetActive(true);
}

void SettingsPanel::Back() {
  object().SetActive(false);
  if (returnPanel) returnPanel->SetActive(true);
}

void SettingsPanel::StepMouseSensitivity(int _direction) {
  Step(Setting::MouseSensitivity, _direction);
}

void SettingsPanel::StepInvertLook(int) {
  // Two values: either button flips it.
  if (GameManager* manager = GameManager::Instance()) {
    GameSettings& settings = manager->settings();
    // Anything but 1 counts as off, as it does in Refresh, so a flip stores 0 or 1 whatever was
    // there before.
    settings.Set(Setting::InvertLook, settings.Get(Setting::InvertLook) == 1 ? 0 : 1);
    manager->ApplySettings();
  }
  Refresh();
}

void SettingsPanel::StepFieldOfView(int _direction) {
  Step(Setting::FieldOfView, _direction);
}

void SettingsPanel::StepMasterVolume(int _direction) {
  Step(Setting::MasterVolume, _direction);
}

void SettingsPanel::StepFrameRateCap(int _direction) {
  Step(Setting::FrameRateCap, _direction);
}

// The change has to come before ApplySettings and Refresh, since both work from the stored
// settings.
void SettingsPanel::Step(Setting _setting, int _direction) {
  if (GameManager* manager = GameManager::Instance()) {
    manager->settings().Step(_setting, _direction);
    manager->ApplySettings();
  } else {
    Debug::Log("SettingsPanel: the scene has no GameManager; the setting is not changed");
  }
  Refresh();
}

// With no GameManager the widgets keep what they last showed. Each text and bar may be missing,
// since Show and ShowOnBar skip a null one.
void SettingsPanel::Refresh() {
  GameManager* manager = GameManager::Instance();
  if (!manager) return;
  GameSettings& settings = manager->settings();
  const int sensitivity = settings.Get(Setting::MouseSensitivity);
  Show(mouseSensitivityText.Get(), std::to_string(sensitivity) + "%");
  ShowOnBar(mouseSensitivityBar.Get(), Setting::MouseSensitivity, sensitivity);
  Show(invertLookText.Get(), settings.Get(Setting::InvertLook) == 1 ? "ON" : "OFF");
  const int fieldOfView = settings.Get(Setting::FieldOfView);
  Show(fieldOfViewText.Get(), std::to_string(fieldOfView));
  ShowOnBar(fieldOfViewBar.Get(), Setting::FieldOfView, fieldOfView);
  const int volume = settings.Get(Setting::MasterVolume);
  Show(masterVolumeText.Get(), std::to_string(volume) + "%");
  ShowOnBar(masterVolumeBar.Get(), Setting::MasterVolume, volume);
  const int frameRate = settings.Get(Setting::FrameRateCap);
  Show(frameRateCapText.Get(), std::to_string(frameRate) + " FPS");
  ShowOnBar(frameRateCapBar.Get(), Setting::FrameRateCap, frameRate);
}

void SettingsPanel::OnEnable() {
  // The settings may have changed while the panel was hidden, so the rows are redrawn at each
  // opening.
  Refresh();
  // Looked up again at each opening until one is found, then kept. In a scene with no avatar it
  // stays empty and the pause input is left alone.
  if (!avatar_) avatar_ = FindObjectOfType<PlayerAvatar>();
  if (PlayerAvatar* avatar = avatar_.Get()) avatar->pauseInputTaken = true;
}

void SettingsPanel::OnDisable() {
  // Uses the avatar kept by OnEnable, so the flag is cleared on the same object that had it set.
  // Without this the avatar's pause input would stay taken after the panel closes.
  if (PlayerAvatar* avatar = avatar_.Get()) avatar->pauseInputTaken = false;
}

void SettingsPanel::LateUpdate() {
  if (Input::GetKeyDown(Key::Escape)) Back();
}

// avatar_ is left out because it is found at run time. There is no validation step, as the widgets
// and returnPanel are checked where they are used.
void SettingsPanel::Describe(Describer<SettingsPanel>& d) {
  d.Field("returnPanel", &SettingsPanel::returnPanel);
  d.Field("mouseSensitivityText", &SettingsPanel::mouseSensitivityText);
  d.Field("mouseSensitivityBar", &SettingsPanel::mouseSensitivityBar);
  d.Field("invertLookText", &SettingsPanel::invertLookText);
  d.Field("fieldOfViewText", &SettingsPanel::fieldOfViewText);
  d.Field("fieldOfViewBar", &SettingsPanel::fieldOfViewBar);
  d.Field("masterVolumeText", &SettingsPanel::masterVolumeText);
  d.Field("masterVolumeBar", &SettingsPanel::masterVolumeBar);
  d.Field("frameRateCapText", &SettingsPanel::frameRateCapText);
  d.Field("frameRateCapBar", &SettingsPanel::frameRateCapBar);
  d.Operation("Open", &SettingsPanel::Open);
  d.Operation("Back", &SettingsPanel::Back);
  d.Operation("StepMouseSensitivity", &SettingsPanel::StepMouseSensitivity);
  d.Operation("StepInvertLook", &SettingsPanel::StepInvertLook);
  d.Operation("StepFieldOfView", &SettingsPanel::StepFieldOfView);
  d.Operation("StepMasterVolume", &SettingsPanel::StepMasterVolume);
  d.Operation("StepFrameRateCap", &SettingsPanel::StepFrameRateCap);
  d.Operation("Refresh", &SettingsPanel::Refresh);
}

WF_REGISTER_COMPONENT(SettingsPanel, Component)

}  // namespace wf
