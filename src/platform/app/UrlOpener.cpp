/*
 * Vets a web address and starts a program from an argument vector. The check runs from cheap tests
 * to structure: length, then bytes, then scheme, then host, and the first failure fills the
 * reason. Launching does not call the check, so a caller has to run it first.
 */
#include "platform/app/UrlOpener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace wf {

bool IsOpenableUrl(std::string_view url, std::string& reason) {
  constexpr size_t kMaxLength = 2048;
  if (url.empty()) return reason = "the address is empty", false;
  if (url.size() > kMaxLength) return reason = "the address is longer than 2048 characters", false;
  // Unsigned, because a plain char may be signed and bytes above 0x7f would then compare as
  // negative.
  for (unsigned char c : url) {
    if (c == ' ') return reason = "the address contains a space", false;
    if (c < 0x20 || c == 0x7f) return reason = "the address contains a control character", false;
    if (c > 0x7f) return reason = "the address contains a non-ASCII byte (percent-encode it)", false;
  }
  const size_t colon = url.find(':');
  // Without a colon the scheme is empty and refused below, so colon + 1 is only computed from a
  // real position.
  const std::string_view scheme = colon == std::string_view::npos ? std::string_view{} : url.substr(0, colon);
  if (scheme != "http" && scheme != "https")
    return reason = "only http and https addresses are opened, not '" + std::string(scheme) + "'", false;
  const std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return reason = "expected '//' after the scheme", false;
  // For "//a.b/c" the search from 2 stops at 5, giving 5 - 2 = 3 characters, "a.b". With no
  // delimiter the count is huge and substr takes the rest.
  const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
  if (authority.empty()) return reason = "the address has no host", false;
  return true;
}

bool SpawnDetached(const std::vector<std::string>& argv, std::string& error) {
  if (argv.empty()) return error = "no program to start", false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv)
    args.push_back(const_cast<char*>(a.c_str()));
  // The argument array must end in a null pointer.
  args.push_back(nullptr);
  pid_t pid = 0;
  // Returns the error number itself, so errno is not consulted.
  const int rc = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (rc != 0) return error = "could not start " + argv[0] + ": " + std::strerror(rc), false;
  // The handler usually exits quickly after passing the address to the browser; reap it off the main
  // thread. The thread touches nothing but the child's pid.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

}  // namespace wf
