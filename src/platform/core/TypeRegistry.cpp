// The type registry, the load context, and the out-of-line parts of the JSON codecs.
//
// Sections: registry and type info | load context and messages | scalar codecs | references |
// templates and assets | event lists | structs and enums
#include "platform/core/TypeRegistry.h"

#include <cxxabi.h>

#include <algorithm>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Asset.h"
#include "platform/core/SceneLoader.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {

// --- Registry and type info -------------------------------------------------------------------------

TypeRegistry& TypeRegistry::Get() {
  static TypeRegistry registry;
  return registry;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

const EnumInfo* TypeRegistry::FindEnum(std::type_index type) const {
  auto it = enums_.find(type);
  return it == enums_.end() ? nullptr : &it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, info] : byName_)
    out.push_back(info.get());
  std::sort(out.begin(), out.end(), [](const TypeInfo* a, const TypeInfo* b) { return a->name < b->name; });
  return out;
}

TypeInfo& TypeRegistry::Add(TypeInfo info) {
  if (byName_.count(info.name) || byType_.count(info.type)) {
    // Two registrations of one name would make scene files mean different things per link order.
    std::fprintf(stderr, "TypeRegistry: type '%s' registered twice\n", info.name.c_str());
    std::abort();
  }
  auto owned = std::make_unique<TypeInfo>(std::move(info));
  TypeInfo& added = *owned;
  byType_[added.type] = &added;
  byName_[added.name] = std::move(owned);
  return added;
}

void TypeRegistry::AddEnum(std::type_index type, EnumInfo info) {
  enums_[type] = std::move(info);
}

const TypeInfo* Object::Type() const {
  return TypeRegistry::Get().Find(std::type_index(typeid(*this)));
}

const TypeInfo* TypeInfo::base() const {
  // Resolved on use: the base may register after this type (static-init order across files).
  if (baseType == std::type_index(typeid(void))) return nullptr;
  return TypeRegistry::Get().Find(baseType);
}

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
  for (const TypeInfo* t = this; t; t = t->base())
    for (const FieldInfo& f : t->fields)
      if (f.name == fieldName) return &f;
  return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view operationName) const {
  for (const TypeInfo* t = this; t; t = t->base())
    for (const OperationInfo& op : t->operations)
      if (op.name == operationName) return &op;
  return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base())
    if (t == &other) return true;
  return false;
}

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
  std::vector<const TypeInfo*> chain;
  for (const TypeInfo* t = this; t; t = t->base())
    chain.push_back(t);
  std::vector<const FieldInfo*> out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    for (const FieldInfo& f : (*it)->fields)
      out.push_back(&f);
  return out;
}

std::string TypeInfo::FieldNames(bool withReadOnly) const {
  std::string out;
  for (const FieldInfo* f : AllFields())
    if (withReadOnly || !f->readOnly) out += (out.empty() ? "" : ", ") + f->name;
  return out.empty() ? "none" : out;
}

std::string TypeInfo::OperationNames() const {
  std::string out;
  for (const TypeInfo* t = this; t; t = t->base())
    for (const OperationInfo& op : t->operations)
      out += (out.empty() ? "" : ", ") + op.name;
  return out.empty() ? "none" : out;
}

const std::string* EnumInfo::NameOf(int value) const {
  for (const auto& [n, v] : values)
    if (v == value) return &n;
  return nullptr;
}

const int* EnumInfo::ValueOf(std::string_view valueName) const {
  for (const auto& [n, v] : values)
    if (n == valueName) return &v;
  return nullptr;
}

// --- Load context and messages -----------------------------------------------------------------------

LoadContext::LoadContext(World& w, Diagnostics& d, std::string f)
    : world(w), diagnostics(d), file(std::move(f)) {}

void LoadContext::Error(std::string message) {
  diagnostics.Error(file, jsonPath(), std::move(message));
}

std::string LoadContext::jsonPath() const {
  std::string out;
  for (const std::string& segment : path_) {
    out += '/';
    out += JsonPointerSegment(segment);
  }
  return out;
}

LoadContext::Scope::Scope(LoadContext& ctx, std::string segment) : ctx_(ctx) {
  ctx_.path_.push_back(std::move(segment));
}

LoadContext::Scope::~Scope() {
  ctx_.path_.pop_back();
}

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
      std::string s = value.dump();
      if (s.size() > 60) s = s.substr(0, 57) + "...\"";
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

const char* ToString(ArgKind kind) {
  switch (kind) {
    case ArgKind::None:
      return "no argument";
    case ArgKind::Int:
      return "an int";
    case ArgKind::Float:
      return "a float";
    case ArgKind::Bool:
      return "a bool";
    case ArgKind::String:
      return "a string";
  }
  return "?";
}

// --- Scalar codecs -------------------------------------------------------------------------------

bool Codec<int>::Read(const Json& j, int& v, LoadContext& ctx) {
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
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

bool Codec<Color>::Read(const Json& j, Color& v, LoadContext& ctx) {
  static const char* kExpected = "a colour: [r, g, b] or [r, g, b, a] with channels 0..1, or \"#rrggbb[aa]\"";
  if (j.is_string()) {
    const std::string s = j.get<std::string>();
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
      return ctx.Error(std::string("expected ") + kExpected + ", got " + DescribeJson(j)), false;
    float channels[4] = {1, 1, 1, 1};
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

namespace detail {

bool ReadFloats(const Json& j, LoadContext& ctx, float* out, size_t count, const char* what) {
  if (!j.is_array() || j.size() != count)
    return ctx.Error(std::string("expected ") + what + ", got " + DescribeJson(j)), false;
  for (size_t i = 0; i < count; ++i)
    if (!j[i].is_number()) {
      auto at = ctx.At(i);
      return ctx.Error("expected a number, got " + DescribeJson(j[i])), false;
    }
  for (size_t i = 0; i < count; ++i)
    out[i] = j[i].get<float>();
  return true;
}

std::string TypeNameOf(const std::type_info& type) {
  if (const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(type))) return info->name;
  if (const EnumInfo* info = TypeRegistry::Get().FindEnum(std::type_index(type))) return info->name;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : type.name();
  std::free(demangled);
  // Registered names are unqualified; this is used before a type registers (static-init order), so
  // it must agree with the name it will register under.
  if (name.find('<') == std::string::npos)
    if (size_t colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
  return name;
}

// --- References ------------------------------------------------------------------------------------

bool ReadObjectRef(const Json& j, LoadContext& ctx, SceneObject*& out) {
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string())
    return ctx.Error("expected an object path such as \"Parent/Child\" or null, got " + DescribeJson(j)),
           false;
  if (!ctx.resolveObject) return ctx.Error("object references cannot be used in this file"), false;
  std::string error;
  out = ctx.resolveObject(j.get<std::string>(), error);
  if (!out) return ctx.Error(error), false;
  return true;
}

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

Json WriteObjectName(const Object* object) {
  if (!object) return nullptr;
  if (auto* so = dynamic_cast<const SceneObject*>(object)) return so->Path();
  if (auto* c = dynamic_cast<const Component*>(object)) return c->object().Path();
  if (auto* a = dynamic_cast<const Asset*>(object)) return a->path();
  return nullptr;
}

// --- Templates and assets --------------------------------------------------------------------------

bool ReadTemplate(const Json& j, LoadContext& ctx, std::shared_ptr<Template>& out) {
  out = nullptr;
  if (j.is_null()) return true;
  if (!j.is_string())
    return ctx.Error("expected a template path such as \"templates/wolf.json\" or null, got " +
                     DescribeJson(j)),
           false;
  const std::string path = j.get<std::string>();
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
  out = ctx.world.assets().LoadAsset(path, type, ctx.diagnostics);
  if (!out) return ctx.Error(TypeNameOf(type) + " asset '" + path + "' could not be loaded"), false;
  return true;
}

// --- Event lists -----------------------------------------------------------------------------------

namespace {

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
      if (!j->is_number_integer()) return wrong();
      int v = 0;
      if (!Codec<int>::Read(*j, v, ctx)) return false;
      out = v;
      return true;
    }
    case ArgKind::Float:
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
      if (!type || (!type->isComponent && type->type != std::type_index(typeid(SceneObject)))) {
        ctx.Error("unknown component type '" + typeName + "'");
        ok = false;
        continue;
      }
      if (type->type == std::type_index(typeid(SceneObject))) {
        target = object;
      } else {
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
    binding.operation = op;
    binding.description = object->Path() + ":" + typeName + "." + opName + "(" + ArgText(binding.arg) + ")";
    list.AddBinding(std::move(binding));
  }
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
    Object* target = b.target.Get();
    e["target"] = WriteObjectName(target);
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
  bool ok = true;
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool skipped = false;
    for (std::string_view s : skip)
      skipped = skipped || it.key() == s;
    if (skipped) continue;
    auto at = ctx.At(it.key());
    const FieldInfo* field = type.FindField(it.key());
    if (!field) {
      ctx.Error("unknown field '" + it.key() + "' of " + type.name + " (fields: " + type.FieldNames(false) +
                ")");
      ok = false;
      continue;
    }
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
  size_t before = ctx.errorCount();
  ReadFields(j, ctx, *info, instance, {});
  if (ctx.errorCount() != before) return false;
  for (const TypeInfo* t = info; t; t = t->base())
    for (const auto& validate : t->validators)
      validate(*reinterpret_cast<const Object*>(instance), ctx);
  return ctx.errorCount() == before;
}

Json WriteStruct(const std::type_info& type, const void* instance) {
  const TypeInfo* info = TypeRegistry::Get().Find(std::type_index(type));
  Json out = Json::object();
  if (!info) return out;
  for (const FieldInfo* f : info->AllFields())
    if (f->write) out[f->name] = f->write(instance);
  return out;
}

bool ReadEnum(const Json& j, LoadContext& ctx, const std::type_info& type, int& out) {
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
  if (info)
    if (const std::string* name = info->NameOf(value)) return *name;
  return value;
}

}  // namespace detail

Json Codec<std::shared_ptr<Template>>::Write(const std::shared_ptr<Template>& v) {
  return v ? Json(v->path()) : Json(nullptr);
}

}  // namespace wf
