// The scenario runner. Sections: paths | parsing the file | reading and writing through paths |
// expectations | output lines | the run.
#include "platform/sim/ScenarioRunner.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "platform/core/Asset.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/RunSetup.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// A bad step found while running (a path that does not resolve now, a value of the wrong type). It
// stops the run with exit code 2; `where` is the JSON path in the scenario file.
struct StepError : std::runtime_error {
  StepError(std::string where, const std::string& message)
      : std::runtime_error(message), where(std::move(where)) {}
  std::string where;
};

// --- Paths ------------------------------------------------------------------------------------------

// A path as written in a scenario: which components it starts from, then dotted segments.
struct ScenarioPath {
  enum class Root { First, Named, All, Count, Prefs };
  Root root = Root::First;
  std::string text;        // as written, echoed in output lines
  std::string where;       // its JSON path in the scenario file
  std::string objectPath;  // Root::Named: "Parent/Child"
  const TypeInfo* type = nullptr;
  std::string prefsKey;  // Root::Prefs
  std::vector<std::string> segments;
};

std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> out;
  size_t start = 0;
  while (true) {
    size_t end = text.find(separator, start);
    out.emplace_back(text.substr(start, end == std::string_view::npos ? text.npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

bool IsIndex(const std::string& segment) {
  return !segment.empty() && segment.size() < 9 &&
         std::all_of(segment.begin(), segment.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when `type` or a type derived from it describes the member: a path by base type
// (`all:Collider.radius`) may reach fields that only some derived types have.
template <class Has>
bool KnownOnTypeOrDerived(const TypeInfo& type, Has has) {
  if (has(type)) return true;
  for (const TypeInfo* other : TypeRegistry::Get().All())
    if (other != &type && other->IsA(type) && has(*other)) return true;
  return false;
}

ScenarioPath ParsePath(const std::string& text, const std::string& where) {
  ScenarioPath path;
  path.text = text;
  path.where = where;
  if (text == "prefs" || text.rfind("prefs.", 0) == 0) {
    path.root = ScenarioPath::Root::Prefs;
    path.prefsKey = text.size() > 6 ? text.substr(6) : "";
    if (path.prefsKey.empty()) throw StepError(where, "'prefs' needs a key, as in \"prefs.TotalCoins\"");
    return path;
  }
  std::string rest = text;
  if (size_t colon = text.find(':'); colon != std::string::npos) {
    std::string head = text.substr(0, colon);
    rest = text.substr(colon + 1);
    if (head == "all")
      path.root = ScenarioPath::Root::All;
    else if (head == "count")
      path.root = ScenarioPath::Root::Count;
    else {
      path.root = ScenarioPath::Root::Named;
      path.objectPath = head;
      if (head.empty()) throw StepError(where, "empty object path before ':' in \"" + text + "\"");
    }
  }
  std::vector<std::string> parts = Split(rest, '.');
  for (const std::string& p : parts)
    if (p.empty()) throw StepError(where, "empty segment in \"" + text + "\"");
  const std::string& typeName = parts.front();
  path.type = TypeRegistry::Get().Find(typeName);
  if (!path.type || !path.type->isComponent)
    throw StepError(where, "unknown component type '" + typeName + "' in \"" + text + "\"");
  path.segments.assign(parts.begin() + 1, parts.end());
  if (path.root == ScenarioPath::Root::Count && !path.segments.empty())
    throw StepError(where, "count:" + typeName + " takes no fields (it is the number of active instances)");
  return path;
}

// Checks what can be known before the run: the first segment is a field (or, for a call with one
// segment, an operation) of the path's type. Later segments depend on what references point at and
// are checked when they are used.
const OperationInfo* CheckPath(const ScenarioPath& path, bool isCall, const std::string& where) {
  if (path.root == ScenarioPath::Root::Prefs) {
    if (isCall) throw StepError(where, "prefs has no operations; use \"set\" to write a key");
    return nullptr;
  }
  if (path.root == ScenarioPath::Root::Count) {
    if (isCall) throw StepError(where, "count: paths can only be read");
    return nullptr;
  }
  const TypeInfo& type = *path.type;
  if (isCall) {
    if (path.segments.empty())
      throw StepError(where, "a call needs an operation: \"" + path.text + ".Operation\" (operations of " +
                                 type.name + ": " + type.OperationNames() + ")");
    if (path.segments.size() == 1) {
      const std::string& name = path.segments[0];
      if (!KnownOnTypeOrDerived(type, [&](const TypeInfo& t) { return t.FindOperation(name) != nullptr; }))
        throw StepError(where, type.name + " has no operation '" + name +
                                   "' (operations: " + type.OperationNames() + ")");
      return type.FindOperation(name);
    }
  }
  if (path.segments.empty()) return nullptr;
  const std::string& first = path.segments[0];
  if (!KnownOnTypeOrDerived(type, [&](const TypeInfo& t) { return t.FindField(first) != nullptr; }))
    throw StepError(where,
                    type.name + " has no field '" + first + "' (fields: " + type.FieldNames(true) + ")");
  return nullptr;
}

// --- Parsing the file -------------------------------------------------------------------------------

enum class Action { Call, Set, Read, Expect, Input, Spawn };

struct Step {
  double at = 0;
  size_t index = 0;   // in the file's list
  std::string where;  // "/steps/3"
  Action action = Action::Read;
  ScenarioPath path;  // call, set
  bool hasArg = false;
  Json value;  // the value of a set, the argument of a call, the flags of an input
  std::vector<ScenarioPath> reads;
  std::vector<std::pair<ScenarioPath, Json>> expects;
  // spawn: a template placed at a position and rotation, in the frame of `relativeTo` when given
  std::string spawnTemplate, spawnName, relativeTo;
  Vec3 position{0, 0, 0};
  Vec3 rotation{0, 0, 0};  // Euler degrees
};

std::string Pointer(std::initializer_list<std::string_view> segments) {
  std::string out;
  for (std::string_view s : segments) {
    out += '/';
    out += JsonPointerSegment(s);
  }
  return out;
}

std::string Describe(const Json& j) {
  return DescribeJson(j);
}

Arg ArgFor(const OperationInfo& op, const std::string& opName, bool present, const Json& j,
           const std::string& where) {
  auto wrong = [&](const char* expected) {
    return StepError(where,
                     opName + " takes " + expected + ", got " + (present ? Describe(j) : "no argument"));
  };
  switch (op.arg) {
    case ArgKind::None:
      if (present) throw StepError(where, opName + " takes no argument, got " + Describe(j));
      return {};
    case ArgKind::Int:
      if (!present || !j.is_number_integer()) throw wrong("an integer");
      return Arg(j.get<int>());
    case ArgKind::Float:
      if (!present || !j.is_number()) throw wrong("a number");
      return Arg(j.get<float>());
    case ArgKind::Bool:
      if (!present || !j.is_boolean()) throw wrong("true or false");
      return Arg(j.get<bool>());
    case ArgKind::String:
      if (!present || !j.is_string()) throw wrong("a string");
      return Arg(j.get<std::string>());
  }
  return {};
}

struct Scenario {
  std::string file;
  std::string baseDir;
  std::string scene;
  uint64_t seed = 1;
  float frameStep = 0.05f;
  double until = 0;
  std::vector<std::pair<std::string, int32_t>> prefs;
  std::string prefsFile;
  bool bot = false;
  std::vector<Step> steps;
};

double NumberAt(const Json& j, const std::string& key, const std::string& where, double min, double max) {
  const Json& v = j.at(key);
  if (!v.is_number()) throw StepError(where, "expected a number, got " + Describe(v));
  double d = v.get<double>();
  if (!(d >= min && d <= max))
    throw StepError(where, fmt::format("expected a number from {} to {}, got {}", min, max, d));
  return d;
}

Step ParseStep(const Json& j, size_t index) {
  Step step;
  step.index = index;
  step.where = "/steps/" + std::to_string(index);
  if (!j.is_object())
    throw StepError(step.where, "a step is an object with \"at\" and one action, got " + Describe(j));
  if (!j.contains("at"))
    throw StepError(step.where, "missing \"at\" (the game time of the step, in seconds)");
  step.at = NumberAt(j, "at", step.where + "/at", 0, 1e7);
  static const char* kActions[] = {"call", "set", "read", "expect", "input", "spawn"};
  std::string action;
  for (const char* a : kActions)
    if (j.contains(a)) {
      if (!action.empty())
        throw StepError(step.where,
                        "a step has one action; this one has both \"" + action + "\" and \"" + a + "\"");
      action = a;
    }
  if (action.empty())
    throw StepError(step.where, "missing the action: one of call, set, read, expect, input, spawn");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    bool allowed = key == "at" || key == action || key == "comment" || (action == "call" && key == "arg") ||
                   (action == "set" && key == "value") ||
                   (action == "spawn" &&
                    (key == "position" || key == "rotation" || key == "relativeTo" || key == "name"));
    if (!allowed)
      throw StepError(step.where + Pointer({key}), "unknown key '" + key + "' in a " + action + " step");
  }
  const std::string actionWhere = step.where + "/" + action;
  const Json& body = j.at(action);
  if (action == "call" || action == "set") {
    if (!body.is_string())
      throw StepError(actionWhere,
                      "expected a path string such as \"LevelManager.UpdateLevel\", got " + Describe(body));
    step.path = ParsePath(body.get<std::string>(), actionWhere);
    if (action == "call") {
      step.action = Action::Call;
      step.hasArg = j.contains("arg");
      if (step.hasArg) step.value = j.at("arg");
      if (const OperationInfo* op = CheckPath(step.path, true, actionWhere))
        (void)ArgFor(*op, step.path.segments.back(), step.hasArg, step.value,
                     step.where + (step.hasArg ? "/arg" : ""));
    } else {
      step.action = Action::Set;
      if (!j.contains("value")) throw StepError(step.where, "a set step needs \"value\"");
      step.value = j.at("value");
      if (step.path.root == ScenarioPath::Root::Count)
        throw StepError(actionWhere, "count: paths can only be read");
      if (step.path.root != ScenarioPath::Root::Prefs && step.path.segments.empty())
        throw StepError(actionWhere, "a set needs a field: \"" + step.path.text + ".field\"");
      if (step.path.root == ScenarioPath::Root::Prefs && !step.value.is_number_integer())
        throw StepError(step.where + "/value", "preferences hold integers, got " + Describe(step.value));
      CheckPath(step.path, false, actionWhere);
    }
  } else if (action == "read") {
    step.action = Action::Read;
    Json list = body.is_string() ? Json::array({body}) : body;
    if (!list.is_array() || list.empty())
      throw StepError(actionWhere, "expected a path or a list of paths, got " + Describe(body));
    for (size_t i = 0; i < list.size(); ++i) {
      std::string where = actionWhere + (body.is_string() ? "" : "/" + std::to_string(i));
      if (!list[i].is_string()) throw StepError(where, "expected a path string, got " + Describe(list[i]));
      step.reads.push_back(ParsePath(list[i].get<std::string>(), where));
      CheckPath(step.reads.back(), false, where);
    }
  } else if (action == "expect") {
    step.action = Action::Expect;
    if (!body.is_object() || body.empty())
      throw StepError(actionWhere, "expected an object of path: value, got " + Describe(body));
    for (auto it = body.begin(); it != body.end(); ++it) {
      std::string where = actionWhere + Pointer({it.key()});
      step.expects.emplace_back(ParsePath(it.key(), where), it.value());
      CheckPath(step.expects.back().first, false, where);
    }
  } else if (action == "spawn") {
    step.action = Action::Spawn;
    if (!body.is_string() || body.get<std::string>().empty())
      throw StepError(
          actionWhere,
          "expected a template file such as \"templates/creatures/bear.json\", got " + Describe(body));
    step.spawnTemplate = body.get<std::string>();
    auto vector = [&](const char* key, Vec3& to) {
      const Json& v = j.at(key);
      if (!v.is_array() || v.size() != 3 || !std::all_of(v.begin(), v.end(), [](const Json& e) {
            return e.is_number() && std::isfinite(e.get<double>());
          }))
        throw StepError(step.where + "/" + key, "expected [x, y, z] (three numbers), got " + Describe(v));
      to = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    };
    if (!j.contains("position")) throw StepError(step.where, "a spawn step needs \"position\": [x, y, z]");
    vector("position", step.position);
    if (j.contains("rotation")) vector("rotation", step.rotation);
    for (const char* key : {"relativeTo", "name"}) {
      if (!j.contains(key)) continue;
      const Json& v = j.at(key);
      if (!v.is_string() || v.get<std::string>().empty())
        throw StepError(step.where + "/" + key,
                        std::string(key == std::string_view("name") ? "expected a name for the new object"
                                                                    : "expected an object path") +
                            ", got " + Describe(v));
      (key == std::string_view("name") ? step.spawnName : step.relativeTo) = v.get<std::string>();
    }
  } else {
    step.action = Action::Input;
    if (!body.is_object())
      throw StepError(actionWhere, "expected an object of flag: value, got " + Describe(body));
    for (auto it = body.begin(); it != body.end(); ++it)
      if (!it.value().is_boolean() && !it.value().is_number())
        throw StepError(actionWhere + Pointer({it.key()}),
                        "an input value is true, false or a number, got " + Describe(it.value()));
    step.value = body;
  }
  return step;
}

Scenario ParseScenario(const Json& j) {
  Scenario s;
  if (!j.is_object()) throw StepError("", "a scenario is a JSON object, got " + Describe(j));
  static const char* kKeys[] = {"scene",     "seed", "frameStep", "until",  "prefs",
                                "prefsFile", "bot",  "steps",     "comment"};
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }) ==
        std::end(kKeys))
      throw StepError(Pointer({it.key()}),
                      "unknown key '" + it.key() +
                          "' (keys: scene, seed, frameStep, until, prefs, prefsFile, bot, steps)");
  if (!j.contains("scene") || !j["scene"].is_string() || j["scene"].get<std::string>().empty())
    throw StepError(j.contains("scene") ? "/scene" : "",
                    "\"scene\" must name a scene of the build list or a scene file");
  s.scene = j["scene"].get<std::string>();
  if (j.contains("seed")) {
    if (!j["seed"].is_number_integer() || j["seed"].get<int64_t>() < 0)
      throw StepError("/seed", "expected a non-negative integer, got " + Describe(j["seed"]));
    s.seed = j["seed"].get<uint64_t>();
  }
  if (j.contains("frameStep"))
    s.frameStep = static_cast<float>(NumberAt(j, "frameStep", "/frameStep", 1e-4, 1.0));
  if (j.contains("prefs")) {
    const Json& p = j["prefs"];
    if (!p.is_object()) throw StepError("/prefs", "expected an object of KEY: integer, got " + Describe(p));
    for (auto it = p.begin(); it != p.end(); ++it) {
      const Json& v = it.value();
      if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
        throw StepError(Pointer({"prefs", it.key()}), "expected a 32-bit integer, got " + Describe(v));
      s.prefs.emplace_back(it.key(), v.get<int32_t>());
    }
  }
  if (j.contains("prefsFile")) {
    if (!j["prefsFile"].is_string())
      throw StepError("/prefsFile", "expected a file path, got " + Describe(j["prefsFile"]));
    s.prefsFile = j["prefsFile"].get<std::string>();
  }
  if (j.contains("bot")) {
    if (!j["bot"].is_boolean())
      throw StepError("/bot", "expected true (the bot plays) or false, got " + Describe(j["bot"]));
    s.bot = j["bot"].get<bool>();
  }
  if (j.contains("steps")) {
    const Json& steps = j["steps"];
    if (!steps.is_array()) throw StepError("/steps", "expected a list of steps, got " + Describe(steps));
    for (size_t i = 0; i < steps.size(); ++i)
      s.steps.push_back(ParseStep(steps[i], i));
  }
  double lastAt = 0;
  for (const Step& step : s.steps)
    lastAt = std::max(lastAt, step.at);
  if (j.contains("until")) {
    s.until = NumberAt(j, "until", "/until", 0, 1e7);
    for (const Step& step : s.steps)
      if (step.at > s.until + 1e-9)
        throw StepError(step.where + "/at",
                        fmt::format("at {} is after until ({}): the step would never run", step.at, s.until));
  } else {
    // Without "until" the run ends with its last step.
    if (s.steps.empty()) throw StepError("", "missing \"until\" (game seconds to run)");
    s.until = lastAt;
  }
  // Equal times keep file order.
  std::stable_sort(s.steps.begin(), s.steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
  return s;
}

// --- Reading and writing through paths ----------------------------------------------------------------

// Floats of described fields arrive as doubles with the float's noise (0.1f -> 0.10000000149011612);
// written back at float precision they read as the scene file has them.
void Tidy(Json& j) {
  if (j.is_number_float()) {
    double d = j.get<double>();
    float f = static_cast<float>(d);
    if (std::isfinite(d) && static_cast<double>(f) == d)
      j = std::strtod(fmt::format("{}", f).c_str(), nullptr);
  } else if (j.is_array() || j.is_object()) {
    for (auto& e : j)
      Tidy(e);
  }
}

class PathEvaluator {
 public:
  PathEvaluator(World& world, std::string where) : world_(world), where_(std::move(where)) {}

  // The components the path starts from, in find order.
  std::vector<Object*> Roots(const ScenarioPath& path) const {
    std::vector<Object*> out;
    auto matches = [&](Component& c) {
      const TypeInfo* t = c.Type();
      return t && t->IsA(*path.type);
    };
    if (path.root == ScenarioPath::Root::Named) {
      SceneObject* object = FindObject(path.objectPath);
      if (!object) throw StepError(where_, "no object '" + path.objectPath + "' in the scene");
      for (const auto& c : object->components())
        if (matches(*c)) {
          out.push_back(c.get());
          break;
        }
      if (out.empty())
        throw StepError(where_, "object '" + object->Path() + "' has no " + path.type->name + " component");
      return out;
    }
    for (SceneObject* object : world_.AllObjects()) {
      if (!object->activeInHierarchy()) continue;
      for (const auto& c : object->components())
        if (matches(*c)) {
          out.push_back(c.get());
          if (path.root == ScenarioPath::Root::First) return out;
        }
    }
    if (path.root == ScenarioPath::Root::First)
      throw StepError(where_, "no active " + path.type->name + " in the scene");
    return out;
  }

  // An object by path ("Parent/Child") or name: an active one first, else an inactive one (so a
  // scenario can reactivate it).
  SceneObject* FindObject(std::string_view path) const {
    if (SceneObject* found = world_.Find(path)) return found;
    for (SceneObject* o : world_.AllObjects())
      if (o->Path() == path) return o;
    for (SceneObject* o : world_.AllObjects())
      if (o->name() == path) return o;
    return nullptr;
  }

  Json Read(const ScenarioPath& path) const {
    if (path.root == ScenarioPath::Root::Prefs) return world_.GetSystem<Preferences>().GetInt(path.prefsKey);
    std::vector<Object*> roots = Roots(path);
    if (path.root == ScenarioPath::Root::Count) return roots.size();
    if (path.root == ScenarioPath::Root::All) {
      Json out = Json::array();
      for (Object* root : roots)
        out.push_back(ReadObject(root, path.segments, 0));
      return out;
    }
    return ReadObject(roots.front(), path.segments, 0);
  }

  void Write(const ScenarioPath& path, const Json& value, LoadContext& ctx) const {
    if (path.root == ScenarioPath::Root::Prefs) {
      world_.GetSystem<Preferences>().SetInt(path.prefsKey, value.get<int32_t>());
      return;
    }
    for (Object* root : Roots(path))
      WriteObject(root, path.segments, 0, value, ctx);
  }

  // Invokes the operation named by the last segment on every object the rest of the path reaches.
  void Call(const ScenarioPath& path, bool hasArg, const Json& arg, const std::string& argWhere) const {
    std::vector<std::string> lead(path.segments.begin(), path.segments.end() - 1);
    const std::string& name = path.segments.back();
    std::vector<Object*> targets;
    for (Object* root : Roots(path))
      CollectObjects(root, lead, 0, targets);
    for (Object* target : targets) {
      if (!target) throw StepError(where_, "the reference before '" + name + "' is empty");
      const TypeInfo* type = target->Type();
      const OperationInfo* op = type ? type->FindOperation(name) : nullptr;
      if (!op)
        throw StepError(where_, (type ? type->name : std::string("this object")) + " has no operation '" +
                                    name + "' (operations: " + (type ? type->OperationNames() : "none") +
                                    ")");
      Arg value = ArgFor(*op, name, hasArg, arg, argWhere);
      op->invoke(*target, value);
    }
  }

 private:
  const FieldInfo* FieldOf(const Object& object, const std::string& segment) const {
    const TypeInfo* type = object.Type();
    return type ? type->FindField(segment) : nullptr;
  }

  // After an object, `transform` is its Transform and a component type name picks its first component
  // of that type (`SimProbe.partner.object.Health.hitPoints`).
  Object* ComponentOn(Object& object, const std::string& typeName) const {
    auto* so = dynamic_cast<SceneObject*>(&object);
    if (so && typeName == "transform") return &so->transform();
    const TypeInfo* wanted = TypeRegistry::Get().Find(typeName);
    if (!so || !wanted || !wanted->isComponent) return nullptr;
    for (const auto& c : so->components())
      if (const TypeInfo* t = c->Type(); t && t->IsA(*wanted)) return c.get();
    throw StepError(where_, "object '" + so->Path() + "' has no " + typeName + " component");
  }

  [[noreturn]] void Unknown(const Object& object, const std::string& segment) const {
    const TypeInfo* type = object.Type();
    if (!type) throw StepError(where_, "'" + segment + "': this object's type is not described");
    throw StepError(where_,
                    type->name + " has no field '" + segment + "' (fields: " + type->FieldNames(true) + ")");
  }

  Json ReadObject(Object* object, const std::vector<std::string>& segs, size_t i) const {
    if (i == segs.size() || !object) return detail::WriteObjectName(object);  // absent references read null
    const std::string& seg = segs[i];
    const FieldInfo* field = FieldOf(*object, seg);
    if (!field) {
      if (Object* c = ComponentOn(*object, seg)) return ReadObject(c, segs, i + 1);
      Unknown(*object, seg);
    }
    if (field->targets) {
      std::vector<Object*> targets;
      field->targets(object, targets);
      if (!field->isList) return ReadObject(targets.empty() ? nullptr : targets[0], segs, i + 1);
      return ReadList(targets, segs, i + 1);
    }
    return ReadJson(field->write(object), segs, i + 1);
  }

  Json ReadList(const std::vector<Object*>& list, const std::vector<std::string>& segs, size_t i) const {
    if (i < segs.size() && segs[i] == "count") return ReadJson(list.size(), segs, i + 1);
    if (i < segs.size() && IsIndex(segs[i])) {
      size_t index = std::stoul(segs[i]);
      if (index >= list.size())
        throw StepError(where_, fmt::format("index {} is past the end of a list of {}", index, list.size()));
      return ReadObject(list[index], segs, i + 1);
    }
    // Anything else applies to each element: `LevelManager.attackers.transform.position`.
    Json out = Json::array();
    for (Object* e : list)
      out.push_back(ReadObject(e, segs, i));
    return out;
  }

  Json ReadJson(Json value, const std::vector<std::string>& segs, size_t i) const {
    for (; i < segs.size(); ++i) {
      const std::string& seg = segs[i];
      if (value.is_object() && value.contains(seg)) {
        value = Json(value[seg]);
      } else if (seg == "count" && (value.is_array() || value.is_object())) {
        value = value.size();
      } else if (value.is_array() && IsIndex(seg)) {
        size_t index = std::stoul(seg);
        if (index >= value.size())
          throw StepError(where_,
                          fmt::format("index {} is past the end of a list of {}", index, value.size()));
        value = Json(value[index]);
      } else {
        throw StepError(where_, "'" + seg + "' does not name a part of the value " + value.dump());
      }
    }
    return value;
  }

  void WriteObject(Object* object, const std::vector<std::string>& segs, size_t i, const Json& value,
                   LoadContext& ctx) const {
    const std::string& seg = segs[i];
    if (!object) throw StepError(where_, "the reference before '" + seg + "' is empty");
    const FieldInfo* field = FieldOf(*object, seg);
    if (!field) {
      if (Object* c = ComponentOn(*object, seg); c && i + 1 < segs.size())
        return WriteObject(c, segs, i + 1, value, ctx);
      Unknown(*object, seg);
    }
    const bool last = i + 1 == segs.size();
    if (!last && field->targets) {
      std::vector<Object*> targets;
      field->targets(object, targets);
      if (!field->isList) return WriteObject(targets.empty() ? nullptr : targets[0], segs, i + 1, value, ctx);
      if (!IsIndex(segs[i + 1]))
        throw StepError(where_, "after the list '" + seg + "' give an element index to write");
      size_t index = std::stoul(segs[i + 1]);
      if (index >= targets.size() || i + 2 >= segs.size())
        throw StepError(where_, fmt::format("cannot write element {} of '{}' (a list of {})", index, seg,
                                            targets.size()));
      return WriteObject(targets[index], segs, i + 2, value, ctx);
    }
    if (field->readOnly || !field->read)
      throw StepError(where_, "field '" + seg + "' of " + object->Type()->name + " is read-only");
    if (last) {
      field->read(object, value, ctx);
      return;
    }
    // Part of a struct, list or vector: write the whole value with that part replaced.
    Json whole = field->write(object);
    Json* slot = &whole;
    for (size_t k = i + 1; k < segs.size(); ++k) {
      if (slot->is_object() && slot->contains(segs[k]))
        slot = &(*slot)[segs[k]];
      else if (slot->is_array() && IsIndex(segs[k]) && std::stoul(segs[k]) < slot->size())
        slot = &(*slot)[std::stoul(segs[k])];
      else
        throw StepError(where_, "'" + segs[k] + "' does not name a part of the value " + slot->dump());
    }
    *slot = value;
    field->read(object, whole, ctx);
  }

  void CollectObjects(Object* object, const std::vector<std::string>& segs, size_t i,
                      std::vector<Object*>& out) const {
    if (i == segs.size() || !object) {
      out.push_back(object);
      return;
    }
    const std::string& seg = segs[i];
    const FieldInfo* field = FieldOf(*object, seg);
    if (!field) {
      if (Object* c = ComponentOn(*object, seg)) return CollectObjects(c, segs, i + 1, out);
      Unknown(*object, seg);
    }
    if (!field->targets) throw StepError(where_, "'" + seg + "' is a value, not an object with operations");
    std::vector<Object*> targets;
    field->targets(object, targets);
    if (!field->isList) return CollectObjects(targets.empty() ? nullptr : targets[0], segs, i + 1, out);
    if (i + 1 < segs.size() && IsIndex(segs[i + 1])) {
      size_t index = std::stoul(segs[i + 1]);
      if (index >= targets.size())
        throw StepError(where_,
                        fmt::format("index {} is past the end of a list of {}", index, targets.size()));
      return CollectObjects(targets[index], segs, i + 2, out);
    }
    for (Object* e : targets)
      CollectObjects(e, segs, i + 1, out);
  }

  World& world_;
  std::string where_;
};

// --- Expectations -----------------------------------------------------------------------------------

// Numbers match within 1e-4 (relative above 1): field values are floats. {"min": a, "max": b} matches
// a number in that range (either bound may be left out).
bool Matches(const Json& actual, const Json& expected) {
  if (expected.is_object() && actual.is_number() && !expected.empty() &&
      std::all_of(expected.items().begin(), expected.items().end(), [](const auto& kv) {
        return (kv.key() == "min" || kv.key() == "max") && kv.value().is_number();
      })) {
    double v = actual.get<double>();
    return (!expected.contains("min") || v >= expected["min"].get<double>() - 1e-6) &&
           (!expected.contains("max") || v <= expected["max"].get<double>() + 1e-6);
  }
  if (actual.is_number() && expected.is_number()) {
    double a = actual.get<double>(), e = expected.get<double>();
    return std::abs(a - e) <= 1e-4 * std::max(1.0, std::abs(e));
  }
  if (actual.is_array() && expected.is_array()) {
    if (actual.size() != expected.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i)
      if (!Matches(actual[i], expected[i])) return false;
    return true;
  }
  if (actual.is_object() && expected.is_object()) {
    if (actual.size() != expected.size()) return false;
    for (auto it = expected.begin(); it != expected.end(); ++it)
      if (!actual.contains(it.key()) || !Matches(actual[it.key()], it.value())) return false;
    return true;
  }
  return actual == expected;
}

// --- Output lines -----------------------------------------------------------------------------------

// Keys in the order given (the JSON library sorts object keys), so every line starts with "t".
std::string Line(std::initializer_list<std::pair<const char*, Json>> fields) {
  std::string out = "{";
  for (const auto& [key, value] : fields) {
    if (out.size() > 1) out += ',';
    out += Json(key).dump() + ':' + value.dump();
  }
  return out + "}";
}

// Game time to the microsecond (frame steps are floats: 20 steps of 0.05 s make 1.0000000149 s); whole
// seconds print as integers.
Json Seconds(double t) {
  double rounded = std::round(t * 1e6) / 1e6;
  if (rounded == std::floor(rounded) && std::abs(rounded) < 1e9) return static_cast<int64_t>(rounded);
  return rounded;
}

}  // namespace

// --- The run -----------------------------------------------------------------------------------------

struct ScenarioRunner::Impl {
  ScenarioOptions options;
  Diagnostics diagnostics;
  std::optional<Scenario> scenario;
  std::unique_ptr<World> world;

  // The run in progress, between Begin and the summary line.
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  uint64_t seed = 1;
  double until = 0;
  int frames = 0, reads = 0, expects = 0, failed = 0;
  size_t next = 0;  // the first step not run yet
  std::unique_ptr<ScenarioPlayer> bot;
  int logListener = 0;
  bool running = false;

  ~Impl() { StopLogEcho(); }

  void StopLogEcho() {
    if (logListener && world) world->log().RemoveListener(logListener);
    logListener = 0;
  }

  void ReportErrors(size_t from, double t) {
    const auto& errors = diagnostics.errors();
    for (size_t i = from; i < errors.size(); ++i) {
      *out << Line({{"t", Seconds(t)}, {"error", errors[i].ToString()}}) << '\n';
      *err << errors[i].ToString() << '\n';
    }
  }

  // The summary line; the run is over.
  int Finish(int code) {
    const Scenario& s = *scenario;
    Json summary{{"scene", s.scene}, {"seed", seed},       {"frames", frames},
                 {"reads", reads},   {"expects", expects}, {"failed", failed}};
    if (bot) summary["bot"] = Json::parse(bot->SummaryJson());
    *out << Line({{"t", Seconds(Now())}, {"summary", summary}, {"exit", code}}) << '\n';
    out->flush();
    // The log echo writes to `out`, which may not outlive the run; the world does.
    StopLogEcho();
    running = false;
    return code;
  }

  double Now() const { return world ? world->time().time : 0; }

  int BadInput(size_t from) {
    ReportErrors(from, Now());
    return Finish(kScenarioBadInput);
  }

  int Begin(std::ostream& outStream, std::ostream& errStream, const std::function<void(World&)>& beforeScene);
  int RunDueSteps();
  void Spawn(const Step& step, const PathEvaluator& paths);
  double Epsilon() const { return scenario->frameStep * 1e-3; }
};

int ScenarioRunner::Impl::Begin(std::ostream& outStream, std::ostream& errStream,
                                const std::function<void(World&)>& beforeScene) {
  out = &outStream;
  err = &errStream;
  running = false;
  if (!scenario) {
    if (diagnostics.ok()) diagnostics.Error("", "", "no scenario was loaded");
    ReportErrors(0, 0);
    return kScenarioBadInput;
  }
  const Scenario& s = *scenario;
  seed = options.seed.value_or(s.seed);
  until = options.until.value_or(s.until);
  const bool withBot = options.bot || s.bot;
  frames = reads = expects = failed = 0;
  next = 0;
  bot.reset();
  running = true;

  StopLogEcho();
  world.reset();  // the previous run's world goes before the next one becomes current

  RunSetup setup;
  setup.seed = seed;
  setup.assetRoot = options.assetRoot;
  // The store: the command line's file, else the scenario's, else a fresh one that ends with the run.
  setup.prefsPath = options.prefsPath;
  if (setup.prefsPath.empty() && !s.prefsFile.empty()) {
    fs::path p(s.prefsFile);
    setup.prefsPath = (p.is_absolute() ? p : fs::path(s.baseDir) / p).string();
    setup.prefsAt = "/prefsFile";
  }
  setup.prefsInMemory = setup.prefsPath.empty();
  // The scene: a file path (relative to the scenario's folder when it is there), else a name or path
  // of the build list.
  setup.scene = s.scene;
  const bool isPath = s.scene.find('/') != std::string::npos || fs::path(s.scene).extension() == ".json";
  if (isPath && fs::path(s.scene).is_relative() && fs::exists(fs::path(s.baseDir) / s.scene))
    setup.scene = (fs::path(s.baseDir) / s.scene).string();
  setup.namedIn = s.file;
  setup.sceneAt = "/scene";
  setup.beforeScene = [&](World& w) {
    if (options.log)
      logListener = w.log().AddListener([this](const LogSink::Line& line) {
        *out << Line({{"t", Seconds(line.time)}, {"log", line.text}}) << '\n';
      });
    for (const auto& [key, value] : s.prefs)
      w.GetSystem<Preferences>().SetInt(key, value);
    if (options.mode) w.GetSystem<Preferences>().SetInt("Mode", *options.mode);
    if (beforeScene) beforeScene(w);
  };
  const size_t before = diagnostics.errors().size();
  world = StartRun(setup, diagnostics);
  if (!world) return BadInput(before);
  if (withBot) {
    if (!options.makeBot) {
      diagnostics.Error(s.bot ? s.file : "", s.bot ? "/bot" : "", "this program has no bot to play the run");
      return BadInput(diagnostics.errors().size() - 1);
    }
    bot = options.makeBot(*world);
  }
  return kScenarioRunning;
}

void ScenarioRunner::Impl::Spawn(const Step& step, const PathEvaluator& paths) {
  Diagnostics loading;
  std::shared_ptr<Template> tmpl = world->assets().LoadTemplate(step.spawnTemplate, loading);
  if (!tmpl) {
    const std::string why = loading.ok() ? "it did not load" : loading.errors().front().ToString();
    throw StepError(step.where + "/spawn", "the template '" + step.spawnTemplate + "' did not load: " + why);
  }
  Vec3 position = step.position;
  Quat rotation = FromEuler(step.rotation);
  if (!step.relativeTo.empty()) {
    SceneObject* frame = paths.FindObject(step.relativeTo);
    if (!frame)
      throw StepError(step.where + "/relativeTo", "no object '" + step.relativeTo + "' in the scene");
    position = frame->transform().position() + frame->transform().rotation() * position;
    rotation = frame->transform().rotation() * rotation;
  }
  SceneObject& spawned = world->Instantiate(*tmpl, position, rotation);
  if (!step.spawnName.empty()) spawned.SetName(step.spawnName);
}

// The steps due at the start of the next frame, then whether the run has reached `until`.
int ScenarioRunner::Impl::RunDueSteps() {
  const Scenario& s = *scenario;
  World& w = *world;
  const double now = w.time().time;
  const double eps = Epsilon();
  for (; next < s.steps.size() && s.steps[next].at <= now + eps; ++next) {
    const Step& step = s.steps[next];
    PathEvaluator paths(w, step.path.where);
    try {
      switch (step.action) {
        case Action::Call:
          paths.Call(step.path, step.hasArg, step.value, step.where + (step.hasArg ? "/arg" : ""));
          break;
        case Action::Set: {
          LoadContext ctx(w, diagnostics, s.file);
          ctx.resolveObject = [&paths](std::string_view path, std::string& error) -> SceneObject* {
            SceneObject* found = paths.FindObject(path);
            if (!found) error = "no object '" + std::string(path) + "' in the scene";
            return found;
          };
          auto at1 = ctx.At("steps");
          auto at2 = ctx.At(step.index);
          auto at3 = ctx.At("value");
          size_t errorsBefore = diagnostics.errors().size();
          paths.Write(step.path, step.value, ctx);
          if (diagnostics.errors().size() != errorsBefore) return BadInput(errorsBefore);
          break;
        }
        case Action::Read:
          for (const ScenarioPath& path : step.reads) {
            Json value = PathEvaluator(w, path.where).Read(path);
            Tidy(value);
            *out << Line({{"t", Seconds(now)}, {"path", path.text}, {"value", value}}) << '\n';
            ++reads;
          }
          break;
        case Action::Expect:
          for (const auto& [path, expected] : step.expects) {
            Json value = PathEvaluator(w, path.where).Read(path);
            Tidy(value);
            ++expects;
            if (!Matches(value, expected)) {
              ++failed;
              *out << Line({{"t", Seconds(now)},
                            {"path", path.text},
                            {"expected", expected},
                            {"value", value},
                            {"expect", "failed"},
                            {"where", s.file + ": " + path.where}})
                   << '\n';
            }
          }
          break;
        case Action::Input: {
          // Latched at the next frame's start and kept until set again, as a held button would be.
          InputSystem& input = w.GetSystem<InputSystem>();
          for (auto it = step.value.begin(); it != step.value.end(); ++it)
            input.SetScriptedValue(it.key(), it.value().is_boolean() ? (it.value().get<bool>() ? 1.0f : 0.0f)
                                                                     : it.value().get<float>());
          break;
        }
        case Action::Spawn:
          Spawn(step, paths);
          break;
      }
    } catch (const StepError& e) {
      size_t errorsBefore = diagnostics.errors().size();
      diagnostics.Error(s.file, e.where, fmt::format("at t={}: {}", Seconds(now).dump(), e.what()));
      return BadInput(errorsBefore);
    }
  }
  if (now + eps >= until) return Finish(failed ? kScenarioExpectFailed : kScenarioPassed);
  return kScenarioRunning;
}

ScenarioRunner::ScenarioRunner(ScenarioOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

ScenarioRunner::~ScenarioRunner() = default;

const Diagnostics& ScenarioRunner::diagnostics() const {
  return impl_->diagnostics;
}
World* ScenarioRunner::world() const {
  return impl_->world.get();
}
const ScenarioPlayer* ScenarioRunner::bot() const {
  return impl_->bot.get();
}

bool ScenarioRunner::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    impl_->diagnostics.Error(path, "", "cannot open the scenario file");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  fs::path base = fs::absolute(fs::path(path)).parent_path();
  return LoadText(text.str(), path, base.string());
}

bool ScenarioRunner::LoadText(std::string_view text, std::string fileName, std::string baseDir) {
  impl_->scenario.reset();
  Json j;
  try {
    j = Json::parse(text.begin(), text.end());
  } catch (const Json::parse_error& e) {
    // The library's message gives the line and column.
    impl_->diagnostics.Error(fileName, "", std::string("not valid JSON: ") + e.what());
    return false;
  }
  try {
    Scenario s = ParseScenario(j);
    s.file = std::move(fileName);
    s.baseDir = std::move(baseDir);
    impl_->scenario = std::move(s);
    return true;
  } catch (const StepError& e) {
    impl_->diagnostics.Error(fileName, e.where, e.what());
    return false;
  }
}

int ScenarioRunner::Begin(std::ostream& out, std::ostream& err,
                          const std::function<void(World&)>& beforeScene) {
  return impl_->Begin(out, err, beforeScene);
}

int ScenarioRunner::BeforeFrame() {
  Impl& im = *impl_;
  if (!im.running) return kScenarioBadInput;
  const int code = im.RunDueSteps();
  if (code == kScenarioRunning && im.bot) im.bot->BeforeStep();
  return code;
}

void ScenarioRunner::AfterFrame(double frameMs) {
  Impl& im = *impl_;
  if (!im.running) return;
  if (im.bot) im.bot->AfterStep(frameMs);
  ++im.frames;
}

int ScenarioRunner::End(std::string_view reason) {
  Impl& im = *impl_;
  if (!im.running) return kScenarioBadInput;
  if (!reason.empty()) {
    *im.out << Line({{"t", Seconds(im.world->time().time)}, {"error", std::string(reason)}}) << '\n';
    ++im.failed;
  }
  return im.Finish(im.failed ? kScenarioExpectFailed : kScenarioPassed);
}

bool ScenarioRunner::running() const {
  return impl_->running;
}

int ScenarioRunner::Run(std::ostream& out, std::ostream& err) {
  Impl& im = *impl_;
  int code = im.Begin(out, err, {});
  if (code != kScenarioRunning) return code;
  World& world = *im.world;
  const float frameStep = im.scenario->frameStep;
  // A time scale of 0 stops game time, so the frame count is capped to end a run that cannot reach
  // `until`.
  const int64_t frameCap = static_cast<int64_t>(std::ceil(im.until / frameStep)) * 100 + 1000;
  while (true) {
    code = im.RunDueSteps();
    if (code != kScenarioRunning) return code;
    if (im.frames >= frameCap) {
      const double now = world.time().time;
      out << Line({{"t", Seconds(now)},
                   {"error", fmt::format("game time stopped at {} s (time scale {}) before until ({} s)",
                                         Seconds(now).dump(), world.time().timeScale, im.until)}})
          << '\n';
      ++im.failed;
      return im.Finish(kScenarioExpectFailed);
    }
    if (!im.bot) {
      world.Step(frameStep);
    } else {
      // The bot's input goes in before the frame latches it; the frame's wall time is its cost.
      im.bot->BeforeStep();
      const auto start = std::chrono::steady_clock::now();
      world.Step(frameStep);
      const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
      im.bot->AfterStep(spent.count());
    }
    ++im.frames;
  }
}

int RunScenarioFile(const std::string& path, const ScenarioOptions& options, std::ostream& out,
                    std::ostream& err) {
  ScenarioRunner runner(options);
  runner.LoadFile(path);  // a file that did not load is reported by Run
  return runner.Run(out, err);
}

namespace {
// A JSON file whose "kind" is "scene" (a scenario has no kind).
bool IsSceneFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  Json j = Json::parse(in, nullptr, false);
  return j.is_object() && j.contains("kind") && j["kind"] == "scene";
}
}  // namespace

int RunSimCommand(const std::string& target, const ScenarioOptions& options, std::ostream& out,
                  std::ostream& err) {
  std::error_code ec;
  const bool isFile = !target.empty() && fs::is_regular_file(target, ec);
  if (!options.bot || (isFile && !IsSceneFile(target))) {
    if (target.empty()) {
      err << "wildfront sim: name a scenario file (or use --bot to play a scene)\n";
      return kScenarioBadInput;
    }
    return RunScenarioFile(target, options, out, err);
  }
  // A scene played by the bot: a scenario of its own, written here.
  Json scenario{{"scene", target.empty() ? std::string("Gameplay")
                          : isFile       ? fs::absolute(target, ec).string()
                                         : target},
                {"until", options.until.value_or(60.0)},
                {"bot", true}};
  ScenarioRunner runner(options);
  runner.LoadText(scenario.dump(), "--bot", fs::current_path(ec).string());
  return runner.Run(out, err);
}

}  // namespace wf
