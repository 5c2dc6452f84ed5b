/*
 * Merges keys, mouse, touch and scripted values into one snapshot of the player's input per frame.
 * PlayerInputSystem keeps Refs to the enabled inputs and refreshes them in BeginFrame; the frame
 * number stored in each PlayerInput turns later calls in that frame into no-ops. OnEnable joins
 * the system and fills the snapshot at once, while OnDisable leaves it and clears the snapshot.
 * Readers therefore use plain fields and need not know which source set them.
 */
#include "platform/kit/PlayerInput.h"

#include <algorithm>
#include <string>

#include "platform/core/TypeRegistry.h"
#include "platform/input/Input.h"

namespace wf {

namespace {

// The numbers above the letters give slots 1..9.
constexpr Key kSlotKeys[10] = {Key::None,   Key::Alpha1, Key::Alpha2, Key::Alpha3, Key::Alpha4,
                               Key::Alpha5, Key::Alpha6, Key::Alpha7, Key::Alpha8, Key::Alpha9};

// Opposite keys held together cancel out to 0.
float Axis(bool negative, bool positive) {
  return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
}

}  // namespace

// Resets the frame's state only; the tunables and refreshedFrame_ keep their values.
void PlayerInput::Clear() {
  moveX = moveY = lookX = lookY = wheelDelta = 0;
  fire = firePressed = aim = reloadPressed = jumpPressed = crouchPressed = pronePressed = sprint = false;
  pausePressed = usePressed = viewToggleHeld = viewTogglePressed = throwHeld = holsterPressed = false;
  dropPressed = nextPressed = previousPressed = grenadeSelectPressed = meleePressed = false;
  padLeftPressed = padRightPressed = padDownPressed = false;
  slotKeyPressed.fill(false);
}

void PlayerInput::Refresh() {
  World& w = world();
  int64_t frame = w.time().frameCount;
  // Besides saving work, this keeps the snapshot stable: every reader in a frame gets the same
  // values, however often Refresh is called.
  if (frame == refreshedFrame_) return;
  refreshedFrame_ = frame;
  Clear();

  const InputSystem& in = w.GetSystem<InputSystem>();
  // A held value: non-zero now. A press: the value turned non-zero this frame (under either name).
  auto held = [&](std::string_view name) { return in.GetScriptedValue(name) != 0.0f; };
  // Either name is enough. Because firePressed has "fire" as its short name, a script that sets
  // only "fire" gets both the held state and, on the first frame, the press.
  auto pressed = [&](std::string_view field, std::string_view shortName) {
    return in.GetScriptedFlagDown(field) || (!shortName.empty() && in.GetScriptedFlagDown(shortName));
  };
  // Both key lambdas pass through this flag, so with readDevices off every key reads as up and
  // only scripted values remain.
  bool devices = readDevices;
  auto key = [&](Key k) { return devices && in.GetKey(k); };
  auto keyDown = [&](Key k) { return devices && in.GetKeyDown(k); };

  // Axes: the scripted value adds to the keys, clamped to the stick's range.
  moveX = Clamp(Axis(key(Key::A), key(Key::D)) + in.GetScriptedValue("moveX"), -1.0f, 1.0f);
  // With S held and a scripted 0.5 the result is -0.5; with W held the sum of 1.5 is cut to 1.
  moveY = Clamp(Axis(key(Key::S), key(Key::W)) + in.GetScriptedValue("moveY"), -1.0f, 1.0f);
  // Look and wheel values are not clamped, unlike the movement axes; a script gives the look in
  // degrees for this frame.
  lookX = in.GetScriptedValue("lookX");
  lookY = in.GetScriptedValue("lookY");
  wheelDelta = in.GetScriptedValue("wheelDelta");
  if (devices) {
    const InputState& state = in.current();
    // The delta is already the motion of one frame, so it is not multiplied by the frame time: 100
    // pixels at the default 0.15 turn the view 15 degrees.
    lookX += state.mouseDelta.x * mouseSensitivity;
    lookY += state.mouseDelta.y * mouseSensitivity;  // canvas +Y is up: moving the mouse up looks up
    // A touch on the right half of the canvas drags the view (the left half is the move stick's).
    for (const Touch& t : state.touches)
      if (t.position.x > 480 && t.phase == TouchPhase::Moved) {
        // Fingers add up, and they add to the mouse as well. A drag of 50 pixels at the default
        // 0.12 gives 6 degrees.
        lookX += t.deltaPosition.x * touchSensitivity;
        lookY += t.deltaPosition.y * touchSensitivity;
      }
    wheelDelta += state.mouseScroll.y;
  }
  // Done after all sources are summed, so it reverses scripted look as well as mouse and touch.
  if (invertLookY) lookY = -lookY;

  // The plain and "Held" fields stay true for as long as the key or value is down, while the
  // "Pressed" ones are true for a single frame; automatic fire needs the first kind and single
  // shots the second.
  fire = key(Key::Mouse0) || held("fire");
  firePressed = keyDown(Key::Mouse0) || pressed("firePressed", "fire");
  aim = key(Key::Mouse1) || held("aim");
  reloadPressed = keyDown(Key::R) || pressed("reloadPressed", "reload");
  jumpPressed = keyDown(Key::Space) || pressed("jumpPressed", "jump");
  crouchPressed = keyDown(Key::C) || pressed("crouchPressed", "crouch");
  pronePressed = keyDown(Key::Z) || pressed("pronePressed", "prone");
  sprint = key(Key::LeftShift) || key(Key::RightShift) || held("sprint");
  pausePressed = keyDown(Key::Escape) || pressed("pausePressed", "pause");
  usePressed = keyDown(Key::F) || pressed("usePressed", "use");
  // The held and pressed states listen to different scripted names: setting "viewToggleHeld" does
  // not raise viewTogglePressed, which answers to its own name or to "viewToggle". PlayerCamera
  // times its short and long presses from the held state alone.
  viewToggleHeld = key(Key::V) || held("viewToggleHeld");
  viewTogglePressed = keyDown(Key::V) || pressed("viewTogglePressed", "viewToggle");
  throwHeld = key(Key::T) || held("throwHeld");
  meleePressed = keyDown(Key::B) || keyDown(Key::Mouse2) || pressed("meleePressed", "melee");
  holsterPressed = keyDown(Key::H) || pressed("holsterPressed", "holster");
  dropPressed = keyDown(Key::X) || pressed("dropPressed", "drop");
  nextPressed = keyDown(Key::E) || pressed("nextPressed", "next");
  previousPressed = keyDown(Key::Q) || pressed("previousPressed", "previous");
  grenadeSelectPressed = keyDown(Key::G) || pressed("grenadeSelectPressed", "grenadeSelect");
  padLeftPressed = keyDown(Key::LeftArrow) || pressed("padLeftPressed", "padLeft");
  padRightPressed = keyDown(Key::RightArrow) || pressed("padRightPressed", "padRight");
  padDownPressed = keyDown(Key::DownArrow) || pressed("padDownPressed", "padDown");
  // Starts at 1 because slot 0 has no key. For n = 3 the sources are the 3 key and the scripted
  // names "slotKeyPressed3" and "slot3".
  for (int n = 1; n <= 9; ++n) {
    std::string field = "slotKeyPressed" + std::to_string(n);
    std::string shortName = "slot" + std::to_string(n);
    slotKeyPressed[static_cast<size_t>(n)] = keyDown(kSlotKeys[n]) || pressed(field, shortName);
  }
}

void PlayerInput::OnEnable() {
  // Joined before the refresh below, so the system takes over from the next frame's BeginFrame.
  world().GetSystem<PlayerInputSystem>().Add(*this);
  Refresh();  // went live mid-frame: readers later in this frame see this frame's input
}

void PlayerInput::OnDisable() {
  // Looked up with FindSystem and tested, since leaving must not depend on the system being there.
  if (auto* system = world().FindSystem<PlayerInputSystem>()) system->Remove(*this);
  Clear();
}

void PlayerInputSystem::BeginFrame(float) {
  // Inputs that were destroyed are dropped here, before the refresh.
  std::erase_if(inputs_, [](const Ref<PlayerInput>& r) { return !r; });
  // Runs over a copy, so an Add or Remove during the loop cannot invalidate the iteration.
  for (const Ref<PlayerInput>& r : std::vector<Ref<PlayerInput>>(inputs_))
    if (PlayerInput* input = r.Get()) input->Refresh();
}

// Adding an input that is already listed changes nothing, so each appears once.
void PlayerInputSystem::Add(PlayerInput& input) {
  for (const Ref<PlayerInput>& r : inputs_)
    if (r.Get() == &input) return;
  inputs_.emplace_back(input);
}

void PlayerInputSystem::Remove(PlayerInput& input) {
  // Clears out dead Refs in the same pass; removing an input that is not listed is harmless.
  std::erase_if(inputs_, [&](const Ref<PlayerInput>& r) { return !r || r.Get() == &input; });
}

void PlayerInput::Describe(Describer<PlayerInput>& d) {
  d.Field("mouseSensitivity", &PlayerInput::mouseSensitivity);
  d.Field("touchSensitivity", &PlayerInput::touchSensitivity);
  d.Field("invertLookY", &PlayerInput::invertLookY);
  d.Field("readDevices", &PlayerInput::readDevices);
  // The state of the frame is exposed for reading only: a value written here would be overwritten
  // by the next Refresh. Scripts drive the player through the scripted values instead.
  d.ReadOnly("moveX", &PlayerInput::moveX);
  d.ReadOnly("moveY", &PlayerInput::moveY);
  d.ReadOnly("lookX", &PlayerInput::lookX);
  d.ReadOnly("lookY", &PlayerInput::lookY);
  d.ReadOnly("wheelDelta", &PlayerInput::wheelDelta);
  d.ReadOnly("fire", &PlayerInput::fire);
  d.ReadOnly("firePressed", &PlayerInput::firePressed);
  d.ReadOnly("aim", &PlayerInput::aim);
  d.ReadOnly("reloadPressed", &PlayerInput::reloadPressed);
  d.ReadOnly("jumpPressed", &PlayerInput::jumpPressed);
  d.ReadOnly("crouchPressed", &PlayerInput::crouchPressed);
  d.ReadOnly("pronePressed", &PlayerInput::pronePressed);
  d.ReadOnly("sprint", &PlayerInput::sprint);
  d.ReadOnly("pausePressed", &PlayerInput::pausePressed);
  d.ReadOnly("usePressed", &PlayerInput::usePressed);
  d.ReadOnly("viewToggleHeld", &PlayerInput::viewToggleHeld);
  d.ReadOnly("throwHeld", &PlayerInput::throwHeld);
  d.ReadOnly("holsterPressed", &PlayerInput::holsterPressed);
  d.ReadOnly("dropPressed", &PlayerInput::dropPressed);
  d.ReadOnly("meleePressed", &PlayerInput::meleePressed);
  d.ReadOnly("nextPressed", &PlayerInput::nextPressed);
  d.ReadOnly("previousPressed", &PlayerInput::previousPressed);
  d.ReadOnly("grenadeSelectPressed", &PlayerInput::grenadeSelectPressed);
  d.ReadOnly("padLeftPressed", &PlayerInput::padLeftPressed);
  d.ReadOnly("padRightPressed", &PlayerInput::padRightPressed);
  d.ReadOnly("padDownPressed", &PlayerInput::padDownPressed);
  // The array is described as nine separate properties, named like the scripted values. n is
  // captured by value, because the getter can be called after the loop has ended and each one
  // needs its own slot.
  for (int n = 1; n <= 9; ++n)
    d.Property<bool>(
        "slotKeyPressed" + std::to_string(n),
        [n](const PlayerInput& p) { return p.slotKeyPressed[static_cast<size_t>(n)]; }, nullptr);
}

WF_REGISTER_COMPONENT(PlayerInput, Component)

}  // namespace wf
