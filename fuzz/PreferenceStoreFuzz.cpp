// Fuzzes the preference store's file: the input is written as an existing store and opened the way
// the game opens one. Either the store opens, reads and takes a write that reads back, or it is
// refused with a PreferenceError and the file is left byte for byte as it was.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FuzzInput.h"
#include "platform/prefs/PreferenceStore.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Journals left by the previous input would be replayed into this one.
  std::error_code ec;
  for (const char* journal : {"prefs.sqlite-wal", "prefs.sqlite-shm", "prefs.sqlite-journal"})
    std::filesystem::remove(wf::fuzz::ScratchFolder() / journal, ec);
  const std::string path = wf::fuzz::WriteInput("prefs.sqlite", data, size);
  try {
    std::unique_ptr<wf::PreferenceStore> store = wf::PreferenceStore::Open(path);
    const int32_t coins = store->GetInt("TotalCoins");
    store->SetInt("TotalCoins", coins == 7 ? 8 : 7);
    if (store->GetInt("TotalCoins") != (coins == 7 ? 8 : 7)) {
      std::fprintf(stderr, "a write to an opened store did not read back\n");
      std::abort();
    }
  } catch (const wf::PreferenceError&) {
    const std::string after = ReadAll(path);
    if (after.size() != size ||
        (size > 0 && after.compare(0, size, reinterpret_cast<const char*>(data), size) != 0)) {
      std::fprintf(stderr, "a refused store file was changed\n");
      std::abort();
    }
  }
  return 0;
}
