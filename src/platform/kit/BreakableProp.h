// BreakableProp: a crate, bottle or fence that breaks after enough damage: its object is deactivated
// and `brokenTemplate` (the pieces) is created in its place. Weapons, gunners and explosions call
// ReceiveDamage.
#pragma once

#include <memory>

#include "platform/core/EventList.h"
#include "platform/kit/Damageable.h"

namespace wf {

template <class T>
class Describer;
class Template;

class BreakableProp : public Damageable {
 public:
  float health = 50;                         // > 0: damage it takes before it breaks
  std::shared_ptr<Template> brokenTemplate;  // the pieces created where it stood, or null
  EventList onBreak;                         // invoked once, when it breaks

  void ReceiveDamage(float amount) override;
  bool broken() const { return broken_; }
  // The pieces created when it broke (null before, or without a template).
  SceneObject* pieces() const { return pieces_.Get(); }

  static void Describe(Describer<BreakableProp>& d);

 private:
  bool broken_ = false;
  Ref<SceneObject> pieces_;
};

}  // namespace wf
