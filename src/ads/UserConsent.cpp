#include "ads/UserConsent.h"

#include "platform/ads/AdSdk.h"
#include "platform/app/ApplicationSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/prefs/Preferences.h"

namespace wf {

namespace {
constexpr const char* kConsentKey = "UserConsent";
constexpr int kNextScene = 1;  // the start-up scene
}  // namespace

void UserConsent::Start() {
  // Only 1 counts as given; any other value shows the screen again.
  if (world().GetSystem<Preferences>().GetInt(kConsentKey) == 1) {
    LoadNextScene();
    return;
  }
  if (consent) consent->SetActive(true);
}

void UserConsent::InitConsent() {
  for (const Ref<SceneObject>& button : ButtonToShow)
    if (button) button->SetActive(true);
}

void UserConsent::PrivacyPolicy(const std::string& policy) {
  world().GetSystem<ApplicationSystem>().OpenURL(policy);
}

void UserConsent::ContinueGame() {
  world().GetSystem<AdSdk>().SetConsent(true);
  world().GetSystem<Preferences>().SetInt(kConsentKey, 1);
  LoadNextScene();
}

void UserConsent::LoadNextScene() {
  // A build list without the start-up scene would leave the player on this screen for good: say so.
  if (!world().scenes().LoadScene(kNextScene))
    Debug::Log("UserConsent: the build list has no scene at index 1 to continue to");
}

void UserConsent::Describe(Describer<UserConsent>& d) {
  d.Field("ButtonToShow", &UserConsent::ButtonToShow);
  d.Field("consent", &UserConsent::consent);
  d.Operation("InitConsent", &UserConsent::InitConsent);
  d.Operation("PrivacyPolicy", &UserConsent::PrivacyPolicy);
  d.Operation("ContinueGame", &UserConsent::ContinueGame);
}

WF_REGISTER_COMPONENT(UserConsent, Component)

}  // namespace wf
