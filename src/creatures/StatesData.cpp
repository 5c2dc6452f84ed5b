#include "creatures/StatesData.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

void StatesData::Data::Describe(Describer<StatesData::Data>& d) {
  d.Field("state", &Data::state);
  d.Field("duration", &Data::duration);
  d.ValidateStruct([](const Data& entry, LoadContext& ctx) {
    if (entry.duration < 0)
      ctx.Error("duration must be 0 or more whole seconds, got " + std::to_string(entry.duration));
  });
}

void StatesData::Describe(Describer<StatesData>& d) {
  d.Field("states", &StatesData::states);
  // An empty schedule has nothing for the scheduler to apply: refuse it rather than freeze the gorilla.
  d.Validate([](const StatesData& data, LoadContext& ctx) {
    if (data.states.empty()) ctx.Error("states must hold at least one entry");
  });
}

// Registered under the name scene data uses for the entry struct in messages.
using StatesDataEntry = StatesData::Data;
WF_REGISTER_STRUCT(StatesDataEntry)
WF_REGISTER_TYPE(StatesData, void)

}  // namespace wf
