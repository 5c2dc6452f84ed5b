#include "platform/ui/UiRect.h"

#include <fmt/format.h>

#include "platform/core/TypeRegistry.h"

namespace wf {

Rect UiRect::Layout(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
                    Vec2 sizeDelta) {
  const Vec2 spanMin = parent.min() + anchorMin * parent.size();
  const Vec2 spanMax = parent.min() + anchorMax * parent.size();
  const Vec2 size = (spanMax - spanMin) + sizeDelta;
  // The anchor reference point is where the pivot would sit with no offset: the same fraction of the
  // anchor span as the pivot is of the rect, so a stretched rect with zero sizeDelta equals the span.
  const Vec2 reference = spanMin + pivot * (spanMax - spanMin);
  const Vec2 pivotPoint = reference + anchoredPosition;
  const Vec2 origin = pivotPoint - pivot * size;
  return Rect{origin.x, origin.y, size.x, size.y};
}

Rect UiRect::LayoutIn(const Rect& parent) const {
  return Layout(parent, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

void UiRect::Stretch() {
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition = {0, 0};
  sizeDelta = {0, 0};
}

void UiRect::Describe(Describer<UiRect>& d) {
  d.Field("anchorMin", &UiRect::anchorMin);
  d.Field("anchorMax", &UiRect::anchorMax);
  d.Field("pivot", &UiRect::pivot);
  d.Field("anchoredPosition", &UiRect::anchoredPosition);
  d.Field("sizeDelta", &UiRect::sizeDelta);
  d.Validate([](const UiRect& r, LoadContext& ctx) {
    for (int axis = 0; axis < 2; ++axis) {
      const char* name = axis == 0 ? "x" : "y";
      const float lo = r.anchorMin[axis], hi = r.anchorMax[axis];
      if (lo < 0 || lo > 1 || hi < 0 || hi > 1)
        ctx.Error(
            fmt::format("UiRect anchors must lie in 0..1; {} is anchorMin {} anchorMax {}", name, lo, hi));
      else if (lo > hi)
        ctx.Error(fmt::format("UiRect anchorMin.{} ({}) is above anchorMax.{} ({}); swap them", name, lo,
                              name, hi));
    }
  });
}

WF_REGISTER_COMPONENT(UiRect, Component)

}  // namespace wf
