#include "level/DamageIndicator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/render/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"

namespace wf {

namespace {

void SetAlpha(Image& image, float alpha) {
  image.color.a = std::clamp(alpha, 0.0f, 1.0f);
}

}  // namespace

void DamageIndicator::Start() {
  player_ = FindObjectOfType<PlayerAvatar>();
  if (PlayerAvatar* player = player_.Get()) seenHitTime_ = player->lastHitTime;
  if (Image* v = vignette.Get()) SetAlpha(*v, 0);
  if (Image* m = marker.Get()) m->object().SetActive(false);
}

void DamageIndicator::LateUpdate() {
  if (PlayerAvatar* player = player_.Get())
    if (player->lastHitTime != seenHitTime_) {
      seenHitTime_ = player->lastHitTime;
      OnHit();
    }

  const float dt = world().time().deltaTime;
  if (vignetteLeft_ > 0) {
    vignetteLeft_ = std::max(0.0f, vignetteLeft_ - dt);
    if (Image* v = vignette.Get()) SetAlpha(*v, vignetteAlpha * vignetteLeft_ / vignetteTime);
  }
  if (markerLeft_ > 0) {
    markerLeft_ = std::max(0.0f, markerLeft_ - dt);
    if (Image* m = marker.Get()) {
      // Full strength for the first half, then fading, so a glance still catches it.
      SetAlpha(*m, std::min(1.0f, 2 * markerLeft_ / markerTime));
      if (markerLeft_ <= 0) m->object().SetActive(false);
    }
  }
}

void DamageIndicator::OnHit() {
  vignetteLeft_ = vignetteTime;
  if (Image* v = vignette.Get()) SetAlpha(*v, vignetteAlpha);

  PlayerAvatar* player = player_.Get();
  Transform* attacker = player ? player->lastAttacker.Get() : nullptr;
  Image* m = marker.Get();
  if (!attacker || !m) return;

  // The view's heading on the ground: the camera's when there is one (first or third person), else the
  // player's body. Pitch is left out so looking down does not turn "behind" into "below".
  const Transform& view = Camera::main() ? Camera::main()->transform() : player->transform();
  Vec3 forward = view.Forward();
  forward.y = 0;
  Vec3 right = view.Right();
  right.y = 0;
  Vec3 to = attacker->position() - player->transform().position();
  to.y = 0;
  const float ahead = Dot(to, forward), side = Dot(to, right);
  if (ahead == 0 && side == 0) return;  // standing on the player: no side to show
  markerAngle_ = std::atan2(side, ahead) * 180.0f / 3.14159265f;

  const float rad = std::atan2(side, ahead);
  const float s = std::sin(rad), c = std::cos(rad);
  if (UiRect* r = m->GetComponent<UiRect>()) {
    r->anchoredPosition = Vec2{s * markerRadius, c * markerRadius};
    // Without rotated widgets the wedge lies along the ring: wide above and below, tall at the sides.
    r->sizeDelta = Vec2{std::abs(c) * markerLength + std::abs(s) * markerWidth,
                        std::abs(s) * markerLength + std::abs(c) * markerWidth};
  }
  SetAlpha(*m, 1);
  m->object().SetActive(true);
  markerLeft_ = markerTime;
}

void DamageIndicator::Describe(Describer<DamageIndicator>& d) {
  d.Field("vignette", &DamageIndicator::vignette);
  d.Field("marker", &DamageIndicator::marker);
  d.Field("vignetteAlpha", &DamageIndicator::vignetteAlpha);
  d.Field("vignetteTime", &DamageIndicator::vignetteTime);
  d.Field("markerTime", &DamageIndicator::markerTime);
  d.Field("markerRadius", &DamageIndicator::markerRadius);
  d.Field("markerLength", &DamageIndicator::markerLength);
  d.Field("markerWidth", &DamageIndicator::markerWidth);
  d.Validate([](const DamageIndicator& i, LoadContext& ctx) {
    if (i.vignetteTime <= 0 || i.markerTime <= 0)
      ctx.Error("vignetteTime and markerTime must be more than 0");
  });
}

WF_REGISTER_COMPONENT(DamageIndicator, Component)

}  // namespace wf
