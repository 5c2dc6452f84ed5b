// Scene files through the loader: bad data rejected with file, JSON path and expectation; good data
// built with fields set, references resolved, templates and event lists bound; runtime templates.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <utility>

#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSettings.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {
namespace {

// Runs scene, template, asset and build files through the loader and checks either the objects
// that come out or the messages it gives. A test makes a World, points its asset root at a scratch
// directory from WriteFiles or at the checked-in fixtures, and then calls CheckFile, LoadNow or
// the asset database, with messages collected in a Diagnostics. The Describe functions and
// registration macros tie C++ members to JSON keys, so their names must agree with the test data
// and the expected messages. The door and switch components record what was done to them, which is
// how hooks, bindings and resolved references become visible to the assertions.
enum class DoorMode { Closed, Open, Locked };

// Nested in LoaderSwitch as a plain struct, so its errors carry the path of the field that holds
// it, such as /objects/0/components/0/tuning.
struct Tuning {
  float speed = 1;
  int count = 0;
  static void Describe(Describer<Tuning>& d) {
    d.Field("speed", &Tuning::speed).Field("count", &Tuning::count);
    // The check sees the whole struct, so its message stops at /tuning and does not name
    // /tuning/speed. A file that gives only count keeps speed at 1 and passes this check; a speed
    // of 0 fails.
    d.ValidateStruct([](const Tuning& t, LoadContext& ctx) {
      if (t.speed <= 0) ctx.Error("speed must be > 0");
    });
  }
};

// Exists as its own file and is held by shared_ptr, so components naming the same path share one
// object. The tests also use it as the asset of the wrong type where a template or a LoaderClip is
// asked for.
class LoaderSchedule : public Asset {
 public:
  std::string label;
  std::vector<float> times;
  static void Describe(Describer<LoaderSchedule>& d) {
    d.Field("label", &LoaderSchedule::label).Field("times", &LoaderSchedule::times);
    // Since times starts empty, a file that leaves it out looks the same here as one that gives an
    // empty list. The error is at the file's top level, so the message has a file name but no JSON
    // path.
    d.Validate([](const LoaderSchedule& s, LoadContext& ctx) {
      if (s.times.empty()) ctx.Error("a schedule needs at least one time");
    });
  }
};

// The usual target of references and event bindings in these tests. Members that Describe does not
// mention (awakened, said, pushed) cannot be set from a file, so their values can only come from
// calls.
class LoaderDoor : public Component {
 public:
  DoorMode mode = DoorMode::Closed;
  Color tint;
  int opened = 0;
  // A count and not a flag: 0 means built but not woken, and a second Awake would show as 2.
  int awakened = 0;
  std::string said;
  // Adds up instead of storing the last amount, so a binding that ran twice with 2.5 would show 5.
  float pushed = 0;
  void Open() { ++opened; }
  void Say(std::string text) { said = std::move(text); }
  void Push(float amount) { pushed += amount; }
  void Awake() override { ++awakened; }
  static void Describe(Describer<LoaderDoor>& d) {
    d.Field("mode", &LoaderDoor::mode).Field("tint", &LoaderDoor::tint);
    d.ReadOnly("opened", &LoaderDoor::opened);
    // The unknownOperation case expects the operations listed in this order, with SetEnabled after
    // them. Adding, renaming or reordering one changes that message.
    d.Operation("Open", &LoaderDoor::Open)
        .Operation("Say", &LoaderDoor::Say)
        .Operation("Push", &LoaderDoor::Push);
  }
};

// Has one field for each sort of value the loader must handle: event list, component reference,
// object reference, list of references, template, asset, nested struct and number. The bad-file
// cases and the Yard fixture both lean on it.
class LoaderSwitch : public Component {
 public:
  EventList onPress;
  // The file gives the path of an object, and the loader finds the LoaderDoor on it; "door": "A"
  // fails when A has no such component. The light field below takes the object itself.
  Ref<LoaderDoor> door;
  Ref<SceneObject> light;
  std::vector<Ref<SceneObject>> extras;
  std::shared_ptr<Template> spawn;
  std::shared_ptr<LoaderSchedule> schedule;
  Tuning tuning;
  float weight = 1;
  int hits = 0;
  // Taken during Awake because looking at door after the load could not tell a reference resolved
  // in time from one filled in later.
  bool doorSeenAtAwake = false;
  void Press() { onPress.Invoke(); }
  void Awake() override { doorSeenAtAwake = door.Get() != nullptr; }
  static void Describe(Describer<LoaderSwitch>& d) {
    d.Field("onPress", &LoaderSwitch::onPress).Field("door", &LoaderSwitch::door);
    d.Field("light", &LoaderSwitch::light).Field("extras", &LoaderSwitch::extras);
    d.Field("spawn", &LoaderSwitch::spawn).Field("schedule", &LoaderSwitch::schedule);
    d.Field("tuning", &LoaderSwitch::tuning).Field("weight", &LoaderSwitch::weight);
    // Readable but not settable from a file: the readOnlyField case offers 3 for it and expects a
    // refusal.
    d.ReadOnly("hits", &LoaderSwitch::hits);
    d.Operation("Press", &LoaderSwitch::Press);
    // Runs on the component as a whole, so the path ends at /components/0 and not at /weight. Zero
    // is allowed, -1 is not, and the default of 1 passes when the field is left out.
    d.Validate([](const LoaderSwitch& s, LoadContext& ctx) {
      if (s.weight < 0) ctx.Error("weight must be >= 0");
    });
  }
};

}  // namespace

// The numbers must equal the enumerators' values. The names also appear in this order in the
// unknownEnumName message: Closed, Open, Locked.
WF_REGISTER_ENUM(DoorMode, {{"Closed", 0}, {"Open", 1}, {"Locked", 2}})
WF_REGISTER_STRUCT(Tuning)
WF_REGISTER_TYPE(LoaderSchedule, void)
WF_REGISTER_COMPONENT(LoaderDoor, Component)
WF_REGISTER_COMPONENT(LoaderSwitch, Component)

namespace {
float g_loaderGravity = 0;  // what the test settings section last applied
}  // namespace

// Also called with an empty section for a scene that does not mention loaderTest, so that a
// setting from the previous scene does not linger. The global is written only after a successful
// read, which leaves the old value in place when the new one is bad.
WF_REGISTER_SCENE_SETTINGS("loaderTest", [](World&, const Json& section, LoadContext& ctx) {
  // Held in a named variable so that gravity stays on the error path until the handler returns,
  // giving /settings/loaderTest/gravity. An unnamed temporary would be gone before the read below.
  auto at = ctx.At("gravity");
  float gravity = 0;
  // A section written as {} is empty too, so it also gets the default and not the missing gravity
  // error.
  if (section.empty()) {  // a scene without the section: the default
    g_loaderGravity = 0;
    return;
  }
  // Must come before the lookup below: section is const, so indexing it cannot add an absent key.
  if (!section.contains("gravity")) return ctx.Error("missing gravity");
  if (Codec<float>::Read(section["gravity"], gravity, ctx)) g_loaderGravity = gravity;
})

namespace {

// Points into the source tree, so tests only read from it. One that needs a fixture beside its own
// files copies it to a scratch root.
const std::string kFixtures = std::string(WF_SOURCE_DIR) + "/tests/fixtures";

// A scratch asset root holding the given files.
std::filesystem::path WriteFiles(const std::string& name, const std::map<std::string, std::string>& files) {
  // The name picks the directory, so it has to be unique among the tests and bad cases; two users
  // of one name would delete each other's files.
  std::filesystem::path root = std::filesystem::path(WF_BINARY_DIR) / "loader-cases" / name;
  // Files left from an earlier run could make a bad case pass as good, for instance a
  // scenes/Gone.json that must not exist.
  std::filesystem::remove_all(root);
  for (const auto& [path, text] : files) {
    // Makes folders such as templates for nested paths, and the root itself for a plain s.json.
    // With an empty file map nothing is created.
    std::filesystem::create_directories((root / path).parent_path());
    // The unnamed stream closes at the end of the statement, so the text is on disk before the
    // loader opens the file.
    std::ofstream(root / path) << text;
  }
  return root;
}

// The extra text goes in front of "objects", so it must end with its own comma, as in "settings":
// {...}, followed by a space. Every scene built here is named S.
std::string Scene1(const std::string& objects, const std::string& extra = "") {
  return R"({"kind": "scene", "name": "S", )" + extra + R"("objects": [)" + objects + "]}";
}

struct BadCase {
  const char* name;
  std::map<std::string, std::string> files;  // the first key is the file checked
  // This alone decides which file goes to CheckFile; the other files are there to be reached from
  // it. In assetOfWrongType the check starts at s.json and the error is found in assets/s.json.
  std::string check;
  std::string expected;  // a fragment of one message
};

// Table driven: a row gives the files, the one to check and a piece of the message expected. To
// cover a new rule of the loader, add a row.
TEST(SceneLoader, BadFilesAreRejectedWithFileJsonPathAndWhatWasExpected) {
  // Goes first in the scenes that use it, so the door object A is /objects/0 and the faulty switch
  // B is /objects/1 in the expected paths.
  const std::string door = R"({"name": "A", "components": [{"type": "LoaderDoor"}]})";
  const std::vector<BadCase> cases = {
      {"unknownComponent",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "Nope"}]})")}},
       "s.json",
       "s.json: /objects/0/components/0/type: unknown component type 'Nope'"},
      {"transformAsComponent",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "Transform"}]})")}},
       "s.json",
       "/objects/0/components/0/type: every object has a Transform already"},
      {"unknownField",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "LoaderDoor", "colour": 1}]})")}},
       "s.json",
       "s.json: /objects/0/components/0/colour: unknown field 'colour' of LoaderDoor"},
      {"wrongType",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "LoaderSwitch", "weight": "heavy"}]})")}},
       "s.json",
       "/objects/0/components/0/weight: expected a number, got \"heavy\""},
      {"readOnlyField",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "LoaderSwitch", "hits": 3}]})")}},
       "s.json",
       "/objects/0/components/0/hits: field 'hits' of LoaderSwitch is read-only"},
      {"readOnlyInherited",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "LoaderSwitch", "object": "A"}]})")}},
       "s.json",
       "field 'object' of LoaderSwitch is read-only"},
      {"danglingReference",
       {{"s.json",
         Scene1(R"({"name": "A", "components": [{"type": "LoaderSwitch", "light": "A/Nowhere"}]})")}},
       "s.json",
       "/objects/0/components/0/light: reference 'A/Nowhere' does not resolve: no object 'Nowhere' under "
       "'A'"},
      {"missingComponent",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "LoaderSwitch", "door": "A"}]})")}},
       "s.json",
       "/objects/0/components/0/door: object 'A' has no LoaderDoor component"},
      {"unknownOperation",
       {{"s.json", Scene1(door + R"(, {"name": "B", "components": [{"type": "LoaderSwitch", "onPress": [
                  {"target": "A", "component": "LoaderDoor", "operation": "Slam"}]}]})")}},
       "s.json",
       "/objects/1/components/0/onPress/0/operation: unknown operation 'Slam' of LoaderDoor (it has: Open, "
       "Say, Push, SetEnabled)"},
      {"wrongArgumentKind",
       {{"s.json", Scene1(door + R"(, {"name": "B", "components": [{"type": "LoaderSwitch", "onPress": [
                  {"target": "A", "component": "LoaderDoor", "operation": "Say", "arg": 3}]}]})")}},
       "s.json",
       "/objects/1/components/0/onPress/0/arg: the operation takes a string, got the number 3"},
      {"missingArgument",
       {{"s.json", Scene1(door + R"(, {"name": "B", "components": [{"type": "LoaderSwitch", "onPress": [
                  {"target": "A", "component": "LoaderDoor", "operation": "Push"}]}]})")}},
       "s.json",
       "/objects/1/components/0/onPress/0/arg: the operation takes a float: add \"arg\""},
      {"ambiguousPath",
       {{"s.json", Scene1(R"({"name": "A", "children": [{"name": "B"}, {"name": "B"}]},
                           {"name": "C", "components": [{"type": "LoaderSwitch", "light": "A/B"}]})")}},
       "s.json",
       "/objects/1/components/0/light: reference 'A/B' is ambiguous: 2 objects named 'B' under 'A'"},
      {"malformedJson",
       {{"s.json", "{\n  \"kind\": \"scene\",\n  \"name\": \"S\"\n  \"objects\": []\n}\n"}},
       "s.json",
       "s.json: malformed JSON at line 4, column 11"},
      {"unknownSettingsSection",
       {{"s.json", Scene1("", R"("settings": {"weather": {}}, )")}},
       "s.json",
       "s.json: /settings/weather: unknown settings section 'weather'"},
      {"templateIncludesItself",
       {{"templates/loop.json",
         R"({"kind": "template", "name": "Loop", "root": {"name": "L", "children": [{"template": "templates/loop.json"}]}})"}},
       "templates/loop.json",
       "templates/loop.json: /root: template includes itself"},
      {"templatesIncludeEachOther",
       {{"s.json", Scene1(R"({"template": "templates/a.json"})")},
        {"templates/a.json",
         R"({"kind": "template", "name": "A", "root": {"template": "templates/b.json"}})"},
        {"templates/b.json",
         R"({"kind": "template", "name": "B", "root": {"name": "B", "children": [{"template": "templates/a.json"}]}})"}},
       "s.json",
       "template includes itself (templates/a.json -> templates/b.json -> templates/a.json)"},
      {"missingName",
       {{"s.json", Scene1(R"({"components": []})")}},
       "s.json",
       "s.json: /objects/0: missing \"name\" of the object"},
      {"missingSceneName",
       {{"s.json", R"({"kind": "scene", "objects": []})"}},
       "s.json",
       "s.json: missing \"name\" of the scene"},
      {"layerOutOfRange",
       {{"s.json", Scene1(R"({"name": "A", "layer": 40})")}},
       "s.json",
       "/objects/0/layer: expected a layer 0..31, got 40"},
      {"intOutOfRange",
       {{"s.json",
         Scene1(
             R"({"name": "A", "components": [{"type": "LoaderSwitch", "tuning": {"count": 3000000000}}]})")}},
       "s.json",
       "/objects/0/components/0/tuning/count: expected a 32-bit integer"},
      {"unknownEnumName",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "LoaderDoor", "mode": "Ajar"}]})")}},
       "s.json",
       "/objects/0/components/0/mode: expected one of Closed, Open, Locked (DoorMode), got \"Ajar\""},
      {"colourOutOfRange",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "LoaderDoor", "tint": [255, 0, 0]}]})")}},
       "s.json",
       "/objects/0/components/0/tint/0: expected a colour channel 0..1"},
      {"componentValidator",
       {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "LoaderSwitch", "weight": -1}]})")}},
       "s.json",
       "s.json: /objects/0/components/0: weight must be >= 0"},
      {"structValidator",
       {{"s.json",
         Scene1(R"({"name": "A", "components": [{"type": "LoaderSwitch", "tuning": {"speed": 0}}]})")}},
       "s.json",
       "/objects/0/components/0/tuning: speed must be > 0"},
      {"unknownObjectKey",
       {{"s.json", Scene1(R"({"name": "A", "positon": [0, 0, 0]})")}},
       "s.json",
       "/objects/0/positon: unknown key 'positon' in an object"},
      {"wrongKind",
       {{"s.json", R"({"kind": "scen", "name": "S"})"}},
       "s.json",
       "s.json: /kind: expected \"kind\": \"scene\", \"template\", \"asset\" or \"build\", got \"scen\""},
      {"brokenTemplateInstance",
       {{"s.json", Scene1(R"({"template": "templates/broken.json"})")},
        {"templates/broken.json",
         R"({"kind": "template", "name": "Broken", "root": {"name": "R", "components": [{"type": "Nope"}]}})"}},
       "s.json",
       "templates/broken.json: /root/components/0/type: unknown component type 'Nope'"},
      {"templateReferenceLeavesTemplate",
       {{"templates/t.json",
         R"({"kind": "template", "name": "T", "root": {"name": "R", "components": [{"type": "LoaderSwitch", "light": "Elsewhere"}]}})"}},
       "templates/t.json",
       "templates/t.json: /root/components/0/light: reference 'Elsewhere' does not resolve: no object "
       "'Elsewhere' under the template root"},
      {"assetField",
       {{"assets/s.json", R"({"kind": "asset", "type": "LoaderSchedule", "labl": "x", "times": [1]})"}},
       "assets/s.json",
       "assets/s.json: /labl: unknown field 'labl' of LoaderSchedule"},
      {"assetValidator",
       {{"assets/s.json", R"({"kind": "asset", "type": "LoaderSchedule", "times": []})"}},
       "assets/s.json",
       "assets/s.json: a schedule needs at least one time"},
      {"assetOfWrongType",
       {{"s.json",
         Scene1(R"({"name": "A", "components": [{"type": "LoaderSwitch", "spawn": "assets/s.json"}]})")},
        {"assets/s.json", R"({"kind": "asset", "type": "LoaderSchedule", "times": [1]})"}},
       "s.json",
       "assets/s.json: /kind: expected \"kind\": \"template\", got \"asset\""},
      {"generatedNoteNotText",
       {{"s.json", R"({"kind": "scene", "generated": true, "name": "S"})"}},
       "s.json",
       "s.json: /generated: expected text saying which tool wrote the file, got true"},
      {"buildListNamesMissingScene",
       {{"build.json", R"({"kind": "build", "scenes": ["scenes/Gone.json"]})"}},
       "build.json",
       "build.json: /scenes/0: scene file 'scenes/Gone.json' does not exist"},
  };
  for (const BadCase& c : cases) {
    // Puts the row's name into a failure, since the rows share the same assertion lines.
    SCOPED_TRACE(c.name);
    World world;
    world.assets().SetRoot(WriteFiles(c.name, c.files));
    // Fresh for each row, so a fragment cannot be matched by a message from an earlier one.
    Diagnostics diagnostics;
    // EXPECT and not ASSERT, so one wrong row does not hide the results of those after it.
    EXPECT_FALSE(SceneManager::CheckFile(world, c.check, diagnostics));
    // A substring search: rows may leave out the file name, and further messages beside the
    // expected one do not fail the row.
    EXPECT_NE(diagnostics.ToString().find(c.expected), std::string::npos)
        << "expected: " << c.expected << "\ngot:\n"
        << diagnostics.ToString();
    // Nothing a check builds is kept.
    EXPECT_TRUE(world.AllObjects().empty());
  }
}

// No frame is stepped here, so whatever the assertions see, Awake included, was done inside
// LoadNow.
TEST(SceneLoader, GoodSceneSetsFieldsAndResolvesReferencesBeforeAwake) {
  World world;
  world.assets().SetRoot(kFixtures);
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow("scenes/Yard.json", diagnostics)) << diagnostics.ToString();
  EXPECT_EQ(world.activeScene().name(), "Yard");

  SceneObject* gate = world.Find("Gate");
  ASSERT_NE(gate, nullptr);
  EXPECT_EQ(gate->tag(), "Door");
  EXPECT_EQ(gate->layer(), 3);
  EXPECT_NEAR(gate->transform().position().x, 1, 1e-5);
  EXPECT_NEAR(gate->transform().eulerAngles().y, 90, 1e-3);
  auto* door = gate->GetComponent<LoaderDoor>();
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->mode, DoorMode::Open);
  EXPECT_NEAR(door->tint.r, 1, 1e-6);
  EXPECT_NEAR(door->tint.g, 0, 1e-6);
  // 128/255 is about 0.50196, and the tolerance of 1e-6 keeps a rounded 0.5 from passing.
  EXPECT_NEAR(door->tint.a, 128.0f / 255.0f, 1e-6);
  EXPECT_EQ(door->awakened, 1);
  // A child's position is local: the lamp sits one unit above the gate.
  SceneObject* lamp = world.Find("Gate/Lamp");
  ASSERT_NE(lamp, nullptr);
  // World height 3 with a local offset of 1 puts the gate at height 2. The gate's turn of 90
  // degrees about y does not affect this.
  EXPECT_NEAR(lamp->transform().position().y, 3, 1e-5);

  auto* panel = world.Find("Panel")->GetComponent<LoaderSwitch>();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->door.Get(), door);
  // Checking door above shows that it ended up right; this shows that it was already set when
  // Awake ran.
  EXPECT_TRUE(panel->doorSeenAtAwake);
  EXPECT_EQ(panel->light.Get(), lamp);
  ASSERT_EQ(panel->extras.size(), 3u);
  EXPECT_EQ(panel->extras[0].Get(), gate);
  // An empty entry keeps its slot, so the third reference stays at index 2. It is not an error
  // either, as diagnostics is still clear at the end.
  EXPECT_EQ(panel->extras[1].Get(), nullptr);
  // An object may refer to itself.
  EXPECT_EQ(panel->extras[2].Get(), &panel->object());
  EXPECT_FLOAT_EQ(panel->weight, 2.5f);
  EXPECT_FLOAT_EQ(panel->tuning.speed, 3);
  EXPECT_EQ(panel->tuning.count, 4);
  ASSERT_NE(panel->spawn, nullptr);
  EXPECT_EQ(panel->spawn->name(), "Turret");
  ASSERT_NE(panel->schedule, nullptr);
  EXPECT_EQ(panel->schedule->label, "dawn");
  EXPECT_EQ(panel->schedule->times, (std::vector<float>{0.5f, 1, 4}));
  // The asset and the template are the database's, loaded once.
  EXPECT_EQ(panel->schedule, world.assets().Load<LoaderSchedule>("assets/schedule.json", diagnostics));
  // Comparing shared pointers compares addresses, so an equal but separately loaded copy would
  // fail.
  EXPECT_EQ(panel->spawn, world.assets().LoadTemplate("templates/turret.json", diagnostics));

  // The template instance took its name and position from the scene.
  SceneObject* turret = world.Find("Turret1");
  ASSERT_NE(turret, nullptr);
  EXPECT_NEAR(turret->transform().position().x, 5, 1e-5);
  auto* barrel = world.Find("Turret1/Barrel")->GetComponent<LoaderSwitch>();
  // References in a template resolve inside the instance: the barrel gets the door of its own
  // turret, although the gate in the same scene has one too.
  EXPECT_EQ(barrel->door.Get(), turret->GetComponent<LoaderDoor>());

  // Inactive object and disabled component: built, but not woken.
  std::vector<LoaderDoor*> all = world.FindObjectsOfType<LoaderDoor>(true);
  // The three are on the gate, the turret and the sleeper. Passing true brings in the inactive
  // one.
  ASSERT_EQ(all.size(), 3u);
  LoaderDoor* sleeper = nullptr;
  // Searched through the list because world.Find does not return inactive objects.
  for (LoaderDoor* d : all)
    if (d->object().name() == "Sleeper") sleeper = d;
  ASSERT_NE(sleeper, nullptr);
  EXPECT_FALSE(sleeper->object().activeSelf());
  EXPECT_FALSE(sleeper->enabled());
  EXPECT_EQ(sleeper->awakened, 0);
  EXPECT_TRUE(diagnostics.ok()) << diagnostics.ToString();
}

TEST(SceneLoader, EventListBindingCallsTheBoundOperationsWithTheirArguments) {
  World world;
  world.assets().SetRoot(kFixtures);
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow("scenes/Yard.json", diagnostics)) << diagnostics.ToString();
  auto* panel = world.Find("Panel")->GetComponent<LoaderSwitch>();
  auto* door = world.Find("Gate")->GetComponent<LoaderDoor>();
  // Must hold before the second binding is indexed below.
  ASSERT_EQ(panel->onPress.bindings().size(), 3u);
  EXPECT_EQ(panel->onPress.bindings()[1].description, "Gate:LoaderDoor.Say(\"hello\")");
  int listened = 0;
  // Adds the door's count at the moment it runs. After the Open binding that is 1; a listener
  // called before the bindings would add 0 and leave listened at 0.
  panel->onPress.AddListener([&] { listened += door->opened; });  // runs after the bindings
  world.Step(0.02f);

  // Through the description too, the way an event binding from data reaches it.
  const OperationInfo* press = panel->Type()->FindOperation("Press");
  ASSERT_NE(press, nullptr);
  // Press takes no argument, so an empty Arg is passed. The call goes through Press to
  // onPress.Invoke, then to the three bindings, then to the listener.
  press->invoke(*panel, Arg{});
  EXPECT_EQ(door->opened, 1);
  EXPECT_EQ(door->said, "hello");
  EXPECT_EQ(listened, 1);
  // Find skips inactive objects, so a lamp that is no longer found shows that the third binding
  // ran.
  EXPECT_FALSE(world.Find("Gate/Lamp"));  // SetActive(false) on the object itself
  // Written back in the form it was read in.
  EXPECT_EQ(detail::WriteEventList(panel->onPress),
            Json::parse(R"([{"target": "Gate", "component": "LoaderDoor", "operation": "Open"},
                            {"target": "Gate", "component": "LoaderDoor", "operation": "Say", "arg": "hello"},
                            {"target": "Gate/Lamp", "component": "SceneObject", "operation": "SetActive", "arg": false}])"));
}

// Makes one copy of its template from Update, the way a spawner does during play.
class LoaderSpawner : public Component {
 public:
  // Must be set before the first frame, because Update dereferences it without a test.
  std::shared_ptr<Template> spawn;
  Vec3 at{0};
  // Refs and not pointers, so an entry reads as empty once its object is destroyed. The entry
  // itself stays, so the size counts copies ever made and Update does not replace a destroyed one.
  std::vector<Ref<SceneObject>> made;
  // Makes one copy a frame and stops at two. The size before the push sets the offset: the first
  // copy lands at the base position, the second 10 further along z.
  void Update() override {
    if (made.size() < 2)
      made.push_back(Instantiate(*spawn, at + Vec3(0, 0, 10.0f * made.size()), IdentityRotation()));
  }
};

TEST(SceneLoader, TemplatesInstantiatedAtRuntimeResolveReferencesInsideEachCopy) {
  World world;
  world.assets().SetRoot(kFixtures);
  Diagnostics diagnostics;
  std::shared_ptr<Template> turret = world.assets().LoadTemplate("templates/turret.json", diagnostics);
  ASSERT_NE(turret, nullptr) << diagnostics.ToString();
  EXPECT_TRUE(world.AllObjects().empty());  // the check build on load left nothing behind

  auto& spawner = world.CreateObject("Spawner").AddComponent<LoaderSpawner>();
  spawner.spawn = turret;
  spawner.at = Vec3(3, 0, 0);
  // Two frames for two copies.
  world.Step(0.02f);
  world.Step(0.02f);
  ASSERT_EQ(spawner.made.size(), 2u);
  SceneObject& first = *spawner.made[0];
  SceneObject& second = *spawner.made[1];
  EXPECT_EQ(first.scene(), &world.activeScene());
  // Looked up from each copy's own transform because both copies have a child called Barrel.
  auto* firstSwitch = first.transform().Find("Barrel")->object().GetComponent<LoaderSwitch>();
  auto* secondSwitch = second.transform().Find("Barrel")->object().GetComponent<LoaderSwitch>();
  ASSERT_NE(firstSwitch, nullptr);
  ASSERT_NE(secondSwitch, nullptr);
  // Compared with the door on the same copy; a reference shared between copies, or left pointing
  // into the template, would fail one of these two lines.
  EXPECT_EQ(firstSwitch->door.Get(), first.GetComponent<LoaderDoor>());
  EXPECT_EQ(secondSwitch->door.Get(), second.GetComponent<LoaderDoor>());
  EXPECT_EQ(firstSwitch->light.Get(), &firstSwitch->object());
  EXPECT_TRUE(firstSwitch->doorSeenAtAwake);
  EXPECT_EQ(first.GetComponent<LoaderDoor>()->awakened, 1);
  // The barrel is one unit above its root wherever the root was put.
  EXPECT_NEAR(secondSwitch->transform().position().x, 3, 1e-5);
  EXPECT_NEAR(secondSwitch->transform().position().y, 1, 1e-5);
  // With the spawner's base at (3, 0, 0), the second root is at (3, 0, 10), and the barrel's local
  // height of 1 gives (3, 1, 10).
  EXPECT_NEAR(secondSwitch->transform().position().z, 10, 1e-5);

  firstSwitch->Press();
  EXPECT_FLOAT_EQ(first.GetComponent<LoaderDoor>()->pushed, 2.5f);
  // Zero here proves that the event binding, like the plain references, stays within its own copy.
  EXPECT_FLOAT_EQ(second.GetComponent<LoaderDoor>()->pushed, 0);
  // From here on first and firstSwitch must not be used; only the Ref in made[0] may still be
  // asked about that object.
  world.Destroy(first);
  world.Step(0.02f);
  EXPECT_FALSE(spawner.made[0]);
  secondSwitch->Press();
  // One press, so 2.5: the second copy's binding outlives the first copy and was not run by the
  // earlier press.
  EXPECT_FLOAT_EQ(second.GetComponent<LoaderDoor>()->pushed, 2.5f);
}

// The error sits in the third object, after a good object and a good template instance, so a
// loader that kept what it had built so far would be caught by the object count.
TEST(SceneLoader, SceneWithErrorsStartsNothingAndKeepsTheCurrentScene) {
  World world;
  world.assets().SetRoot(
      WriteFiles("startsNothing", {{"s.json", Scene1(R"({"name": "A", "components": [{"type": "LoaderDoor"}]},
                           {"template": "templates/turret.json"},
                           {"name": "B", "components": [{"type": "LoaderSwitch", "door": "Missing"}]})")}}));
  // WriteFiles was given only s.json, so this folder does not exist yet.
  std::filesystem::create_directories(world.assets().root() / "templates");
  // Without an overwrite option copy_file fails when the target exists; it works on a second run
  // because WriteFiles empties the root first.
  std::filesystem::copy_file(kFixtures + "/templates/turret.json",
                             world.assets().root() / "templates/turret.json");
  SceneObject& keeper = world.CreateObject("Existing");
  // Kept as an address, so that a new scene put in place of the old one would be noticed even
  // under the same name.
  Scene* before = &world.activeScene();
  Diagnostics diagnostics;
  EXPECT_FALSE(world.scenes().LoadNow("s.json", diagnostics));
  EXPECT_NE(diagnostics.ToString().find("s.json: /objects/2/components/0/door: reference 'Missing'"),
            std::string::npos)
      << diagnostics.ToString();
  EXPECT_EQ(&world.activeScene(), before);
  // Only the keeper: neither A nor the turret was left behind.
  ASSERT_EQ(world.AllObjects().size(), 1u);
  EXPECT_EQ(world.AllObjects()[0], &keeper);
  // LoadNow reports the error to the World's log as well as to the caller's diagnostics.
  EXPECT_TRUE(world.log().Contains("s.json: /objects/2/components/0/door"));
}

TEST(SceneLoader, SettingsSectionsApplyOnlyWhenTheWholeSceneIsGood) {
  World world;
  // bad.json has a valid section and an object with a bad layer, while wrong.json has the fault in
  // the section itself. Both must leave the value from good.json in place.
  world.assets().SetRoot(WriteFiles(
      "settings",
      {{"good.json", Scene1(R"({"name": "A"})", R"("settings": {"loaderTest": {"gravity": -3}}, )")},
       {"bad.json",
        Scene1(R"({"name": "A", "layer": -1})", R"("settings": {"loaderTest": {"gravity": -7}}, )")},
       {"wrong.json", Scene1("", R"("settings": {"loaderTest": {"gravity": "down"}}, )")},
       {"plain.json", Scene1(R"({"name": "B"})", "")}}));
  // The global outlives any World, so the test starts from a known value.
  g_loaderGravity = 0;
  // Shared by all four loads, so it still holds the errors of bad.json and wrong.json when
  // plain.json is loaded. That load must succeed all the same: a result depends on its own file,
  // not on earlier messages.
  Diagnostics diagnostics;
  ASSERT_TRUE(world.scenes().LoadNow("good.json", diagnostics)) << diagnostics.ToString();
  EXPECT_FLOAT_EQ(g_loaderGravity, -3);
  EXPECT_FALSE(world.scenes().LoadNow("bad.json", diagnostics));
  // Still -3 and not -7, although the section in bad.json could be read.
  EXPECT_FLOAT_EQ(g_loaderGravity, -3);
  EXPECT_FALSE(world.scenes().LoadNow("wrong.json", diagnostics));
  EXPECT_NE(diagnostics.ToString().find(
                "wrong.json: /settings/loaderTest/gravity: expected a number, got \"down\""),
            std::string::npos)
      << diagnostics.ToString();
  EXPECT_EQ(world.activeScene().name(), "S");
  // The scene name proves little, since Scene1 calls every scene S. A still being here shows that
  // wrong.json, which has no objects, did not replace the scene.
  EXPECT_NE(world.Find("A"), nullptr);
  // A scene without the section gets the default, not what the previous scene set.
  g_loaderGravity = -3;
  ASSERT_TRUE(world.scenes().LoadNow("plain.json", diagnostics)) << diagnostics.ToString();
  // Reset by the empty-section branch of the handler; the -3 set just above makes sure that the 0
  // is new.
  EXPECT_FLOAT_EQ(g_loaderGravity, 0);
}

TEST(SceneLoader, CheckFileAcceptsEveryGoodFixtureAndKeepsNothing) {
  for (const char* file :
       {"build.json", "scenes/Yard.json", "templates/turret.json", "assets/schedule.json"}) {
    SCOPED_TRACE(file);
    // A new World for each file, so an asset loaded for one cannot help the next one pass.
    World world;
    world.assets().SetRoot(kFixtures);
    Diagnostics diagnostics;
    // build.json checks both listed scenes; Field.json uses a component of the scene manager's tests.
    EXPECT_TRUE(SceneManager::CheckFile(world, file, diagnostics)) << diagnostics.ToString();
    EXPECT_TRUE(world.AllObjects().empty());
  }
}

TEST(SceneLoader, EveryKindOfFileMayCarryAGeneratedNoteThatChangesNothing) {
  // Ends with a comma so that it can stand in front of any other key.
  const std::string note = R"("generated": "python3 tools/make_it.py", )";
  World world;
  // The files form a chain: the build lists the scene, the scene uses the template, and the
  // template's switch names the asset. One check of build.json therefore reaches all four kinds.
  world.assets().SetRoot(WriteFiles(
      "generatedNote",
      {{"build.json", R"({"kind": "build", )" + note + R"("scenes": ["scenes/S.json"]})"},
       {"scenes/S.json",
        Scene1(R"({"template": "templates/t.json", "name": "Copy", "position": [2, 0, 0]})", note)},
       {"templates/t.json", R"({"kind": "template", )" + note +
                                R"("name": "T", "root": {"name": "R", "components": [{"type": "LoaderSwitch",
                                   "schedule": "assets/a.json"}]}})"},
       {"assets/a.json", R"({"kind": "asset", )" + note + R"("type": "LoaderSchedule", "times": [2]})"}}));
  Diagnostics diagnostics;
  EXPECT_TRUE(SceneManager::CheckFile(world, "build.json", diagnostics)) << diagnostics.ToString();
  ASSERT_TRUE(world.scenes().LoadNow("scenes/S.json", diagnostics)) << diagnostics.ToString();
  SceneObject* copy = world.Find("Copy");
  ASSERT_NE(copy, nullptr);
  // The position, like the name Copy used to find the object, comes from the instance in the scene
  // and not from the template's root R.
  EXPECT_NEAR(copy->transform().position().x, 2, 1e-5);
  auto* loaded = copy->GetComponent<LoaderSwitch>();
  ASSERT_NE(loaded, nullptr);
  ASSERT_NE(loaded->schedule, nullptr);
  // Reached through the scene, the template and the asset, so the note was accepted in these three
  // and the data beside it still read.
  EXPECT_EQ(loaded->schedule->times, std::vector<float>{2});
  EXPECT_TRUE(diagnostics.ok()) << diagnostics.ToString();
}

// Describes no fields, so sound can be set only by code, here by the maker.
class LoaderClip : public Asset {
 public:
  std::string sound;
  static void Describe(Describer<LoaderClip>&) {}
};

}  // namespace

WF_REGISTER_TYPE(LoaderClip, void)

namespace {

TEST(AssetDatabase, MakersBuildCodeMadeAssetsOncePerPath) {
  World world;
  world.assets().SetRoot(kFixtures);
  int made = 0;
  // The maker gets the name without its prefix: synth:shot arrives as shot.
  world.assets().AddMaker("synth:", [&](std::string_view name) -> std::shared_ptr<Asset> {
    // Null means there is no such asset, which the database turns into the message checked below.
    // It comes before the count, so a refused name does not add to made.
    if (name != "shot" && name != "step") return nullptr;
    ++made;
    auto clip = std::make_shared<LoaderClip>();
    clip->sound = std::string(name);
    return clip;
  });
  Diagnostics diagnostics;
  auto shot = world.assets().Load<LoaderClip>("synth:shot", diagnostics);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->sound, "shot");
  // The maker sets only sound; the path, prefix included, is filled in by the database.
  EXPECT_EQ(shot->path(), "synth:shot");
  EXPECT_EQ(world.assets().Load<LoaderClip>("synth:shot", diagnostics), shot);
  // Still 1 after two loads of the same path, so the second was answered without calling the
  // maker.
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(diagnostics.ok());
  EXPECT_EQ(world.assets().Load<LoaderClip>("synth:boom", diagnostics), nullptr);
  EXPECT_NE(diagnostics.ToString().find("synth:boom: no asset named 'boom'"), std::string::npos);
  // A data asset asked for as the wrong type is refused, not cast.
  Diagnostics wrong;
  // The file itself is good and loads as a LoaderSchedule elsewhere; only the requested type is
  // wrong. A separate Diagnostics keeps this message apart from the synth:boom one.
  EXPECT_EQ(world.assets().Load<LoaderClip>("assets/schedule.json", wrong), nullptr);
  EXPECT_NE(wrong.ToString().find("expected a LoaderClip asset, got LoaderSchedule"), std::string::npos)
      << wrong.ToString();
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

// What find-by-type must return, worked out the slow way: every component of that type on a live
// object, in the order the objects and then their components were made.
template <class T>
std::vector<T*> ScanForType(const World& world) {
  std::vector<T*> out;
  // Relies on AllObjects giving the objects in creation order. The results are compared as
  // vectors, so a right set in the wrong order counts as a failure.
  for (SceneObject* o : world.AllObjects())
    for (const auto& c : o->components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

// Find-by-type keeps its per-type lists up to date as objects are made, built from templates,
// given components (also older ones, out of creation order) and destroyed; after each of a few hundred
// random changes every list equals a full scan.
TEST(SceneLoader, FindByTypeStaysEqualToAFullScanThroughRandomChanges) {
  World world;
  world.assets().SetRoot(kFixtures);
  Diagnostics diagnostics;
  std::shared_ptr<Template> turret = world.assets().LoadTemplate("templates/turret.json", diagnostics);
  ASSERT_NE(turret, nullptr) << diagnostics.ToString();
  // A fixed seed, and the standard defines the numbers this generator gives, so a failing step can
  // be run again.
  std::mt19937 random(7);
  // n must not be 0. Taking the remainder also avoids the standard distributions, whose results
  // may differ between libraries.
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  // The step and label tell which change broke the lists.
  auto check = [&](int step, const char* what) {
    EXPECT_EQ(world.FindObjectsOfType<LoaderDoor>(true), ScanForType<LoaderDoor>(world))
        << step << " " << what;
    EXPECT_EQ(world.FindObjectsOfType<LoaderSwitch>(true), ScanForType<LoaderSwitch>(world))
        << step << " " << what;
    EXPECT_EQ(world.FindObjectsOfType<Transform>(true), ScanForType<Transform>(world)) << step << " " << what;
  };
  // Asking before anything exists means that the later answers must follow changes made after the
  // first query.
  check(-1, "empty");
  // Stops at the first failure, since a list that has gone wrong would fail again at the following
  // steps and bury the change that caused it.
  for (int step = 0; step < 400 && !testing::Test::HasFailure(); ++step) {
    // Fetched anew each step, because the step before may have destroyed objects whose pointers
    // were in the old list.
    std::vector<SceneObject*> all = world.AllObjects();
    // An empty world always goes to case 0, which also keeps pick from being called with 0 further
    // down. Otherwise 0 to 5 choose the numbered cases and 6 runs a frame.
    switch (all.empty() ? 0 : pick(7)) {
      case 0: {
        SceneObject& o = world.CreateObject("Root");
        if (pick(2)) o.AddComponent<LoaderDoor>();
        check(step, "new root");
        break;
      }
      case 1: {
        SceneObject& o = world.CreateObject("Child", *all[pick(all.size())]);
        if (pick(2)) o.AddComponent<LoaderSwitch>();
        check(step, "new child");
        break;
      }
      case 2:  // often an older object: the new component is not last in creation order
        all[pick(all.size())]->AddComponent<LoaderDoor>();
        check(step, "component on an existing object");
        break;
      case 3:
        // One call adds several objects with doors, switches and transforms, so all three lists
        // change together.
        world.Instantiate(*turret, Vec3(0), IdentityRotation());
        check(step, "template copy");
        break;
      case 4:
        // The victim may have children, some with doors or switches, and the lists are compared at
        // once, with no frame in between.
        world.DestroyImmediate(*all[pick(all.size())]);
        check(step, "object destroyed");
        break;
      case 5: {
        SceneObject& o = *all[pick(all.size())];
        // Takes off only the door that GetComponent returns; others that case 2 may have added
        // stay. If there is none, nothing changes and the check simply runs again.
        if (auto* door = o.GetComponent<LoaderDoor>()) world.Destroy(*door);
        check(step, "component destroyed");
        break;
      }
      default:
        world.Step(0.02f);
        check(step, "frame");
        break;
    }
  }
}

}  // namespace
}  // namespace wf
