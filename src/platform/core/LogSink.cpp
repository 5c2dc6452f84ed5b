/*
 * Stores log lines up to a capacity and hands each new one to the listeners in the order they were
 * added.
 */
#include "platform/core/LogSink.h"

#include <algorithm>

namespace wf {

void LogSink::Write(std::string text, double time) {
  // A full log drops its older half at once, so shifting the rest stays rare: at 100000 lines,
  // 50000 go.
  if (capacity_ && lines_.size() >= capacity_)
    lines_.erase(lines_.begin(), lines_.begin() + static_cast<long>(std::max<size_t>(1, capacity_ / 2)));
  lines_.push_back({time, std::move(text)});
  const Line line = lines_.back();  // a copy: a listener that logs may grow lines_
  for (size_t i = 0; i < listeners_.size(); ++i)
    listeners_[i].second(line);
}

bool LogSink::Contains(std::string_view text) const {
  for (const Line& l : lines_)
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

// Counts lines equal to the whole text, whereas Contains accepts a partial match.
int LogSink::Count(std::string_view text) const {
  int n = 0;
  for (const Line& l : lines_)
    if (l.text == text) ++n;
  return n;
}

int LogSink::AddListener(std::function<void(const Line&)> listener) {
  listeners_.emplace_back(nextId_, std::move(listener));
  return nextId_++;
}

void LogSink::RemoveListener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace wf
