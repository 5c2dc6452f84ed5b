/*
 * Start launches a timed routine that ends in NOW, which is also registered as an operation under
 * that name.
 */
#include "app/load.h"

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

namespace wf {

void load::Start() {
  StartRoutine(Later(), "NOW");
}

Routine load::Later() {
  co_await Wait{kDelay};
  NOW();
}

void load::NOW() {
  object().SetActive(false);
}

void load::Describe(Describer<load>& d) {
  d.Operation("NOW", &load::NOW);
}

WF_REGISTER_COMPONENT(load, Component)

}  // namespace wf
