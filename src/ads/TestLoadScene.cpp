/*
 * Scene buttons reach these methods through the operations named in Describe. SwitchScene goes
 * straight to the scene manager, without the interstitial, delay or loading screen of
 * GameManager::LoadScene.
 */
#include "ads/TestLoadScene.h"

#include "ads/AddsCalling.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

void TestLoadScene::SwitchScene() {
  world().scenes().LoadScene(SceneToLoad);
}

void TestLoadScene::showInterstitial() {
  try {
    AddsCalling::showAds();
  } catch (...) {
    Debug::Log("Ads Error");
  }
}

// With no rewarded video available, ShowReward falls back to showAds, so an interstitial may
// appear instead.
void TestLoadScene::showReward() {
  try {
    AddsCalling::ShowReward();
  } catch (...) {
    Debug::Log("Ads Error");
  }
}

void TestLoadScene::Describe(Describer<TestLoadScene>& d) {
  d.Field("SceneToLoad", &TestLoadScene::SceneToLoad);
  d.Operation("SwitchScene", &TestLoadScene::SwitchScene);
  d.Operation("showInterstitial", &TestLoadScene::showInterstitial);
  d.Operation("showReward", &TestLoadScene::showReward);
}

WF_REGISTER_COMPONENT(TestLoadScene, Component)

}  // namespace wf
