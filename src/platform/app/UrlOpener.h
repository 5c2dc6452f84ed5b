// Opening a web address with the system's handler: the privacy policy link, a scene's Redirect button.
// Only plain http:// and https:// addresses are handed on; the handler program (xdg-open) is started
// with an argument vector, never through a shell, and is not waited for. Used by ApplicationSystem.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wf {

// Starts argv[0] (searched on PATH) with the given arguments and returns at once. Returns false and
// fills `error` when the program could not be started.
using UrlLauncher = std::function<bool(const std::vector<std::string>& argv, std::string& error)>;

// Whether `url` may be opened: scheme exactly "http" or "https", then "://" and a host, printable
// ASCII only (no spaces, no control characters), at most 2048 characters. `reason` says why not.
bool IsOpenableUrl(std::string_view url, std::string& reason);

// The real launcher: posix_spawnp, with a detached thread reaping the child so no zombie is left.
bool SpawnDetached(const std::vector<std::string>& argv, std::string& error);

}  // namespace wf
