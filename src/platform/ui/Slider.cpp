#include "platform/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/TypeRegistry.h"

namespace wf {

float Slider::Constrain(float value) const {
  // Scene data may set maxValue before minValue, so the range can be inverted for a moment; clamp to
  // it either way round rather than let std::clamp see lo > hi.
  const float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
  if (wholeNumbers_) value = std::round(value);
  return std::clamp(value, lo, hi);
}

void Slider::Apply(float value) {
  const float constrained = Constrain(value);
  if (constrained == value_) return;
  value_ = constrained;
  onValueChanged.Invoke();
}

float Slider::normalizedValue() const {
  if (maxValue_ == minValue_) return 0;
  return Clamp01((value_ - minValue_) / (maxValue_ - minValue_));
}

void Slider::SetMinValue(float value) {
  minValue_ = wholeNumbers_ ? std::round(value) : value;
  Apply(value_);
}

void Slider::SetMaxValue(float value) {
  maxValue_ = wholeNumbers_ ? std::round(value) : value;
  Apply(value_);
}

void Slider::SetWholeNumbers(bool value) {
  wholeNumbers_ = value;
  if (value) {
    minValue_ = std::round(minValue_);
    maxValue_ = std::round(maxValue_);
  }
  Apply(value_);
}

void Slider::SetValue(float value) {
  Apply(value);
}

void Slider::SetNormalizedValue(float fraction) {
  Apply(minValue_ + Clamp01(fraction) * (maxValue_ - minValue_));
}

void Slider::Describe(Describer<Slider>& d) {
  // The range comes before the value, so a loaded value is clamped to the loaded range.
  d.Property<float>(
      "minValue", [](const Slider& s) { return s.minValue(); }, [](Slider& s, float v) { s.SetMinValue(v); });
  d.Property<float>(
      "maxValue", [](const Slider& s) { return s.maxValue(); }, [](Slider& s, float v) { s.SetMaxValue(v); });
  d.Property<bool>(
      "wholeNumbers", [](const Slider& s) { return s.wholeNumbers(); },
      [](Slider& s, bool v) { s.SetWholeNumbers(v); });
  d.Property<float>(
      "value", [](const Slider& s) { return s.value(); }, [](Slider& s, float v) { s.SetValue(v); });
  d.Property<float>(
      "normalizedValue", [](const Slider& s) { return s.normalizedValue(); },
      [](Slider& s, float v) { s.SetNormalizedValue(v); });
  d.Field("fillColor", &Slider::fillColor);
  d.Field("backgroundColor", &Slider::backgroundColor);
  d.Field("onValueChanged", &Slider::onValueChanged);
  d.Operation("SetValue", &Slider::SetValue);
}

WF_REGISTER_COMPONENT(Slider, Component)

}  // namespace wf
