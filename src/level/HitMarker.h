// HitMarker: the crosshair's confirmation of the player's hits on creatures, drawn beside the HUD. A hit
// shows `hitMarker` for a moment; a hit that kills shows `killMarker` instead, a little longer. The
// kit tells it of each hit (PlayerHitListener); allies' shots show nothing. Runs on game time.
#pragma once

#include "platform/core/Object.h"
#include "platform/kit/PlayerHitListener.h"

namespace wf {

template <class T>
class Describer;
class Image;

class HitMarker : public PlayerHitListener {
 public:
  Ref<Image> hitMarker;    // shown and hidden by its object
  Ref<Image> killMarker;   // shown and hidden by its object
  float hitTime = 0.15f;   // seconds of game time the hit marker stays, > 0
  float killTime = 0.45f;  // seconds of game time the kill marker stays, > 0

  void OnPlayerHitCreature(bool killed) override;

  void Start() override;
  void Update() override;

  static void Describe(Describer<HitMarker>& d);

 private:
  float hitLeft_ = 0;
  float killLeft_ = 0;
};

}  // namespace wf
