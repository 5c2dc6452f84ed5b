// LogSink: the debug log of a World (World::log()), written by Debug::Log in World.h.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wf {

// The debug log: every line is kept (tests read it) and passed to listeners (the console, the
// scenario runner's trace).
class LogSink {
 public:
  struct Line {
    double time;
    std::string text;
  };
  void Write(std::string text, double time);
  const std::vector<Line>& lines() const { return lines_; }
  bool Contains(std::string_view text) const;
  int Count(std::string_view text) const;
  void Clear() { lines_.clear(); }
  int AddListener(std::function<void(const Line&)> listener);
  void RemoveListener(int id);
  // Keep at most this many lines (oldest dropped); 0 keeps all.
  void SetCapacity(size_t lines) { capacity_ = lines; }

 private:
  std::vector<Line> lines_;
  size_t capacity_ = 100000;
  std::vector<std::pair<int, std::function<void(const Line&)>>> listeners_;
  int nextId_ = 1;
};

}  // namespace wf
