// UI layout, draw order and click routing over a real World.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

namespace wf {
namespace {

// A canvas with helpers to place widgets by bottom-left corner and size.
class UiFixture : public ::testing::Test {
 protected:
  // The world must stay the first member: members are initialised in declaration order, and the
  // two references below are obtained from it.
  World world;
  SceneObject& canvasObject = world.CreateObject("Canvas");
  UiSystem& ui = world.GetSystem<UiSystem>();

  void SetUp() override { canvasObject.AddComponent<Canvas>(); }

  // With both anchors on the parent's bottom-left corner the anchor span is zero, so sizeDelta is
  // the whole size; with the pivot there too, anchoredPosition is the offset of the widget's own
  // corner. Placing {10, 10} inside a parent at {400, 200} puts the corner at (410, 210).
  SceneObject& Place(SceneObject& parent, std::string name, Vec2 corner, Vec2 size) {
    SceneObject& o = world.CreateObject(std::move(name), parent);
    UiRect& r = o.AddComponent<UiRect>();
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0, 0};
    r.anchoredPosition = corner;
    r.sizeDelta = size;
    return o;
  }

  // A button with an image, counting its clicks.
  Button& MakeButton(std::string name, Vec2 corner, Vec2 size, int& clicks) {
    SceneObject& o = Place(canvasObject, std::move(name), corner, size);
    o.AddComponent<Image>();
    Button& b = o.AddComponent<Button>();
    // The listener holds a reference to the caller's counter, so the counter must still exist
    // whenever the button is clicked.
    b.onClick.AddListener([&clicks] { ++clicks; });
    return b;
  }
};

TEST_F(UiFixture, ClickOnOverlappingButtonsReachesOnlyTheTopmostVisibleInteractableOne) {
  int lowerClicks = 0, upperClicks = 0;
  Button& lower = MakeButton("Lower", {100, 100}, {200, 100}, lowerClicks);
  Button& upper = MakeButton("Upper", {150, 120}, {200, 100}, upperClicks);  // drawn later: on top
  world.Step(0.05f);

  // Lower covers x 100 to 300 and y 100 to 200, Upper x 150 to 350 and y 120 to 220. So (200, 150)
  // lies in both, (110, 110) in Lower alone and (600, 400) in neither.
  const Vec2 overlap{200, 150}, lowerOnly{110, 110}, nowhere{600, 400};
  EXPECT_EQ(ui.HitTest(overlap), &upper);
  EXPECT_EQ(ui.Click(overlap), &upper);
  EXPECT_EQ(upperClicks, 1);
  EXPECT_EQ(lowerClicks, 0);
  EXPECT_EQ(ui.Click(lowerOnly), &lower);
  EXPECT_EQ(lowerClicks, 1);
  EXPECT_EQ(ui.Click(nowhere), nullptr);

  // Hidden: the top button is out of the way and the click falls through to the one below.
  upper.object().SetActive(false);
  world.Step(0.05f);
  EXPECT_EQ(ui.Click(overlap), &lower);
  EXPECT_EQ(lowerClicks, 2);
  EXPECT_EQ(upperClicks, 1);

  // Not interactable: still drawn over the lower one, so it swallows the click and nobody gets it.
  upper.object().SetActive(true);
  upper.interactable = false;
  world.Step(0.05f);
  EXPECT_EQ(ui.HitTest(overlap), nullptr);
  EXPECT_EQ(ui.Click(overlap), nullptr);
  // Calling the button directly is refused as well, so the interactable rule holds even when the
  // hit test is bypassed.
  EXPECT_FALSE(upper.Click());
  EXPECT_EQ(lowerClicks, 2);
  EXPECT_EQ(upperClicks, 1);

  // An image that does not take clicks lets them through to the button beneath.
  upper.interactable = true;
  // The glass spans the whole canvas and is created last, so it lies over both buttons. If its
  // image took clicks, the result would be null, as with the overlay panel in the next test.
  SceneObject& glass = Place(canvasObject, "Glass", {0, 0}, {960, 540});
  glass.AddComponent<Image>().raycastTarget = false;
  EXPECT_EQ(ui.Click(overlap), &upper);
  EXPECT_EQ(upperClicks, 2);
}

TEST_F(UiFixture, ClicksGoToTheButtonAboveALabelAndAreBlockedByPanelsAndHigherCanvases) {
  int clicks = 0;
  Button& button = MakeButton("Play", {400, 200}, {160, 60}, clicks);
  // The caption's rect is relative to the button: it covers x 410 to 550 and y 210 to 250, so the
  // click at (480, 230) falls inside both. The text has no button of its own, and the search goes
  // up to its parent.
  SceneObject& label = Place(button.object(), "Caption", {10, 10}, {140, 40});
  label.AddComponent<Text>().text = "PLAY";
  world.Step(0.05f);
  // The caption is topmost; its button gets the click.
  EXPECT_EQ(ui.Click({480, 230}), &button);
  EXPECT_EQ(clicks, 1);

  // A full-screen overlay on a canvas created earlier but sorted higher covers the button.
  SceneObject& overlayCanvas = world.CreateObject("Overlay");
  // This canvas is also created after the fixture's, so its being on top does not by itself prove
  // that the order value decides. The later change to -1 does: the same canvas then drops below
  // the button.
  overlayCanvas.AddComponent<Canvas>().sortingOrder = 10;
  SceneObject& panel = Place(overlayCanvas, "Dim", {0, 0}, {960, 540});
  panel.AddComponent<Image>().color = Color{0, 0, 0, 0.5f};
  // No Step runs between building the overlay and this click, so hit testing must take in objects
  // added since the last frame. The same holds for the changed sorting order below.
  EXPECT_EQ(ui.Click({480, 230}), nullptr);
  EXPECT_EQ(clicks, 1);
  overlayCanvas.GetComponent<Canvas>()->sortingOrder = -1;
  EXPECT_EQ(ui.Click({480, 230}), &button);
  EXPECT_EQ(clicks, 2);
}

// One row of the layout table: the inputs of UiRect::Layout and the rect they must give. The text
// in `what` labels failures.
struct LayoutCase {
  const char* what;
  Rect parent;
  Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect expected;
};

// The expected values follow one rule per axis: size = parent size x (anchorMax - anchorMin) +
// sizeDelta, and corner = the point at the pivot's fraction between the anchors + anchoredPosition
// - pivot x size. For the top-right case, x = 960 - 10 - 100 = 850 and y = 540 - 10 - 40 = 490.
TEST(UiRectLayout, AnchorsPivotPositionAndSizeGiveTheExpectedRect) {
  const Rect canvas = Canvas::ReferenceRect();
  // The panel rows use a parent that does not start at the origin, so leaving out the parent's
  // corner would show. For the bottom-centre row the anchor is at x = 100 + 0.5 x 200 = 200, and
  // half the width of 50 comes off to give 175. For the right half, the anchors span x 200 to 300,
  // which is the whole width because sizeDelta is zero.
  const LayoutCase cases[] = {
      {"centred, fixed size",
       canvas,
       {.5f, .5f},
       {.5f, .5f},
       {.5f, .5f},
       {0, 0},
       {100, 50},
       {430, 245, 100, 50}},
      {"bottom-left corner", canvas, {0, 0}, {0, 0}, {0, 0}, {10, 20}, {200, 30}, {10, 20, 200, 30}},
      {"top-right corner, inset", canvas, {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 40}, {850, 490, 100, 40}},
      {"stretched with 10 px margins",
       canvas,
       {0, 0},
       {1, 1},
       {.5f, .5f},
       {0, 0},
       {-20, -20},
       {10, 10, 940, 520}},
      {"top bar across the width", canvas, {0, 1}, {1, 1}, {.5f, 1}, {0, 0}, {0, 60}, {0, 480, 960, 60}},
      {"stretched, pivot off centre, moved",
       canvas,
       {0, 0},
       {1, 1},
       {0, 0},
       {5, 7},
       {0, 0},
       {5, 7, 960, 540}},
      {"in a panel, bottom-centre anchor",
       {100, 100, 200, 100},
       {.5f, 0},
       {.5f, 0},
       {.5f, 0},
       {0, 5},
       {50, 20},
       {175, 105, 50, 20}},
      {"in a panel, right half",
       {100, 100, 200, 100},
       {.5f, 0},
       {1, 1},
       {.5f, .5f},
       {0, 0},
       {0, 0},
       {200, 100, 100, 100}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Rect r =
        UiRect::Layout(c.parent, c.anchorMin, c.anchorMax, c.pivot, c.anchoredPosition, c.sizeDelta);
    // Comparing field by field allows for float rounding and shows which part of the rect is off.
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.width, c.expected.width);
    EXPECT_FLOAT_EQ(r.height, c.expected.height);
  }
}

TEST_F(UiFixture, WorldRectsComposeThroughTheHierarchy) {
  // The canvas's own UiRect is ignored: a canvas is always the reference rect.
  UiRect& canvasRect = canvasObject.AddComponent<UiRect>();
  canvasRect.sizeDelta = {10, 10};
  SceneObject& panel = world.CreateObject("Panel", canvasObject);
  UiRect& panelRect = panel.AddComponent<UiRect>();
  panelRect.Stretch();
  panelRect.sizeDelta = {-100, -40};                        // 50 px left/right, 20 px top/bottom
  SceneObject& group = world.CreateObject("Group", panel);  // no UiRect: fills the panel
  SceneObject& badge = Place(group, "Badge", {0, 0}, {30, 30});
  // These lines replace the bottom-left anchors and pivot set by Place, while its zero
  // anchoredPosition stays. The group's top-right corner is (50 + 860, 20 + 500) = (910, 520), so
  // a 30 x 30 badge hanging from it starts at (880, 490).
  badge.GetComponent<UiRect>()->anchorMin = badge.GetComponent<UiRect>()->anchorMax = {1, 1};
  badge.GetComponent<UiRect>()->pivot = {1, 1};
  world.Step(0.05f);

  EXPECT_EQ(ui.WorldRect(canvasObject), (Rect{0, 0, 960, 540}));
  EXPECT_EQ(ui.WorldRect(panel), (Rect{50, 20, 860, 500}));
  EXPECT_EQ(ui.WorldRect(group), (Rect{50, 20, 860, 500}));
  EXPECT_EQ(ui.WorldRect(badge), (Rect{880, 490, 30, 30}));
  EXPECT_EQ(ui.CanvasOf(badge), canvasObject.GetComponent<Canvas>());
}

TEST_F(UiFixture, DrawListFollowsHierarchyAndCanvasOrderAndLeavesOutHiddenAndDisabledWidgets) {
  SceneObject& panel = Place(canvasObject, "Panel", {0, 0}, {960, 540});
  panel.AddComponent<Image>();
  SceneObject& label = Place(panel, "Label", {10, 10}, {100, 20});
  label.AddComponent<Text>().text = "LOADING 45";
  SceneObject& bar = Place(panel, "Bar", {10, 40}, {300, 20});
  bar.AddComponent<Slider>();
  bar.AddComponent<Button>();  // buttons are not drawn
  SceneObject& hidden = Place(canvasObject, "Hidden", {0, 0}, {50, 50});
  hidden.AddComponent<Image>();
  Place(hidden, "UnderHidden", {0, 0}, {10, 10}).AddComponent<Text>();
  // UnderHidden is not switched off itself; it must vanish from the list because its parent is
  // inactive.
  hidden.SetActive(false);
  SceneObject& off = Place(canvasObject, "Off", {0, 0}, {50, 50});
  // Only the image component is disabled, not its object, so the Text on the same object must
  // still be drawn. This is the opposite of Hidden, where the whole subtree drops out.
  off.AddComponent<Image>().SetEnabled(false);
  off.AddComponent<Text>();
  // Created last, sorted first.
  SceneObject& background = world.CreateObject("Background");
  background.AddComponent<Canvas>().sortingOrder = -5;
  background.AddComponent<Image>();
  // Widgets outside any canvas are not drawn.
  world.CreateObject("Loose").AddComponent<Image>();
  world.Step(0.05f);

  std::vector<std::string> drawn;
  for (const UiDrawItem& item : ui.DrawList()) {
    // An item that is none of the three kinds turns up as "?" in the comparison instead of being
    // skipped.
    const char* kind = item.image() ? "Image" : item.text() ? "Text" : item.slider() ? "Slider" : "?";
    drawn.push_back(item.widget->object().name() + ":" + kind);
  }
  EXPECT_EQ(drawn, (std::vector<std::string>{"Background:Image", "Panel:Image", "Label:Text", "Bar:Slider",
                                             "Off:Text"}));
  const auto items = ui.DrawList();
  // The size is asserted because the lines below index into the list. Entry 2 is Label, after
  // Background and Panel.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[2].rect, (Rect{10, 10, 100, 20}));
  EXPECT_EQ(items[2].depth, 2);
}

TEST(CanvasViewport, WindowPointsMapOntoTheLetterboxedCanvas) {
  // A 1920 x 1200 window: scale 2, 60 px bars above and below.
  const Vec2 window{1920, 1200};
  // The width allows 1920 / 960 = 2 and the height 1200 / 540 = 2.22; the smaller scale fits both.
  // The canvas then takes 1080 px of the height, and the remaining 120 px are split into two bars
  // of 60.
  const CanvasViewport v = UiSystem::ViewportFor(window);
  EXPECT_FLOAT_EQ(v.scale, 2);
  EXPECT_FLOAT_EQ(v.offset.x, 0);
  EXPECT_FLOAT_EQ(v.offset.y, 60);
  // Window y grows downwards and canvas y upwards, so the first row below the top bar maps to the
  // canvas's top edge, 540.
  const Vec2 topLeft = UiSystem::WindowToCanvas({0, 60}, window);
  EXPECT_FLOAT_EQ(topLeft.x, 0);
  EXPECT_FLOAT_EQ(topLeft.y, 540);
  // x is 961 / 2 = 480.5. For y, 1139 is 1079 px below the canvas's top edge, which is 539.5
  // canvas units, leaving 540 - 539.5 = 0.5.
  const Vec2 p = UiSystem::WindowToCanvas({961, 1139}, window);
  EXPECT_FLOAT_EQ(p.x, 480.5f);
  EXPECT_FLOAT_EQ(p.y, 0.5f);
  const Vec2 back = UiSystem::CanvasToWindow(p, window);
  EXPECT_FLOAT_EQ(back.x, 961);
  EXPECT_FLOAT_EQ(back.y, 1139);
}

}  // namespace
}  // namespace wf
