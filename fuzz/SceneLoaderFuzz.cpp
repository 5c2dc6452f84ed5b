// Fuzzes content files (scenes, templates, animation controllers, schedules, build lists) through the
// entry `wildfront check` uses, with every component type of the game and the bot registered. Any
// crash, sanitizer finding or escaping exception fails the run; so does a file that check accepts but
// the real load then refuses, since check promises that what it passes loads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzInput.h"
#include "support/CheckThenLoad.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Scenes with navigation would otherwise write a mesh cache file per input.
  ::setenv("WILDFRONT_CACHE_DIR", "", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = wf::fuzz::WriteInput("input.json", data, size);
  const wf::test::CheckThenLoadResult result = wf::test::CheckThenLoad(path);
  if (result.checked && !result.loaded) {
    std::fprintf(stderr, "check accepted a %s file that then failed to load:\n%s\n", result.kind.c_str(),
                 result.errors.c_str());
    std::abort();
  }
  return 0;
}
