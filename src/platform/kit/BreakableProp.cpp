/*
 * Counts health down to a single break, then creates the pieces, tells the listeners and switches
 * the object off, in that order, so onBreak runs while the prop is still active and pieces() is
 * already set.
 */
#include "platform/kit/BreakableProp.h"

#include <string>

#include "platform/core/Asset.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"

namespace wf {

void BreakableProp::ReceiveDamage(float amount) {
  // Written as a negated comparison so that NaN is refused along with zero and negative amounts.
  if (broken_ || !(amount > 0)) return;
  health -= amount;
  if (health > 0) return;
  health = 0;
  broken_ = true;
  if (brokenTemplate) pieces_ = &Instantiate(*brokenTemplate, transform().position(), transform().rotation());
  onBreak.Invoke();
  object().SetActive(false);
}

void BreakableProp::Describe(Describer<BreakableProp>& d) {
  d.Field("health", &BreakableProp::health);
  d.Field("brokenTemplate", &BreakableProp::brokenTemplate);
  d.Field("onBreak", &BreakableProp::onBreak);
  d.ReadOnly("broken", &BreakableProp::broken_);
  d.Operation("ReceiveDamage", &BreakableProp::ReceiveDamage);
  d.Validate([](const BreakableProp& p, LoadContext& ctx) {
    if (!(p.health > 0)) ctx.Error("health must be above 0, got " + std::to_string(p.health));
  });
}

WF_REGISTER_COMPONENT(BreakableProp, Damageable)

}  // namespace wf
