// EventList: an ordered list of callbacks without arguments. Scene data binds entries (object +
// component type + operation + optional argument); code adds listeners at run time. Invoke calls the
// bound entries first, then the listeners, each in the order added.
#pragma once

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Object.h"

namespace wf {

struct OperationInfo;

// The optional argument of a bound operation.
using Arg = std::variant<std::monostate, int, float, bool, std::string>;

class EventList {
 public:
  struct Binding {
    Ref<Object> target;       // the component the operation is called on
    std::string description;  // "Path:Type.Operation(arg)", for messages and reads
    const OperationInfo* operation = nullptr;
    Arg arg;
  };

  EventList() = default;
  // A copy or move carries the entries, never the marks of an Invoke running on the source.
  EventList(const EventList& other);
  EventList& operator=(const EventList& other);
  EventList(EventList&& other) noexcept;
  EventList& operator=(EventList&& other) noexcept;
  ~EventList();

  // Calls every binding whose target still exists, then every listener. Listeners added while
  // invoking are called from the next Invoke on. A callback may destroy the list itself (a button
  // whose click loads another scene): the remaining entries are then skipped.
  void Invoke() const;
  int AddListener(std::function<void()> listener);
  void RemoveListener(int id);
  void RemoveAllListeners() { listeners_.clear(); }
  void AddBinding(Binding binding) { bindings_.push_back(std::move(binding)); }
  const std::vector<Binding>& bindings() const { return bindings_; }
  size_t listenerCount() const { return listeners_.size(); }
  bool empty() const { return bindings_.empty() && listeners_.empty(); }

 private:
  std::vector<Binding> bindings_;
  std::vector<std::pair<int, std::function<void()>>> listeners_;
  int nextId_ = 1;
  // The innermost Invoke running on this list, chained to the ones it runs inside; the destructor
  // marks them all, so none of them touches the list again.
  struct InvokeMark {
    bool destroyed = false;
    InvokeMark* outer = nullptr;
  };
  mutable InvokeMark* running_ = nullptr;
};

}  // namespace wf
