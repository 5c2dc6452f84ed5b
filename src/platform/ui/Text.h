// Text: a text label (the HUD's figures, the loading text, the coins display). The front end lays the
// string out inside the widget's rect with the given alignment and pixel size; game code writes `text`.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace wf {

template <class T>
class Describer;

enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Component {
 public:
  std::string text;
  int fontSize = 14;                       // canvas pixels, > 0
  Color color{0.196f, 0.196f, 0.196f, 1};  // dark grey, readable on the default light panels
  TextAlignment alignment = TextAlignment::UpperLeft;
  bool raycastTarget = true;  // blocks clicks under it (its button still gets them)

  static void Describe(Describer<Text>& d);
};

}  // namespace wf
