/*
 * Translates SDL's numbers into game keys and keeps no state: runs of consecutive scancodes go by
 * offset, the rest through a switch, and whatever neither matches becomes Key::None.
 */
#include "frontend/InputMapping.h"

#include <SDL.h>

namespace wf {

Key KeyForScancode(int sdlScancode) {
  const auto code = static_cast<SDL_Scancode>(sdlScancode);
  // The offset carries over only while Key lists its letters consecutively in the same order:
  // SDL_SCANCODE_C is A + 2, so it yields Key::A + 2.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return static_cast<Key>(static_cast<int>(Key::A) + (code - SDL_SCANCODE_A));
  // SDL orders the digit row 1..9 then 0.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return static_cast<Key>(static_cast<int>(Key::Alpha1) + (code - SDL_SCANCODE_1));
  // Zero follows 9 in SDL, so the offset rule would make it Alpha1 + 9; it is named outright
  // instead.
  if (code == SDL_SCANCODE_0) return Key::Alpha0;
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
    return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
  switch (code) {
    case SDL_SCANCODE_ESCAPE:
    case SDL_SCANCODE_AC_BACK:
      return Key::Escape;  // the phone's back button
    case SDL_SCANCODE_SPACE:
      return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return Key::Return;
    case SDL_SCANCODE_BACKSPACE:
      return Key::Backspace;
    case SDL_SCANCODE_TAB:
      return Key::Tab;
    case SDL_SCANCODE_LSHIFT:
      return Key::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return Key::RightShift;
    case SDL_SCANCODE_LCTRL:
      return Key::LeftControl;
    case SDL_SCANCODE_RCTRL:
      return Key::RightControl;
    case SDL_SCANCODE_LALT:
      return Key::LeftAlt;
    case SDL_SCANCODE_RALT:
      return Key::RightAlt;
    case SDL_SCANCODE_UP:
      return Key::UpArrow;
    case SDL_SCANCODE_DOWN:
      return Key::DownArrow;
    case SDL_SCANCODE_LEFT:
      return Key::LeftArrow;
    case SDL_SCANCODE_RIGHT:
      return Key::RightArrow;
    default:
      return Key::None;
  }
}

Key KeyForMouseButton(int sdlButton) {
  // SDL numbers middle 2 and right 3, so subtracting one would swap Mouse1 and Mouse2.
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return Key::Mouse0;
    case SDL_BUTTON_RIGHT:
      return Key::Mouse1;
    case SDL_BUTTON_MIDDLE:
      return Key::Mouse2;
    default:
      return Key::None;
  }
}

}  // namespace wf
