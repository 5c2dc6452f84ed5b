// StateHash: a fingerprint of a run, to show that a seeded run plays the same every time. It folds in
// every object's transform (local position, rotation and scale, and whether the object is active)
// after every frame, then the event trace: every debug-log line with its game time. Two runs with the
// same seed and content hash the same when they are deterministic; one float bit apart anywhere, on any
// frame, and the hashes part.
//
// Used by the scenario runner when asked (`wildfront sim --hash`, ScenarioOptions::hash); it costs a
// pass over every object a frame, so plain runs skip it.
#pragma once

#include <cstdint>
#include <string>

namespace wf {

class LogSink;
class World;

class StateHash {
 public:
  // Every transform of the world as it stands.
  void AddFrame(const World& world);
  // Every line the log holds, in order.
  void AddTrace(const LogSink& log);

  uint64_t transforms() const { return transforms_; }
  uint64_t trace() const { return trace_; }
  // 16 hexadecimal digits.
  static std::string Hex(uint64_t value);

 private:
  uint64_t transforms_ = kOffset;
  uint64_t trace_ = kOffset;

  static constexpr uint64_t kOffset = 14695981039346656037ull;  // FNV-1a's offset basis
};

}  // namespace wf
