// Field paths. Sections: parsing and checking | following a path through the world.
#include "platform/sim/detail/ScenarioPath.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/ads/AdSdk.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"
#include "platform/prefs/Preferences.h"

namespace wf::scenario {

namespace {

// Keeps empty pieces, so "a..b" gives "a", "", "b" and an empty text gives one empty piece. The
// result therefore has at least one element, which lets ParsePath take parts.front(), and
// ParsePath can see and refuse empty segments.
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

// The limit of eight digits means that std::stoul on an accepted segment cannot overflow. "12" is
// an index; "-1", an empty segment and "123456789" are not.
bool IsIndex(const std::string& segment) {
  return !segment.empty() && segment.size() < 9 &&
         std::all_of(segment.begin(), segment.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// True when `type` or a type derived from it describes the member: a path by base type
// (`all:Collider.radius`) may reach fields that only some derived types have.
template <class Has>
bool KnownOnTypeOrDerived(const TypeInfo& type, Has has) {
  // The type itself is tried before the walk over the whole registry. A true answer says only that
  // some type in the family has the member. The object met during the run may still lack it, so
  // PathEvaluator looks again on the actual type.
  if (has(type)) return true;
  for (const TypeInfo* other : TypeRegistry::Get().All())
    if (other != &type && other->IsA(type) && has(*other)) return true;
  return false;
}

// These names must match the keys that Read and ReadAds build. A key added only there is refused
// by CheckPath; a name added only here passes the check and then fails during the run.
constexpr const char* kSceneParts[] = {"name", "buildIndex"};
constexpr const char* kAdsParts[] = {"calls", "initialized", "consent", "onScreen", "banner"};

// The loop takes the enumerators to run from 0 to SetConsent without gaps. One added after
// SetConsent is not found until the bound here and in AdOperationNames is moved.
std::optional<AdOperation> AdOperationNamed(std::string_view name) {
  for (int i = 0; i <= static_cast<int>(AdOperation::SetConsent); ++i)
    if (ToString(static_cast<AdOperation>(i)) == name) return static_cast<AdOperation>(i);
  return std::nullopt;
}

std::string AdOperationNames() {
  std::string out;
  for (int i = 0; i <= static_cast<int>(AdOperation::SetConsent); ++i)
    out += (i ? ", " : "") + std::string(ToString(static_cast<AdOperation>(i)));
  return out;
}

// Taking the array by reference lets N be deduced, so one function serves both lists. The scene's
// parts give "name, buildIndex".
template <size_t N>
std::string Joined(const char* const (&parts)[N]) {
  std::string out;
  for (const char* part : parts)
    out += (out.empty() ? "" : ", ") + std::string(part);
  return out;
}

}  // namespace

// --- Parsing and checking ----------------------------------------------------------------------------

ScenarioPath ParsePath(const std::string& text, const std::string& where) {
  ScenarioPath path;
  path.text = text;
  path.where = where;
  // rfind with position 0 is a test for a prefix. Everything after "prefs." is the key, dots
  // included: "prefs.Best.Run" names the key "Best.Run" and is not split into segments.
  if (text == "prefs" || text.rfind("prefs.", 0) == 0) {
    path.root = ScenarioPath::Root::Prefs;
    path.prefsKey = text.size() > 6 ? text.substr(6) : "";
    if (path.prefsKey.empty()) throw StepError(where, "'prefs' needs a key, as in \"prefs.KEY\"");
    return path;
  }
  // "scene" alone leaves the segments empty and means the whole value, while
  // "ads.calls.SetConsent" gives "calls" and "SetConsent". A text such as "sceneX" matches neither
  // the name nor the name with its dot, and goes on to be read as a component type.
  for (auto [name, root] :
       {std::pair{"scene", ScenarioPath::Root::Scene}, {"ads", ScenarioPath::Root::Ads}}) {
    const std::string head = std::string(name) + ".";
    if (text != name && text.rfind(head, 0) != 0) continue;
    path.root = root;
    if (text != name) path.segments = Split(text.substr(head.size()), '.');
    for (const std::string& p : path.segments)
      if (p.empty()) throw StepError(where, "empty segment in \"" + text + "\"");
    return path;
  }
  // Only the first colon splits, and dots are split only after it, so an object's path may contain
  // dots. "Player/Gun:Weapon.ammo" gives the object path "Player/Gun" and the rest "Weapon.ammo".
  // Without a colon the root keeps its default and the whole text is type and fields.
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
  // Looking the type up now makes a misspelt one fail before the run. It also guarantees a
  // non-null type for every path that starts at a component, which CheckPath and Roots dereference
  // without a test.
  path.type = TypeRegistry::Get().Find(typeName);
  if (!path.type || !path.type->isComponent)
    throw StepError(where, "unknown component type '" + typeName + "' in \"" + text + "\"");
  path.segments.assign(parts.begin() + 1, parts.end());
  if (path.root == ScenarioPath::Root::Count && !path.segments.empty())
    throw StepError(where, "count:" + typeName + " takes no fields (it is the number of active instances)");
  return path;
}

// Checks what can be known without a world; a problem throws. A null result is not a failure: it
// means there is no operation whose argument could be checked yet. For fields only the first
// segment is tested, since what lies behind a reference depends on the objects in the running
// scene.
const OperationInfo* CheckPath(const ScenarioPath& path, bool isCall, const std::string& where) {
  if (path.root == ScenarioPath::Root::Prefs) {
    if (isCall) throw StepError(where, "prefs has no operations; use \"set\" to write a key");
    return nullptr;
  }
  if (path.root == ScenarioPath::Root::Count) {
    if (isCall) throw StepError(where, "count: paths can only be read");
    return nullptr;
  }
  if (path.root == ScenarioPath::Root::Scene || path.root == ScenarioPath::Root::Ads) {
    const bool scene = path.root == ScenarioPath::Root::Scene;
    if (isCall) throw StepError(where, std::string(scene ? "scene" : "ads") + " paths can only be read");
    if (path.segments.empty()) return nullptr;
    const std::string& first = path.segments[0];
    // A generic lambda, because the two arrays differ in length and so in type.
    auto known = [&](const auto& parts) {
      return std::any_of(std::begin(parts), std::end(parts), [&](const char* p) { return first == p; });
    };
    if (scene ? !known(kSceneParts) : !known(kAdsParts))
      throw StepError(where, fmt::format("{} has no '{}' (it has: {})", scene ? "scene" : "ads", first,
                                         scene ? Joined(kSceneParts) : Joined(kAdsParts)));
    // After "calls" only an operation's name passes, so "ads.calls.0" is refused here, while
    // "ads.calls" alone reads the whole list.
    if (!scene && first == "calls" && path.segments.size() > 1 && !AdOperationNamed(path.segments[1]))
      throw StepError(where, "the ad SDK has no operation '" + path.segments[1] +
                                 "' (operations: " + AdOperationNames() + ")");
    return nullptr;
  }
  const TypeInfo& type = *path.type;
  if (isCall) {
    if (path.segments.empty())
      throw StepError(where, "a call needs an operation: \"" + path.text + ".Operation\" (operations of " +
                                 type.name + ": " + type.OperationNames() + ")");
    // With more segments, as in "SimProbe.partner.Play", the operation belongs to an object
    // reached only during the run. Such a call falls through to the field check on "partner", and
    // PathEvaluator::Call looks for "Play".
    if (path.segments.size() == 1) {
      const std::string& name = path.segments[0];
      if (!KnownOnTypeOrDerived(type, [&](const TypeInfo& t) { return t.FindOperation(name) != nullptr; }))
        throw StepError(where, type.name + " has no operation '" + name +
                                   "' (operations: " + type.OperationNames() + ")");
      // Null when only a derived type has the operation, which passed the test above.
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

// Used twice: by ParseStep to find a wrong argument before the run, and by PathEvaluator::Call for
// the value it passes on. `present` tells a missing argument from a JSON null. An operation
// without an argument refuses even a null that was given.
Arg ArgFor(const OperationInfo& op, const std::string& opName, bool present, const Json& j,
           const std::string& where) {
  // Builds the error and leaves the throw to the caller, so each case visibly ends there.
  auto wrong = [&](const char* expected) {
    return StepError(where,
                     opName + " takes " + expected + ", got " + (present ? DescribeJson(j) : "no argument"));
  };
  switch (op.arg) {
    case ArgKind::None:
      if (present) throw StepError(where, opName + " takes no argument, got " + DescribeJson(j));
      return {};
    case ArgKind::Int:
      if (!present || !j.is_number_integer()) throw wrong("an integer");
      return Arg(j.get<int>());
    // A whole number is accepted for a float, but a float is refused for an integer: 3 suits both
    // kinds, 3.0 only this one.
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

// --- Following a path through the world -------------------------------------------------------------

void Tidy(Json& j) {
  // Shortens numbers that began as floats. 0.1f widened to double prints as 0.10000000149011612;
  // formatted as a float it is "0.1", and parsing that gives the double 0.1. Arrays and objects
  // are walked to their leaves, and other kinds stay as they are.
  if (j.is_number_float()) {
    double d = j.get<double>();
    float f = static_cast<float>(d);
    // A double that is not exactly a float is left alone, so no precision is lost. Infinities
    // equal their own cast, hence the separate finite test.
    if (std::isfinite(d) && static_cast<double>(f) == d)
      j = std::strtod(fmt::format("{}", f).c_str(), nullptr);
  } else if (j.is_array() || j.is_object()) {
    for (auto& e : j)
      Tidy(e);
  }
}

// The components the path starts from, in find order.
std::vector<Object*> PathEvaluator::Roots(const ScenarioPath& path) const {
  // What an empty result means depends on the root: a named object or a first match that is
  // missing throws, so Read may take front() there, while "all:" and "count:" can give an empty
  // list.
  std::vector<Object*> out;
  auto matches = [&](Component& c) {
    const TypeInfo* t = c.Type();
    return t && t->IsA(*path.type);
  };
  if (path.root == ScenarioPath::Root::Named) {
    SceneObject* object = FindObject(path.objectPath);
    if (!object) throw StepError(where_, "no object '" + path.objectPath + "' in the scene");
    // One component per named object: the search stops at the first match. The object's active
    // state is not tested, so a scenario can reach something that is switched off.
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
    // Only the object's activity counts, so a disabled component on an active object is included.
    // There is no stop after a match for "all:" and "count:", so an object with two matching
    // components appears twice.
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
SceneObject* PathEvaluator::FindObject(std::string_view path) const {
  if (SceneObject* found = world_.Find(path)) return found;
  // Two separate passes, so an object with this exact path is preferred to an earlier one that
  // merely has it as its name.
  for (SceneObject* o : world_.AllObjects())
    if (o->Path() == path) return o;
  for (SceneObject* o : world_.AllObjects())
    if (o->name() == path) return o;
  return nullptr;
}

Json PathEvaluator::Read(const ScenarioPath& path) const {
  if (path.root == ScenarioPath::Root::Prefs) return world_.GetSystem<Preferences>().GetInt(path.prefsKey);
  if (path.root == ScenarioPath::Root::Scene) {
    // The scene is presented as a small JSON object, so ReadJson can follow "scene.name" like any
    // other value and "scene" alone yields both parts.
    const Scene& scene = world_.activeScene();
    return ReadJson(Json{{"name", scene.name()}, {"buildIndex", scene.buildIndex()}}, path.segments, 0);
  }
  if (path.root == ScenarioPath::Root::Ads) return ReadAds(path.segments);
  std::vector<Object*> roots = Roots(path);
  if (path.root == ScenarioPath::Root::Count) return roots.size();
  // The result is an array even for one match or none. The forms without "all:" give the bare
  // value instead.
  if (path.root == ScenarioPath::Root::All) {
    Json out = Json::array();
    for (Object* root : roots)
      out.push_back(ReadObject(root, path.segments, 0));
    return out;
  }
  return ReadObject(roots.front(), path.segments, 0);
}

// The ad SDK as a value: "calls" lists every call in order ("SetConsent(true)"), and "calls.NAME"
// counts the calls of one operation.
Json PathEvaluator::ReadAds(const std::vector<std::string>& segs) const {
  const AdSdk& sdk = world_.GetSystem<AdSdk>();
  // The count is a plain number, so a segment after the operation's name fails in ReadJson.
  // Without an operation's name the full value is built below and followed from its first segment.
  if (segs.size() >= 2 && segs[0] == "calls")
    if (std::optional<AdOperation> operation = AdOperationNamed(segs[1]))
      return ReadJson(sdk.CallCount(*operation), segs, 2);
  Json calls = Json::array();
  for (const AdCall& call : sdk.calls())
    calls.push_back(std::string(ToString(call.operation)) +
                    (call.argument.empty() ? "" : "(" + call.argument + ")"));
  const AdOnScreen* shown = sdk.adOnScreen();
  Json onScreen = !shown                                          ? Json(nullptr)
                  : shown->kind == AdOnScreen::Kind::Interstitial ? Json("interstitial")
                                                                  : Json("rewarded video");
  // Null stands for no answer, which keeps it apart from a consent of false.
  Json consent = sdk.consent() ? Json(*sdk.consent()) : Json(nullptr);
  return ReadJson(Json{{"calls", calls},
                       {"initialized", sdk.initialized()},
                       {"consent", consent},
                       {"onScreen", onScreen},
                       {"banner", sdk.banner().has_value()}},
                  segs, 0);
}

// A preference goes straight to the store. Any other path is written on each root, so "all:" sets
// the field on every active match, and does nothing when there is none. `segments` must not be
// empty, which ParseStep makes sure of for set steps.
void PathEvaluator::Write(const ScenarioPath& path, const Json& value, LoadContext& ctx) const {
  if (path.root == ScenarioPath::Root::Prefs) {
    world_.GetSystem<Preferences>().SetInt(path.prefsKey, value.get<int32_t>());
    return;
  }
  for (Object* root : Roots(path))
    WriteObject(root, path.segments, 0, value, ctx);
}

// Invokes the operation named by the last segment on every object the rest of the path reaches.
void PathEvaluator::Call(const ScenarioPath& path, bool hasArg, const Json& arg,
                         const std::string& argWhere) const {
  // Needs at least one segment, which CheckPath demands of every call. For "SimProbe.partner.Play"
  // the lead is "partner" and the name "Play".
  std::vector<std::string> lead(path.segments.begin(), path.segments.end() - 1);
  const std::string& name = path.segments.back();
  // All targets are gathered before the first call, so an operation that changes a list on the
  // path does not change which objects are called.
  std::vector<Object*> targets;
  for (Object* root : Roots(path))
    CollectObjects(root, lead, 0, targets);
  for (Object* target : targets) {
    // CollectObjects passes an empty reference on as null, and here it becomes an error that names
    // the operation. Targets before it have already been called by then.
    if (!target) throw StepError(where_, "the reference before '" + name + "' is empty");
    const TypeInfo* type = target->Type();
    // Looked up on the object's actual type, not the path's, so operations that only a derived
    // type has are found.
    const OperationInfo* op = type ? type->FindOperation(name) : nullptr;
    if (!op)
      throw StepError(where_, (type ? type->name : std::string("this object")) + " has no operation '" +
                                  name + "' (operations: " + (type ? type->OperationNames() : "none") + ")");
    // Converted anew for each target, because objects of different types may have operations of
    // the same name that take different arguments.
    Arg value = ArgFor(*op, name, hasArg, arg, argWhere);
    op->invoke(*target, value);
  }
}

// Null covers both an undescribed type and an unknown name. The callers then try the segment as a
// component through ComponentOn before they report it.
const FieldInfo* PathEvaluator::FieldOf(const Object& object, const std::string& segment) const {
  const TypeInfo* type = object.Type();
  return type ? type->FindField(segment) : nullptr;
}

// After an object, `transform` is its Transform and a component type name picks its first component
// of that type (`SimProbe.partner.object.Health.hitPoints`).
Object* PathEvaluator::ComponentOn(Object& object, const std::string& typeName) const {
  auto* so = dynamic_cast<SceneObject*>(&object);
  if (so && typeName == "transform") return &so->transform();
  const TypeInfo* wanted = TypeRegistry::Get().Find(typeName);
  // Null means the segment is no component lookup at all, and the caller reports an unknown field.
  // A real component type that this object lacks throws below with a clearer message.
  if (!so || !wanted || !wanted->isComponent) return nullptr;
  for (const auto& c : so->components())
    if (const TypeInfo* t = c->Type(); t && t->IsA(*wanted)) return c.get();
  throw StepError(where_, "object '" + so->Path() + "' has no " + typeName + " component");
}

// Throws on either path. Callers rely on that: after it they use `field` without testing for null
// again.
void PathEvaluator::Unknown(const Object& object, const std::string& segment) const {
  const TypeInfo* type = object.Type();
  if (!type) throw StepError(where_, "'" + segment + "': this object's type is not described");
  throw StepError(where_,
                  type->name + " has no field '" + segment + "' (fields: " + type->FieldNames(true) + ")");
}

Json PathEvaluator::ReadObject(Object* object, const std::vector<std::string>& segs, size_t i) const {
  // Also ends early at an empty reference: "SimProbe.partner.hitPoints" reads null when there is
  // no partner, whereas WriteObject throws in that case.
  if (i == segs.size() || !object) return detail::WriteObjectName(object);  // absent references read null
  const std::string& seg = segs[i];
  const FieldInfo* field = FieldOf(*object, seg);
  if (!field) {
    // Tried only after the fields, so a field that has the same name as a component type wins.
    if (Object* c = ComponentOn(*object, seg)) return ReadObject(c, segs, i + 1);
    Unknown(*object, seg);
  }
  // A field with `targets` refers to other objects and is followed as objects, so the path can go
  // on into their fields. Other fields become JSON and are followed by ReadJson.
  if (field->targets) {
    std::vector<Object*> targets;
    field->targets(object, targets);
    // An empty single reference becomes null, which the next ReadObject turns into its final
    // answer.
    if (!field->isList) return ReadObject(targets.empty() ? nullptr : targets[0], segs, i + 1);
    return ReadList(targets, segs, i + 1);
  }
  return ReadJson(field->write(object), segs, i + 1);
}

// Reads the rest of a path from a list of objects. "count" gives its length, an index picks one
// element, and anything else is applied to every element and gives an array. When the path ends at
// the list, that array holds what ReadObject gives for each object itself.
Json PathEvaluator::ReadList(const std::vector<Object*>& list, const std::vector<std::string>& segs,
                             size_t i) const {
  if (i < segs.size() && segs[i] == "count") return ReadJson(list.size(), segs, i + 1);
  if (i < segs.size() && IsIndex(segs[i])) {
    size_t index = std::stoul(segs[i]);
    // An index past the end is an error, unlike an empty reference, which reads null.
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

// Takes its value by copy and narrows it one segment at a time. For {"pos": [4, 5]} the segments
// "pos" and "1" give 5, and "pos" and "count" give 2.
Json PathEvaluator::ReadJson(Json value, const std::vector<std::string>& segs, size_t i) const {
  for (; i < segs.size(); ++i) {
    const std::string& seg = segs[i];
    // A real key is tested first, so an object that has its own "count" yields that and not its
    // size.
    if (value.is_object() && value.contains(seg)) {
      // The part is copied into a temporary first, because it lives inside the value that the
      // assignment replaces.
      value = Json(value[seg]);
    } else if (seg == "count" && (value.is_array() || value.is_object())) {
      value = value.size();
    } else if (value.is_array() && IsIndex(seg)) {
      size_t index = std::stoul(seg);
      if (index >= value.size())
        throw StepError(where_, fmt::format("index {} is past the end of a list of {}", index, value.size()));
      value = Json(value[index]);
    } else {
      throw StepError(where_, "'" + seg + "' does not name a part of the value " + value.dump());
    }
  }
  return value;
}

// Follows the path like ReadObject, but must end at one writable field. `i` must be below the
// number of segments; each recursive call below tests that first, and the first call relies on
// ParseStep.
void PathEvaluator::WriteObject(Object* object, const std::vector<std::string>& segs, size_t i,
                                const Json& value, LoadContext& ctx) const {
  const std::string& seg = segs[i];
  if (!object) throw StepError(where_, "the reference before '" + seg + "' is empty");
  const FieldInfo* field = FieldOf(*object, seg);
  if (!field) {
    // A component can be passed through but not replaced, so a path that ends at one is reported
    // as an unknown field.
    if (Object* c = ComponentOn(*object, seg); c && i + 1 < segs.size())
      return WriteObject(c, segs, i + 1, value, ctx);
    Unknown(*object, seg);
  }
  const bool last = i + 1 == segs.size();
  // When the reference field is the last segment, the reference itself is written, and it is not
  // followed.
  if (!last && field->targets) {
    std::vector<Object*> targets;
    field->targets(object, targets);
    if (!field->isList) return WriteObject(targets.empty() ? nullptr : targets[0], segs, i + 1, value, ctx);
    // Reading spreads over a whole list, but writing asks for one element by index.
    if (!IsIndex(segs[i + 1]))
      throw StepError(where_, "after the list '" + seg + "' give an element index to write");
    size_t index = std::stoul(segs[i + 1]);
    // The second test refuses a path that ends at the element: a field of "attackers.0" can be
    // written, the list's entry cannot.
    if (index >= targets.size() || i + 2 >= segs.size())
      throw StepError(
          where_, fmt::format("cannot write element {} of '{}' (a list of {})", index, seg, targets.size()));
    return WriteObject(targets[index], segs, i + 2, value, ctx);
  }
  // Tested only after references have been followed, so a read-only reference may still lead to a
  // writable field on another object.
  if (field->readOnly || !field->read)
    throw StepError(where_, "field '" + seg + "' of " + object->Type()->name + " is read-only");
  if (last) {
    field->read(object, value, ctx);
    return;
  }
  // Part of a struct, list or vector: write the whole value with that part replaced.
  Json whole = field->write(object);
  // Points into `whole`, so the assignment after the loop changes only that part. If the field
  // reads as [1, 2, 3], the segment "1" and the value 5 give [1, 5, 3].
  Json* slot = &whole;
  for (size_t k = i + 1; k < segs.size(); ++k) {
    // Testing contains() first matters, because operator[] on a missing key would add it instead
    // of reporting the mistake.
    if (slot->is_object() && slot->contains(segs[k]))
      slot = &(*slot)[segs[k]];
    else if (slot->is_array() && IsIndex(segs[k]) && std::stoul(segs[k]) < slot->size())
      slot = &(*slot)[std::stoul(segs[k])];
    else
      throw StepError(where_, "'" + segs[k] + "' does not name a part of the value " + slot->dump());
  }
  *slot = value;
  // The changed copy goes back through the same reader as a whole write. Until here the object is
  // untouched, so a wrong part name leaves it as it was.
  field->read(object, whole, ctx);
}

// Gathers the objects that a call's leading segments reach, by the same steps as ReadObject. Null
// is added for an empty reference, so that Call can report it instead of skipping it.
void PathEvaluator::CollectObjects(Object* object, const std::vector<std::string>& segs, size_t i,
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
  // A plain value has no operations, so the path cannot pass through one on the way to a call.
  if (!field->targets) throw StepError(where_, "'" + seg + "' is a value, not an object with operations");
  std::vector<Object*> targets;
  field->targets(object, targets);
  if (!field->isList) return CollectObjects(targets.empty() ? nullptr : targets[0], segs, i + 1, out);
  if (i + 1 < segs.size() && IsIndex(segs[i + 1])) {
    size_t index = std::stoul(segs[i + 1]);
    if (index >= targets.size())
      throw StepError(where_, fmt::format("index {} is past the end of a list of {}", index, targets.size()));
    // Two segments are used up here, the list's name and the index.
    return CollectObjects(targets[index], segs, i + 2, out);
  }
  // Without an index the rest of the path applies to every element. An empty list adds no target,
  // so the call does nothing, while an empty single reference is an error.
  for (Object* e : targets)
    CollectObjects(e, segs, i + 1, out);
}

}  // namespace wf::scenario
