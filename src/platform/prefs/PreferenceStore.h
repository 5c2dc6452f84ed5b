// PreferenceStore: the persistent store of 32-bit signed integers by string key that outlives the app
// (coin balance, owned weapons, mode, first-run flags). A key that was never written reads 0.
//
// Backed by one SQLite file. Every SetInt is a committed transaction with full syncing before it
// returns: a crash or kill right after loses nothing, and a crash during a write leaves the old value.
// A file we cannot use (not a database, someone else's database, unreadable, read-only) is refused with
// a PreferenceError naming it, and is never reset or overwritten.
//
// Game code does not hold a store: it goes through the Preferences system of its World (see
// Preferences.h). The program opens the file and installs it there; tests use InMemory() or a temp file.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wf {

// The store's file cannot be opened, read or written. what() names the file and the cause; the program
// reports it and exits with code 2.
class PreferenceError : public std::runtime_error {
 public:
  PreferenceError(std::string path, const std::string& message)
      : std::runtime_error(message), path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class PreferenceStore {
 public:
  // Opens the file at `path`, creating it (0600) and any missing parent folders (0700, at most 16) when
  // absent; an existing file and its journal files are made owner-only. Throws PreferenceError when the
  // path is too long (4095 bytes, 255 a name), or the file exists but is not a preference store we can
  // read and write (its values included): such a file is left exactly as it was.
  static std::unique_ptr<PreferenceStore> Open(const std::string& path);
  // A store that lives only as long as this object (tests, and worlds nobody installed a file in).
  static std::unique_ptr<PreferenceStore> InMemory();
  // $XDG_DATA_HOME/wildfront/prefs.sqlite, or ~/.local/share/wildfront/prefs.sqlite when XDG_DATA_HOME
  // is unset or relative. Throws PreferenceError when no home folder can be found either.
  static std::string DefaultPath();

  ~PreferenceStore();
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // The value under `key`, or 0 when the key was never written.
  int32_t GetInt(std::string_view key) const;
  // Stores `value` under `key`, replacing any previous value; on disk when this returns.
  void SetInt(std::string_view key, int32_t value);
  bool HasKey(std::string_view key) const;

  // The file, or ":memory:" for an in-memory store.
  const std::string& path() const;
  bool inMemory() const;

 private:
  struct Impl;
  explicit PreferenceStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace wf
