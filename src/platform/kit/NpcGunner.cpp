#include "platform/kit/NpcGunner.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

// No fields of its own: described so that the game's gunner, registered with NpcGunner as its base,
// keeps the Component fields (enabled) in its description.
void NpcGunner::Describe(Describer<NpcGunner>&) {}

WF_REGISTER_COMPONENT(NpcGunner, Component)

}  // namespace wf
