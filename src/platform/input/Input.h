// Input: the static facade game code and the kit read input through, over the current World's
// InputSystem (Input::GetKeyUp(Key::Escape) is the back key's release this frame).
#pragma once

#include "platform/input/InputSystem.h"

namespace wf {

namespace Input {
inline InputSystem& system() {
  return World::Current().GetSystem<InputSystem>();
}

inline bool GetKey(Key key) {
  return system().GetKey(key);
}
inline bool GetKeyDown(Key key) {
  return system().GetKeyDown(key);
}
inline bool GetKeyUp(Key key) {
  return system().GetKeyUp(key);
}
inline bool anyKey() {
  return system().anyKey();
}
inline bool anyKeyDown() {
  return system().anyKeyDown();
}

// Mouse buttons 0 (left), 1 (right), 2 (middle); other numbers read as not held.
inline Key MouseButtonKey(int button) {
  return button >= 0 && button <= 2 ? static_cast<Key>(static_cast<int>(Key::Mouse0) + button) : Key::None;
}
inline bool GetMouseButton(int button) {
  return GetKey(MouseButtonKey(button));
}
inline bool GetMouseButtonDown(int button) {
  return GetKeyDown(MouseButtonKey(button));
}
inline bool GetMouseButtonUp(int button) {
  return GetKeyUp(MouseButtonKey(button));
}

// Canvas pixels (960 x 540, origin bottom-left).
inline Vec2 mousePosition() {
  return system().current().pointerPosition;
}
inline Vec2 mouseDelta() {
  return system().current().mouseDelta;
}
inline Vec2 mouseScroll() {
  return system().current().mouseScroll;
}
inline bool pointerDown() {
  return system().current().pointerDown;
}

inline int touchCount() {
  return static_cast<int>(system().current().touches.size());
}
inline const Touch& GetTouch(int index) {
  return system().current().touches.at(static_cast<size_t>(index));
}

inline float GetScriptedValue(std::string_view name) {
  return system().GetScriptedValue(name);
}
}  // namespace Input

}  // namespace wf
