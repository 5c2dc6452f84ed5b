// Type descriptions: each component, data asset and data struct describes its fields and bindable
// operations once, in its own .cpp. The one description serves the scene loader, validation, event
// list bindings, the scenario runner's reads and writes, and error messages.
//
//   // LevelManager.h:  static void Describe(Describer<LevelManager>& d);
//   // LevelManager.cpp:
//   void LevelManager::Describe(Describer<LevelManager>& d) {
//     d.Field("miniFightAtEveryNthLevel", &LevelManager::miniFightAtEveryNthLevel);
//     d.ReadOnly("miniFightsDone", &LevelManager::miniFightsDone);   // private state, readable
//     d.Operation("UpdateLevel", &LevelManager::UpdateLevel);
//   }
//   WF_REGISTER_COMPONENT(LevelManager, Component)
//
// Field types: bool, int (32-bit), float, std::string, Vec2, Vec3, Vec4, Quat (Euler degrees), Color,
// registered enums, Ref<SceneObject>, Ref<SomeComponent>, std::shared_ptr<Template>,
// std::shared_ptr<SomeAsset>, described structs, EventList, and std::vector of any of these.
// Include this header only from .cpp files: it brings in the JSON library.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/EventList.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/SceneObject.h"

namespace wf {

using Json = nlohmann::json;
class Template;
struct TypeInfo;

// Where content is being read: the file, the JSON path, how references resolve, and the errors.
class LoadContext {
 public:
  LoadContext(World& world, Diagnostics& diagnostics, std::string file);

  World& world;
  Diagnostics& diagnostics;
  std::string file;
  // Resolves an object path ("Player/Camera") of the scene or template being read. Null resolver:
  // references cannot be read here. Returns null and fills `error` when the path does not resolve.
  std::function<SceneObject*(std::string_view path, std::string& error)> resolveObject;

  void Error(std::string message);
  std::string jsonPath() const;
  size_t errorCount() const { return diagnostics.errors().size(); }

  // Scoped JSON path segments: `auto at = ctx.At("components");`
  class Scope {
   public:
    Scope(LoadContext& ctx, std::string segment);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    LoadContext& ctx_;
  };
  Scope At(std::string_view key) { return Scope(*this, std::string(key)); }
  Scope At(size_t index) { return Scope(*this, std::to_string(index)); }

 private:
  std::vector<std::string> path_;
};

// Describes a JSON value for messages: `"fast"`, `a number`, `an array of 2`.
std::string DescribeJson(const Json& value);

enum class ArgKind { None, Int, Float, Bool, String };
const char* ToString(ArgKind kind);

struct OperationInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  std::function<void(Object& target, const Arg& arg)> invoke;
};

struct FieldInfo {
  std::string name;
  std::string typeName;  // for messages: "float", "list of Transform"
  bool readOnly = false;
  // Reads a JSON value into the field of `instance`; reports errors through the context.
  std::function<bool(void* instance, const Json& value, LoadContext& ctx)> read;
  std::function<Json(const void* instance)> write;
  // For reference fields (and lists of them): the objects referred to, in order; nulls kept.
  std::function<void(const void* instance, std::vector<Object*>& out)> targets;
  bool isList = false;
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
  const std::string* NameOf(int value) const;
  const int* ValueOf(std::string_view name) const;
};

struct TypeInfo {
  std::string name;
  std::type_index type = std::type_index(typeid(void));
  std::type_index baseType = std::type_index(typeid(void));
  bool isComponent = false;
  bool isAsset = false;
  std::function<std::unique_ptr<Object>()> create;  // components and assets
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  // Extra checks of loaded data (after every field of the scene or template was read).
  std::vector<std::function<void(const Object& instance, LoadContext& ctx)>> validators;
  // Animator parameters this type's code sets, on whichever animator it drives: fixed names, and
  // names an instance takes from its own fields. The controller check uses them.
  std::vector<std::string> setsAnimatorParameters;
  std::function<std::vector<std::string>(const Object& instance)> setsAnimatorParametersOf;

  const TypeInfo* base() const;
  // Searches this type, then its bases.
  const FieldInfo* FindField(std::string_view name) const;
  const OperationInfo* FindOperation(std::string_view name) const;
  bool IsA(const TypeInfo& other) const;
  // All fields, bases first.
  std::vector<const FieldInfo*> AllFields() const;
  // For messages: the names, comma-separated ("none" when there are none); fields bases first,
  // operations this type's own first.
  std::string FieldNames(bool withReadOnly) const;
  std::string OperationNames() const;
};

class TypeRegistry {
 public:
  static TypeRegistry& Get();
  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  template <class T>
  const TypeInfo* Find() const {
    return Find(std::type_index(typeid(T)));
  }
  const EnumInfo* FindEnum(std::type_index type) const;
  std::vector<const TypeInfo*> All() const;

  TypeInfo& Add(TypeInfo info);
  void AddEnum(std::type_index type, EnumInfo info);

 private:
  std::unordered_map<std::string, std::unique_ptr<TypeInfo>> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
  std::unordered_map<std::type_index, EnumInfo> enums_;
};

// ----------------------------------------------------------------------------------------------------
// Codecs: how one C++ type reads from and writes to JSON.

template <class V, class Enable = void>
struct Codec;  // no codec: the type cannot be a described field

namespace detail {
bool ReadObjectRef(const Json& j, LoadContext& ctx, SceneObject*& out);
bool ReadComponentRef(const Json& j, LoadContext& ctx, const std::type_info& type, const char* typeName,
                      const std::function<Object*(SceneObject&)>& pick, Object*& out);
bool ReadTemplate(const Json& j, LoadContext& ctx, std::shared_ptr<Template>& out);
bool ReadAsset(const Json& j, LoadContext& ctx, const std::type_info& type, std::shared_ptr<Asset>& out);
bool ReadEventList(const Json& j, LoadContext& ctx, EventList& out);
Json WriteEventList(const EventList& list);
Json WriteObjectName(const Object* object);
bool ReadStruct(const Json& j, LoadContext& ctx, const std::type_info& type, void* instance);
Json WriteStruct(const std::type_info& type, const void* instance);
bool ReadEnum(const Json& j, LoadContext& ctx, const std::type_info& type, int& out);
Json WriteEnum(const std::type_info& type, int value);
bool ReadFloats(const Json& j, LoadContext& ctx, float* out, size_t count, const char* what);
std::string TypeNameOf(const std::type_info& type);
}  // namespace detail

template <>
struct Codec<bool> {
  static std::string Name() { return "bool"; }
  static bool Read(const Json& j, bool& v, LoadContext& ctx) {
    if (!j.is_boolean()) return ctx.Error("expected true or false, got " + DescribeJson(j)), false;
    v = j.get<bool>();
    return true;
  }
  static Json Write(const bool& v) { return v; }
};

template <>
struct Codec<int> {
  static std::string Name() { return "int"; }
  static bool Read(const Json& j, int& v, LoadContext& ctx);
  static Json Write(const int& v) { return v; }
};

template <>
struct Codec<float> {
  static std::string Name() { return "float"; }
  static bool Read(const Json& j, float& v, LoadContext& ctx) {
    if (!j.is_number()) return ctx.Error("expected a number, got " + DescribeJson(j)), false;
    v = j.get<float>();
    return true;
  }
  static Json Write(const float& v) { return v; }
};

template <>
struct Codec<std::string> {
  static std::string Name() { return "string"; }
  static bool Read(const Json& j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) return ctx.Error("expected a string, got " + DescribeJson(j)), false;
    v = j.get<std::string>();
    return true;
  }
  static Json Write(const std::string& v) { return v; }
};

template <>
struct Codec<Vec2> {
  static std::string Name() { return "Vec2"; }
  static bool Read(const Json& j, Vec2& v, LoadContext& ctx) {
    return detail::ReadFloats(j, ctx, &v.x, 2, "[x, y]");
  }
  static Json Write(const Vec2& v) { return Json::array({v.x, v.y}); }
};

template <>
struct Codec<Vec3> {
  static std::string Name() { return "Vec3"; }
  static bool Read(const Json& j, Vec3& v, LoadContext& ctx) {
    return detail::ReadFloats(j, ctx, &v.x, 3, "[x, y, z]");
  }
  static Json Write(const Vec3& v) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct Codec<Vec4> {
  static std::string Name() { return "Vec4"; }
  static bool Read(const Json& j, Vec4& v, LoadContext& ctx) {
    return detail::ReadFloats(j, ctx, &v.x, 4, "[x, y, z, w]");
  }
  static Json Write(const Vec4& v) { return Json::array({v.x, v.y, v.z, v.w}); }
};

template <>
struct Codec<Quat> {
  static std::string Name() { return "rotation"; }
  static bool Read(const Json& j, Quat& v, LoadContext& ctx) {
    Vec3 euler;
    if (!detail::ReadFloats(j, ctx, &euler.x, 3, "Euler angles [x, y, z] in degrees")) return false;
    v = FromEuler(euler);
    return true;
  }
  static Json Write(const Quat& v) { return Codec<Vec3>::Write(ToEuler(v)); }
};

template <>
struct Codec<Color> {
  static std::string Name() { return "Color"; }
  static bool Read(const Json& j, Color& v, LoadContext& ctx);
  static Json Write(const Color& v) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static std::string Name() { return detail::TypeNameOf(typeid(E)); }
  static bool Read(const Json& j, E& v, LoadContext& ctx) {
    int value = 0;
    if (!detail::ReadEnum(j, ctx, typeid(E), value)) return false;
    v = static_cast<E>(value);
    return true;
  }
  static Json Write(const E& v) { return detail::WriteEnum(typeid(E), static_cast<int>(v)); }
};

template <>
struct Codec<Ref<SceneObject>> {
  static std::string Name() { return "SceneObject reference"; }
  static bool Read(const Json& j, Ref<SceneObject>& v, LoadContext& ctx) {
    SceneObject* o = nullptr;
    if (!detail::ReadObjectRef(j, ctx, o)) return false;
    v = o;
    return true;
  }
  static Json Write(const Ref<SceneObject>& v) { return detail::WriteObjectName(v.Get()); }
  static void Targets(const Ref<SceneObject>& v, std::vector<Object*>& out) { out.push_back(v.Get()); }
};

template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
  static std::string Name() { return detail::TypeNameOf(typeid(T)) + " reference"; }
  static bool Read(const Json& j, Ref<T>& v, LoadContext& ctx) {
    Object* o = nullptr;
    auto pick = [](SceneObject& so) -> Object* { return so.GetComponent<T>(); };
    if (!detail::ReadComponentRef(j, ctx, typeid(T), nullptr, pick, o)) return false;
    v = static_cast<T*>(static_cast<Component*>(o));
    return true;
  }
  static Json Write(const Ref<T>& v) { return detail::WriteObjectName(v.Get()); }
  static void Targets(const Ref<T>& v, std::vector<Object*>& out) { out.push_back(v.Get()); }
};

template <>
struct Codec<std::shared_ptr<Template>> {
  static std::string Name() { return "template"; }
  static bool Read(const Json& j, std::shared_ptr<Template>& v, LoadContext& ctx) {
    return detail::ReadTemplate(j, ctx, v);
  }
  static Json Write(const std::shared_ptr<Template>& v);
};

template <class T>
struct Codec<std::shared_ptr<T>,
             std::enable_if_t<std::is_base_of_v<Asset, T> && !std::is_same_v<T, Template>>> {
  static std::string Name() { return detail::TypeNameOf(typeid(T)) + " asset"; }
  static bool Read(const Json& j, std::shared_ptr<T>& v, LoadContext& ctx) {
    std::shared_ptr<Asset> asset;
    if (!detail::ReadAsset(j, ctx, typeid(T), asset)) return false;
    v = std::static_pointer_cast<T>(asset);
    return true;
  }
  static Json Write(const std::shared_ptr<T>& v) { return v ? Json(v->path()) : Json(nullptr); }
  static void Targets(const std::shared_ptr<T>& v, std::vector<Object*>& out) { out.push_back(v.get()); }
};

template <>
struct Codec<EventList> {
  static std::string Name() { return "event list"; }
  static bool Read(const Json& j, EventList& v, LoadContext& ctx) { return detail::ReadEventList(j, ctx, v); }
  static Json Write(const EventList& v) { return detail::WriteEventList(v); }
};

// A described struct (it has a static Describe and is not an Object).
template <class S>
concept DescribedStruct = std::is_class_v<S> && !std::is_base_of_v<Object, S> && requires {
  &S::Describe;
};

template <DescribedStruct S>
struct Codec<S> {
  static std::string Name() { return detail::TypeNameOf(typeid(S)); }
  static bool Read(const Json& j, S& v, LoadContext& ctx) {
    return detail::ReadStruct(j, ctx, typeid(S), &v);
  }
  static Json Write(const S& v) { return detail::WriteStruct(typeid(S), &v); }
};

template <class V>
concept HasTargets = requires(const V& v, std::vector<Object*>& out) {
  Codec<V>::Targets(v, out);
};

template <class V>
struct Codec<std::vector<V>> {
  static std::string Name() { return "list of " + Codec<V>::Name(); }
  static bool Read(const Json& j, std::vector<V>& v, LoadContext& ctx) {
    if (!j.is_array()) return ctx.Error("expected an array, got " + DescribeJson(j)), false;
    std::vector<V> out(j.size());
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
      auto at = ctx.At(i);
      ok = Codec<V>::Read(j[i], out[i], ctx) && ok;
    }
    if (ok) v = std::move(out);
    return ok;
  }
  static Json Write(const std::vector<V>& v) {
    Json out = Json::array();
    for (const V& e : v)
      out.push_back(Codec<V>::Write(e));
    return out;
  }
  static void Targets(const std::vector<V>& v, std::vector<Object*>& out) requires HasTargets<V> {
    for (const V& e : v)
      Codec<V>::Targets(e, out);
  }
};

// ----------------------------------------------------------------------------------------------------

template <class T>
class Describer {
 public:
  explicit Describer(TypeInfo& info) : info_(info) {}

  // A public field, read from scene data and writable by scenarios.
  template <class M>
  Describer& Field(std::string name, M T::*member) {
    return Add<M>(std::move(name), member, false);
  }
  // Private state described for reads (scenarios, messages); scene data cannot set it.
  template <class M>
  Describer& ReadOnly(std::string name, M T::*member) {
    return Add<M>(std::move(name), member, true);
  }
  // A computed value with a getter and a setter: `[](const T& t) { return ...; }`,
  // `[](T& t, V value) { ... }`.
  template <class V>
  Describer& Property(std::string name, std::function<V(const T&)> get, std::function<void(T&, V)> set) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = Codec<V>::Name();
    f.readOnly = !set;
    if (set)
      f.read = [set](void* instance, const Json& j, LoadContext& ctx) {
        V value{};
        if (!Codec<V>::Read(j, value, ctx)) return false;
        set(*static_cast<T*>(instance), std::move(value));
        return true;
      };
    f.write = [get](const void* instance) { return Codec<V>::Write(get(*static_cast<const T*>(instance))); };
    if constexpr (HasTargets<V>) {
      f.targets = [get](const void* instance, std::vector<Object*>& out) {
        Codec<V>::Targets(get(*static_cast<const T*>(instance)), out);
      };
    }
    f.isList = IsList<V>::value;
    info_.fields.push_back(std::move(f));
    return *this;
  }

  Describer& Operation(std::string name, void (T::*fn)()) {
    OperationInfo op{std::move(name), ArgKind::None,
                     [fn](Object& target, const Arg&) { (static_cast<T&>(target).*fn)(); }};
    info_.operations.push_back(std::move(op));
    return *this;
  }
  // Operations with one int, float, bool or string argument; a result is ignored.
  template <class R, class A>
  Describer& Operation(std::string name, R (T::*fn)(A)) {
    using Plain = std::remove_cvref_t<A>;
    OperationInfo op;
    op.name = std::move(name);
    op.arg = ArgKindOf<Plain>();
    op.invoke = [fn](Object& target, const Arg& arg) { (static_cast<T&>(target).*fn)(std::get<Plain>(arg)); };
    info_.operations.push_back(std::move(op));
    return *this;
  }
  template <class R>
  requires(!std::is_void_v<R>) Describer& Operation(std::string name, R (T::*fn)()) {
    OperationInfo op{std::move(name), ArgKind::None,
                     [fn](Object& target, const Arg&) { (void)(static_cast<T&>(target).*fn)(); }};
    info_.operations.push_back(std::move(op));
    return *this;
  }

  // The animator parameters this type's code sets (a transition reading one that nothing sets can
  // never fire, and the content check says so).
  Describer& SetsAnimatorParameters(std::vector<std::string> names) {
    info_.setsAnimatorParameters = std::move(names);
    return *this;
  }
  // The same, named by the instance's own fields (`[](const T& t) { return {t.runBool}; }`).
  Describer& SetsAnimatorParameters(std::function<std::vector<std::string>(const T&)> names) {
    info_.setsAnimatorParametersOf = [names](const Object& instance) {
      return names(static_cast<const T&>(instance));
    };
    return *this;
  }

  // A check of loaded data; report problems with ctx.Error (the JSON path is the object's).
  Describer& Validate(std::function<void(const T&, LoadContext&)> check) {
    info_.validators.push_back(
        [check](const Object& instance, LoadContext& ctx) { check(static_cast<const T&>(instance), ctx); });
    return *this;
  }
  // For structs, which are not Objects.
  Describer& ValidateStruct(std::function<void(const T&, LoadContext&)> check) {
    info_.validators.push_back([check](const Object& instance, LoadContext& ctx) {
      check(reinterpret_cast<const T&>(instance), ctx);
    });
    return *this;
  }

 private:
  template <class V>
  struct IsList : std::false_type {};
  template <class V>
  struct IsList<std::vector<V>> : std::true_type {};

  template <class A>
  static constexpr ArgKind ArgKindOf() {
    if constexpr (std::is_same_v<A, int>)
      return ArgKind::Int;
    else if constexpr (std::is_same_v<A, float>)
      return ArgKind::Float;
    else if constexpr (std::is_same_v<A, bool>)
      return ArgKind::Bool;
    else {
      static_assert(std::is_same_v<A, std::string>,
                    "operations take no argument or one int/float/bool/string");
      return ArgKind::String;
    }
  }

  template <class M>
  Describer& Add(std::string name, M T::*member, bool readOnly) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = Codec<M>::Name();
    f.readOnly = readOnly;
    f.read = [member](void* instance, const Json& j, LoadContext& ctx) {
      return Codec<M>::Read(j, static_cast<T*>(instance)->*member, ctx);
    };
    f.write = [member](const void* instance) {
      return Codec<M>::Write(static_cast<const T*>(instance)->*member);
    };
    if constexpr (HasTargets<M>) {
      f.targets = [member](const void* instance, std::vector<Object*>& out) {
        Codec<M>::Targets(static_cast<const T*>(instance)->*member, out);
      };
    }
    f.isList = IsList<M>::value;
    info_.fields.push_back(std::move(f));
    return *this;
  }

  TypeInfo& info_;
};

namespace detail {
template <class T, class Base>
bool RegisterType(const char* name) {
  TypeInfo info;
  info.name = name;
  info.type = std::type_index(typeid(T));
  if constexpr (!std::is_void_v<Base>) info.baseType = std::type_index(typeid(Base));
  info.isComponent = std::is_base_of_v<Component, T>;
  info.isAsset = std::is_base_of_v<Asset, T>;
  if constexpr (std::is_base_of_v<Object, T> && !std::is_abstract_v<T> && std::is_default_constructible_v<T>)
    info.create = [] { return std::unique_ptr<Object>(new T()); };
  TypeInfo& added = TypeRegistry::Get().Add(std::move(info));
  Describer<T> describer(added);
  T::Describe(describer);
  return true;
}
}  // namespace detail

#define WF_CONCAT_INNER(a, b) a##b
#define WF_CONCAT(a, b) WF_CONCAT_INNER(a, b)

// Registers a component (or asset, or struct) type and its description. Base: the described base
// class whose fields it inherits (Component for most), or void.
#define WF_REGISTER_TYPE(Type, Base)                                                               \
  namespace {                                                                                      \
  [[maybe_unused]] const bool WF_CONCAT(wfRegistered,                                              \
                                        __LINE__) = ::wf::detail::RegisterType<Type, Base>(#Type); \
  }
#define WF_REGISTER_COMPONENT(Type, Base) WF_REGISTER_TYPE(Type, Base)
#define WF_REGISTER_STRUCT(Type) WF_REGISTER_TYPE(Type, void)

// Registers an enum's names: WF_REGISTER_ENUM(States, {{"Idle", 0}, {"Attacking", 1}})
#define WF_REGISTER_ENUM(Type, ...)                                                                       \
  namespace {                                                                                             \
  [[maybe_unused]] const bool WF_CONCAT(wfRegisteredEnum, __LINE__) = [] {                                \
    ::wf::TypeRegistry::Get().AddEnum(std::type_index(typeid(Type)), ::wf::EnumInfo{#Type, __VA_ARGS__}); \
    return true;                                                                                          \
  }();                                                                                                    \
  }

}  // namespace wf
