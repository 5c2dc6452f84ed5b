// StatesData: a gorilla schedule, a data asset ("kind": "asset", "type": "StatesData") holding an
// ordered list of (state, duration) entries that GorillaStateManager walks in a cycle. The level
// manager hands the boss its full-fight schedule; gorilla templates name their own.
#pragma once

#include <cstdint>
#include <vector>

#include "creatures/States.h"
#include "platform/core/Asset.h"

namespace wf {

template <class T>
class Describer;

class StatesData : public Asset {
 public:
  struct Data {
    States state = States::Idle;
    int32_t duration = 0;  // whole seconds the entry lasts before the scheduler may move on, >= 0

    static void Describe(Describer<Data>& d);
  };

  // The schedule, at least one entry (checked when the asset loads).
  std::vector<Data> states;

  static void Describe(Describer<StatesData>& d);
};

}  // namespace wf
