// UiRect: where a UI widget sits, relative to its parent's rectangle, on the 960 x 540 reference
// canvas. The layout model is the usual anchored one: the anchors pick a point or a span of the parent
// (0..1 on each axis), the size is the anchor span plus sizeDelta, and anchoredPosition moves the pivot
// away from the anchor point. Canvas coordinates are pixels with the origin at the bottom-left corner
// and +Y up. Used by UiSystem (world rects, draw list, hit tests) and by scene data for every widget.
// An object in a UI tree without a UiRect fills its parent's rectangle.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace wf {

template <class T>
class Describer;

// An axis-aligned rectangle in canvas pixels: (x, y) is the bottom-left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 size() const { return {width, height}; }
  Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Edges included, so two buttons that share an edge both claim it (the later-drawn one wins).
  bool Contains(const Vec2& p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

class UiRect : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};   // fraction of the parent rect, each axis 0..1, <= anchorMax
  Vec2 anchorMax{0.5f, 0.5f};   // fraction of the parent rect, each axis 0..1
  Vec2 pivot{0.5f, 0.5f};       // fraction of this rect that anchoredPosition places
  Vec2 anchoredPosition{0, 0};  // pixels from the anchor reference point to the pivot
  Vec2 sizeDelta{100, 100};     // pixels added to the anchor span (the size itself when anchors meet)

  // This rect laid out inside `parent`.
  Rect LayoutIn(const Rect& parent) const;
  // The layout rule itself, for callers that have the values but no component.
  static Rect Layout(const Rect& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition,
                     Vec2 sizeDelta);

  // Anchors spanning the whole parent, no offset: the rect equals the parent's.
  void Stretch();

  static void Describe(Describer<UiRect>& d);
};

}  // namespace wf
