// InterstitialAds: how the game manager asks for an interstitial before a scene load. The ads sit
// above the app shell, so the ad facade (ads/AddsCalling.cpp) implements this and registers itself
// when the program starts; the game manager only knows this interface.
//
// With nothing registered (a build without the ads), Show throws, and the game manager's ad hook logs
// it like any other failed request.
#pragma once

namespace wf {

class InterstitialAds {
 public:
  virtual ~InterstitialAds() = default;

  // An interstitial when one is ready, else whatever the ads show in its place.
  virtual void ShowInterstitial() = 0;

  // The registered ads; throws std::logic_error when there are none.
  static InterstitialAds& Get();
  // Registers `ads` (which must outlive its registration), or none with null. Returns the one before.
  static InterstitialAds* Register(InterstitialAds* ads);
};

}  // namespace wf
