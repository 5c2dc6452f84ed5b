// Described fields of every kind read from JSON and write back what they read, through the one codec
// path the loader and the scenario runner use. The components live in EveryKindOfField.cpp, which
// builds without the JSON library.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/JsonCodec.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace wf {
namespace {

// Creates one component by its type name, hangs it on an object called Holder, and reads and
// writes its fields through the functions stored in FieldInfo. A second object, Post, is there for
// references to find. Read errors collect in the diagnostics with the path of the value that
// caused them. An unknown type name leaves instance null, so a test asserts on it before it
// touches a field.
struct CodecWorld {
  // Members are initialised in this order: the context refers to the world and the diagnostics,
  // and Holder is created in the world, so both must come first.
  World world;
  Diagnostics diagnostics;
  LoadContext ctx{world, diagnostics, "fields.json"};
  SceneObject& holder = world.CreateObject("Holder");
  Object* instance = nullptr;

  explicit CodecWorld(const char* typeName) {
    world.CreateObject("Post");
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    EXPECT_NE(type, nullptr) << typeName;
    if (!type) return;
    std::unique_ptr<Object> created = type->create();
    // The raw pointer is taken before ownership moves to Holder, so instance only borrows the
    // component. The cast below is unchecked: typeName must name a component.
    instance = created.get();
    holder.AddComponent(std::unique_ptr<Component>(static_cast<Component*>(created.release())));
    // The lambda keeps this, so it works only while the CodecWorld stays where it was built.
    ctx.resolveObject = [this](std::string_view path, std::string& error) -> SceneObject* {
      SceneObject* found = world.Find(path);
      if (!found) error = "no object '" + std::string(path) + "'";
      return found;
    };
  }
  const FieldInfo& Field(const std::string& name) const {
    const FieldInfo* field = instance->Type()->FindField(name);
    EXPECT_NE(field, nullptr) << name;
    return *field;
  }
  bool Read(const std::string& name, const Json& value) {
    // Puts the field's name at the front of reported paths, as in /counts/1. The result is held in
    // a variable so that it lasts through the read.
    auto at = ctx.At(name);
    return Field(name).read(instance, value, ctx);
  }
  Json Write(const std::string& name) const { return Field(name).write(instance); }
};

TEST(JsonCodec, FieldsOfEveryKindWriteBackWhatTheyRead) {
  CodecWorld w("EveryKindOfField");
  ASSERT_NE(w.instance, nullptr);
  // The fractions here, such as 2.5 and 0.5, are exact in a float, so the values can be compared
  // without a tolerance.
  const Json values = Json::parse(R"({
    "flag": true, "count": 4, "speed": 2.5, "label": "scout", "flat": [1.0, 2.0], "point": [1.0, 2.0, 3.0],
    "quad": [1.0, 2.0, 3.0, 4.0], "tint": [1.0, 0.5, 0.0, 1.0], "gait": "Trot", "target": "Post",
    "buddy": "Holder", "spawn": null,
    "onDone": [{"target": "Holder", "component": "EveryKindOfField", "operation": "Ping"}],
    "stride": {"length": 2.0}, "counts": [1, 2, 3], "waypoints": ["Post", null, "Holder"]})");
  for (auto it = values.begin(); it != values.end(); ++it) {
    SCOPED_TRACE(it.key());
    EXPECT_TRUE(w.Read(it.key(), it.value())) << w.diagnostics.ToString();
    EXPECT_EQ(w.Write(it.key()), it.value());
  }
  // Kept out of the table above because the angles pass through a quaternion, and 90 may come back
  // slightly off.
  ASSERT_TRUE(w.Read("turn", Json::parse("[0, 90, 0]")));
  const Json turn = w.Write("turn");
  ASSERT_EQ(turn.size(), 3u);
  EXPECT_NEAR(turn[1].get<float>(), 90.0f, 1e-3f);

  // A computed field goes through its getter and setter.
  EXPECT_EQ(w.Write("halfSpeed"), Json(1.25f));
  ASSERT_TRUE(w.Read("halfSpeed", Json(2.0f)));
  EXPECT_EQ(w.Write("speed"), Json(4.0f));

  // References list what they point at; the event list calls what it bound.
  std::vector<Object*> targets;
  // The null waypoint keeps its place in the result, so positions in targets match positions in
  // the list.
  w.Field("waypoints").targets(w.instance, targets);
  ASSERT_EQ(targets.size(), 3u);
  EXPECT_EQ(targets[0], w.world.Find("Post"));
  EXPECT_EQ(targets[1], nullptr);
  EXPECT_EQ(targets[2], &w.holder);
  // The function is empty for a field that holds no references, so test it before calling it.
  EXPECT_FALSE(w.Field("count").targets) << "a number refers to nothing";
  EXPECT_EQ(w.Field("waypoints").typeName, "list of SceneObject reference");
  EXPECT_TRUE(w.Field("waypoints").isList);
  EXPECT_EQ(w.Field("buddy").typeName, "EveryKindOfField reference");
  EXPECT_EQ(w.Field("gait").typeName, "Gait");
  EXPECT_TRUE(w.diagnostics.ok()) << w.diagnostics.ToString();
}

TEST(JsonCodec, RefusedValuesLeaveTheFieldAsItWas) {
  struct Case {
    const char* field;
    const char* json;
    const char* error;
  };
  // In the first case 7 is valid and comes before the bad element, so a codec that filled the
  // vector in place would leave [7] behind. Errors are matched as substrings, which is why the
  // other cases can omit the file name.
  const Case cases[] = {
      {"counts", R"([7, "eight"])", "fields.json: /counts/1: expected an integer, got \"eight\""},
      {"waypoints", R"(["Post", "Nowhere"])", "/waypoints/1: no object 'Nowhere'"},
      {"buddy", R"("Post")", "/buddy: object 'Post' has no EveryKindOfField component"},
      {"gait", R"("Canter")", "/gait: expected one of Walk, Trot, Gallop (Gait)"},
      {"stride", R"({"length": "long"})", "/stride/length: expected a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    CodecWorld w("EveryKindOfField");
    ASSERT_NE(w.instance, nullptr);
    const Json before = w.Write(c.field);
    EXPECT_FALSE(w.Read(c.field, Json::parse(c.json)));
    EXPECT_EQ(w.Write(c.field), before);
    EXPECT_NE(w.diagnostics.ToString().find(c.error), std::string::npos) << w.diagnostics.ToString();
  }
}

TEST(JsonCodec, CustomValueWithoutARegisteredCodecIsRefusedWithItsName) {
  CodecWorld w("UncodedField");
  ASSERT_NE(w.instance, nullptr);
  EXPECT_EQ(w.Field("mark").typeName, "mark");
  EXPECT_FALSE(w.Read("mark", Json(3)));
  EXPECT_NE(w.diagnostics.ToString().find("/mark: no JSON codec is registered for mark"), std::string::npos)
      << w.diagnostics.ToString();
  // Writing takes no context and so cannot report the missing codec; it shows as null.
  EXPECT_EQ(w.Write("mark"), Json(nullptr));
}

}  // namespace
}  // namespace wf
