/*
 * Polls the world's InputSystem on each Update and deactivates the whole object on an Escape
 * release; Describe is empty because the class has no fields.
 */
#include "scene/GoAwayAtEscapeKey.h"

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

namespace wf {

void GoAwayAtEscapeKey::Update() {
  if (world().GetSystem<InputSystem>().GetKeyUp(Key::Escape)) object().SetActive(false);
}

void GoAwayAtEscapeKey::Describe(Describer<GoAwayAtEscapeKey>&) {}

WF_REGISTER_COMPONENT(GoAwayAtEscapeKey, Component)

}  // namespace wf
