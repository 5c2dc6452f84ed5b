// FirstRunHints: a line of advice at the foot of the screen for a new player, once per install, drawn
// beside the HUD. In turn: how to move and look, until the player has walked a few steps and turned;
// then how to fire, until the held weapon fires; and, the first time the use ray meets a pick-up (an
// ammunition box or a weapon lying about: the HUD's pick-up button shows), "F to pick up" while it
// stays in reach. Each hint also goes after `maxShowTime` seconds of game time on screen, in case the
// player never does what it says.
//
// A hint that went away is never shown again: its bit is set in the preference store under prefKey
// ("HintsShown": 1 move and look, 2 fire, 4 pick up), written as it goes, so a restart or a new level
// does not repeat it. A hint cut short by quitting the level shows again next time.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Text;
class PlayerAvatar;
class PlayerWeapons;
class WeaponItem;

class FirstRunHints : public Component {
 public:
  static constexpr int kMoveAndLook = 1;
  static constexpr int kFire = 2;
  static constexpr int kPickUp = 4;

  Ref<Text> hintText;                  // the line
  Ref<SceneObject> hintPanel;          // shown and hidden with the hint: the line's backing, or the line
  std::string prefKey = "HintsShown";  // the preference holding the bits of the hints already shown
  float startDelay = 1.0f;             // seconds of game time after start before the first hint, >= 0
  float maxShowTime = 12.0f;           // seconds of game time a hint stays at most, > 0
  float walkDistance = 2.0f;           // units walked that count as having moved, >= 0
  float turnAngle = 30.0f;             // degrees turned that count as having looked, >= 0
  std::string moveText = "WASD to move, MOUSE to look";
  std::string fireText = "LEFT BUTTON to fire, R to reload";
  std::string pickUpText = "F to pick up";

  // The hint on screen (one of the k... bits), 0 for none.
  int shownHint() const { return shown_; }

  void Start() override;
  void Update() override;

  static void Describe(Describer<FirstRunHints>& d);

 private:
  bool Done(int hint) const { return (doneBits_ & hint) != 0; }
  void Finish(int hint);
  void Show(int hint);
  bool PickUpInReach() const;

  Ref<PlayerAvatar> player_;
  Ref<PlayerWeapons> weapons_;
  int doneBits_ = 0;
  int shown_ = 0;
  float shownFor_ = 0;
  float sinceStart_ = 0;
  float walked_ = 0;
  float turned_ = 0;
  Ref<WeaponItem> watchedWeapon_;  // the held weapon whose shots end the fire hint
  int watchedShots_ = 0;
  Vec3 lastPosition_{0, 0, 0};
  Vec3 lastForward_{0, 0, 1};
};

}  // namespace wf
