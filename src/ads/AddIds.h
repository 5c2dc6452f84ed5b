// AddIds: the holder of the ad network's app key. The key is a build setting (WF_AD_NETWORK_APP_KEY,
// checked when CMake configures: empty or 8 lowercase hexadecimal digits); AdNetworkManager reads it
// when it initialises the SDK. Empty means the game runs without ads.
#pragma once

#include <string>

namespace wf {

class AddIds {
 public:
  AddIds() = delete;

  // Set from the build before first use; tests may set their own.
  static std::string adNetworkAppKey;
};

}  // namespace wf
