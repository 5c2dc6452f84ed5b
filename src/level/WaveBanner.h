// WaveBanner: a "WAVE N" banner across the screen when a level starts, beside the HUD's level counter.
// It follows the scene's LevelManager: each time its level number rises, the banner shows that number
// for `showTime` seconds of game time (it holds while paused).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Text;
class LevelManager;

class WaveBanner : public Component {
 public:
  Ref<Text> bannerText;   // "WAVE N"; its object is shown and hidden
  float showTime = 2.5f;  // seconds of game time, > 0

  void Start() override;
  void LateUpdate() override;

  static void Describe(Describer<WaveBanner>& d);

 private:
  Ref<LevelManager> level_;
  int shownLevel_ = 0;
  float left_ = 0;
};

}  // namespace wf
