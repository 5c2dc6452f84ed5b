// Image: a coloured (optionally sprite-textured) rectangle that can be partly filled: health bars fill
// horizontally, cooldown dials radially. The claw overlay fades it through the colour's alpha. The
// front end draws `fillAmount` of the rect by `fillMethod`.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace wf {

template <class T>
class Describer;

enum class FillMethod {
  Horizontal,  // fills from the left edge
  Vertical,    // fills from the bottom edge
  Radial360    // fills clockwise from the top
};

class Image : public Component {
 public:
  Color color;         // multiplies the sprite; alpha 0 is invisible but still blocks clicks
  std::string sprite;  // name of the sprite the front end draws; empty: a plain rectangle
  FillMethod fillMethod = FillMethod::Horizontal;
  bool raycastTarget = true;  // blocks clicks under it (its button still gets them)

  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1: a health fraction that went below zero shows an empty bar.
  void SetFillAmount(float value) { fillAmount_ = Clamp01(value); }

  static void Describe(Describer<Image>& d);

 private:
  float fillAmount_ = 1;
};

}  // namespace wf
