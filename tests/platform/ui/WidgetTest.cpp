// Widget values: slider ranges, fill amounts, and the scene-data descriptions that set them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/core/JsonCodec.h"
#include "platform/core/World.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace wf {
namespace {

// `act` is run on a new slider with the default range, and the other two fields are what it must
// read afterwards.
struct SliderCase {
  const char* what;
  std::function<void(Slider&)> act;
  float value, normalized;
};

TEST(Slider, ValueStaysInsideTheRangeAndFollowsRangeChanges) {
  const SliderCase cases[] = {
      {"default range 0..1, above", [](Slider& s) { s.SetValue(3); }, 1, 1},
      {"below the minimum", [](Slider& s) { s.SetValue(-2); }, 0, 0},
      {"ammunition: max 30, value 12",
       [](Slider& s) {
         s.SetMaxValue(30);
         s.SetValue(12);
       },
       12, 0.4f},
      {"max lowered under the value",
       [](Slider& s) {
         s.SetMaxValue(30);
         s.SetValue(25);
         // Lowering the maximum must pull the stored 25 down to 10 at once, without another
         // SetValue.
         s.SetMaxValue(10);
       },
       10, 1},
      {"min raised over the value",
       [](Slider& s) {
         s.SetMaxValue(20);
         s.SetValue(5);
         // The stored 5 is pushed up to the new minimum, so it reads 10, which is the 0 end of the
         // range 10 to 20.
         s.SetMinValue(10);
       },
       10, 0},
      {"whole numbers round",
       [](Slider& s) {
         s.SetMaxValue(10);
         s.SetWholeNumbers(true);
         s.SetValue(2.6f);
       },
       3, 0.3f},
      {"whole numbers switched on later",
       [](Slider& s) {
         s.SetMaxValue(10);
         s.SetValue(4.4f);
         // Switching rounding on has to re-round the value already held: 4.4 becomes 4.
         s.SetWholeNumbers(true);
       },
       4, 0.4f},
      {"normalized write",
       [](Slider& s) {
         // The maximum is still the default 1 here, so the new minimum passes it until the next
         // call. The end state must not suffer from that: 10 + 0.25 x (20 - 10) = 12.5.
         s.SetMinValue(10);
         s.SetMaxValue(20);
         s.SetNormalizedValue(0.25f);
       },
       12.5f, 0.25f},
      {"empty range reads 0 normalized",
       [](Slider& s) {
         // Minimum and maximum are now both 0, so a plain division by the range's width would be 0
         // / 0; the normalized value must read 0 instead.
         s.SetMaxValue(0);
         s.SetValue(7);
       },
       0, 0},
  };
  for (const SliderCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own world and slider, so no range or rounding mode carries over to the
    // next.
    World world;
    Slider& s = world.CreateObject("S").AddComponent<Slider>();
    c.act(s);
    EXPECT_FLOAT_EQ(s.value(), c.value);
    EXPECT_FLOAT_EQ(s.normalizedValue(), c.normalized);
  }
}

TEST(Slider, ValueChangedFiresOnChangesOnly) {
  World world;
  Slider& s = world.CreateObject("S").AddComponent<Slider>();
  int changes = 0;
  s.onValueChanged.AddListener([&] { ++changes; });
  s.SetValue(0.5f);
  s.SetValue(0.5f);
  s.SetValue(2);  // clamped to 1: a change
  s.SetValue(5);  // clamped to 1 again: none
  // The two changes are the move to 0.5 and the move to 1. Comparison happens after clamping, so
  // asking for 5 while at 1 is no change.
  EXPECT_EQ(changes, 2);
}

TEST(Image, FillAmountIsClampedToZeroToOne) {
  World world;
  Image& image = world.CreateObject("Bar").AddComponent<Image>();
  const std::pair<float, float> cases[] = {{0.3f, 0.3f}, {-0.5f, 0}, {1.5f, 1}, {0, 0}, {1, 1}};
  for (auto [in, out] : cases) {
    image.SetFillAmount(in);
    EXPECT_FLOAT_EQ(image.fillAmount(), out) << "fill " << in;
  }
}

// Scene data reaches widgets through their descriptions: field names, enum names and the clamping.
TEST(WidgetDescriptions, SceneDataSetsWidgetsThroughTheirDescribedFields) {
  World world;
  Diagnostics diagnostics;
  LoadContext ctx(world, diagnostics, "hud.json");
  // The instance is passed as void*, so nothing checks that it matches the type name; the caller
  // must pair them correctly. The lambda returns void because the ASSERT macros need that, and a
  // failed ASSERT leaves the lambda, not the test.
  auto set = [&](void* instance, const char* type, const char* field, const Json& value) {
    const TypeInfo* info = TypeRegistry::Get().Find(type);
    ASSERT_NE(info, nullptr) << type;
    const FieldInfo* f = info->FindField(field);
    ASSERT_NE(f, nullptr) << type << "." << field;
    EXPECT_TRUE(f->read(instance, value, ctx)) << type << "." << field << ": " << diagnostics.ToString();
  };

  SceneObject& o = world.CreateObject("Hud");
  Slider& slider = o.AddComponent<Slider>();
  set(&slider, "Slider", "maxValue", 30);
  set(&slider, "Slider", "value", 45);
  // Order matters: maxValue is set first. Under the default maximum of 1, the 45 would be cut to
  // 1, and raising the maximum afterwards would not bring it back.
  EXPECT_FLOAT_EQ(slider.value(), 30);

  Image& image = o.AddComponent<Image>();
  set(&image, "Image", "fillAmount", 1.7);
  set(&image, "Image", "fillMethod", "Radial360");
  set(&image, "Image", "color", Json::array({1, 0, 0, 0.5}));
  EXPECT_FLOAT_EQ(image.fillAmount(), 1);
  EXPECT_EQ(image.fillMethod, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(image.color.a, 0.5f);

  Text& text = o.AddComponent<Text>();
  set(&text, "Text", "alignment", "MiddleCenter");
  EXPECT_EQ(text.alignment, TextAlignment::MiddleCenter);

  Button& button = o.AddComponent<Button>();
  set(&button, "Button", "interactable", false);
  EXPECT_FALSE(button.interactable);
  ASSERT_NE(TypeRegistry::Get().Find("Button")->FindOperation("Click"), nullptr);
  EXPECT_NE(TypeRegistry::Get().Find("Button")->FindField("onClick"), nullptr);

  // A bad enum name is reported, not guessed.
  const FieldInfo* method = TypeRegistry::Get().Find("Image")->FindField("fillMethod");
  // This comes last because the failure stays recorded in the shared diagnostics, which are not ok
  // from here on.
  EXPECT_FALSE(method->read(&image, "Diagonal", ctx));
  EXPECT_FALSE(diagnostics.ok());
  // A rejected name leaves the field at the value set earlier.
  EXPECT_EQ(image.fillMethod, FillMethod::Radial360);
}

}  // namespace
}  // namespace wf
