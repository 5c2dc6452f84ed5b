// The app key as a build setting: the configure-time check of its form, and the configured key is
// the one AddIds holds.
#include "ads/AddIds.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

namespace wf {
namespace {

// The starting code of -1 stays when the command could not be run, and so never reads as an
// accepted key.
struct Checked {
  int code = -1;
  std::string out;
};

// Runs the build's own check on one value, as CMake does when it configures.
Checked CheckKey(const std::string& key) {
  // Single quotes carry spaces and line breaks to CMake unchanged, so a key passed here must not
  // itself contain a single quote. The 2>&1 is needed because popen reads only standard output and
  // the error message must be captured too.
  const std::string command =
      "cmake '-DWF_AD_NETWORK_APP_KEY=" + key + "' -P " WF_SOURCE_DIR "/cmake/AdNetworkAppKey.cmake 2>&1";
  Checked result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 1024> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not an exit code. A process ended by a signal has no exit code
  // and counts as -1.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(AddIds, TheConfigureCheckTakesOnlyAnEmptyKeyOrEightLowercaseHexDigits) {
  struct Case {
    const char* name;
    const char* key;
    bool accepted;
  };
  const Case cases[] = {
      {"empty", "", true},
      {"eight digits", "0a1b2c3d", true},
      {"all letters", "abcdefab", true},
      {"uppercase", "0A1B2C3D", false},
      {"seven digits", "0a1b2c3", false},
      {"nine digits", "0a1b2c3d4", false},
      {"not hexadecimal", "0a1b2c3g", false},
      {"a space inside", "0a1b 2c3", false},
      {"a line break after", "0a1b2c3d\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Checked checked = CheckKey(c.key);
    EXPECT_EQ(checked.code == 0, c.accepted) << checked.out;
    if (!c.accepted) {
      // A non-zero code alone could also come from a missing cmake or script; the message shows
      // that the key itself was refused.
      EXPECT_NE(checked.out.find("WF_AD_NETWORK_APP_KEY must be empty or 8 lowercase hexadecimal digits"),
                std::string::npos)
          << checked.out;
    }
  }
}

TEST(AddIds, HoldsTheKeyTheBuildWasConfiguredWith) {
  std::ifstream cache(WF_BINARY_DIR "/CMakeCache.txt");
  ASSERT_TRUE(cache) << "no CMakeCache.txt in " WF_BINARY_DIR;
  std::string line, configured;
  // Tells a key configured as empty, which is allowed, from a cache without the entry.
  bool found = false;
  const std::string prefix = "WF_AD_NETWORK_APP_KEY:STRING=";
  while (std::getline(cache, line))
    if (line.rfind(prefix, 0) == 0) {
      configured = line.substr(prefix.size());
      found = true;
    }
  ASSERT_TRUE(found);
  EXPECT_EQ(AddIds::adNetworkAppKey, configured);
}

}  // namespace
}  // namespace wf
