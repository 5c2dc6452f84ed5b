// The ads from launch to a paid video, over the fixture scenes' own buttons and bindings
// (tests/fixtures/ads): the consent screen, the start-up scene moving on by itself, an interstitial on
// the way from the menu into the level that stops game time until it closes, and back in the menu a
// rewarded video watched to its end that pays once.
#include <gtest/gtest.h>

#include <string>

#include "ads/AdsTestKit.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace wf {
namespace {

using test::AdsWorld;

bool Press(World& world, const std::string& path) {
  SceneObject* object = world.Find(path);
  if (!object) {
    const size_t slash = path.find('/');
    SceneObject* root = world.Find(path.substr(0, slash));
    Transform* part = root ? root->transform().Find(path.substr(slash + 1)) : nullptr;
    object = part ? &part->object() : nullptr;
  }
  Button* button = object ? object->GetComponent<Button>() : nullptr;
  return button && button->Click();
}

TEST(AdsFlow, FromTheConsentScreenThroughAnInterstitialToAVideoThatPaysOnce) {
  AdsWorld run;
  ASSERT_TRUE(run.world.scenes().LoadScene(0));
  run.Frames(1);
  ASSERT_EQ(run.world.activeScene().name(), "Consent");
  ASSERT_TRUE(Press(run.world, "Canvas/Consent Panel/Choices"));
  ASSERT_TRUE(Press(run.world, "Canvas/Consent Panel/Continue"));
  run.Frames(1);
  EXPECT_EQ(run.world.activeScene().name(), "Boot");
  EXPECT_EQ(run.sdk().consent(), true);
  run.Seconds(0.5f);  // the start-up scene goes on to the menu by itself
  ASSERT_EQ(run.world.activeScene().name(), "Menu");
  run.Seconds(0.5f);
  ASSERT_TRUE(run.sdk().IsInterstitialReady());

  // Play: an interstitial, then the level loads behind it.
  ASSERT_TRUE(Press(run.world, "Canvas/Play"));
  run.Frames(1);
  EXPECT_EQ(run.world.activeScene().name(), "Level");
  ASSERT_NE(run.sdk().adOnScreen(), nullptr);
  const double frozen = run.world.time().time;
  run.Seconds(0.8f);
  EXPECT_EQ(run.world.time().time, frozen) << "game time stands while the interstitial is up";
  run.Seconds(0.4f);
  EXPECT_EQ(run.sdk().adOnScreen(), nullptr);
  run.Frames(2);
  EXPECT_GT(run.world.time().time, frozen);
  EXPECT_EQ(run.world.log().Count("wildfront-ads: I got InterstitialAdClosedEvent"), 1);
  EXPECT_EQ(run.sdk().CallCount(AdOperation::ShowInterstitial), 1);

  // Back in the menu: a video watched to its end pays RewardCash once, shown at once.
  ASSERT_TRUE(Press(run.world, "Canvas/Back"));
  run.Frames(1);
  ASSERT_EQ(run.world.activeScene().name(), "Menu");
  run.Seconds(0.5f);
  ASSERT_TRUE(Press(run.world, "Canvas/Coins For An Ad"));
  run.Seconds(2.5f);
  EXPECT_EQ(run.Coins(), 50);
  EXPECT_EQ(run.world.Find("Canvas/Coins")->GetComponent<Text>()->text, "50");
  EXPECT_EQ(
      run.world.log().Count("wildfront-ads: I got RewardedVideoAdRewardedEvent, amount = 1 name = Coins"), 1);
  EXPECT_FALSE(run.world.log().Contains("Ads Error"));
  EXPECT_FALSE(run.world.log().Contains("without unsubscribing"));
}

}  // namespace
}  // namespace wf
