#include "platform/core/EventList.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

void EventList::Invoke() const {
  // Copies: a callback may add or remove bindings and listeners of this very list (a button that
  // rewires itself), and listeners added now wait for the next Invoke.
  const std::vector<Binding> bindings = bindings_;
  for (const Binding& b : bindings) {
    Object* target = b.target.Get();
    if (!target || !b.operation) continue;
    b.operation->invoke(*target, b.arg);
  }
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    bool stillThere = false;
    for (const auto& [liveId, unused] : listeners_)
      if (liveId == id) stillThere = true;
    if (stillThere) listener();
  }
}

int EventList::AddListener(std::function<void()> listener) {
  int id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void EventList::RemoveListener(int id) {
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
    if (it->first == id) {
      listeners_.erase(it);
      return;
    }
}

}  // namespace wf
