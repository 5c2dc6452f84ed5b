// InputMapping: which game key an SDL key or mouse button is. The game window feeds these into the
// InputSystem; kept apart so the table can be read (and tested) without SDL in a header: the codes are
// SDL's scancode and mouse-button numbers as plain ints.
#pragma once

#include "platform/input/Key.h"

namespace wf {

// Key::None for scancodes the game does not use.
Key KeyForScancode(int sdlScancode);
// 1 left -> Mouse0, 3 right -> Mouse1, 2 middle -> Mouse2; Key::None otherwise.
Key KeyForMouseButton(int sdlButton);

}  // namespace wf
