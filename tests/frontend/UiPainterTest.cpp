// The UI painter's geometry on a real scene's widgets: fills cover the fraction of the rect they
// should, in the right place, and sliders fill from the left.
#include <gtest/gtest.h>

#include <cmath>

#include "frontend/FontAtlas.h"
#include "frontend/UiPainter.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSystem.h"

namespace wf {
namespace {

float Area(const std::vector<UiVertex>& v) {
  float area = 0;
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const Vec2 a = v[i].position, b = v[i + 1].position, c = v[i + 2].position;
    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f;
  }
  return area;
}

// Whether canvas point p lies inside one of the triangles.
bool Covers(const std::vector<UiVertex>& v, Vec2 p) {
  for (size_t i = 0; i + 2 < v.size(); i += 3) {
    const Vec2 a = v[i].position, b = v[i + 1].position, c = v[i + 2].position;
    auto side = [](Vec2 p0, Vec2 p1, Vec2 q) {
      return (p1.x - p0.x) * (q.y - p0.y) - (p1.y - p0.y) * (q.x - p0.x);
    };
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
  }
  return false;
}

// The covered area of the centred 200 x 100 rect, counted on a fine grid: a radial fill sweeps
// `fill` of the full turn (clockwise from the top), which on a wide rect is not `fill` of the area.
float ExpectedArea(FillMethod method, float fill) {
  if (method != FillMethod::Radial360) return 200 * 100 * fill;
  int covered = 0;
  const int steps = 400;
  for (int i = 0; i < steps; ++i) {
    for (int j = 0; j < steps; ++j) {
      const float x = -100 + 200 * (i + 0.5f) / steps, y = -50 + 100 * (j + 0.5f) / steps;
      float turn = std::atan2(x, y) / (2 * kPi);
      if (turn < 0) turn += 1;
      if (turn < fill) ++covered;
    }
  }
  return 200.0f * 100.0f * static_cast<float>(covered) / (steps * steps);
}

TEST(UiPainter, FilledImagesCoverTheirFractionOfTheRectFromTheRightSide) {
  World world;
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& bar = world.CreateObject("Bar", canvas);
  UiRect& rect = bar.AddComponent<UiRect>();
  rect.sizeDelta = {200, 100};  // centred: (380, 220)-(580, 320)
  Image& image = bar.AddComponent<Image>();
  image.color = {0.2f, 0.8f, 0.3f, 1};
  FontAtlas font;
  UiPainter painter(font);
  UiSystem& ui = world.GetSystem<UiSystem>();

  struct Case {
    FillMethod method;
    float fill;
    Vec2 inside, outside;  // a point the fill covers and one it leaves empty
  };
  const Case cases[] = {
      {FillMethod::Horizontal, 0.25f, {390, 270}, {440, 270}},  // from the left edge
      {FillMethod::Vertical, 0.3f, {480, 225}, {480, 260}},     // from the bottom edge
      {FillMethod::Radial360, 0.25f, {560, 300}, {400, 300}},   // clockwise from the top: top-right first
      {FillMethod::Radial360, 0.6f, {460, 225}, {400, 300}},    // past the bottom, not yet the top-left
      {FillMethod::Radial360, 0.95f, {420, 300}, {479, 318}},   // all but a sliver left of the top
  };
  for (const Case& c : cases) {
    image.fillMethod = c.method;
    image.SetFillAmount(c.fill);
    const std::vector<UiVertex> out = painter.Paint(ui, std::nullopt);
    SCOPED_TRACE(testing::Message() << "method " << static_cast<int>(c.method) << " fill " << c.fill);
    EXPECT_NEAR(Area(out), ExpectedArea(c.method, c.fill), 200 * 100 * 0.003f);
    EXPECT_TRUE(Covers(out, c.inside));
    EXPECT_FALSE(Covers(out, c.outside));
    for (const UiVertex& v : out)
      EXPECT_EQ(v.color, image.color);
  }
  image.SetFillAmount(0);
  EXPECT_TRUE(painter.Paint(ui, std::nullopt).empty());
  bar.SetActive(false);
  image.SetFillAmount(1);
  EXPECT_TRUE(painter.Paint(ui, std::nullopt).empty()) << "a hidden widget draws nothing";
}

TEST(UiPainter, SliderDrawsItsBackgroundThenItsValueFromTheLeft) {
  World world;
  SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<Canvas>();
  SceneObject& object = world.CreateObject("Ammo", canvas);
  object.AddComponent<UiRect>().sizeDelta = {100, 20};  // (430, 260)-(530, 280)
  Slider& slider = object.AddComponent<Slider>();
  slider.SetMaxValue(30);
  slider.SetValue(12);
  FontAtlas font;
  const std::vector<UiVertex> out = UiPainter(font).Paint(world.GetSystem<UiSystem>(), std::nullopt);
  ASSERT_EQ(out.size(), 12u);
  std::vector<UiVertex> background(out.begin(), out.begin() + 6), fill(out.begin() + 6, out.end());
  EXPECT_EQ(background[0].color, slider.backgroundColor);
  EXPECT_EQ(fill[0].color, slider.fillColor);
  EXPECT_NEAR(Area(background), 100 * 20, 0.01f);
  EXPECT_NEAR(Area(fill), 40 * 20, 0.01f);
  EXPECT_TRUE(Covers(fill, {432, 270}));
  EXPECT_FALSE(Covers(fill, {472, 270}));
}

}  // namespace
}  // namespace wf
