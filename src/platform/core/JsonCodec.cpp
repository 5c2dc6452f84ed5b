// The JSON codecs: values of described types read from and written to JSON.
//
// Sections: messages | scalar codecs | values by their ValueType | fields | custom codecs | references |
// templates and assets | event lists | structs and enums
#include "platform/core/JsonCodec.h"

#include <climits>
#include <unordered_map>

#include "platform/core/Asset.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {

// --- Messages ----------------------------------------------------------------------------------------

std::string DescribeJson(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
      return "the number " + value.dump();
    case Json::value_t::string: {
      // The dumped form has its quotes and escapes, so the limit of 60 counts those bytes too, not
      // just the characters of the value.
      std::string s = value.dump();
      if (s.size() > 60) {
        // Cut before a character, never inside one: the message must stay UTF-8.
        size_t cut = 57;
        // If "é" fills bytes 56 and 57, s[57] is a continuation byte and cut steps back to 56, the
        // lead byte, so the whole character is dropped.
        while (cut > 1 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
          --cut;
        // The cut removed the closing quote, so it is put back after the dots.
        s = s.substr(0, cut) + "...\"";
      }
      return s;
    }
    case Json::value_t::array:
      return "an array of " + std::to_string(value.size());
    case Json::value_t::object:
      return "an object";
    default:
      return "an unreadable value";
  }
}

// --- Scalar codecs -------------------------------------------------------------------------------

bool Codec<int>::Read(const Json& j, int& v, LoadContext& ctx) {
  // Unsigned numbers go first because is_number_integer is true for them as well, and a value
  // above the int64_t range would not survive get<int64_t>. A float such as 3.0 matches neither
  // branch and is rejected, even though it is whole.
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT_MAX))
      return ctx.Error("expected a 32-bit integer, got " + DescribeJson(j) + " (too large)"), false;
    v = static_cast<int>(u);
    return true;
  }
  if (j.is_number_integer()) {
    int64_t i = j.get<int64_t>();
    if (i < INT_MIN || i > INT_MAX)
      return ctx.Error("expected a 32-bit integer, got " + DescribeJson(j) + " (out of range)"), false;
    v = static_cast<int>(i);
    return true;
  }
  return ctx.Error("expected an integer, got " + DescribeJson(j)), false;
}

namespace {
// Gives 0 to 15, or -1 for a character that is not a hex digit; callers must test for that before
// combining digits.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Accepts a hex string or an array of numbers. Channels gather in a local array that starts at 1,
// so a missing alpha means opaque, and v is written only once every channel has been accepted.
bool Codec<Color>::Read(const Json& j, Color& v, LoadContext& ctx) {
  static const char* kExpected = "a colour: [r, g, b] or [r, g, b, a] with channels 0..1, or \"#rrggbb[aa]\"";
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
      return ctx.Error(std::string("expected ") + kExpected + ", got " + DescribeJson(j)), false;
    float channels[4] = {1, 1, 1, 1};
    // Each step reads one digit pair after the '#'. "#ff8000" has size 7, so i takes 0, 2 and 4:
    // 255/255 = 1, 128/255 = about 0.502, and 0. With size 9, i also reaches 6 and fills the alpha
    // in channels[3].
    for (size_t i = 0; i + 1 < s.size(); i += 2) {
      int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
      if (hi < 0 || lo < 0)
        return ctx.Error(std::string("expected ") + kExpected + ", got " + DescribeJson(j)), false;
      channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    v = Color{channels[0], channels[1], channels[2], channels[3]};
    return true;
  }
  if (!j.is_array() || (j.size() != 3 && j.size() != 4))
    return ctx.Error(std::string("expected ") + kExpected + ", got " + DescribeJson(j)), false;
  float channels[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number()) {
      auto at = ctx.At(i);
      return ctx.Error("expected a colour channel 0..1, got " + DescribeJson(j[i])), false;
    }
    float c = j[i].get<float>();
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected as well.
    if (!(c >= 0 && c <= 1)) {
      auto at = ctx.At(i);
      return ctx.Error("expected a colour channel 0..1, got " + DescribeJson(j[i]) +
                       " (write 0..255 colours as \"#rrggbb\")"),
             false;
    }
    channels[i] = c;
  }
  v = Color{channels[0], channels[1], channels[2], channels[3]};
  return true;
}

// --- Values by their ValueType -----------------------------------------------------------------------

namespace detail {

namespace {

// A static inside a function is built on the first call, so a registration that runs during static
// initialisation finds the map ready, whatever order the source files are initialised in.
std::unordered_map<std::type_index, CustomCodec>& CustomCodecs() {
  static std::unordered_map<std::type_index, CustomCodec> codecs;  // filled during static initialisation
  return codecs;
}

// Null when the type has no codec. The pointer refers to the map's own element, which stays in
// place when later registrations make the map grow.
const CustomCodec* FindCustomCodec(const ValueType& type) {
  auto it = CustomCodecs().find(std::type_index(*type.type));
  return it == CustomCodecs().end() ? nullptr : &it->second;
}

// Decides from the type alone whether a value can name objects. A list answers for its element
// type, through as many levels as it is nested. Structs, event lists, templates and custom values
// answer false, so FieldTargets returns no collector for them.
bool HasTargets(const ValueType& type) {
  using Kind = ValueType::Kind;
  switch (type.kind) {
    case Kind::ObjectRef:
    case Kind::ComponentRef:
    case Kind::Asset:
      return true;
    case Kind::List:
      return HasTargets(*type.element);
    default:
      return false;
  }
}

// Meant for types that HasTargets accepts, since anything that is not a list goes straight to
// type.target. Nested lists are flattened into out in order, and the result of target is added
// without a null check.
void CollectTargets(const ValueType& type, const void* value, std::vector<Object*>& out) {
  if (type.kind == ValueType::Kind::List) {
    for (size_t i = 0, n = type.size(value); i < n; ++i)
      CollectTargets(*type.element, type.atConst(value, i), out);
    return;
  }
  out.push_back(type.target(value));
}

}  // namespace

// Registering the same type again replaces the earlier codec.
void RegisterCustomCodec(std::type_index type, CustomCodec codec) {
  CustomCodecs()[type] = codec;
}

// Names the type for messages and reads. Lists recurse, so a list of lists of templates is "list
// of list of template". The "?" after the switch is reached only by a kind that has no case.
std::string ValueTypeName(const ValueType& type) {
  using Kind = ValueType::Kind;
  switch (type.kind) {
    case Kind::Bool:
      return Codec<bool>::Name();
    case Kind::Int:
      return Codec<int>::Name();
    case Kind::Float:
      return Codec<float>::Name();
    case Kind::String:
      return Codec<std::string>::Name();
    case Kind::Vec2:
      return Codec<Vec2>::Name();
    case Kind::Vec3:
      return Codec<Vec3>::Name();
    case Kind::Vec4:
      return Codec<Vec4>::Name();
    case Kind::Quat:
      return Codec<Quat>::Name();
    case Kind::Color:
      return Codec<Color>::Name();
    case Kind::Enum:
    case Kind::Struct:
      return TypeNameOf(*type.type);
    case Kind::ObjectRef:
      return "SceneObject reference";
    case Kind::ComponentRef:
      return TypeNameOf(*type.type) + " reference";
    case Kind::Template:
      return "template";
    case Kind::Asset:
      return TypeNameOf(*type.type) + " asset";
    case Kind::EventList:
      return "event list";
    case Kind::List:
      return "list of " + ValueTypeName(*type.element);
    case Kind::Custom:
      return type.customName;
  }
  return "?";
}

// Dispatches on the kind and reads j into the memory at value. The casts from void* are unchecked,
// so value must point at a live object of exactly the C++ type that `type` describes. Lists call
// back into this function for their elements, and structs come back to it through their field
// readers.
bool ReadValue(const ValueType& type, const Json& j, void* value, LoadContext& ctx) {
  using Kind = ValueType::Kind;
  switch (type.kind) {
    case Kind::Bool:
      return Codec<bool>::Read(j, *static_cast<bool*>(value), ctx);
    case Kind::Int:
      return Codec<int>::Read(j, *static_cast<int*>(value), ctx);
    case Kind::Float:
      return Codec<float>::Read(j, *static_cast<float*>(value), ctx);
    case Kind::String:
      return Codec<std::string>::Read(j, *static_cast<std::string*>(value), ctx);
    case Kind::Vec2:
      return Codec<Vec2>::Read(j, *static_cast<Vec2*>(value), ctx);
    case Kind::Vec3:
      return Codec<Vec3>::Read(j, *static_cast<Vec3*>(value), ctx);
    case Kind::Vec4:
      return Codec<Vec4>::Read(j, *static_cast<Vec4*>(value), ctx);
    case Kind::Quat:
      return Codec<Quat>::Read(j, *static_cast<Quat*>(value), ctx);
    case Kind::Color:
      return Codec<Color>::Read(j, *static_cast<Color*>(value), ctx);
    case Kind::Enum: {
      int number = 0;
      // The enum's C++ type is unknown here, so the number is read into an int and stored through
      // setInt. A failed read leaves the field alone.
      if (!ReadEnum(j, ctx, *type.type, number)) return false;
      type.setInt(value, number);
      return true;
    }
    case Kind::ObjectRef: {
      SceneObject* object = nullptr;
      if (!ReadObjectRef(j, ctx, object)) return false;
      *static_cast<Ref<SceneObject>*>(value) = object;
      return true;
    }
    case Kind::ComponentRef: {
      Object* found = nullptr;
      auto pick = [&type](SceneObject& object) -> Object* { return type.pick(object); };
      // The null type name makes ReadComponentRef look the name up itself, and only when it has an
      // error to report. A JSON null succeeds with found still null, which clears the reference
      // below.
      if (!ReadComponentRef(j, ctx, *type.type, nullptr, pick, found)) return false;
      type.setComponent(value, static_cast<Component*>(found));
      return true;
    }
    case Kind::Template:
      return ReadTemplate(j, ctx, *static_cast<std::shared_ptr<Template>*>(value));
    case Kind::Asset: {
      // Read through a local pointer: ReadAsset clears its output first, and the field must keep
      // its asset if the load fails.
      std::shared_ptr<Asset> asset;
      if (!ReadAsset(j, ctx, *type.type, asset)) return false;
      type.setAsset(value, std::move(asset));
      return true;
    }
    case Kind::EventList:
      return ReadEventList(j, ctx, *static_cast<EventList*>(value));
    case Kind::Struct:
      return ReadStruct(j, ctx, *type.type, value);
    case Kind::List: {
      if (!j.is_array()) return ctx.Error("expected an array, got " + DescribeJson(j)), false;
      // Read into a separate list: a list with one bad entry leaves the field as it was.
      std::unique_ptr<void, void (*)(void*)> read(type.newList(j.size()), type.deleteList);
      // ReadValue stands before `&& ok`, so the remaining entries are still read after a failure.
      // For a list of ints, [1, "x", 2, "y"] reports both entry 1 and entry 3 in one load.
      bool ok = true;
      for (size_t i = 0; i < j.size(); ++i) {
        auto at = ctx.At(i);
        ok = ReadValue(*type.element, j[i], type.at(read.get(), i), ctx) && ok;
      }
      if (ok) type.assignList(value, read.get());
      return ok;
    }
    case Kind::Custom:
      if (const CustomCodec* codec = FindCustomCodec(type)) return codec->read(j, value, ctx);
      return ctx.Error(std::string("no JSON codec is registered for ") + type.customName), false;
  }
  return false;
}

// The counterpart of ReadValue, with the same demand on the pointer. References become paths, and
// empty ones become null, which is the form the readers accept.
Json WriteValue(const ValueType& type, const void* value) {
  using Kind = ValueType::Kind;
  switch (type.kind) {
    case Kind::Bool:
      return Codec<bool>::Write(*static_cast<const bool*>(value));
    case Kind::Int:
      return Codec<int>::Write(*static_cast<const int*>(value));
    case Kind::Float:
      return Codec<float>::Write(*static_cast<const float*>(value));
    case Kind::String:
      return Codec<std::string>::Write(*static_cast<const std::string*>(value));
    case Kind::Vec2:
      return Codec<Vec2>::Write(*static_cast<const Vec2*>(value));
    case Kind::Vec3:
      return Codec<Vec3>::Write(*static_cast<const Vec3*>(value));
    case Kind::Vec4:
      return Codec<Vec4>::Write(*static_cast<const Vec4*>(value));
    case Kind::Quat:
      return Codec<Quat>::Write(*static_cast<const Quat*>(value));
    case Kind::Color:
      return Codec<Color>::Write(*static_cast<const Color*>(value));
    case Kind::Enum:
      return WriteEnum(*type.type, type.getInt(value));
    case Kind::ObjectRef:
    case Kind::ComponentRef:
      return WriteObjectName(type.target(value));
    case Kind::Template: {
      const auto& tmpl = *static_cast<const std::shared_ptr<Template>*>(value);
      return tmpl ? Json(tmpl->path()) : Json(nullptr);
    }
    case Kind::Asset: {
      // dynamic_cast of a null pointer gives null, so an empty asset field needs no test of its
      // own and is written as null.
      const auto* asset = dynamic_cast<const Asset*>(type.target(value));
      return asset ? Json(asset->path()) : Json(nullptr);
    }
    case Kind::EventList:
      return WriteEventList(*static_cast<const EventList*>(value));
    case Kind::Struct:
      return WriteStruct(*type.type, value);
    case Kind::List: {
      // Starts as an array so that an empty list is written as [] and not as null.
      Json out = Json::array();
      for (size_t i = 0, n = type.size(value); i < n; ++i)
        out.push_back(WriteValue(*type.element, type.atConst(value, i)));
      return out;
    }
    case Kind::Custom:
      if (const CustomCodec* codec = FindCustomCodec(type)) return codec->write(value);
      return nullptr;
  }
  return nullptr;
}

// --- Fields ------------------------------------------------------------------------------------------

std::function<bool(void*, const Json&, LoadContext&)> FieldReader(const ValueType& type, FieldAccess access) {
  // Captures `type` by reference, so the ValueType must outlive the returned function. The access
  // function is moved in and lends the field's address to the callback for the length of the call.
  return [&type, access = std::move(access)](void* instance, const Json& j, LoadContext& ctx) {
    struct Read {
      const ValueType& type;
      const Json& j;
      LoadContext& ctx;
    } read{type, j, ctx};
    // One pointer captured: the callback stays inside std::function's own storage, no allocation.
    return access(instance, [&read](void* value) { return ReadValue(read.type, read.j, value, read.ctx); });
  };
}

std::function<Json(const void*)> FieldWriter(const ValueType& type, ConstFieldAccess access) {
  return [&type, access = std::move(access)](const void* instance) {
    // Stays null if access returns without calling back.
    Json out;
    access(instance, [&](const void* value) { out = WriteValue(type, value); });
    return out;
  };
}

std::function<void(const void*, std::vector<Object*>&)> FieldTargets(const ValueType& type,
                                                                     ConstFieldAccess access) {
  // An empty function tells the caller that the field holds no references; it must be tested
  // before it is called, since calling an empty std::function throws.
  if (!HasTargets(type)) return {};
  return [&type, access = std::move(access)](const void* instance, std::vector<Object*>& out) {
    access(instance, [&](const void* value) { CollectTargets(type, value, out); });
  };
}

// The array must have exactly `count` entries, and `out` must have room for as many. `what`
// completes the sentence "expected ..." in the message.
bool ReadFloats(const Json& j, LoadContext& ctx, float* out, size_t count, const char* what) {
  if (!j.is_array() || j.size() != count)
    return ctx.Error(std::string("expected ") + what + ", got " + DescribeJson(j)), false;
  // All entries are checked before the first one is stored, so a bad entry leaves out untouched,
  // not half overwritten.
  for (size_t i = 0; i < count; ++i)
    if (!j[i].is_number()) {
      auto at = ctx.At(i);
      return ctx.Error("expected a number, got " + DescribeJson(j[i])), false;
    }
  for (size_t i = 0; i < count; ++i)
    out[i] = j[i].get<float>();
  return true;
}

// --- References ------------------------------------------------------------------------------------

bool ReadObjectRef(const Json& j, LoadContext& ctx, SceneObject*& out) {
  // JSON null is a valid reference to nothing: the result is true with out null. A caller that
  // needs an object must therefore test out as well as the result, as ReadEventList does.
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string())
    return ctx.Error("expected an object path such as \"Parent/Child\" or null, got " + DescribeJson(j)),
           false;
  // Some contexts have no resolver, and paths are refused there. Null was already accepted above,
  // so it works in those files too.
  if (!ctx.resolveObject) return ctx.Error("object references cannot be used in this file"), false;
  std::string error;
  out = ctx.resolveObject(j.get<std::string>(), error);
  if (!out) return ctx.Error(error), false;
  return true;
}

// Finds the object by its path, then lets `pick` choose the component on it. A null reference
// succeeds without calling pick. `typeName` may be null; the name is then derived from `type`.
bool ReadComponentRef(const Json& j, LoadContext& ctx, const std::type_info& type, const char* typeName,
                      const std::function<Object*(SceneObject&)>& pick, Object*& out) {
  out = nullptr;
  SceneObject* object = nullptr;
  if (!ReadObjectRef(j, ctx, object)) return false;
  if (!object) return true;
  out = pick(*object);
  if (!out) {
    std::string name = typeName ? typeName : TypeNameOf(type);
    return ctx.Error("object '" + object->Path() + "' has no " + name + " component"), false;
  }
  return true;
}

// A component is written as the path of its object, without its type. That is enough for a typed
// field, where ReadComponentRef picks the component again by the field's type; WriteEventList has
// to add the type itself.
Json WriteObjectName(const Object* object) {
  if (!object) return nullptr;
  if (auto* so = dynamic_cast<const SceneObject*>(object)) return so->Path();
  if (auto* c = dynamic_cast<const Component*>(object)) return c->object().Path();
  if (auto* a = dynamic_cast<const Asset*>(object)) return a->path();
  return nullptr;
}

// --- Templates and assets --------------------------------------------------------------------------

bool ReadTemplate(const Json& j, LoadContext& ctx, std::shared_ptr<Template>& out) {
  // Cleared before any check, so both a JSON null and a failure leave out empty.
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string())
    return ctx.Error("expected a template path such as \"templates/wolf.json\" or null, got " +
                     DescribeJson(j)),
           false;
  const std::string path = j.get<std::string>();
  // The loader gets the same diagnostics, so whatever it reports about the template's own file
  // stands beside the error below, which marks the place that refers to it.
  out = ctx.world.assets().LoadTemplate(path, ctx.diagnostics);
  if (!out) return ctx.Error("template '" + path + "' could not be loaded"), false;
  return true;
}

bool ReadAsset(const Json& j, LoadContext& ctx, const std::type_info& type, std::shared_ptr<Asset>& out) {
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string())
    return ctx.Error("expected a " + TypeNameOf(type) + " asset path or null, got " + DescribeJson(j)), false;
  const std::string path = j.get<std::string>();
  // The wanted type goes along with the path, and the result is handed on as a plain Asset;
  // ReadValue turns it into the field's own type through setAsset.
  out = ctx.world.assets().LoadAsset(path, type, ctx.diagnostics);
  if (!out) return ctx.Error(TypeNameOf(type) + " asset '" + path + "' could not be loaded"), false;
  return true;
}

// --- Event lists -----------------------------------------------------------------------------------

namespace {

// The argument as it appears between the parentheses of a binding's description. Strings are
// dumped as JSON, so the text "1" keeps its quotes and differs from the integer 1.
std::string ArgText(const Arg& arg) {
  struct Visitor {
    std::string operator()(std::monostate) const { return ""; }
    std::string operator()(int v) const { return std::to_string(v); }
    std::string operator()(float v) const { return Json(v).dump(); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(const std::string& v) const { return Json(v).dump(); }
  };
  return std::visit(Visitor{}, arg);
}

// The variant holds the exact type, so an int is written as an integer and a bool as true or
// false. WriteEventList omits the key for an empty argument, so the null case does not reach its
// output.
Json ArgJson(const Arg& arg) {
  struct Visitor {
    Json operator()(std::monostate) const { return nullptr; }
    Json operator()(int v) const { return v; }
    Json operator()(float v) const { return v; }
    Json operator()(bool v) const { return v; }
    Json operator()(const std::string& v) const { return v; }
  };
  return std::visit(Visitor{}, arg);
}

// `j` is a null pointer when the entry has no "arg" key, which is different from a key holding
// JSON null. An operation without an argument accepts both; the others report a missing key and a
// null value with different messages.
bool ReadArg(const Json* j, ArgKind kind, LoadContext& ctx, Arg& out) {
  if (kind == ArgKind::None) {
    if (j && !j->is_null())
      return ctx.Error("the operation takes no argument, got " + DescribeJson(*j)), false;
    out = std::monostate{};
    return true;
  }
  if (!j) return ctx.Error(std::string("the operation takes ") + ToString(kind) + ": add \"arg\""), false;
  auto wrong = [&] {
    ctx.Error(std::string("the operation takes ") + ToString(kind) + ", got " + DescribeJson(*j));
    return false;
  };
  switch (kind) {
    case ArgKind::Int: {
      // Tested here first so that 1.5 or "3" gets the message about the operation's argument.
      // Codec<int> is then left with the range check alone.
      if (!j->is_number_integer()) return wrong();
      int v = 0;
      if (!Codec<int>::Read(*j, v, ctx)) return false;
      out = v;
      return true;
    }
    case ArgKind::Float:
      // Integers are accepted too, so an operation that takes a float can be given 2 instead of
      // 2.0.
      if (!j->is_number()) return wrong();
      out = j->get<float>();
      return true;
    case ArgKind::Bool:
      if (!j->is_boolean()) return wrong();
      out = j->get<bool>();
      return true;
    case ArgKind::String:
      if (!j->is_string()) return wrong();
      out = j->get<std::string>();
      return true;
    case ArgKind::None:
      break;
  }
  return wrong();
}

}  // namespace

bool ReadEventList(const Json& j, LoadContext& ctx, EventList& out) {
  if (!j.is_array())
    return ctx.Error(
               "expected an event list: an array of {\"target\", \"component\", \"operation\", \"arg\"?}, "
               "got " +
               DescribeJson(j)),
           false;
  // Entries are bound into a separate list and reach `out` only if all of them are good. A bad
  // entry is reported and skipped with `continue`, so one load shows the errors of every entry.
  EventList list;
  bool ok = true;
  for (size_t i = 0; i < j.size(); ++i) {
    auto atEntry = ctx.At(i);
    const Json& e = j[i];
    if (!e.is_object()) {
      ctx.Error("expected {\"target\", \"component\", \"operation\", \"arg\"?}, got " + DescribeJson(e));
      ok = false;
      continue;
    }
    // Both key checks run to the end before the entry is dropped, so a misspelt key is reported as
    // unknown and also as the missing one: "targte" gives two errors.
    bool entryOk = true;
    for (auto it = e.begin(); it != e.end(); ++it)
      if (it.key() != "target" && it.key() != "component" && it.key() != "operation" && it.key() != "arg") {
        auto at = ctx.At(it.key());
        ctx.Error("unknown key in an event list entry (expected target, component, operation, arg)");
        entryOk = false;
      }
    for (const char* key : {"target", "component", "operation"})
      if (!e.contains(key) || !e[key].is_string()) {
        ctx.Error(std::string("an event list entry needs \"") + key + "\" as a string");
        entryOk = false;
      }
    if (!entryOk) {
      ok = false;
      continue;
    }
    SceneObject* object = nullptr;
    {
      // The braces end `at` with this step, so an error in a later step is not placed under
      // "target". The test of object is needed because ReadObjectRef can succeed without one.
      auto at = ctx.At("target");
      if (e["target"].is_null() || !ReadObjectRef(e["target"], ctx, object) || !object) {
        ok = false;
        continue;
      }
    }
    const std::string typeName = e["component"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    Object* target = nullptr;
    {
      auto at = ctx.At("component");
      // "component" may also name SceneObject, which is not a component type: the operation is
      // then called on the object itself.
      if (!type || (!type->isComponent && type->type != std::type_index(typeid(SceneObject)))) {
        ctx.Error("unknown component type '" + typeName + "'");
        ok = false;
        continue;
      }
      if (type->type == std::type_index(typeid(SceneObject))) {
        target = object;
      } else {
        // Takes the first component, in the object's order, whose type is the named one or derives
        // from it. A second match on the same object cannot be reached by an entry, and components
        // without type information are passed over.
        for (const auto& c : object->components()) {
          const TypeInfo* ct = c->Type();
          if (ct && ct->IsA(*type)) {
            target = c.get();
            break;
          }
        }
      }
      if (!target) {
        ctx.Error("object '" + object->Path() + "' has no " + typeName + " component");
        ok = false;
        continue;
      }
    }
    const std::string opName = e["operation"].get<std::string>();
    // Looked up on the type the entry names, not on that of the component found. With a derived
    // component bound through its base type, the base type's operations are the ones on offer.
    const OperationInfo* op = type->FindOperation(opName);
    if (!op) {
      auto at = ctx.At("operation");
      ctx.Error("unknown operation '" + opName + "' of " + typeName + " (it has: " + type->OperationNames() +
                ")");
      ok = false;
      continue;
    }
    EventList::Binding binding;
    {
      auto at = ctx.At("arg");
      if (!ReadArg(e.contains("arg") ? &e["arg"] : nullptr, op->arg, ctx, binding.arg)) {
        ok = false;
        continue;
      }
    }
    binding.target = Ref<Object>(target);
    // Only the pointer is kept, so the OperationInfo must live as long as the binding. The target
    // is a Ref, which Invoke checks before each call, so it may disappear earlier.
    binding.operation = op;
    // For an object at "UI/Start", type "Door", operation "Open" and the string argument fast,
    // this gives UI/Start:Door.Open("fast").
    binding.description = object->Path() + ":" + typeName + "." + opName + "(" + ArgText(binding.arg) + ")";
    list.AddBinding(std::move(binding));
  }
  // Up to here `out` is unchanged. On success the new bindings are appended, so bindings already
  // in the list stay in front of them.
  if (!ok) return false;
  // Bindings come from data; listeners added by code before the load stay.
  for (const auto& b : list.bindings())
    out.AddBinding(b);
  return true;
}

// Written in the form ReadEventList takes, so a list reads back as it was bound.
Json WriteEventList(const EventList& list) {
  Json out = Json::array();
  for (const EventList::Binding& b : list.bindings()) {
    Json e = Json::object();
    // The target may have been destroyed since it was bound. Its entry is still written, with null
    // for both target and component, so the array has one entry per binding.
    Object* target = b.target.Get();
    e["target"] = WriteObjectName(target);
    // This is the target's own type, which may be derived from the type that the entry named when
    // it was read.
    const TypeInfo* type = target ? target->Type() : nullptr;
    e["component"] = type ? Json(type->name) : Json(nullptr);
    e["operation"] = b.operation ? Json(b.operation->name) : Json(nullptr);
    if (!std::holds_alternative<std::monostate>(b.arg)) e["arg"] = ArgJson(b.arg);
    out.push_back(std::move(e));
  }
  return out;
}

// --- Structs and enums -----------------------------------------------------------------------------

bool ReadFields(const Json& j, LoadContext& ctx, const TypeInfo& type, void* instance,
                std::initializer_list<std::string_view> skip) {
  // `j` must be an object, since the loop uses its keys; ReadStruct checks that beforehand. Keys
  // in `skip` are passed over without an error. Fields missing from j keep their values, and
  // fields read before a bad one stay changed.
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool skipped = false;
    for (std::string_view s : skip)
      skipped = skipped || it.key() == s;
    if (skipped) continue;
    // Lives until the end of this pass, so errors from inside the field's value carry the key in
    // their path too.
    auto at = ctx.At(it.key());
    const FieldInfo* field = type.FindField(it.key());
    if (!field) {
      ctx.Error("unknown field '" + it.key() + "' of " + type.name + " (fields: " + type.FieldNames(false) +
                ")");
      ok = false;
      continue;
    }
    // A field with no reader function is reported in the same way as one marked read-only.
    if (field->readOnly || !field->read) {
      ctx.Error("field '" + it.key() + "' of " + type.name + " is read-only");
      ok = false;
      continue;
    }
    ok = field->read(instance, it.value(), ctx) && ok;
  }
  return ok;
}

bool ReadStruct(const Json& j, LoadContext& ctx, const std::type_info& type, void* instance) {
  const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(type));
  if (!info) return ctx.Error("type " + TypeNameOf(type) + " is not registered (WF_REGISTER_STRUCT)"), false;
  if (!j.is_object()) return ctx.Error("expected a " + info->name + " object, got " + DescribeJson(j)), false;
  // Success is judged by the error count, not by return values, because the validators report
  // through ctx and their results are not used here.
  size_t before = ctx.errorCount();
  ReadFields(j, ctx, *info, instance, {});
  // Validators run only when every field was read without error, so they don't add complaints that
  // merely follow from a bad field.
  if (ctx.errorCount() != before) return false;
  // Walks from the type itself up through its bases, so inherited validators run after its own.
  for (const TypeInfo* t = info; t; t = t->base())
    for (const auto& validate : t->validators)
      validate(*reinterpret_cast<const Object*>(instance), ctx);
  return ctx.errorCount() == before;
}

Json WriteStruct(const std::type_info& type, const void* instance) {
  const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(type));
  Json out = Json::object();
  // An unregistered type is written as an empty object; there is no context here to report an
  // error to.
  if (!info) return out;
  for (const FieldInfo* f : info->AllFields())
    if (f->write) out[f->name] = f->write(instance);
  return out;
}

bool ReadEnum(const Json& j, LoadContext& ctx, const std::type_info& type, int& out) {
  // Null for an enum without registered names. Such an enum can be read only from an integer, and
  // any 32-bit value is then accepted; with names registered, an integer must match one of the
  // listed values.
  const EnumInfo* info = TypeRegistry::Get().FindEnum(std::type_index(type));
  std::string names;
  if (info)
    for (const auto& [n, v] : info->values)
      names += (names.empty() ? "" : ", ") + n;
  if (j.is_string()) {
    if (!info)
      return ctx.Error("enum " + TypeNameOf(type) + " has no registered names; use its integer value"), false;
    const int* value = info->ValueOf(j.get<std::string>());
    if (!value)
      return ctx.Error("expected one of " + names + " (" + info->name + "), got " + DescribeJson(j)), false;
    out = *value;
    return true;
  }
  if (j.is_number_integer()) {
    // Read into a local so that out changes only after the number has passed both the range check
    // and the lookup.
    int value = 0;
    if (!Codec<int>::Read(j, value, ctx)) return false;
    if (info && !info->NameOf(value))
      return ctx.Error("expected one of " + names + " (" + info->name + "), got " + DescribeJson(j)), false;
    out = value;
    return true;
  }
  return ctx.Error("expected a " + TypeNameOf(type) + " name or integer, got " + DescribeJson(j)), false;
}

Json WriteEnum(const std::type_info& type, int value) {
  const EnumInfo* info = TypeRegistry::Get().FindEnum(std::type_index(type));
  // The name is preferred; a value without one, or an enum that is not registered, falls through
  // to the plain integer.
  if (info)
    if (const std::string* name = info->NameOf(value)) return *name;
  return value;
}

}  // namespace detail

}  // namespace wf
