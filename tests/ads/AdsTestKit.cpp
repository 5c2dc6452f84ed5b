/*
 * Runs a World over an in-memory store and the ads fixture scenes, in steps of 0.05 s. A reward
 * reaches CoinsMenuFake through AdCashReceiver and is added to "TotalCoins" through Preferences;
 * Coins() then reads it straight from the store that the constructor installed there.
 */
#include "ads/AdsTestKit.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/prefs/Preferences.h"
#include "platform/ui/Text.h"

namespace wf::test {

// A menu makes itself the receiver as it wakes, so after a reload rewards go to the new one.
void CoinsMenuFake::Awake() {
  AdCashReceiver::SetInstance(*this);
}

void CoinsMenuFake::AdCash(int _amount) {
  ++credits;
  Preferences& prefs = world().GetSystem<Preferences>();
  prefs.SetInt("TotalCoins", prefs.GetInt("TotalCoins") + _amount);
  // The label shows the balance read back after the write, and a menu without a label is still
  // credited.
  if (coinsText) coinsText->text = std::to_string(prefs.GetInt("TotalCoins"));
}

void CoinsMenuFake::Describe(Describer<CoinsMenuFake>& d) {
  d.Field("coinsText", &CoinsMenuFake::coinsText);
}

AdsWorld::AdsWorld() {
  world.GetSystem<Preferences>().Install(store);
  world.assets().SetRoot(std::filesystem::path(WF_SOURCE_DIR) / "tests/fixtures/ads");
  Diagnostics diagnostics;
  // EXPECT, because the ASSERT macros return from the function and cannot be used in a
  // constructor.
  EXPECT_TRUE(world.scenes().LoadBuildList("build.json", diagnostics)) << diagnostics.ToString();
}

void AdsWorld::Load(const std::string& scene) {
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow(scene, diagnostics)) << diagnostics.ToString();
}

void AdsWorld::Frames(int count) {
  for (int i = 0; i < count; ++i)
    world.Step(0.05f);
}

void AdsWorld::Seconds(float seconds) {
  world.Run(seconds, 0.05f);
}

int AdsWorld::Coins() const {
  return store->GetInt("TotalCoins");
}

std::vector<std::string> AdsWorld::LogLines(size_t from) const {
  std::vector<std::string> out;
  // The cast is only there to reach log() from a const method; the lines are just read.
  const auto& lines = const_cast<World&>(world).log().lines();
  for (size_t i = from; i < lines.size(); ++i)
    out.push_back(lines[i].text);
  return out;
}

}  // namespace wf::test

namespace wf {
using test::CoinsMenuFake;
using test::EnableProbe;
// The macro takes the plain names, so the using declarations have to stand before it.
WF_REGISTER_COMPONENT(CoinsMenuFake, Component)
WF_REGISTER_COMPONENT(EnableProbe, Component)
}  // namespace wf
