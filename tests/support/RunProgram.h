// Runs the real `wildfront` binary with arguments (stderr folded into stdout) and returns its exit
// code and output, for tests of the program's commands.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace wf::test {

struct ProgramResult {
  int code = -1;
  std::string out;
};

inline ProgramResult RunProgram(const std::string& arguments) {
  const std::string command = std::string(WF_BINARY_DIR "/src/main/wildfront ") + arguments + " 2>&1";
  ProgramResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    result.out.append(buffer.data(), n);
  int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace wf::test
