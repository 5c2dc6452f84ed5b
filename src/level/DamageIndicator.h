// DamageIndicator: tells the player they were hurt and from where, drawn beside the HUD. On every hit
// the player's avatar takes, a full-screen red vignette flashes and fades; when the hit has an attacker,
// a marker on a ring around the screen's centre points at the side it came from (straight up is ahead,
// right is to the player's right, down is behind) and fades after it. A hit without an attacker shows the
// vignette only. The claw overlay is the boss's own and is left to GameplayUI.
//
// It watches the avatar's last hit (PlayerAvatar::lastHitTime / lastAttacker) after all updates, so it
// sees every hit, whoever dealt it. Both fades run on game time and hold while the game is paused.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Image;
class PlayerAvatar;

class DamageIndicator : public Component {
 public:
  Ref<Image> vignette;          // full-screen, red; its alpha is set on each hit and fades
  Ref<Image> marker;            // the wedge on the ring; its object is shown and hidden, its UiRect moved
  float vignetteAlpha = 0.35f;  // alpha right after a hit, 0..1
  float vignetteTime = 0.45f;   // seconds of game time to fade it out, > 0
  float markerTime = 1.2f;      // seconds of game time the marker stays, fading over its last half, > 0
  float markerRadius = 140;     // canvas pixels from the screen's centre to the marker
  float markerLength = 70;      // canvas pixels along the ring
  float markerWidth = 14;       // canvas pixels across it

  // The direction of the last marked hit, degrees clockwise from straight ahead (-180..180).
  float markerAngle() const { return markerAngle_; }

  void Start() override;
  void LateUpdate() override;

  static void Describe(Describer<DamageIndicator>& d);

 private:
  void OnHit();

  Ref<PlayerAvatar> player_;
  float seenHitTime_ = -1;
  float vignetteLeft_ = 0;
  float markerLeft_ = 0;
  float markerAngle_ = 0;
};

}  // namespace wf
