// AddCaller: asks for an interstitial (or the promotional panel) each time it is enabled, for scene
// objects that show an ad when they appear.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

class AddCaller : public Component {
 public:
  void OnEnable() override;

  static void Describe(Describer<AddCaller>& d);
};

}  // namespace wf
