/*
 * Finds the cache folder from the environment and moves whole files between disk and byte vectors
 * through POSIX calls. A write creates the missing folders, fills a temporary file beside the
 * target and renames it into place; sharing the folder keeps both on one filesystem, which rename
 * needs. Reads and writes loop because the kernel may transfer fewer bytes than asked or be
 * interrupted by a signal.
 */
#include "platform/core/detail/CacheFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace wf {

namespace {

// Climbs from the folder to the nearest path that exists, then creates the collected ones in
// reverse, parents first: with only /a present, /a/b/c collects c then b and makes b before c.
// Folders that already exist keep their mode. A failed mkdir is not reported here; the caller's
// mkostemp then fails and supplies the message.
void CreateFolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
    struct stat st;
    if (::stat(p.c_str(), &st) == 0) break;
    missing.push_back(p);
    // The root is its own parent, so without this a failing stat there would loop forever.
    if (p == p.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it)
    if (::mkdir(it->c_str(), 0700) == 0) ::chmod(it->c_str(), 0700);  // mkdir's mode passes the umask
}

}  // namespace

std::string DefaultCacheDirectory() {
  // Taken as it stands, relative or empty included, while the two fallbacks below must be absolute
  // paths.
  if (const char* own = std::getenv("WILDFRONT_CACHE_DIR")) return own;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    return (std::filesystem::path(xdg) / "wildfront").string();
  if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    return (std::filesystem::path(home) / ".cache" / "wildfront").string();
  return {};
}

bool ReadCacheFile(const std::string& path, std::vector<unsigned char>& bytes) {
  bytes.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    bytes.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    // Drops the unread end, so a file that shrank after fstat leaves no zero padding behind.
    bytes.resize(done);
  }
  ::close(fd);
  return ok;
}

bool WriteCacheFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& problem) {
  const std::filesystem::path target(path);
  CreateFolders(target.parent_path());
  // mkstemp creates the file owner-only and under a name nobody else is using.
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    problem = fmt::format("cannot write in '{}': {}", target.parent_path().string(), std::strerror(errno));
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const bool written = done == bytes.size();
  // Kept because close may overwrite errno before the message is built.
  const int savedErrno = errno;
  // The order matters: close runs first so the descriptor is released on each path, and rename is
  // reached only once all the bytes are written and close has succeeded.
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    problem = fmt::format("cannot write '{}': {}", path, std::strerror(written ? errno : savedErrno));
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace wf
