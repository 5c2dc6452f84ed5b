/*
 * Each frame the stored coin balance is compared with the last one shown, and a rise feeds a
 * pop-up that climbs and then hides. Start takes the current balance as its baseline, so coins
 * already owned raise no pop-up. LateUpdate then does both jobs in order, first noticing a change,
 * then moving the pop-up by the time left.
 */
#include "level/CoinPopup.h"

#include <algorithm>
#include <string>

#include "app/PreferenceManager.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"

namespace wf {

void CoinPopup::Start() {
  prefs_ = FindObjectOfType<PreferenceManager>();
  if (PreferenceManager* prefs = prefs_.Get()) shown_ = prefs->GetPref(prefs->coinsString);
  if (Text* t = balanceText.Get()) t->text = std::to_string(shown_);
  if (Text* p = popupText.Get()) {
    p->object().SetActive(false);
    if (UiRect* r = p->GetComponent<UiRect>()) popupY_ = r->anchoredPosition.y;
  }
}

void CoinPopup::LateUpdate() {
  if (PreferenceManager* prefs = prefs_.Get()) {
    const int now = prefs->GetPref(prefs->coinsString);
    if (now != shown_) {
      if (now > shown_) {
        // A gain while the pop-up is up adds to its figure and restarts its time: +5 then +3 reads
        // "+8". Once it has gone, the same 3 reads "+3".
        pending_ = popupLeft_ > 0 ? pending_ + (now - shown_) : now - shown_;
        popupLeft_ = popupTime;
        if (Text* p = popupText.Get()) {
          p->text = "+" + std::to_string(pending_);
          p->object().SetActive(true);
        }
      }
      shown_ = now;
      if (Text* t = balanceText.Get()) t->text = std::to_string(shown_);
    }
  }
  if (popupLeft_ <= 0) return;
  popupLeft_ = std::max(0.0f, popupLeft_ - world().time().deltaTime);
  Text* p = popupText.Get();
  if (!p) return;
  // The height follows from the time left: with popupTime 1.2, popupRise 24 and 0.3 s left, it
  // stands 24 * 0.75 = 18 above popupY_.
  if (UiRect* r = p->GetComponent<UiRect>())
    r->anchoredPosition.y = popupY_ + popupRise * (1 - popupLeft_ / popupTime);
  if (popupLeft_ <= 0) p->object().SetActive(false);
}

void CoinPopup::Describe(Describer<CoinPopup>& d) {
  d.Field("balanceText", &CoinPopup::balanceText);
  d.Field("popupText", &CoinPopup::popupText);
  d.Field("popupTime", &CoinPopup::popupTime);
  d.Field("popupRise", &CoinPopup::popupRise);
  d.Validate([](const CoinPopup& c, LoadContext& ctx) {
    if (c.popupTime <= 0) ctx.Error("popupTime must be more than 0");
  });
}

WF_REGISTER_COMPONENT(CoinPopup, Component)

}  // namespace wf
