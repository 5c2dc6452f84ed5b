// InputState: one frame's worth of device input, independent of the device: the keys and buttons held,
// the pointer in canvas coordinates (pixels of the 960 x 540 reference canvas, origin bottom-left, +Y
// up), the touches, and the mouse motion and wheel since the last frame. The front end fills it from
// SDL events; the scenario runner scripts it. InputSystem latches it at the start of every frame.
#pragma once

#include <bitset>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/Key.h"

namespace wf {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vec2 position{0, 0};       // canvas pixels
  Vec2 deltaPosition{0, 0};  // canvas pixels since the last frame
  TouchPhase phase = TouchPhase::Began;
};

struct InputState {
  std::bitset<kKeyCount> keys;  // held keys and mouse buttons
  Vec2 pointerPosition{0, 0};   // canvas pixels
  bool pointerDown = false;     // the primary pointer (left button or first finger) is pressed
  std::vector<Touch> touches;
  Vec2 mouseDelta{0, 0};   // canvas pixels moved since the last frame (accumulated by the front end)
  Vec2 mouseScroll{0, 0};  // wheel steps since the last frame; +y away from the user

  bool Held(Key key) const { return key != Key::None && keys.test(static_cast<size_t>(key)); }
  void Set(Key key, bool held) {
    if (key != Key::None && key != Key::Count) keys.set(static_cast<size_t>(key), held);
  }
};

}  // namespace wf
