// Whether a test that needs a GL window may skip when none can be made. On a developer's machine
// without Xvfb or Mesa it skips; in CI (CI set), which installs both, a missing window is a failure,
// so a broken window path can never pass as skipped.
#pragma once

#include <cstdlib>

namespace wf::test {

inline bool WindowsRequired() {
  return std::getenv("CI") != nullptr;
}

}  // namespace wf::test

// Skips the test with `message` (stream items), or fails it with it where windows are required.
// `message` stays unparenthesised: it is a chain of << items, not one value.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define WF_SKIP_WITHOUT_WINDOW(message) \
  do {                                  \
    if (::wf::test::WindowsRequired())  \
      GTEST_FAIL() << message;          \
    else                                \
      GTEST_SKIP() << message;          \
  } while (false)
// NOLINTEND(bugprone-macro-parentheses)
