// UiSystem: lays out the widgets of every canvas and answers the questions the front end and the
// scenario runner ask of the UI: where a widget is, what to draw in which order, and which button a
// pointer at a canvas point clicks. Holds no state of its own between calls: everything is computed
// from the scene as it is, so a widget shown, hidden, moved or disabled counts from the next call.
//
// Draw order: canvases by sortingOrder (ties: the order the canvases were created), then each canvas's
// hierarchy depth-first (a parent before its children, children in order), and on one object its
// widgets in component order. Objects that are inactive, their subtrees, and disabled widgets are left
// out. A later item is drawn over the earlier ones.
#pragma once

#include <vector>

#include "platform/core/World.h"
#include "platform/ui/UiRect.h"

namespace wf {

class Button;
class Canvas;
class Image;
class Slider;
class Text;

enum class UiWidgetKind { Image, Text, Slider, Button };

struct UiDrawItem {
  UiWidgetKind kind;
  Component* widget;  // valid until the scene changes; do not keep across frames
  Rect rect;          // canvas pixels
  int depth;          // hierarchy depth below the canvas (the canvas's own widgets are 0)

  Image* image() const;
  Text* text() const;
  Slider* slider() const;
  Button* button() const;
};

// How the reference canvas maps into a window: scaled uniformly to fit and centred (letterboxed).
struct CanvasViewport {
  float scale = 1;    // window pixels per canvas pixel
  Vec2 offset{0, 0};  // window pixels from the window's top-left corner to the canvas's top-left
};

class UiSystem : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::Ui;
  explicit UiSystem(World& world) : world_(world) {}

  // The rect of an object of a UI tree, in canvas pixels. A canvas's object is the reference rect; an
  // object without a UiRect fills its parent's rect; an object under no canvas is laid out in the
  // reference rect.
  Rect WorldRect(const SceneObject& object) const;
  Rect WorldRect(const Component& widget) const { return WorldRect(widget.object()); }

  // The nearest canvas at or above the object, enabled or not; null when there is none.
  Canvas* CanvasOf(const SceneObject& object) const;

  // What the renderer draws this frame: images, texts and sliders (buttons have no look of their own).
  std::vector<UiDrawItem> DrawList() const;

  // The button a click at `canvasPoint` reaches, or null. The topmost item under the point that takes
  // clicks (an image or text with raycastTarget, a slider, a button's own rect) decides: the nearest
  // enabled Button at or above its object gets the click if it is interactable; a non-interactable
  // button, or a panel with no button, swallows the click.
  Button* HitTest(Vec2 canvasPoint) const;
  // HitTest for each point, with the widgets gathered once: for callers that test many points a
  // frame (the keyboard navigation asks for every button whether a click reaches it).
  std::vector<Button*> HitTest(const std::vector<Vec2>& canvasPoints) const;
  // Hit-tests and clicks. Returns the button that was clicked, or null.
  Button* Click(Vec2 canvasPoint);

  // Window mapping for the front end (window pixels: origin top-left, +Y down).
  static CanvasViewport ViewportFor(Vec2 windowSize);
  static Vec2 WindowToCanvas(Vec2 windowPoint, Vec2 windowSize);
  static Vec2 CanvasToWindow(Vec2 canvasPoint, Vec2 windowSize);

 private:
  // Every live widget including buttons, in draw order.
  std::vector<UiDrawItem> CollectWidgets() const;
  static Button* HitTestIn(const std::vector<UiDrawItem>& items, Vec2 canvasPoint);

  World& world_;
};

}  // namespace wf
