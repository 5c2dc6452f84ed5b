// UserConsent: the consent screen of the first launch (build index 0). It shows the consent panel,
// reveals its buttons on request, opens the privacy policy, and on continue tells the ad SDK that the
// player consents, remembers it under "UserConsent" and goes on to build index 1. Once remembered, the
// screen goes straight on at every later launch.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class SceneObject;

class UserConsent : public Component {
 public:
  std::vector<Ref<SceneObject>> ButtonToShow;  // what InitConsent activates
  Ref<SceneObject> consent;                    // the panel, inactive in the scene

  void Start() override;

  void InitConsent();
  // Opens `policy` (http or https only) in the system's browser; nothing else changes.
  void PrivacyPolicy(const std::string& policy);
  void ContinueGame();

  static void Describe(Describer<UserConsent>& d);

 private:
  void LoadNextScene();
};

}  // namespace wf
