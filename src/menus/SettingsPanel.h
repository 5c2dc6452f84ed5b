// SettingsPanel: the settings panel, on the panel's own object (hidden until opened), in the main menu
// and over the level's pause panel. Open, bound to a button of `returnPanel`, hides that panel and shows
// this one; Back (its BACK button, or Esc) hides this one and shows `returnPanel` again. Each row's
// -/+ buttons call a Step operation with -1 or +1 (InvertLook flips either way); the change is stored at
// once through the scene's GameManager, which applies it, and the row's text and bar show the new value.
//
// In the level the pause input is the avatar's: while the panel is up it takes that input
// (PlayerAvatar::pauseInputTaken), so Esc goes back to the pause panel and the game stays paused. Esc is
// read after all updates, so the avatar has already let it pass whatever the order of the updates.
#pragma once

#include "app/GameSettings.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class PlayerAvatar;
class SceneObject;
class Slider;
class Text;

class SettingsPanel : public Component {
 public:
  Ref<SceneObject> returnPanel;  // the panel it opens from and goes back to
  Ref<Text> mouseSensitivityText;
  Ref<Slider> mouseSensitivityBar;
  Ref<Text> invertLookText;
  Ref<Text> fieldOfViewText;
  Ref<Slider> fieldOfViewBar;
  Ref<Text> masterVolumeText;
  Ref<Slider> masterVolumeBar;
  Ref<Text> frameRateCapText;
  Ref<Slider> frameRateCapBar;

  void Open();
  void Back();
  void StepMouseSensitivity(int _direction);
  void StepInvertLook(int _direction);
  void StepFieldOfView(int _direction);
  void StepMasterVolume(int _direction);
  void StepFrameRateCap(int _direction);
  // Shows the stored values.
  void Refresh();

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  static void Describe(Describer<SettingsPanel>& d);

 private:
  void Step(Setting _setting, int _direction);

  Ref<PlayerAvatar> avatar_;
};

}  // namespace wf
