// TestLoadScene: scene buttons for trying the ads: load a named scene, ask for an interstitial or a
// rewarded video.
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

class TestLoadScene : public Component {
 public:
  std::string SceneToLoad;  // the scene SwitchScene loads, by name

  void SwitchScene();
  void showInterstitial();
  void showReward();

  static void Describe(Describer<TestLoadScene>& d);
};

}  // namespace wf
