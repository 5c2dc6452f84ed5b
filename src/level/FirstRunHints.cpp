/*
 * One hint at a time is chosen each frame from what the player has done, and its bit is stored
 * once it is finished. Update first measures walking and turning, then tries the pick-up,
 * move-and-look and fire hints in that order, returning as soon as one of the first two claims the
 * frame. Show changes what is on screen without recording anything, while Finish records the bit
 * and then hides the panel. So a hint that is merely replaced can come back, but a finished one
 * cannot.
 */
#include "level/FirstRunHints.h"

#include <algorithm>
#include <cmath>

#include "combat/PlayerWeapons.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/WeaponItem.h"
#include "platform/physics/Collider.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"

namespace wf {

namespace {

// Gives the unit direction on the ground, or zero when the vector is almost vertical and has no
// usable heading.
Vec3 Flat(Vec3 v) {
  v.y = 0;
  const float length = Length(v);
  return length > 1e-5f ? v / length : Vec3{0, 0, 0};
}

Vec3 ViewHeading(const PlayerAvatar& player) {
  return Flat(Camera::main() ? Camera::main()->transform().Forward() : player.transform().Forward());
}

}  // namespace

void FirstRunHints::Start() {
  player_ = FindObjectOfType<PlayerAvatar>();
  weapons_ = FindObjectOfType<PlayerWeapons>();
  doneBits_ = world().GetSystem<Preferences>().GetInt(prefKey);
  if (PlayerAvatar* player = player_.Get()) {
    lastPosition_ = player->transform().position();
    lastForward_ = ViewHeading(*player);
  }
  if (SceneObject* panel = hintPanel.Get()) panel->SetActive(false);
}

void FirstRunHints::Update() {
  PlayerAvatar* player = player_.Get();
  const float dt = world().time().deltaTime;
  if (!player || dt <= 0) return;  // paused: the hint and its clock hold
  // Death hides the hint without setting its bit, so it can show again if the player lives on.
  if (player->dead) {
    Show(0);
    return;
  }
  sinceStart_ += dt;

  // What the player did this frame, for the move-and-look hint.
  const Vec3 position = player->transform().position();
  Vec3 step = position - lastPosition_;
  // Height is dropped so that jumping or falling does not count as walking. The lengths add up
  // along the path: one unit out and one back make 2.
  step.y = 0;
  walked_ += Length(step);
  lastPosition_ = position;
  const Vec3 forward = ViewHeading(*player);
  // Turning adds up in either direction, so 15 degrees left and 15 back make 30. A zero heading
  // has no angle and is skipped; the clamp keeps rounding from pushing the dot product outside
  // acos's range.
  if (Length(forward) > 0 && Length(lastForward_) > 0)
    turned_ += std::acos(std::clamp(Dot(forward, lastForward_), -1.0f, 1.0f)) * 180.0f / kPi;
  lastForward_ = forward;

  if (shown_ != 0) shownFor_ += dt;
  const bool timedOut = shown_ != 0 && shownFor_ >= maxShowTime;

  // A pick-up in reach goes first: it is there now and may not be later.
  const bool inReach = PickUpInReach();
  if (shown_ == kPickUp) {
    // Leaving reach finishes this hint just as the time limit does, so one meeting with a pick-up
    // uses it up.
    if (!inReach || timedOut) Finish(kPickUp);
    return;
  }
  if (!Done(kPickUp) && inReach) {
    Show(kPickUp);  // a move or fire hint on screen gives way and comes back afterwards
    return;
  }

  if (!Done(kMoveAndLook)) {
    if (sinceStart_ < startDelay) return;
    if (shown_ != kMoveAndLook) {
      Show(kMoveAndLook);
      // This also runs when the hint returns after a pick-up hint, so walking and turning start
      // from zero again.
      walked_ = turned_ = 0;  // what counts is done after reading the hint
    } else if ((walked_ >= walkDistance && turned_ >= turnAngle) || timedOut) {
      Finish(kMoveAndLook);
    }
    return;
  }

  if (!Done(kFire)) {
    WeaponItem* held = nullptr;
    if (PlayerWeapons* weapons = weapons_.Get()) held = weapons->CurrentWeaponItem.Get();
    // Shots are counted from when this weapon was first seen in hand here; after a switch the new
    // weapon's count becomes the baseline, so its earlier shots do not end the hint.
    if (held != watchedWeapon_.Get()) {
      watchedWeapon_ = held;
      watchedShots_ = held ? held->shotsFired : 0;
    }
    if (shown_ != kFire) {
      Show(kFire);
    } else if ((held && held->shotsFired > watchedShots_) || timedOut) {
      Finish(kFire);
    }
  }
}

bool FirstRunHints::PickUpInReach() const {
  const PlayerAvatar* player = player_.Get();
  const Collider* target = player ? player->useTarget.Get() : nullptr;
  return target && !player->pickupByTrigger && target->object().CompareTag("Usable");
}

// Calling it again with the hint already up leaves the clock running. With 0 it hides the panel
// and leaves the old text in place.
void FirstRunHints::Show(int hint) {
  if (hint != shown_) {
    // The clock of a hint that gave way to the pick-up hint is not kept; it starts again.
    shownFor_ = 0;
    shown_ = hint;
  }
  if (Text* text = hintText.Get()) {
    if (hint == kMoveAndLook) text->text = moveText;
    if (hint == kFire) text->text = fireText;
    if (hint == kPickUp) text->text = pickUpText;
  }
  if (SceneObject* panel = hintPanel.Get())
    if (panel->activeSelf() != (hint != 0)) panel->SetActive(hint != 0);
}

void FirstRunHints::Finish(int hint) {
  doneBits_ |= hint;
  // Read again before writing: another scene of the same install may have set bits meanwhile.
  Preferences& prefs = world().GetSystem<Preferences>();
  // Merging keeps bits from both sides: a stored 4 with doneBits_ 3 is written as 7.
  prefs.SetInt(prefKey, prefs.GetInt(prefKey) | doneBits_);
  Show(0);
}

void FirstRunHints::Describe(Describer<FirstRunHints>& d) {
  d.Field("hintText", &FirstRunHints::hintText);
  d.Field("hintPanel", &FirstRunHints::hintPanel);
  d.Field("prefKey", &FirstRunHints::prefKey);
  d.Field("startDelay", &FirstRunHints::startDelay);
  d.Field("maxShowTime", &FirstRunHints::maxShowTime);
  d.Field("walkDistance", &FirstRunHints::walkDistance);
  d.Field("turnAngle", &FirstRunHints::turnAngle);
  d.Field("moveText", &FirstRunHints::moveText);
  d.Field("fireText", &FirstRunHints::fireText);
  d.Field("pickUpText", &FirstRunHints::pickUpText);
  d.ReadOnly("shownHint", &FirstRunHints::shown_);
  d.Validate([](const FirstRunHints& h, LoadContext& ctx) {
    if (h.prefKey.empty()) ctx.Error("prefKey must not be empty");
    if (h.startDelay < 0 || h.walkDistance < 0 || h.turnAngle < 0)
      ctx.Error("startDelay, walkDistance and turnAngle must be 0 or more");
    if (!(h.maxShowTime > 0)) ctx.Error("maxShowTime must be more than 0");
  });
}

WF_REGISTER_COMPONENT(FirstRunHints, Component)

}  // namespace wf
