// Key: the device-independent keys and buttons the game and the first-person kit read. The front end
// maps SDL keys, mouse buttons and the Android back button (Escape) onto these; scenario files name
// them as written here ("Escape", "W", "Alpha1", "Mouse0").
#pragma once

#include <optional>
#include <string_view>

namespace wf {

// clang-format off
enum class Key : int {
  None = 0,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  Escape,  // also the phone's back button
  Space, Return, Backspace, Tab,
  LeftShift, RightShift, LeftControl, RightControl, LeftAlt, RightAlt,
  UpArrow, DownArrow, LeftArrow, RightArrow,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Mouse0,  // left button (or the first touch)
  Mouse1,  // right button
  Mouse2,  // middle button
  Count
};
// clang-format on

inline constexpr int kKeyCount = static_cast<int>(Key::Count);

// The key's name as scenario files write it; "None" for out-of-range values.
std::string_view KeyName(Key key);
// The key of a name (case-sensitive), or nothing.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace wf
