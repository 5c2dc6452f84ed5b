// What the ads tests share: a stand-in for the main menu's coins (the real menu comes with its own
// issue), and a World over an in-memory preference store that loads the scenes of tests/fixtures/ads.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ads/AdCashReceiver.h"
#include "platform/ads/AdSdk.h"
#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"
#include "platform/prefs/PreferenceStore.h"

namespace wf {

class Text;
template <class T>
class Describer;

namespace test {

// Adds rewards to "TotalCoins" and shows the balance, as the main menu's AdCash does.
class CoinsMenuFake : public Component, public AdCashReceiver {
 public:
  Ref<Text> coinsText;
  int credits = 0;  // AdCash calls

  void Awake() override;
  void AdCash(int _amount) override;

  static void Describe(Describer<CoinsMenuFake>& d);
};

// Counts how often an object carrying one was shown, across objects and scenes.
class EnableProbe : public Component {
 public:
  static inline int enables = 0;
  void OnEnable() override { ++enables; }
  static void Describe(Describer<EnableProbe>&) {}
};

struct AdsWorld {
  AdsWorld();
  virtual ~AdsWorld() = default;
  // Loads a scene of tests/fixtures/ads between frames; fails the test when it does not load.
  void Load(const std::string& scene);
  void Frames(int count);
  void Seconds(float seconds);
  int Coins() const;
  AdSdk& sdk() { return world.GetSystem<AdSdk>(); }
  // The debug log's lines from `from` on.
  std::vector<std::string> LogLines(size_t from = 0) const;

  std::shared_ptr<PreferenceStore> store = PreferenceStore::InMemory();
  World world;
};

}  // namespace test
}  // namespace wf
