/*
 * Scans the kernel's per-process status text line by line for two figures; one whose line is
 * absent or unparsable keeps its default of -1.
 */
#include "platform/app/ProcessMemory.h"

#include <cstdio>
#include <cstring>

namespace wf {

ProcessMemory ReadProcessMemory() {
  ProcessMemory memory;
  std::FILE* status = std::fopen("/proc/self/status", "r");
  // Without this file both figures stay -1.
  if (!status) return memory;
  char line[256];
  while (std::fgets(line, sizeof line, status)) {
    long long kb = 0;
    // Lines read "VmRSS:     123456 kB".
    if (std::strncmp(line, "VmRSS:", 6) == 0 && std::sscanf(line + 6, "%lld", &kb) == 1)
      memory.residentKb = kb;
    if (std::strncmp(line, "VmHWM:", 6) == 0 && std::sscanf(line + 6, "%lld", &kb) == 1)
      memory.peakResidentKb = kb;
  }
  std::fclose(status);
  return memory;
}

}  // namespace wf
