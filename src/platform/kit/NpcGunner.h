// NpcGunner: the seam between the kit's NPC brain and the game's shooting component of an armed NPC.
//
// The game's gunner (NPCAttack) derives from it and sits on the same object as the NpcBrain. The brain
// finds it by type and calls Fire() once per attack from its shooting routine, after its shot delay;
// the gunner runs the rest of the burst on its own. Without a gunner the NPC only aims. Tests derive a
// fake that counts the calls.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

// Register the derived gunner with this as its base: WF_REGISTER_COMPONENT(NPCAttack, NpcGunner).
class NpcGunner : public Component {
 public:
  // Start or continue a burst at the brain's current target (NpcBrain::lastSeenTargetPoint).
  virtual void Fire() = 0;

  static void Describe(Describer<NpcGunner>& d);
};

}  // namespace wf
