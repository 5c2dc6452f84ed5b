// Crosshair: the four lines round the screen's centre, drawn beside the HUD. They sit apart by a gap
// that opens while the player moves (more the faster) and with each shot of the held weapon, and
// closes again once the player stands still and stops firing, so the player sees when shots go wide.
// The lines' objects come from the scene (a dark outline round a light line, which reads on sky and
// snow alike); the crosshair only moves them. Runs on game time: a pause holds the spread.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class UiRect;
class PlayerMotor;
class PlayerWeapons;
class WeaponItem;

class Crosshair : public Component {
 public:
  Ref<UiRect> top;  // each placed at the gap from the centre, along its own axis
  Ref<UiRect> bottom;
  Ref<UiRect> left;
  Ref<UiRect> right;
  float restGap = 6;      // canvas pixels from the centre to a line's inner end at rest, >= 0
  float moveGap = 10;     // pixels added at run speed and above, >= 0
  float shotGap = 5;      // pixels added by each shot, >= 0
  float maxShotGap = 18;  // pixels the shots add at most, >= 0
  float shotSettle = 6;   // 1/s: how fast the shots' share closes, > 0
  float followRate = 14;  // 1/s: how fast the drawn gap follows its target, > 0
  float lineLength = 9;   // pixels, the lines' length along their axis (their UiRect's own size)

  // The gap drawn this frame and the one it heads for, pixels.
  float gap() const { return gap_; }
  float targetGap() const { return target_; }

  void Start() override;
  void LateUpdate() override;

  static void Describe(Describer<Crosshair>& d);

 private:
  void Place();

  Ref<PlayerMotor> motor_;
  Ref<PlayerWeapons> weapons_;
  Ref<WeaponItem> lastWeapon_;
  int lastShots_ = 0;
  float shotShare_ = 0;
  float gap_ = 0;
  float target_ = 0;
};

}  // namespace wf
