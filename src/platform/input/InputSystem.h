// InputSystem: the input of the current frame. The front end (from SDL events) and the scenario runner
// write the next frame's input into `pending()` or through the Set/Add calls between frames; BeginFrame
// latches it, so every component sees the same input for the whole frame, and derives the edges: a key
// is "down" only on the first frame it is held and "up" only on the frame it is let go. A press and
// release that both land between two frames still count as down and up on the next frame.
//
// Scripted values are a named map of axes and flags ("fire": 1, "moveX": 0.5) that scenarios set and
// the kit's PlayerInput reads; they latch at BeginFrame like the keys and persist until set again.
// The game reads all of this through the Input facade (Input.h).
#pragma once

#include <bitset>
#include <map>
#include <string>
#include <string_view>

#include "platform/core/World.h"
#include "platform/input/InputState.h"

namespace wf {

class InputSystem : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::Input;
  explicit InputSystem(World&) {}

  // --- Writing the next frame's input ----------------------------------------------------------------
  InputState& pending() { return pending_; }
  void SetKey(Key key, bool held);
  void SetPointer(Vec2 canvasPosition, bool down);
  void AddMouseDelta(Vec2 delta) { pending_.mouseDelta += delta; }
  void AddMouseScroll(Vec2 steps) { pending_.mouseScroll += steps; }
  void SetScriptedValue(std::string_view name, float value);
  void ClearScriptedValues() { pendingScripted_.clear(); }
  // Lets go of every key and the pointer (the window lost focus).
  void ReleaseAll();

  void BeginFrame(float unscaledDt) override;

  // --- Reading this frame's input ----------------------------------------------------------------
  const InputState& current() const { return current_; }
  bool GetKey(Key key) const { return current_.Held(key); }
  bool GetKeyDown(Key key) const { return Test(down_, key); }
  bool GetKeyUp(Key key) const { return Test(up_, key); }
  bool anyKey() const { return current_.keys.any(); }
  bool anyKeyDown() const { return down_.any(); }
  bool pointerPressed() const { return pointerPressed_; }    // went down this frame
  bool pointerReleased() const { return pointerReleased_; }  // came up this frame
  // 0 when never set.
  float GetScriptedValue(std::string_view name) const;
  bool HasScriptedValue(std::string_view name) const { return scripted_.find(name) != scripted_.end(); }
  // Non-zero this frame and zero (or unset) the frame before: a scripted button press.
  bool GetScriptedFlagDown(std::string_view name) const;

 private:
  static bool Test(const std::bitset<kKeyCount>& bits, Key key) {
    return key != Key::None && key != Key::Count && bits.test(static_cast<size_t>(key));
  }
  using ValueMap = std::map<std::string, float, std::less<>>;
  static float Lookup(const ValueMap& map, std::string_view name);

  InputState pending_;
  InputState current_;
  std::bitset<kKeyCount> pressedSinceFrame_, releasedSinceFrame_;
  std::bitset<kKeyCount> down_, up_;
  bool pointerPressedSinceFrame_ = false, pointerReleasedSinceFrame_ = false;
  bool pointerPressed_ = false, pointerReleased_ = false;
  ValueMap pendingScripted_, scripted_, previousScripted_;
};

}  // namespace wf
