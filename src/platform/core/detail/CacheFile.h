// CacheFile: files that keep derived data between runs (the navigation mesh, the terrain's collision
// tree), each keyed by a hash of what it was made from. Used by the navigation and physics layers; the
// checks of a file's content are theirs, this only finds, reads and writes the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace wf {

// A 64-bit hash that tells inputs and damaged files apart, the same on every run. It takes eight bytes
// a step (a multiply and a shift fold each word in): a level's inputs and files are megabytes, and a
// byte at a time was a twentieth of a start to the first frame.
class CacheHasher {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, bytes + i, sizeof(word));
      Mix(word);
    }
    // The last few bytes with their count, so "ab" then "c" and "a" then "bc" differ.
    std::uint64_t tail = size - i;
    for (; i < size; ++i)
      tail = (tail << 8) | bytes[i];
    Mix(tail);
  }
  template <class T>
  void AddValue(const T& value) {
    Add(&value, sizeof(value));
  }
  std::uint64_t value() const { return value_; }

 private:
  void Mix(std::uint64_t word) {
    value_ = (value_ ^ word) * 0x9e3779b97f4a7c15ull;
    value_ ^= value_ >> 29;
  }
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// Where cache files go: $WILDFRONT_CACHE_DIR when set (an empty value turns the cache off), else
// $XDG_CACHE_HOME/wildfront, else ~/.cache/wildfront; empty when none of them can be found.
std::string DefaultCacheDirectory();

// Reading and writing the file. A write goes to a private temporary file renamed over the target, so a
// reader never sees half a file; the folders and the file are owner-only.
bool ReadCacheFile(const std::string& path, std::vector<unsigned char>& bytes);
bool WriteCacheFile(const std::string& path, const std::vector<unsigned char>& bytes, std::string& problem);

}  // namespace wf
