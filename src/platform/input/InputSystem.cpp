/*
 * Gathers input in pending_ between frames and publishes it in BeginFrame, after which the getters
 * read only the latched copies. The setters also record each change in the SinceFrame_ members, so
 * a tap that is over before the frame starts still leaves a trace. Scripted values move from
 * pendingScripted_ to scripted_ to previousScripted_, the last kept for finding flag edges.
 */
#include "platform/input/InputSystem.h"

#include <algorithm>

namespace wf {

void InputSystem::SetKey(Key key, bool held) {
  if (key == Key::None || key == Key::Count) return;
  // Compared with the pending state, so repeated calls for a key already held record no second
  // press.
  const bool was = pending_.Held(key);
  if (held && !was) pressedSinceFrame_.set(static_cast<size_t>(key));
  if (!held && was) releasedSinceFrame_.set(static_cast<size_t>(key));
  pending_.Set(key, held);
}

void InputSystem::SetPointer(Vec2 canvasPosition, bool down) {
  if (down && !pending_.pointerDown) pointerPressedSinceFrame_ = true;
  if (!down && pending_.pointerDown) pointerReleasedSinceFrame_ = true;
  pending_.pointerPosition = canvasPosition;
  pending_.pointerDown = down;
}

void InputSystem::SetScriptedValue(std::string_view name, float value) {
  pendingScripted_.insert_or_assign(std::string(name), value);
}

void InputSystem::ReleaseAll() {
  // Starts at 1 to skip Key::None, and goes through SetKey so that each held key gets its release
  // edge.
  for (int i = 1; i < kKeyCount; ++i)
    SetKey(static_cast<Key>(i), false);
  SetPointer(pending_.pointerPosition, false);
  pending_.touches.clear();
}

void InputSystem::BeginFrame(float) {
  // Must be saved before current_ is overwritten, since the edges below are differences against
  // the last frame.
  const std::bitset<kKeyCount> previous = current_.keys;
  const bool previousPointer = current_.pointerDown;
  current_ = pending_;
  // Keys written straight into pending() have no events; their edges come from the difference alone.
  down_ = (current_.keys & ~previous) | pressedSinceFrame_;
  // For a key tapped between two frames both differences are zero, but both SinceFrame bits are
  // set: GetKeyDown and GetKeyUp are true while GetKey is false.
  up_ = (previous & ~current_.keys) | releasedSinceFrame_;
  pointerPressed_ = (current_.pointerDown && !previousPointer) || pointerPressedSinceFrame_;
  pointerReleased_ = (!current_.pointerDown && previousPointer) || pointerReleasedSinceFrame_;
  pressedSinceFrame_.reset();
  releasedSinceFrame_.reset();
  pointerPressedSinceFrame_ = pointerReleasedSinceFrame_ = false;

  previousScripted_ = std::move(scripted_);
  // Copied rather than moved, because pending values persist until they are set again.
  scripted_ = pendingScripted_;

  // Motion is per frame; held keys and the pointer carry over. Touches that ended are gone next frame
  // and the rest stand still until the front end moves them.
  pending_.mouseDelta = {0, 0};
  pending_.mouseScroll = {0, 0};
  std::erase_if(pending_.touches, [](const Touch& t) {
    return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
  });
  for (Touch& t : pending_.touches) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {0, 0};
  }
}

float InputSystem::Lookup(const ValueMap& map, std::string_view name) {
  auto it = map.find(name);
  return it == map.end() ? 0.0f : it->second;
}

float InputSystem::GetScriptedValue(std::string_view name) const {
  return Lookup(scripted_, name);
}

// A flag set to 1 and left there is down for one frame only: on the next, previousScripted_ holds
// 1 too.
bool InputSystem::GetScriptedFlagDown(std::string_view name) const {
  return Lookup(scripted_, name) != 0 && Lookup(previousScripted_, name) == 0;
}

}  // namespace wf
