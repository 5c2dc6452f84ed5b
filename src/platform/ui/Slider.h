// Slider: a bar that shows a value between minValue and maxValue (the loading bar, the HUD's ammunition
// sliders). The value is always kept inside the range (rounded when wholeNumbers is set), also when the
// range changes under it. The front end draws the background over the rect and the fill over the
// normalizedValue fraction of it, from the left.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"

namespace wf {

template <class T>
class Describer;

class Slider : public Component {
 public:
  Color fillColor{1, 1, 1, 1};
  Color backgroundColor{0.2f, 0.2f, 0.2f, 1};
  EventList onValueChanged;  // after a change of value, not on a write of the same value

  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  float value() const { return value_; }
  bool wholeNumbers() const { return wholeNumbers_; }
  // The value as a fraction of the range, 0..1 (0 for an empty range).
  float normalizedValue() const;

  void SetMinValue(float value);
  void SetMaxValue(float value);
  void SetWholeNumbers(bool value);
  void SetValue(float value);
  void SetNormalizedValue(float fraction);

  static void Describe(Describer<Slider>& d);

 private:
  float Constrain(float value) const;
  void Apply(float value);

  float minValue_ = 0;
  float maxValue_ = 1;
  float value_ = 0;
  bool wholeNumbers_ = false;
};

}  // namespace wf
