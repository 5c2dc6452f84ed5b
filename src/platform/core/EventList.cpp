#include "platform/core/EventList.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

EventList::EventList(const EventList& other)
    : bindings_(other.bindings_), listeners_(other.listeners_), nextId_(other.nextId_) {}

EventList& EventList::operator=(const EventList& other) {
  if (this == &other) return *this;
  bindings_ = other.bindings_;
  listeners_ = other.listeners_;
  nextId_ = other.nextId_;
  return *this;
}

EventList::EventList(EventList&& other) noexcept
    : bindings_(std::move(other.bindings_)),
      listeners_(std::move(other.listeners_)),
      nextId_(other.nextId_) {}

EventList& EventList::operator=(EventList&& other) noexcept {
  bindings_ = std::move(other.bindings_);
  listeners_ = std::move(other.listeners_);
  nextId_ = other.nextId_;
  return *this;
}

EventList::~EventList() {
  for (InvokeMark* mark = running_; mark; mark = mark->outer)
    mark->destroyed = true;
}

void EventList::Invoke() const {
  InvokeMark mark;
  mark.outer = running_;
  running_ = &mark;
  // Copies: a callback may add or remove bindings and listeners of this very list (a button that
  // rewires itself), and listeners added now wait for the next Invoke.
  const std::vector<Binding> bindings = bindings_;
  for (const Binding& b : bindings) {
    Object* target = b.target.Get();
    if (!target || !b.operation) continue;
    b.operation->invoke(*target, b.arg);
    if (mark.destroyed) return;  // the list is gone: not one more read of it
  }
  const auto listeners = listeners_;
  for (const auto& [id, listener] : listeners) {
    bool stillThere = false;
    for (const auto& [liveId, unused] : listeners_)
      if (liveId == id) stillThere = true;
    if (!stillThere) continue;
    listener();
    if (mark.destroyed) return;
  }
  running_ = mark.outer;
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
