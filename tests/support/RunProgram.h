// Runs a command to its end (stderr folded into stdout) and returns its exit code and output: the real
// `wildfront` binary for tests of the program's commands, on a display of its own or in an environment
// of the test's (a `prefix`), and the shell commands the window tests run beside it.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace wf::test {

struct ProgramResult {
  int code = -1;  // -1: the command could not be started or did not exit by itself
  std::string out;
  std::string command;
  // The command followed by what it wrote, for failure messages.
  std::string Log() const { return "$ " + command + "\n" + out; }
};

inline ProgramResult RunCommand(const std::string& command) {
  ProgramResult result;
  result.command = command;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer;
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The program with `arguments`; `prefix` goes before it on the command line ("env NAME=VALUE ", a
// display's "xvfb-run ... ").
inline ProgramResult RunProgram(const std::string& arguments, const std::string& prefix = "") {
  return RunCommand(prefix + WF_BINARY_DIR "/src/main/wildfront " + arguments);
}

}  // namespace wf::test
