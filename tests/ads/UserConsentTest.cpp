// The consent screen over the fixture scenes (tests/fixtures/ads: Consent is build index 0, Boot 1):
// the first launch, later launches, the panel's buttons and the privacy policy link.
#include "ads/UserConsent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/AdsTestKit.h"
#include "platform/app/ApplicationSystem.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Button.h"

namespace wf {
namespace {

using test::AdsWorld;
using test::EnableProbe;

// One launch of the app, over a store of its own or the one an earlier launch left.
struct Launch : AdsWorld {
  explicit Launch(int storedConsent, std::shared_ptr<PreferenceStore> earlier = nullptr) {
    if (earlier) {
      store = std::move(earlier);
      world.GetSystem<Preferences>().Install(store);
    }
    if (storedConsent) store->SetInt("UserConsent", storedConsent);
    // A recording launcher, so no browser starts whatever the environment.
    world.GetSystem<ApplicationSystem>().SetUrlLauncher(
        [this](const std::vector<std::string>& argv, std::string&) {
          launched.push_back(argv.back());
          return true;
        });
    EnableProbe::enables = 0;
    Load("Consent");
    Frames(1);
  }
  SceneObject& Part(const std::string& path) {
    return world.Find("Canvas")->transform().Find(path)->object();
  }
  bool Press(const std::string& path) { return Part(path).GetComponent<Button>()->Click(); }

  std::vector<std::string> launched;
};

TEST(UserConsent, OnlyAStoredOneSkipsTheScreen) {
  struct Case {
    const char* name;
    int stored;
    bool skips;
  };
  const Case cases[] = {{"first launch", 0, false}, {"accepted before", 1, true}, {"an odd value", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch run(c.stored);
    run.Frames(1);
    EXPECT_EQ(run.world.activeScene().name(), c.skips ? "Boot" : "Consent");
    EXPECT_EQ(EnableProbe::enables, c.skips ? 0 : 1) << "the panel is shown only when the screen stays";
    EXPECT_EQ(run.sdk().CallCount(AdOperation::SetConsent), 0);
    EXPECT_EQ(run.store->GetInt("UserConsent"), c.stored);
  }
}

TEST(UserConsent, ContinueTellsTheSdkStoresTheAnswerAndGoesToIndexOne) {
  Launch run(0);
  ASSERT_TRUE(run.Part("Consent Panel").activeSelf());
  EXPECT_FALSE(run.Press("Consent Panel/Continue")) << "hidden until the panel's choices are shown";
  ASSERT_TRUE(run.Press("Consent Panel/Choices"));
  EXPECT_TRUE(run.Part("Consent Panel/Privacy").activeSelf());
  ASSERT_TRUE(run.Press("Consent Panel/Continue"));
  EXPECT_EQ(run.sdk().consent(), true);
  ASSERT_EQ(run.sdk().CallCount(AdOperation::SetConsent), 1);
  EXPECT_EQ(run.sdk().calls().back().argument, "true");
  EXPECT_EQ(run.store->GetInt("UserConsent"), 1);
  run.Frames(1);
  EXPECT_EQ(run.world.activeScene().buildIndex(), 1);

  // The next launch goes straight on, without telling the SDK again.
  Launch next(0, run.store);
  next.Frames(1);
  EXPECT_EQ(next.world.activeScene().buildIndex(), 1);
  EXPECT_EQ(next.sdk().CallCount(AdOperation::SetConsent), 0);
}

TEST(UserConsent, ThePrivacyButtonOpensThePolicyAndChangesNothingStored) {
  Launch run(0);
  ASSERT_TRUE(run.Press("Consent Panel/Choices"));
  ASSERT_TRUE(run.Press("Consent Panel/Privacy"));
  EXPECT_EQ(run.launched, std::vector<std::string>{"https://wildfront.example/privacy"});
  run.Frames(2);
  EXPECT_FALSE(run.store->HasKey("UserConsent"));
  EXPECT_EQ(run.sdk().CallCount(AdOperation::SetConsent), 0);
  EXPECT_EQ(run.world.activeScene().name(), "Consent");
  EXPECT_TRUE(run.Part("Consent Panel").activeSelf());

  // Only web addresses are handed on.
  run.world.Find("Consent Screen")->GetComponent<UserConsent>()->PrivacyPolicy("file:///etc/passwd");
  EXPECT_EQ(run.launched.size(), 1u);
  EXPECT_FALSE(run.store->HasKey("UserConsent"));
}

}  // namespace
}  // namespace wf
