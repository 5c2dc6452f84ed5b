/*
 * Pairs each States name with its stored number for by-name lookup.
 */
#include "creatures/States.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

WF_REGISTER_ENUM(States,
                 {{"Idle", 0}, {"Attacking", 1}, {"AirAttack", 2}, {"GrabThrowNpc", 3}, {"RunAway", 4}})

}  // namespace wf
