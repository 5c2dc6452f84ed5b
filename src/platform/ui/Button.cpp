/*
 * Runs a button's bound events on a click and describes the widget by name.
 */
#include "platform/ui/Button.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  onClick.Invoke();
  // True even when onClick holds no calls.
  return true;
}

void Button::Describe(Describer<Button>& d) {
  d.Field("onClick", &Button::onClick);
  d.Field("interactable", &Button::interactable);
  d.Operation("Click", &Button::Click);
}

WF_REGISTER_COMPONENT(Button, Component)

}  // namespace wf
