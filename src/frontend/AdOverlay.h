// AdOverlay: what the window shows of the ad SDK, on the 960 x 540 canvas over the game's UI: the
// banner as a strip at the top, an interstitial as a full-screen card whose close button appears
// after a few seconds, and a rewarded video as a card with a countdown to its reward, closable at any
// time (closing early earns nothing). CPU only, like UiPainter: the renderer draws the vertices with
// the UI's batch; the window hands it the player's clicks first.
#pragma once

#include <string>
#include <vector>

#include "frontend/UiPainter.h"
#include "platform/ads/AdSdk.h"
#include "platform/core/Math.h"
#include "platform/ui/UiRect.h"

namespace wf {

class AdOverlay {
 public:
  explicit AdOverlay(const UiPainter& painter) : painter_(painter) {}

  // Canvas rects (origin bottom-left, +Y up).
  static Rect BannerRect(const AdBanner& banner);
  static Rect CardRect();
  static Rect CloseButtonRect();
  // Whether the ad on screen can be closed now.
  static bool CloseButtonShown(const AdOnScreen& ad);
  // The lines the card shows: its title, its message, and the countdown or state under them.
  static std::vector<std::string> CardLines(const AdOnScreen& ad);
  static std::string CloseLabel(const AdOnScreen& ad);

  // Appends the banner and the ad on screen, in draw order.
  void Paint(const AdSdk& sdk, std::vector<UiVertex>& out) const;

  // A click released at a canvas point. A full-screen ad takes every click (its close button closes
  // it once shown; elsewhere on the card it counts as a tap on the ad); the banner takes clicks on
  // itself. True when an ad took the click: the game's UI must not get it.
  static bool Click(AdSdk& sdk, const Vec2& point);

  // The cards' colours, for tests that look at a screenshot.
  static constexpr Color kShade{0.02f, 0.03f, 0.05f, 0.92f};
  static constexpr Color kInterstitialCard{0.95f, 0.78f, 0.25f, 1};
  static constexpr Color kRewardedCard{0.30f, 0.62f, 0.88f, 1};
  static constexpr Color kCloseButton{0.78f, 0.16f, 0.14f, 1};
  static constexpr Color kBanner{0.16f, 0.45f, 0.26f, 1};

 private:
  void PaintLabel(const std::string& text, const Rect& rect, int fontSize, const Color& color,
                  std::vector<UiVertex>& out) const;

  const UiPainter& painter_;
};

}  // namespace wf
