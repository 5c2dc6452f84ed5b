/*
 * Turns the scene's canvases into one flat list of widgets with their rects, and answers both
 * drawing and clicking from that list. CollectWidgets picks and sorts the outermost canvases, and
 * Walker appends each one's widgets back to front. DrawList drops the buttons, while HitTestIn
 * reads the list backwards to find the topmost target. WorldRect gets a single object's rect by
 * climbing its parents instead, so its layout rule has to stay in step with Walker's. The viewport
 * functions at the end only convert between window and canvas pixels.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace wf {

// The static_cast relies on Walker::Visit setting `kind` beside the matching dynamic_cast; an item
// built with a mismatched kind would be cast to the wrong type.
Image* UiDrawItem::image() const {
  return kind == UiWidgetKind::Image ? static_cast<Image*>(widget) : nullptr;
}
Text* UiDrawItem::text() const {
  return kind == UiWidgetKind::Text ? static_cast<Text*>(widget) : nullptr;
}
Slider* UiDrawItem::slider() const {
  return kind == UiWidgetKind::Slider ? static_cast<Slider*>(widget) : nullptr;
}
Button* UiDrawItem::button() const {
  return kind == UiWidgetKind::Button ? static_cast<Button*>(widget) : nullptr;
}

Canvas* UiSystem::CanvasOf(const SceneObject& object) const {
  for (const SceneObject* o = &object; o; o = o->parentObject())
    if (Canvas* canvas = o->GetComponent<Canvas>()) return canvas;
  return nullptr;
}

Rect UiSystem::WorldRect(const SceneObject& object) const {
  // The chain from the outermost canvas (or the root) down to the object, laid out top-down.
  std::vector<const SceneObject*> chain;
  for (const SceneObject* o = &object; o; o = o->parentObject())
    chain.push_back(o);
  // Without a canvas the layout starts at the root. The chain holds at least the object itself, so
  // the subtraction can't wrap.
  size_t start = chain.size() - 1;
  for (size_t i = 0; i < chain.size(); ++i)
    if (chain[i]->GetComponent<Canvas>())
      start = i;  // keeps the outermost: nested canvases lay out as widgets

  Rect rect = Canvas::ReferenceRect();
  // Counts an unsigned index down through 0: with the canvas at index 2 it visits 2, 1, 0, and
  // each rect becomes the parent of the next.
  for (size_t i = start + 1; i-- > 0;) {
    const SceneObject* o = chain[i];
    // The outermost canvas keeps the reference rect even if it has a UiRect, as isCanvasRoot does
    // in Walker::Visit.
    if (i == start && o->GetComponent<Canvas>()) continue;
    if (const UiRect* layout = o->GetComponent<UiRect>()) rect = layout->LayoutIn(rect);
  }
  return rect;
}

namespace {

struct Walker {
  std::vector<UiDrawItem>& out;

  void Visit(const SceneObject& object, const Rect& parentRect, int depth, bool isCanvasRoot) {
    if (!object.activeSelf()) return;
    Rect rect = parentRect;
    if (!isCanvasRoot)
      if (const UiRect* layout = object.GetComponent<UiRect>()) rect = layout->LayoutIn(parentRect);
    for (const auto& component : object.components()) {
      Component* c = component.get();
      if (!c->enabled()) continue;
      if (dynamic_cast<Image*>(c))
        out.push_back({UiWidgetKind::Image, c, rect, depth});
      else if (dynamic_cast<Text*>(c))
        out.push_back({UiWidgetKind::Text, c, rect, depth});
      else if (dynamic_cast<Slider*>(c))
        out.push_back({UiWidgetKind::Slider, c, rect, depth});
      else if (dynamic_cast<Button*>(c))
        out.push_back({UiWidgetKind::Button, c, rect, depth});
    }
    for (int i = 0; i < object.childCount(); ++i)
      Visit(object.child(i), rect, depth + 1, false);
  }
};

}  // namespace

std::vector<UiDrawItem> UiSystem::CollectWidgets() const {
  // Outermost live canvases only: a nested canvas is drawn as part of its parent's tree.
  std::vector<Canvas*> roots;
  for (Canvas* canvas : world_.FindObjectsOfType<Canvas>()) {
    if (!canvas->enabled()) continue;
    const SceneObject* parent = canvas->object().parentObject();
    // CanvasOf also finds disabled canvases, so a canvas below a disabled one doesn't become a
    // root of its own.
    if (parent && CanvasOf(*parent)) continue;
    roots.push_back(canvas);
  }
  // The stable sort leaves canvases of equal sortingOrder in the order FindObjectsOfType gave
  // them.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });

  std::vector<UiDrawItem> items;
  Walker walker{items};
  for (Canvas* canvas : roots) {
    // FindObjectsOfType returned only objects active in the hierarchy, so the ancestors are active.
    walker.Visit(canvas->object(), Canvas::ReferenceRect(), 0, true);
  }
  return items;
}

std::vector<UiDrawItem> UiSystem::DrawList() const {
  std::vector<UiDrawItem> items = CollectWidgets();
  std::erase_if(items, [](const UiDrawItem& item) { return item.kind == UiWidgetKind::Button; });
  return items;
}

Button* UiSystem::HitTest(Vec2 canvasPoint) const {
  return HitTestIn(CollectWidgets(), canvasPoint);
}

// The result is parallel to `canvasPoints`: entry i answers point i, and is null where no button
// is reached.
std::vector<Button*> UiSystem::HitTest(const std::vector<Vec2>& canvasPoints) const {
  const std::vector<UiDrawItem> items = CollectWidgets();
  std::vector<Button*> out;
  out.reserve(canvasPoints.size());
  for (const Vec2& point : canvasPoints)
    out.push_back(HitTestIn(items, point));
  return out;
}

Button* UiSystem::HitTestIn(const std::vector<UiDrawItem>& items, Vec2 canvasPoint) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->rect.Contains(canvasPoint)) continue;
    if (const Image* image = it->image(); image && !image->raycastTarget) continue;
    if (const Text* text = it->text(); text && !text->raycastTarget) continue;
    // The topmost target decides; the click goes to its nearest enabled button, or nowhere.
    for (const SceneObject* o = &it->widget->object(); o; o = o->parentObject()) {
      for (Button* button : o->GetComponents<Button>()) {
        // A disabled button is passed over and the search goes on, whereas an enabled but
        // non-interactable one ends it.
        if (!button->enabled()) continue;
        return button->interactable ? button : nullptr;
      }
      // Tested after the buttons, so one on the canvas object itself still counts, but the search
      // doesn't climb out of a nested canvas.
      if (o->GetComponent<Canvas>()) break;
    }
    return nullptr;
  }
  return nullptr;
}

Button* UiSystem::Click(Vec2 canvasPoint) {
  Button* button = HitTest(canvasPoint);
  if (!button) return nullptr;
  return button->Click() ? button : nullptr;
}

CanvasViewport UiSystem::ViewportFor(Vec2 windowSize) {
  CanvasViewport viewport;
  // A window with no area gets the default scale of 1, which keeps WindowToCanvas from dividing by
  // zero.
  if (windowSize.x <= 0 || windowSize.y <= 0) return viewport;
  // The smaller ratio makes the whole canvas fit. For a 960 x 540 canvas in a 1920 x 1200 window
  // that is min(2, 2.22) = 2, leaving 120 pixels of height, so offset is (0, 60).
  viewport.scale = std::min(windowSize.x / Canvas::kReferenceWidth, windowSize.y / Canvas::kReferenceHeight);
  viewport.offset = {(windowSize.x - Canvas::kReferenceWidth * viewport.scale) * 0.5f,
                     (windowSize.y - Canvas::kReferenceHeight * viewport.scale) * 0.5f};
  return viewport;
}

Vec2 UiSystem::WindowToCanvas(Vec2 windowPoint, Vec2 windowSize) {
  const CanvasViewport v = ViewportFor(windowSize);
  // In that window, point (0, 60) gives (0, 0) here and (0, 540) once y is flipped. Points in the
  // bars aren't clamped: (0, 0) gives y = 570, outside the canvas.
  const Vec2 fromTopLeft = (windowPoint - v.offset) / v.scale;
  return {fromTopLeft.x, Canvas::kReferenceHeight - fromTopLeft.y};
}

Vec2 UiSystem::CanvasToWindow(Vec2 canvasPoint, Vec2 windowSize) {
  const CanvasViewport v = ViewportFor(windowSize);
  const Vec2 fromTopLeft{canvasPoint.x, Canvas::kReferenceHeight - canvasPoint.y};
  return v.offset + fromTopLeft * v.scale;
}

}  // namespace wf
