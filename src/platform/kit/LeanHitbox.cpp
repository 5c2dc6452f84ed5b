/*
 * Scales incoming damage, adds it to a running total and hands it to the PlayerAvatar above it.
 */
#include "platform/kit/LeanHitbox.h"

#include <string>

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/kit/PlayerAvatar.h"

namespace wf {

void LeanHitbox::Start() {
  if (!avatar) avatar = GetComponentInParent<PlayerAvatar>();
}

void LeanHitbox::ReceiveDamage(float amount) {
  // Drops zero, negative and NaN amounts before they can reach the total.
  if (!(amount > 0)) return;
  // Looked up again because a hit can arrive before Start has run.
  if (!avatar) avatar = GetComponentInParent<PlayerAvatar>();
  PlayerAvatar* player = avatar.Get();
  if (!player) return;
  // A hit of 20 with a multiplier of 1.5 adds 30 to the total and sends 30 to the avatar.
  const float damage = amount * damageMultiplier;
  damageForwarded += damage;
  player->TakeHit(damage, nullptr, false);
}

void LeanHitbox::Describe(Describer<LeanHitbox>& d) {
  d.Field("avatar", &LeanHitbox::avatar);
  d.Field("damageMultiplier", &LeanHitbox::damageMultiplier);
  d.ReadOnly("damageForwarded", &LeanHitbox::damageForwarded);
  d.Operation("ReceiveDamage", &LeanHitbox::ReceiveDamage);
  d.Validate([](const LeanHitbox& h, LoadContext& ctx) {
    if (!(h.damageMultiplier >= 0))
      ctx.Error("damageMultiplier must be 0 or more, got " + std::to_string(h.damageMultiplier));
  });
}

WF_REGISTER_COMPONENT(LeanHitbox, Damageable)

}  // namespace wf
