// WF_ASSERT(condition, "message"): a check of our own code's invariants that stays on in every build,
// release and test builds included (plain assert() vanishes under NDEBUG). A failed check prints the
// file, the line, the condition and the message to stderr, then aborts.
//
//   WF_ASSERT(layer >= 0 && layer < 32, "layers are 0..31");
//
// For programmer errors only: bad content or input is reported and refused, never asserted.
#pragma once

namespace wf::detail {
[[noreturn]] void AssertionFailed(const char* file, int line, const char* condition, const char* message);
}  // namespace wf::detail

#define WF_ASSERT(condition, message)                                         \
  do {                                                                        \
    if (!(condition)) [[unlikely]]                                            \
      ::wf::detail::AssertionFailed(__FILE__, __LINE__, #condition, message); \
  } while (false)
