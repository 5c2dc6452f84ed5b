#include "app/InterstitialAds.h"

#include <stdexcept>

namespace wf {

namespace {
// Constant-initialised, so a registration from another file's static initialiser always holds.
InterstitialAds* g_registered = nullptr;
}  // namespace

InterstitialAds& InterstitialAds::Get() {
  if (!g_registered) throw std::logic_error("no interstitial ads are registered");
  return *g_registered;
}

InterstitialAds* InterstitialAds::Register(InterstitialAds* ads) {
  InterstitialAds* before = g_registered;
  g_registered = ads;
  return before;
}

}  // namespace wf
