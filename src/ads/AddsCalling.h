// AddsCalling: the game's ad entry points. The game manager asks for an interstitial before a scene
// load, the main menu for a rewarded video; AddCaller, AddsMain and TestLoadScene call in from scene
// buttons. An interstitial that is not ready is replaced by the game's own promotional panel ("Big"),
// a rewarded video that is not available by an interstitial. Each entry point catches every failure
// (no manager, no panel) and writes its one fixed line to the debug log.
#pragma once

namespace wf {

class AddsCalling {
 public:
  AddsCalling() = delete;

  // An interstitial when one is ready, else the promotional panel. Asks for no load itself.
  static void showAds();
  // A rewarded video when one is available, else showAds.
  static void ShowReward();
  static void LoadBanner();
  static void DestroyBanner();
};

}  // namespace wf
