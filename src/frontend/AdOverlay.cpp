/*
 * Turns the ad SDK's current state into canvas rects, text and vertices, and passes clicks back to
 * the SDK. No ad state is kept here: Paint and Click each read the banner and the ad on screen
 * afresh. Both use the same rect functions and CloseButtonShown, so the button can be hit exactly
 * when and where it is drawn. Paint puts the full-screen ad over the banner, and Click tests that
 * ad first to match.
 */
#include "frontend/AdOverlay.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"

namespace wf {

namespace {
constexpr float kCanvasWidth = Canvas::kReferenceWidth;
constexpr float kCanvasHeight = Canvas::kReferenceHeight;
constexpr Color kInk{0.08f, 0.08f, 0.1f, 1};
constexpr Color kWhite{1, 1, 1, 1};

// Whole seconds left, rounded up: "3" until the last second is under way.
int SecondsLeft(float total, double shown) {
  // With 5 s in total and 1.9999999 s shown, the small tolerance gives 3 instead of 4; past the
  // end the result stays 0.
  return std::max(0, static_cast<int>(std::ceil(total - shown - 1e-6)));
}
}  // namespace

// ---- Layout ---------------------------------------------------------------------------------------------

Rect AdOverlay::BannerRect(const AdBanner& banner) {
  const AdBanner::Area area = banner.CanvasArea(kCanvasWidth, kCanvasHeight);
  return Rect{area.x, area.y, area.width, area.height};
}

Rect AdOverlay::CardRect() {
  return Rect{120, 70, kCanvasWidth - 240, kCanvasHeight - 140};
}

Rect AdOverlay::CloseButtonRect() {
  const Rect card = CardRect();
  // On the 960 x 540 canvas the card is 720 x 400 at (120, 70), which puts the button at (628,
  // 414), 12 units inside the card's top right corner.
  return Rect{card.x + card.width - 212, card.y + card.height - 56, 200, 44};
}

bool AdOverlay::CloseButtonShown(const AdOnScreen& ad) {
  // Uses the same tolerance as SecondsLeft, so the button appears as the countdown runs out.
  return ad.shownSeconds + 1e-6 >= ad.closeAfter;
}

std::vector<std::string> AdOverlay::CardLines(const AdOnScreen& ad) {
  // The game advertises itself: no real products.
  if (ad.kind == AdOnScreen::Kind::Interstitial) {
    std::vector<std::string> lines{"ADVERTISEMENT", "Wildfront on Hard: the boss gorilla is waiting."};
    if (!CloseButtonShown(ad))
      lines.push_back(fmt::format("You can close this in {} s", SecondsLeft(ad.closeAfter, ad.shownSeconds)));
    return lines;
  }
  std::vector<std::string> lines{"REWARDED VIDEO", "Watch to the end to earn your coins."};
  // The SDK's flag decides this line, not the clock, so "Reward in 0 s" can show until the flag is
  // set.
  lines.push_back(ad.rewardEarned
                      ? std::string("Reward earned!")
                      : fmt::format("Reward in {} s", SecondsLeft(ad.videoSeconds, ad.shownSeconds)));
  return lines;
}

std::string AdOverlay::CloseLabel(const AdOnScreen& ad) {
  if (ad.kind == AdOnScreen::Kind::RewardedVideo && !ad.rewardEarned) return "SKIP (NO REWARD)";
  return "CLOSE  X";
}

// ---- Painting -------------------------------------------------------------------------------------------

void AdOverlay::PaintLabel(const std::string& text, const Rect& rect, int fontSize, const Color& color,
                           std::vector<UiVertex>& out) const {
  Text label;
  label.text = text;
  label.fontSize = fontSize;
  label.alignment = TextAlignment::MiddleCenter;
  label.color = color;
  painter_.PaintText(label, rect, out);
}

void AdOverlay::Paint(const AdSdk& sdk, std::vector<UiVertex>& out) const {
  if (std::optional<AdBanner> banner = sdk.banner()) {
    const Rect strip = BannerRect(*banner);
    painter_.PaintRect(strip, kBanner, out);
    PaintLabel("AD  Wildfront: new weapons in the shop", strip, 18, kWhite, out);
  }
  const AdOnScreen* ad = sdk.adOnScreen();
  if (!ad) return;
  const bool video = ad->kind == AdOnScreen::Kind::RewardedVideo;
  painter_.PaintRect(Rect{0, 0, kCanvasWidth, kCanvasHeight}, kShade, out);
  const Rect card = CardRect();
  painter_.PaintRect(card, video ? kRewardedCard : kInterstitialCard, out);
  const std::vector<std::string> lines = CardLines(*ad);
  const int sizes[] = {30, 22, 20};
  for (size_t i = 0; i < lines.size() && i < 3; ++i) {
    // Y points up, so later rows subtract more: their bottoms lie at 350, 290 and 230, all below
    // the close button.
    const Rect row{card.x + 20, card.y + card.height - 120 - 60 * static_cast<float>(i), card.width - 40, 50};
    PaintLabel(lines[i], row, sizes[i], kInk, out);
  }
  // A video length of 0 fills the bar rather than dividing by zero, and the cap at 1 keeps the
  // fill inside its track.
  if (video) {
    // How much of the video has played.
    const float played =
        ad->videoSeconds > 0 ? std::min(1.0f, static_cast<float>(ad->shownSeconds) / ad->videoSeconds) : 1;
    const Rect track{card.x + 40, card.y + 40, card.width - 80, 14};
    painter_.PaintRect(track, Color{0, 0, 0, 0.35f}, out);
    painter_.PaintRect(Rect{track.x, track.y, track.width * played, track.height}, kWhite, out);
  }
  if (CloseButtonShown(*ad)) {
    const Rect close = CloseButtonRect();
    painter_.PaintRect(close, kCloseButton, out);
    PaintLabel(CloseLabel(*ad), close, 15, kWhite, out);
  }
}

// ---- Clicks ---------------------------------------------------------------------------------------------

bool AdOverlay::Click(AdSdk& sdk, const Vec2& point) {
  if (const AdOnScreen* ad = sdk.adOnScreen()) {
    // The button lies inside the card, so it must be tested first, or closing would count as a tap
    // on the ad.
    if (CloseButtonShown(*ad) && CloseButtonRect().Contains(point))
      sdk.CloseAd();
    else if (CardRect().Contains(point))
      sdk.ClickAd();
    return true;
  }
  if (std::optional<AdBanner> banner = sdk.banner(); banner && BannerRect(*banner).Contains(point)) {
    sdk.ClickBanner();
    return true;
  }
  return false;
}

}  // namespace wf
