// The type registry and the JSON codecs: inherited descriptions, lazily resolved bases, the scalar
// codecs' accepted forms and range checks, structs and enums both ways.
#include <gtest/gtest.h>

#include "platform/core/JsonCodec.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {
namespace {

// The values leave a gap so that position and value cannot be confused: Angry is the second name
// but has the value 5, and 3 lies between the two without belonging to either.
enum class RegistryMood { Calm = 0, Angry = 5 };

struct RegistryRange {
  float min = 0;
  float max = 1;
  // The defaults above matter to the codec: a field missing from the JSON keeps the value the
  // struct already has.
  static void Describe(Describer<RegistryRange>& d) {
    d.Field("min", &RegistryRange::min).Field("max", &RegistryRange::max);
  }
};

class RegistryGadget : public Component {
 public:
  int charges = 3;
  // Left out of Describe, so it does not appear among the registry's fields; the test reads it
  // directly to see that Ping reached this very object.
  int pinged = 0;
  void Ping() { ++pinged; }
  static void Describe(Describer<RegistryGadget>& d) {
    d.Field("charges", &RegistryGadget::charges).Operation("Ping", &RegistryGadget::Ping);
  }
};

class RegistryGadgetPlus : public RegistryGadget {
 public:
  RegistryMood mood = RegistryMood::Calm;
  RegistryRange range;
  // Names just the fields added here. Those of RegistryGadget come through the base given at
  // registration, so repeating them would list them twice.
  static void Describe(Describer<RegistryGadgetPlus>& d) {
    d.Field("mood", &RegistryGadgetPlus::mood).Field("range", &RegistryGadgetPlus::range);
  }
};

}  // namespace

// The derived type registers before its base: the base is found when first asked for.
WF_REGISTER_COMPONENT(RegistryGadgetPlus, RegistryGadget)
WF_REGISTER_COMPONENT(RegistryGadget, Component)
WF_REGISTER_STRUCT(RegistryRange)
WF_REGISTER_ENUM(RegistryMood, {{"Calm", 0}, {"Angry", 5}})

namespace {

TEST(TypeRegistry, ComponentsInheritTheFieldsAndOperationsOfTheirBases) {
  const TypeInfo* plus = TypeRegistry::Get().Find("RegistryGadgetPlus");
  ASSERT_NE(plus, nullptr);
  // Lookup by name and by C++ type give the same TypeInfo, which is why descriptions can be
  // compared by address here and in the Type() check below.
  EXPECT_EQ(plus, TypeRegistry::Get().Find<RegistryGadgetPlus>());
  ASSERT_NE(plus->base(), nullptr);
  EXPECT_EQ(plus->base()->name, "RegistryGadget");
  // IsA follows the bases upwards through more than one level, Plus to Gadget to Component, and
  // does not hold in the other direction.
  EXPECT_TRUE(plus->IsA(*TypeRegistry::Get().Find("Component")));
  EXPECT_FALSE(TypeRegistry::Get().Find("RegistryGadget")->IsA(*plus));

  std::vector<std::string> names;
  for (const FieldInfo* f : plus->AllFields())
    names.push_back(f->name);
  // The order is part of the check: fields of the outermost base come first, then each derived
  // type's own in the order it described them.
  EXPECT_EQ(names, (std::vector<std::string>{"enabled", "object", "transform", "charges", "mood", "range"}));
  EXPECT_TRUE(plus->FindField("object")->readOnly);
  EXPECT_FALSE(plus->FindField("enabled")->readOnly);
  EXPECT_EQ(plus->FindField("range")->typeName, "RegistryRange");
  ASSERT_NE(plus->FindOperation("Ping"), nullptr);
  EXPECT_EQ(plus->FindOperation("Nope"), nullptr);

  // The base's fields work on a live component through the derived description.
  World world;
  SceneObject& o = world.CreateObject("Gadget");
  auto& gadget = o.AddComponent<RegistryGadgetPlus>();
  EXPECT_EQ(gadget.Type(), plus);
  Diagnostics diagnostics;
  LoadContext ctx(world, diagnostics, "test");
  // The accessors take the component's address and go through the derived type's description,
  // although the field belongs to a base. A read stores the JSON value in the object, and a write
  // turns the object's value into JSON.
  ASSERT_TRUE(plus->FindField("enabled")->read(&gadget, Json(false), ctx));
  EXPECT_FALSE(gadget.enabled());
  // A reference to an object is written as that object's name, not as a nested description.
  EXPECT_EQ(plus->FindField("object")->write(&gadget), "Gadget");
  std::vector<Object*> targets;
  // Collects the objects that a reference field points to; here it must be the very transform of
  // the owning object, compared by address.
  plus->FindField("transform")->targets(&gadget, targets);
  EXPECT_EQ(targets, (std::vector<Object*>{&o.transform()}));
  plus->FindOperation("Ping")->invoke(gadget, Arg{});
  EXPECT_EQ(gadget.pinged, 1);
}

TEST(TypeRegistry, CoreTypesDescribeTheirPublicState) {
  World world;
  SceneObject& parent = world.CreateObject("Parent");
  SceneObject& child = world.CreateObject("Child", parent);
  // The parent is moved off the origin so that world and local position differ; otherwise a mix-up
  // of the two fields would go unnoticed.
  parent.transform().SetPosition(Vec3(10, 0, 0));
  const TypeInfo* transform = child.transform().Type();
  ASSERT_NE(transform, nullptr);
  EXPECT_EQ(transform->name, "Transform");
  Diagnostics diagnostics;
  LoadContext ctx(world, diagnostics, "test");
  // Sets the world position. With the unrotated, unscaled parent at x = 10, the local position
  // becomes 11 - 10 = 1 in x, while y and z stay 2 and 0.
  ASSERT_TRUE(transform->FindField("position")->read(&child.transform(), Json::parse("[11, 2, 0]"), ctx));
  EXPECT_EQ(transform->FindField("localPosition")->write(&child.transform()), Json::parse("[1.0, 2.0, 0.0]"));
  ASSERT_TRUE(
      transform->FindField("localEulerAngles")->read(&child.transform(), Json::parse("[0, 90, 0]"), ctx));
  // Angles are in degrees: a quarter turn about y brings Forward onto +x. The tolerance allows for
  // rounding in the trigonometry.
  EXPECT_NEAR(child.transform().Forward().x, 1, 1e-5);

  const TypeInfo* object = TypeRegistry::Get().Find<SceneObject>();
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(object->FindField("active")->read(&child, Json(false), ctx));
  EXPECT_FALSE(child.activeSelf());
  ASSERT_TRUE(object->FindField("tag")->read(&child, Json("Enemy"), ctx));
  EXPECT_TRUE(child.CompareTag("Enemy"));
  EXPECT_EQ(object->FindField("name")->write(&child), "Child");
  ASSERT_TRUE(object->FindField("layer")->read(&child, Json(7), ctx));
  EXPECT_EQ(child.layer(), 7);
  // One Diagnostics gathers the errors of every read above, so this also shows that none of them
  // reported a problem while returning true.
  EXPECT_TRUE(diagnostics.ok()) << diagnostics.ToString();
  // Layers run from 0 to 31, so 32 is the first value too high. A refused read must leave the old
  // layer 7 in place, and its error starts with the name given to the LoadContext.
  EXPECT_FALSE(object->FindField("layer")->read(&child, Json(32), ctx));
  EXPECT_EQ(child.layer(), 7);
  EXPECT_NE(diagnostics.ToString().find("test: expected a layer 0..31, got 32"), std::string::npos);
  diagnostics.Clear();
  EXPECT_TRUE(diagnostics.ok()) << diagnostics.ToString();
}

// One codec read: the JSON text, whether it is accepted, and the value or a fragment of the error.
template <class V>
struct CodecCase {
  const char* json;
  bool ok;
  // Compared only when ok is true, just as error is searched for only when ok is false. The
  // defaults let a case stop after the members it needs.
  V value{};
  const char* error = "";
};

// Callers name V explicitly, since it cannot be deduced from a nested braced list. The comparison
// is a plain function pointer, so the lambdas passed in must not capture anything.
template <class V>
void RunCodecCases(const std::vector<CodecCase<V>>& cases, bool (*same)(const V&, const V&)) {
  World world;
  for (const CodecCase<V>& c : cases) {
    SCOPED_TRACE(c.json);
    // Fresh for each case, so an error from one cannot satisfy or spoil the check of the next.
    Diagnostics diagnostics;
    LoadContext ctx(world, diagnostics, "f.json");
    // Adds "/field" to the path in error messages for as long as this variable lives, so it has to
    // stay in scope until Read has returned.
    auto at = ctx.At("field");
    V value{};
    EXPECT_EQ(Codec<V>::Read(Json::parse(c.json), value, ctx), c.ok);
    if (c.ok) {
      EXPECT_TRUE(same(value, c.value));
      EXPECT_TRUE(diagnostics.ok());
    } else {
      EXPECT_NE(diagnostics.ToString().find(c.error), std::string::npos) << diagnostics.ToString();
    }
  }
}

TEST(Codecs, ScalarsAcceptTheirFormsAndRefuseTheRest) {
  // Both ends of the 32-bit range are tried with the first value beyond them. The minimum is
  // spelled -2147483647 - 1 because 2147483648 does not fit an int before the minus sign is
  // applied. Fractions and quoted numbers are refused rather than converted.
  RunCodecCases<int>(
      {{"7", true, 7},
       {"-2147483648", true, -2147483647 - 1},
       {"2147483648", false, 0, "f.json: /field: expected a 32-bit integer, got the number 2147483648"},
       {"-2147483649", false, 0, "expected a 32-bit integer"},
       {"2.5", false, 0, "expected an integer, got the number 2.5"},
       {"\"3\"", false, 0, "expected an integer, got \"3\""}},
      [](const int& a, const int& b) { return a == b; });
  // Three channels or six hex digits give an alpha of 1. In "#00FF0080" the last pair is 0x80 =
  // 128, so alpha is 128 / 255, about 0.502. A bad channel is reported with its index, as in
  // /field/2.
  RunCodecCases<Color>({{"[1, 0.5, 0]", true, Color{1, 0.5f, 0, 1}},
                        {"[0, 0, 0, 0.25]", true, Color{0, 0, 0, 0.25f}},
                        {"\"#ff0000\"", true, Color{1, 0, 0, 1}},
                        {"\"#00FF0080\"", true, Color{0, 1, 0, 128.0f / 255.0f}},
                        {"\"#ff00\"", false, {}, "expected a colour"},
                        {"\"#gg0000\"", false, {}, "expected a colour"},
                        {"[1, 0]", false, {}, "expected a colour"},
                        {"[1, 0, 2]", false, {}, "/field/2: expected a colour channel 0..1"}},
                       [](const Color& a, const Color& b) {
                         // Compared with a tolerance because a channel such as 128 / 255 has no
                         // exact float value.
                         return std::abs(a.r - b.r) < 1e-6f && std::abs(a.g - b.g) < 1e-6f &&
                                std::abs(a.b - b.b) < 1e-6f && std::abs(a.a - b.a) < 1e-6f;
                       });
  // Exact comparison is fine here, since small whole numbers are represented exactly in a float.
  RunCodecCases<Vec3>({{"[1, 2, 3]", true, Vec3(1, 2, 3)},
                       {"[1, 2]", false, {}, "expected [x, y, z], got an array of 2"},
                       {"[1, \"2\", 3]", false, {}, "/field/1: expected a number"}},
                      [](const Vec3& a, const Vec3& b) { return a == b; });
  // An enum is accepted by its exact name, case included, or by a registered value. The number 3
  // is an integer but no registered value, so the error lists the valid names.
  RunCodecCases<RegistryMood>(
      {{"\"Angry\"", true, RegistryMood::Angry},
       {"5", true, RegistryMood::Angry},
       {"0", true, RegistryMood::Calm},
       {"3", false, {}, "expected one of Calm, Angry (RegistryMood), got the number 3"},
       {"\"angry\"", false, {}, "expected one of Calm, Angry"},
       {"true", false, {}, "expected a RegistryMood name or integer"}},
      [](const RegistryMood& a, const RegistryMood& b) { return a == b; });
  // An empty array is a valid value, and one bad element makes the whole read fail, with that
  // element's index in the path.
  RunCodecCases<std::vector<int>>(
      {{"[1, 2]", true, {1, 2}},
       {"[]", true, {}},
       {"[1, false]", false, {}, "/field/1: expected an integer, got false"},
       {"3", false, {}, "expected an array, got the number 3"}},
      [](const std::vector<int>& a, const std::vector<int>& b) { return a == b; });
}

TEST(Codecs, StructsAndEnumsWriteWhatTheyRead) {
  World world;
  Diagnostics diagnostics;
  LoadContext ctx(world, diagnostics, "f.json");
  RegistryRange range;
  ASSERT_TRUE(Codec<RegistryRange>::Read(Json::parse(R"({"max": 4})"), range, ctx));
  EXPECT_EQ(range.min, 0);
  EXPECT_EQ(range.max, 4);
  // Every field is written, including min, which the JSON that was read did not mention.
  EXPECT_EQ(Codec<RegistryRange>::Write(range), Json::parse(R"({"min": 0.0, "max": 4.0})"));
  // An unknown key is an error, not ignored, so a misspelt field is noticed; the message lists the
  // fields that exist.
  EXPECT_FALSE(Codec<RegistryRange>::Read(Json::parse(R"({"maximum": 4})"), range, ctx));
  EXPECT_NE(diagnostics.ToString().find("unknown field 'maximum' of RegistryRange (fields: min, max)"),
            std::string::npos);
  // The name is written although the number would be accepted too, and a colour is written with
  // its alpha even when that is 1.
  EXPECT_EQ(Codec<RegistryMood>::Write(RegistryMood::Angry), "Angry");
  EXPECT_EQ(Codec<Color>::Write(Color{1, 0, 0, 1}), Json::parse("[1.0, 0.0, 0.0, 1.0]"));
  // This wording appears in the codec errors checked above: arrays are described by their length,
  // strings are shown in quotes.
  EXPECT_EQ(DescribeJson(Json::parse("[1, 2]")), "an array of 2");
  EXPECT_EQ(DescribeJson(Json("fast")), "\"fast\"");
}

}  // namespace
}  // namespace wf
