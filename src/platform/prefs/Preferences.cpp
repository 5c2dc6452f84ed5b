/*
 * Keeps a world's preference store and forwards the PlayerPrefs calls to the current world's one,
 * through shared(), which creates an in-memory store when none is installed, so that store() can
 * dereference the pointer without a check.
 */
#include "platform/prefs/Preferences.h"

namespace wf {

Preferences::Preferences(World& /*world*/) {}

void Preferences::Install(std::shared_ptr<PreferenceStore> store) {
  store_ = store ? std::move(store) : std::shared_ptr<PreferenceStore>(PreferenceStore::InMemory());
}

const std::shared_ptr<PreferenceStore>& Preferences::shared() {
  if (!store_) store_ = PreferenceStore::InMemory();
  return store_;
}

PreferenceStore& Preferences::store() {
  return *shared();
}

namespace PlayerPrefs {
int32_t GetInt(std::string_view key) {
  return World::Current().GetSystem<Preferences>().GetInt(key);
}
void SetInt(std::string_view key, int32_t value) {
  World::Current().GetSystem<Preferences>().SetInt(key, value);
}
bool HasKey(std::string_view key) {
  return World::Current().GetSystem<Preferences>().HasKey(key);
}
}  // namespace PlayerPrefs

}  // namespace wf
