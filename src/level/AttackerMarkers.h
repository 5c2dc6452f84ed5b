// AttackerMarkers: arrows at the screen's edge for the attackers of the first waves that the player
// cannot see, drawn beside the HUD, so a new player learns where the animals come from before the first
// bite. Each live attacker of the current wave outside the main camera's view gets one arrow: on the
// left or right edge when it stands to that side or behind (lower down the further round it is, pointing
// the way to turn), on the top or bottom edge when it is ahead but above or below the view. An attacker
// in view has none. From level `lastLevel` on the arrows stay off: by then the player knows.
//
// The arrows come from the scene: each marker is an object with a UiRect anchored at the canvas's
// centre and an even number of child images, the first half drawn dark (the outline), the second half
// light; the component lays the children out as a stepped triangle pointing at the edge.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class UiRect;
class LevelManager;
class AnimalSpawnManager;

class AttackerMarkers : public Component {
 public:
  enum class Edge { Left, Right, Top, Bottom };
  struct Mark {
    Ref<SceneObject> attacker;
    Edge edge = Edge::Left;
    Vec2 position{0, 0};  // canvas pixels from the centre
  };

  std::vector<Ref<UiRect>> markers;  // the pool; more attackers out of view than markers go unmarked
  int lastLevel = 2;                 // the last level that shows markers, >= 1
  float edgeMargin = 28;             // canvas pixels from the marker's centre to the screen's edge, >= 0
  float arrowLength = 18;            // pixels from the arrow's base to its tip, > 0
  float arrowWidth = 28;             // pixels across its base, > 0
  float outline = 2;                 // pixels the dark half stands out round the light half, >= 0
  float viewShare = 0.92f;           // share of the view (each axis) counted as seen, 0..1
  // Pixels below the middle a side arrow stands for an attacker right behind, >= 0; kept small so the
  // arrows stay clear of the weapon readout in the bottom corner.
  float behindDrop = 100;

  // The attackers marked this frame, one entry per marker shown.
  const std::vector<Mark>& marks() const { return marks_; }

  void Start() override;
  void LateUpdate() override;

  static void Describe(Describer<AttackerMarkers>& d);

 private:
  // Where the mark for a point at `at` goes; false when the point is in view.
  bool Place(const Vec3& at, Mark& mark) const;
  void Show(UiRect& marker, const Mark& mark) const;

  Ref<LevelManager> level_;
  Ref<AnimalSpawnManager> spawner_;
  std::vector<Mark> marks_;
};

}  // namespace wf
