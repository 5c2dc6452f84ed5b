/*
 * Passes an object's enabling and its trigger entries on to events that are filled in through
 * Describe. OnEnable invokes OnEnableEvent at once and then starts InvokeWithDelay, which invokes
 * OnInitWithDelayEvent after kInitDelay.
 */
#include "scene/EventSystem.h"

#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/physics/Collider.h"

namespace wf {

void EventSystem::OnEnable() {
  OnEnableEvent.Invoke();
  // Each enabling waits on its own; deactivating the object ends the wait with it.
  StartRoutine(InvokeWithDelay(), "InvokeWithDelay");
}

Routine EventSystem::InvokeWithDelay() {
  Wait delay{kInitDelay};
  co_await delay;
  OnInitWithDelayEvent.Invoke();
}

void EventSystem::OnTriggerEnter(Collider& other) {
  // The tag matters only while checkTag is set; otherwise any collider that enters invokes the
  // event.
  if (checkTag && !other.object().CompareTag(tag)) return;
  OnTriggerEnterEvent.Invoke();
}

void EventSystem::Describe(Describer<EventSystem>& d) {
  d.Field("OnInitWithDelayEvent", &EventSystem::OnInitWithDelayEvent);
  d.Field("OnEnableEvent", &EventSystem::OnEnableEvent);
  d.Field("OnDisableEvent", &EventSystem::OnDisableEvent);
  d.Field("checkTag", &EventSystem::checkTag);
  d.Field("tag", &EventSystem::tag);
  d.Field("OnTriggerEnterEvent", &EventSystem::OnTriggerEnterEvent);
}

WF_REGISTER_COMPONENT(EventSystem, Component)

}  // namespace wf
