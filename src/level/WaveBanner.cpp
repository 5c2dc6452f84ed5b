/*
 * Compares the level number with the last one shown once a frame; a rise writes the text, shows
 * its object and starts the countdown that hides it.
 */
#include "level/WaveBanner.h"

#include <algorithm>
#include <string>

#include "level/LevelManager.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/ui/Text.h"

namespace wf {

void WaveBanner::Start() {
  level_ = FindObjectOfType<LevelManager>();
  // Counts the present number as already shown, so only a later rise brings up the banner.
  if (LevelManager* level = level_.Get()) shownLevel_ = level->currentLevel;
  if (Text* t = bannerText.Get()) t->object().SetActive(false);
}

void WaveBanner::LateUpdate() {
  if (LevelManager* level = level_.Get())
    if (level->currentLevel > shownLevel_) {
      // A mini fight raises the level twice in one call, so going from 2 to 4 shows only "WAVE 4".
      shownLevel_ = level->currentLevel;
      left_ = showTime;
      if (Text* t = bannerText.Get()) {
        t->text = "WAVE " + std::to_string(shownLevel_);
        t->object().SetActive(true);
      }
      return;
    }
  // Once the time has run out, the banner's object is left alone.
  if (left_ <= 0) return;
  left_ = std::max(0.0f, left_ - world().time().deltaTime);
  if (left_ <= 0)
    if (Text* t = bannerText.Get()) t->object().SetActive(false);
}

void WaveBanner::Describe(Describer<WaveBanner>& d) {
  d.Field("bannerText", &WaveBanner::bannerText);
  d.Field("showTime", &WaveBanner::showTime);
  d.Validate([](const WaveBanner& b, LoadContext& ctx) {
    if (b.showTime <= 0) ctx.Error("showTime must be more than 0");
  });
}

WF_REGISTER_COMPONENT(WaveBanner, Component)

}  // namespace wf
