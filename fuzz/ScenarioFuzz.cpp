// Fuzzes scenario files through the scenario runner's parser (what `wildfront sim FILE` reads before
// anything runs). A bad file must come back as an error naming its place, never a crash or a hang.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "FuzzInput.h"
#include "platform/sim/ScenarioRunner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  wf::ScenarioRunner runner;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!runner.LoadText(text, "fuzz.json", wf::fuzz::ScratchFolder().string()) && runner.diagnostics().ok()) {
    std::fprintf(stderr, "a scenario was refused without an error saying why\n");
    std::abort();
  }
  return 0;
}
