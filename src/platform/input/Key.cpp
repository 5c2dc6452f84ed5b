/*
 * Translates keys to names and back through one compile-time table indexed by the enum's value,
 * and registers the same name and value pairs for the type registry.
 */
#include "platform/input/Key.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/TypeRegistry.h"

namespace wf {
namespace {

// In enum order; checked below so a key added to one place and not the other fails to compile.
// clang-format off
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
    "V", "W", "X", "Y", "Z",
    "Alpha0", "Alpha1", "Alpha2", "Alpha3", "Alpha4", "Alpha5", "Alpha6", "Alpha7", "Alpha8", "Alpha9",
    "Escape",
    "Space", "Return", "Backspace", "Tab",
    "LeftShift", "RightShift", "LeftControl", "RightControl", "LeftAlt", "RightAlt",
    "UpArrow", "DownArrow", "LeftArrow", "RightArrow",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "Mouse0", "Mouse1", "Mouse2"};
// clang-format on
static_assert(kNames[static_cast<int>(Key::Escape)] == "Escape");
// An array initialiser with too few names compiles and leaves empty entries at the end. Mouse2 is
// the last key, so a name missing anywhere before it shifts it and fails here.
static_assert(kNames[static_cast<int>(Key::Mouse2)] == "Mouse2");
static_assert(kNames[static_cast<int>(Key::Alpha9)] == "Alpha9");

std::vector<std::pair<std::string, int>> EnumValues() {
  std::vector<std::pair<std::string, int>> values;
  values.reserve(kKeyCount);
  for (int i = 0; i < kKeyCount; ++i)
    values.emplace_back(std::string(kNames[i]), i);
  return values;
}

}  // namespace

// An int enum can hold values outside its list, hence the range check before indexing; Key::Count
// also gives "None".
std::string_view KeyName(Key key) {
  const int index = static_cast<int>(key);
  return index >= 0 && index < kKeyCount ? kNames[index] : kNames[0];
}

// A linear scan for an exact match. "None" yields Key::None, which differs from the empty result
// for an unknown name.
std::optional<Key> KeyFromName(std::string_view name) {
  for (int i = 0; i < kKeyCount; ++i)
    if (kNames[i] == name) return static_cast<Key>(i);
  return std::nullopt;
}

WF_REGISTER_ENUM(Key, EnumValues())

}  // namespace wf
