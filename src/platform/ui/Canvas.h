// Canvas: the root of a UI tree. Its rectangle is the 960 x 540 reference canvas whatever its own
// UiRect says; the front end scales the canvas to the window (UiSystem::CanvasViewport). Widgets that
// are not under a canvas are neither drawn nor clicked. Several canvases draw in sortingOrder (then in
// creation order), so an overlay such as an ad card can sit above the HUD.
#pragma once

#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace wf {

template <class T>
class Describer;

class Canvas : public Component {
 public:
  static constexpr float kReferenceWidth = 960;   // canvas pixels
  static constexpr float kReferenceHeight = 540;  // canvas pixels
  static Rect ReferenceRect() { return Rect{0, 0, kReferenceWidth, kReferenceHeight}; }

  int sortingOrder = 0;  // higher draws later (on top) and wins clicks

  static void Describe(Describer<Canvas>& d);
};

}  // namespace wf
