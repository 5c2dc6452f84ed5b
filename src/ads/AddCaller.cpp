/*
 * Forwards each enabling to AddsCalling::showAds, which catches its own failures, so the catch
 * here is a second net.
 */
#include "ads/AddCaller.h"

#include "ads/AddsCalling.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

void AddCaller::OnEnable() {
  try {
    AddsCalling::showAds();
  } catch (...) {
    Debug::Log("Exception===>");
  }
}

void AddCaller::Describe(Describer<AddCaller>&) {}

WF_REGISTER_COMPONENT(AddCaller, Component)

}  // namespace wf
