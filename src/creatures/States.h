// States: what a gorilla is doing. The state scheduler (GorillaStateManager) writes it on the gorilla's
// GorillaAI; schedules (StatesData) list states with durations. Stored as a 32-bit integer, named in
// scene data ("Attacking" or 1).
#pragma once

#include <cstdint>

namespace wf {

enum class States : int32_t {
  Idle = 0,          // stands, turns towards its quarry
  Attacking = 1,     // runs to its quarry and strikes
  AirAttack = 2,     // runs to its quarry and leaps on it
  GrabThrowNpc = 3,  // runs to its quarry, seizes and throws it
  RunAway = 4,       // flees in bounds until far enough away, then leaves
};

}  // namespace wf
