/*
 * Turns each item of the UI's draw list into triangles appended to one vector, so the vertices
 * keep the list's order and the button highlight comes last, on top. Flat shapes all end in
 * PaintRect or PaintRadial, which give every vertex the font atlas's whiteUv, so shapes and glyphs
 * can share one texture and one batch. PaintText wraps its string into lines first, because the
 * block's height must be known before the first baseline can be placed.
 */
#include "frontend/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "frontend/FontAtlas.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace wf {

std::vector<UiVertex> UiPainter::Paint(const UiSystem& ui, std::optional<UiPointer> pointer) const {
  std::vector<UiVertex> out;
  for (const UiDrawItem& item : ui.DrawList()) {
    switch (item.kind) {
      case UiWidgetKind::Image:
        PaintImage(*item.image(), item.rect, out);
        break;
      case UiWidgetKind::Slider:
        PaintSlider(*item.slider(), item.rect, out);
        break;
      case UiWidgetKind::Text:
        PaintText(*item.text(), item.rect, out);
        break;
      case UiWidgetKind::Button:
        break;
    }
  }
  // Buttons have no look of their own; the one under a free cursor lights up (darkens while pressed)
  // so the player sees what a click would do.
  if (pointer) {
    if (const Button* button = ui.HitTest(pointer->position); button && button->interactable) {
      const Color tint = pointer->pressed ? Color{0, 0, 0, 0.18f} : Color{1, 1, 1, 0.16f};
      PaintRect(ui.WorldRect(*button), tint, out);
    }
  }
  return out;
}

void UiPainter::PaintRect(const Rect& rect, const Color& color, std::vector<UiVertex>& out) const {
  // Callers rely on this early return: a fill of zero arrives as a rect of no width or height and
  // adds no vertices.
  if (rect.width <= 0 || rect.height <= 0 || color.a <= 0) return;
  const Vec2 uv = font_.whiteUv();
  // Corners run counter-clockwise from the bottom left: a, b, c, d. The diagonal a-c splits them
  // into triangles abc and acd.
  const Vec2 a = rect.min(), c = rect.max(), b{c.x, a.y}, d{a.x, c.y};
  out.insert(
      out.end(),
      {{a, uv, color}, {b, uv, color}, {c, uv, color}, {a, uv, color}, {c, uv, color}, {d, uv, color}});
}

void UiPainter::PaintImage(const Image& image, const Rect& rect, std::vector<UiVertex>& out) const {
  // Sprites are drawn as their tint: the game's sprites are flat panels, bars and dials.
  const float fill = image.fillAmount();
  // Only the size shrinks while the origin stays, so a horizontal fill grows from the left and a
  // vertical one from the bottom: 200 wide at 0.25 paints the left 50.
  Rect filled = rect;
  switch (image.fillMethod) {
    case FillMethod::Horizontal:
      filled.width = rect.width * fill;
      break;
    case FillMethod::Vertical:
      filled.height = rect.height * fill;
      break;
    case FillMethod::Radial360:
      PaintRadial(rect, fill, image.color, out);
      return;
  }
  PaintRect(filled, image.color, out);
}

void UiPainter::PaintRadial(const Rect& rect, float amount, const Color& color,
                            std::vector<UiVertex>& out) const {
  amount = Clamp01(amount);
  if (amount <= 0 || rect.width <= 0 || rect.height <= 0 || color.a <= 0) return;
  // A full turn covers the whole rect, so two triangles replace the fan.
  if (amount >= 1) return PaintRect(rect, color, out);
  const Vec2 centre = rect.center();
  const float hw = rect.width * 0.5f, hh = rect.height * 0.5f;
  // Angles clockwise from the top; the corners are included so the covered area is exact.
  const float end = amount * 2 * kPi;
  std::vector<float> angles;
  // Each slice spans at most 1/64 of a turn: an amount of 0.25 gives 16 slices over 90 degrees.
  const int steps = std::max(2, static_cast<int>(std::ceil(amount * 64)));
  for (int i = 0; i <= steps; ++i)
    angles.push_back(end * static_cast<float>(i) / static_cast<float>(steps));
  // For a 200 x 100 rect this is atan2(100, 50), about 63 degrees; symmetry puts the other corners
  // near 117, 243 and 297. Without them a slice spanning a corner would cut it off.
  const float corner = std::atan2(hw, hh);  // top-right corner, clockwise from the top
  for (float c : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
    if (c < end) angles.push_back(c);
  // The corners were appended after the even steps; the fan below needs neighbouring entries to be
  // neighbouring angles.
  std::sort(angles.begin(), angles.end());
  // Casts a ray from the centre and stops at the nearer of the side and the top or bottom it heads
  // for. Sine for x and cosine for y put angle 0 at the top and turn clockwise. A ray nearly
  // parallel to a pair of edges gets infinity for them, so the other pair decides.
  auto edgePoint = [&](float angle) {
    const Vec2 dir{std::sin(angle), std::cos(angle)};
    const float tx = std::abs(dir.x) > 1e-6f ? hw / std::abs(dir.x) : INFINITY;
    const float ty = std::abs(dir.y) > 1e-6f ? hh / std::abs(dir.y) : INFINITY;
    return centre + dir * std::min(tx, ty);
  };
  const Vec2 uv = font_.whiteUv();
  for (size_t i = 0; i + 1 < angles.size(); ++i) {
    // A corner may fall exactly on a step, which would make an empty slice.
    if (angles[i + 1] - angles[i] <= 0) continue;
    out.push_back({centre, uv, color});
    out.push_back({edgePoint(angles[i]), uv, color});
    out.push_back({edgePoint(angles[i + 1]), uv, color});
  }
}

void UiPainter::PaintSlider(const Slider& slider, const Rect& rect, std::vector<UiVertex>& out) const {
  PaintRect(rect, slider.backgroundColor, out);
  Rect fill = rect;
  fill.width = rect.width * slider.normalizedValue();
  PaintRect(fill, slider.fillColor, out);
}

void UiPainter::PaintText(const Text& text, const Rect& rect, std::vector<UiVertex>& out) const {
  if (text.text.empty() || text.color.a <= 0 || !font_.loaded()) return;
  const float size = static_cast<float>(std::max(1, text.fontSize));
  // Lines: explicit breaks, then words wrapped at the rect's width.
  std::vector<std::string> lines;
  std::string_view rest = text.text;
  while (true) {
    const size_t br = rest.find('\n');
    // Without a break `br` is npos, and substr then takes all that is left.
    std::string_view paragraph = rest.substr(0, br);
    std::string line;
    size_t start = 0;
    // The `<=` lets an empty paragraph run once, so "a\n\nb" yields three lines, the middle one
    // blank.
    while (start <= paragraph.size()) {
      size_t space = paragraph.find(' ', start);
      if (space == std::string_view::npos) space = paragraph.size();
      const std::string_view word = paragraph.substr(start, space - start);
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      // A word that is too wide by itself still goes on an empty line and overflows the rect,
      // since words are never split.
      if (!line.empty() && font_.Advance(candidate, size) > rect.width) {
        lines.push_back(line);
        line = std::string(word);
      } else {
        line = std::move(candidate);
      }
      start = space + 1;
    }
    lines.push_back(line);
    if (br == std::string_view::npos) break;
    rest = rest.substr(br + 1);
  }

  // The division and remainder need the alignment values numbered row by row: 5 is column 2, row
  // 1, so right and middle.
  const int column = static_cast<int>(text.alignment) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(text.alignment) / 3;     // 0 upper, 1 middle, 2 lower
  const float lineHeight = font_.LineHeight(size);
  const float blockHeight = lineHeight * static_cast<float>(lines.size());
  // Canvas +Y is up: the block's top edge, then baselines going down.
  float top = rect.y + rect.height;
  // With a rect 100 high and a block of 40, top is rect.y + 70, leaving 30 free above and below.
  if (row == 1) top = rect.y + (rect.height + blockHeight) * 0.5f;
  if (row == 2) top = rect.y + blockHeight;
  std::vector<GlyphQuad> quads;
  for (size_t i = 0; i < lines.size(); ++i) {
    quads.clear();
    const float advance = font_.LayoutLine(lines[i], size, quads);
    float x = rect.x;
    if (column == 1) x = rect.x + (rect.width - advance) * 0.5f;
    if (column == 2) x = rect.x + rect.width - advance;
    // Rounding x and the baseline starts every line on a whole canvas pixel.
    x = std::round(x);
    const float baseline = std::round(top - font_.Ascent(size) - lineHeight * static_cast<float>(i));
    for (const GlyphQuad& q : quads) {
      // Glyph +Y runs down from the baseline; canvas +Y runs up.
      const Vec2 a{x + q.min.x, baseline - q.max.y}, c{x + q.max.x, baseline - q.min.y};
      const Vec2 b{c.x, a.y}, d{a.x, c.y};
      const Vec2 uvA{q.uvMin.x, q.uvMax.y}, uvC{q.uvMax.x, q.uvMin.y}, uvB{uvC.x, uvA.y}, uvD{uvA.x, uvC.y};
      const Color& color = text.color;
      out.insert(out.end(), {{a, uvA, color},
                             {b, uvB, color},
                             {c, uvC, color},
                             {a, uvA, color},
                             {c, uvC, color},
                             {d, uvD, color}});
    }
  }
}

}  // namespace wf
