// UiPainter: turns the UI's draw list into coloured, textured triangles on the 960 x 540 canvas (canvas
// pixels, origin bottom-left, +Y up): images with their colour and fill (horizontal, vertical, radial),
// sliders (background, then the fill from the left), texts laid out in their rect with the font atlas,
// and a highlight over the button under the pointer. CPU only; the renderer draws the result in one
// batch with the atlas bound, so the painter can be tested without a GL context.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/Math.h"
#include "platform/ui/UiRect.h"

namespace wf {

class FontAtlas;
class UiSystem;
class Image;
class Slider;
class Text;

struct UiVertex {
  Vec2 position;  // canvas pixels
  Vec2 uv;        // font atlas
  Color color;
};

struct UiPointer {
  Vec2 position{0, 0};  // canvas pixels
  bool pressed = false;
};

class UiPainter {
 public:
  explicit UiPainter(const FontAtlas& font) : font_(font) {}

  // Everything UiSystem::DrawList() holds, in its order. `pointer`: where a free cursor is (no
  // highlight without one).
  std::vector<UiVertex> Paint(const UiSystem& ui, std::optional<UiPointer> pointer) const;

  void PaintImage(const Image& image, const Rect& rect, std::vector<UiVertex>& out) const;
  void PaintSlider(const Slider& slider, const Rect& rect, std::vector<UiVertex>& out) const;
  void PaintText(const Text& text, const Rect& rect, std::vector<UiVertex>& out) const;
  void PaintRect(const Rect& rect, const Color& color, std::vector<UiVertex>& out) const;
  // The part of `rect` a radial fill of `amount` (0..1) covers: clockwise from the top, about the centre.
  void PaintRadial(const Rect& rect, float amount, const Color& color, std::vector<UiVertex>& out) const;

 private:
  const FontAtlas& font_;
};

}  // namespace wf
