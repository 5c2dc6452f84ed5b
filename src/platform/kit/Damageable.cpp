#include "platform/kit/Damageable.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

// No fields of its own: described so that the props register as Damageables and scene references
// can ask for one.
void Damageable::Describe(Describer<Damageable>&) {}

WF_REGISTER_COMPONENT(Damageable, Component)

}  // namespace wf
