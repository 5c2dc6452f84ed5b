/*
 * Activates the referenced object on every OnEnable, skipping a null reference; disabling this
 * component does not deactivate it again.
 */
#include "scene/CityActivator.h"

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"

namespace wf {

void CityActivator::OnEnable() {
  if (SceneObject* environment = Enviorment.Get()) environment->SetActive(true);
}

void CityActivator::Describe(Describer<CityActivator>& d) {
  d.Field("Enviorment", &CityActivator::Enviorment);
}

WF_REGISTER_COMPONENT(CityActivator, Component)

}  // namespace wf
