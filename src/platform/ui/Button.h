// Button: a clickable widget. UiSystem::Click hit-tests a pointer and calls Click() on the topmost
// button under it; scene data binds onClick to operations (GameManager.LoadScene, MainMenuUI.GotoHome).
// The button's own rect takes clicks even without an image on it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/EventList.h"

namespace wf {

template <class T>
class Describer;

class Button : public Component {
 public:
  EventList onClick;
  bool interactable = true;  // false: drawn, blocks clicks, does nothing

  // Invokes onClick when the button is interactable and live (enabled on an active object).
  // Returns whether it did.
  bool Click();

  static void Describe(Describer<Button>& d);
};

}  // namespace wf
