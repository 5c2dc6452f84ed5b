// PlayerInput: the player's buttons, movement axes and look deltas for the current frame, on the
// player's root object. The player components of the kit and the game's weapon code (PlayerWeapons)
// read its fields; nothing writes them but Refresh.
//
// Sources, merged every frame: the keyboard and mouse through the InputSystem (WASD move, Shift
// sprint, Space jump, C crouch, Z prone, Mouse0 fire, Mouse1 aim, wheel / Q / E / 1-9 weapons, R
// reload, F use, G grenade select, T off-hand throw, H holster, X drop, V view toggle, B melee,
// Mouse2 (middle) melee, Escape pause, mouse motion look) and the scripted values that scenarios and bots
// set. A scripted value has the name of the field it drives ("fire", "moveY", "lookX", "usePressed"); a
// "...Pressed" field also answers to its short name ("use", "jump", "pause") and is true on the frame the
// value turns non-zero.
//
// When it updates: a PlayerInputSystem refreshes every live PlayerInput in the frame's BeginFrame
// step, right after the InputSystem latched the frame's input, so every hook of the frame (FixedUpdate
// included) reads the same, current state. Refresh() is idempotent within a frame: a reader may call it
// first (a component that was enabled mid-frame), it computes once.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/World.h"

namespace wf {

template <class T>
class Describer;

class PlayerInput final : public Component {
 public:
  // --- Tunables (scene data) ---------------------------------------------------------------------
  float mouseSensitivity = 0.15f;  // degrees of look per canvas pixel of mouse motion, >= 0
  float touchSensitivity = 0.12f;  // degrees of look per canvas pixel of touch drag, >= 0
  bool invertLookY = false;
  bool readDevices = true;  // false: only scripted values drive the player (bots, tests)

  // --- Axes of this frame --------------------------------------------------------------------------
  float moveX = 0;       // strafe, -1 left .. 1 right
  float moveY = 0;       // -1 backward .. 1 forward
  float lookX = 0;       // degrees of yaw this frame, positive turns right
  float lookY = 0;       // degrees of pitch this frame, positive looks up
  float wheelDelta = 0;  // scroll steps this frame, positive away from the user (next weapon)

  // --- Buttons of this frame (Held: down now; Pressed: went down this frame) -----------------------
  bool fire = false;  // fire held
  bool firePressed = false;
  bool aim = false;  // aim (zoom) held
  bool reloadPressed = false;
  bool jumpPressed = false;
  bool crouchPressed = false;  // toggles crouch
  bool pronePressed = false;   // toggles prone
  bool sprint = false;         // sprint held
  bool pausePressed = false;
  bool usePressed = false;
  bool viewToggleHeld = false;
  bool viewTogglePressed = false;
  bool throwHeld = false;     // off-hand grenade throw
  bool meleePressed = false;  // the held weapon's off-hand melee strike
  bool holsterPressed = false;
  bool dropPressed = false;
  bool nextPressed = false;
  bool previousPressed = false;
  bool grenadeSelectPressed = false;
  std::array<bool, 10> slotKeyPressed{};  // [1]..[9]: the number keys; [0] unused
  bool padLeftPressed = false;
  bool padRightPressed = false;
  bool padDownPressed = false;

  // Computes this frame's state once (later calls in the same frame do nothing).
  void Refresh();
  // The frame the state was last computed for (-1 before the first).
  int64_t refreshedFrame() const { return refreshedFrame_; }

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Describer<PlayerInput>& d);

 private:
  void Clear();
  int64_t refreshedFrame_ = -1;
};

// Refreshes every live PlayerInput at the start of each frame (see PlayerInput), after the InputSystem
// latched the frame's input (its place in the frame order). Created by the first PlayerInput that goes
// live.
class PlayerInputSystem final : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::PlayerInput;
  explicit PlayerInputSystem(World&) {}
  void BeginFrame(float unscaledDt) override;
  void Add(PlayerInput& input);
  void Remove(PlayerInput& input);

 private:
  std::vector<Ref<PlayerInput>> inputs_;
};

}  // namespace wf
