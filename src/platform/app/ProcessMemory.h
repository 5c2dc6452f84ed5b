// ProcessMemory: how much memory this process holds, as the OS reports it (/proc/self/status on Linux).
// Long headless runs (the bot's soak) sample it to show their memory stays flat.
#pragma once

#include <cstdint>

namespace wf {

struct ProcessMemory {
  int64_t residentKb = -1;      // resident set now (VmRSS); -1 when the OS does not say
  int64_t peakResidentKb = -1;  // highest resident set so far (VmHWM); -1 when the OS does not say
};

ProcessMemory ReadProcessMemory();

}  // namespace wf
