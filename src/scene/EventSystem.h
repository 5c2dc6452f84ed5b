// EventSystem: relays its object's moments to scene-bound event lists: each enabling (at once, and
// again 0.2 s of game time later unless the object was switched off meanwhile) and each collider that
// enters its trigger (optionally only those whose object bears `tag`).
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Routine.h"

namespace wf {

template <class T>
class Describer;
class Collider;

class EventSystem : public Component {
 public:
  static constexpr float kInitDelay = 0.2f;  // game seconds from an enabling to OnInitWithDelayEvent

  EventList OnInitWithDelayEvent;  // 0.2 s after each enabling
  EventList OnEnableEvent;         // on each enabling
  EventList OnDisableEvent;        // can be set but is never invoked
  bool checkTag = false;           // filter trigger entries by tag
  std::string tag;                 // the tag an entering object must bear when checkTag is set
  EventList OnTriggerEnterEvent;   // each accepted trigger entry

  void OnEnable() override;
  void OnTriggerEnter(Collider& other) override;

  static void Describe(Describer<EventSystem>& d);

 private:
  Routine InvokeWithDelay();
};

}  // namespace wf
