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
// std::shared_ptr<SomeAsset>, described structs, EventList, std::vector of any of these, and types with
// a codec of their own (CustomValue, below). A described type needs only this header; reading and
// writing JSON (the Codec templates, WF_REGISTER_CODEC) is in JsonCodec.h, for the loader, the scenario
// runner and tests. Validators report through LoadContext.h.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/Component.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/EventList.h"
#include "platform/core/LoadContext.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/SceneObject.h"

namespace wf {

using Json = nlohmann::json;
class Template;
struct TypeInfo;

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
// Value types: what the JSON codecs need to know of a described value without knowing its C++ type.

template <class V, class Enable = void>
struct Codec;  // how a type reads and writes JSON: JsonCodec.h

// A value type with a codec of its own, beside its type: name it here and define its Codec<V> in a .cpp
// that registers it with WF_REGISTER_CODEC (JsonCodec.h).
//   template <> struct CustomValue<LayerMask> { static constexpr const char* name = "layer mask"; };
template <class V>
struct CustomValue {};

// A described struct (it has a static Describe and is not an Object).
template <class S>
concept DescribedStruct = std::is_class_v<S> && !std::is_base_of_v<Object, S> && requires {
  &S::Describe;
};

struct ValueType {
  enum class Kind : unsigned char {
    Bool,
    Int,
    Float,
    String,
    Vec2,
    Vec3,
    Vec4,
    Quat,
    Color,
    Enum,          // getInt, setInt
    ObjectRef,     // Ref<SceneObject>
    ComponentRef,  // Ref<T>: target, pick, setComponent
    Template,      // std::shared_ptr<Template>
    Asset,         // std::shared_ptr<T>: target, setAsset
    EventList,
    Struct,  // a described struct
    List,    // std::vector: element and the list calls
    Custom,  // CustomValue: customName, and the codec registered for `type`
  };
  Kind kind = Kind::Bool;
  // Enum, Struct, Custom: the value's type. ComponentRef, Asset: the type referred to.
  const std::type_info* type = nullptr;
  const char* customName = nullptr;
  int (*getInt)(const void* value) = nullptr;
  void (*setInt)(void* value, int number) = nullptr;
  Object* (*target)(const void* value) = nullptr;     // what a reference holds, or null
  Component* (*pick)(SceneObject& object) = nullptr;  // the object's component of the referred type
  void (*setComponent)(void* value, Component* component) = nullptr;
  void (*setAsset)(void* value, std::shared_ptr<Asset> asset) = nullptr;
  const ValueType* element = nullptr;
  size_t (*size)(const void* list) = nullptr;
  void* (*at)(void* list, size_t index) = nullptr;
  const void* (*atConst)(const void* list, size_t index) = nullptr;
  void* (*newList)(size_t size) = nullptr;  // a separate list to read into, so a failed read changes nothing
  void (*assignList)(void* list, void* from) = nullptr;  // moves `from` into `list`
  void (*deleteList)(void* list) = nullptr;
};

namespace detail {
template <class V>
struct RefTarget {};
template <class T>
struct RefTarget<Ref<T>> {
  using type = T;
};
template <class V>
struct SharedTarget {};
template <class T>
struct SharedTarget<std::shared_ptr<T>> {
  using type = T;
};
template <class V>
struct ListElement {};
template <class E, class A>
struct ListElement<std::vector<E, A>> {
  using type = E;
};
template <class V>
inline constexpr bool kNoCodec = false;
}  // namespace detail

// The one ValueType of a C++ type; a type that cannot be a described field does not compile.
template <class V>
const ValueType& ValueTypeFor() {
  using Kind = ValueType::Kind;
  static const ValueType type = [] {
    ValueType t;
    if constexpr (requires { CustomValue<V>::name; }) {
      t.kind = Kind::Custom;
      t.type = &typeid(V);
      t.customName = CustomValue<V>::name;
    } else if constexpr (std::is_same_v<V, bool>) {
      t.kind = Kind::Bool;
    } else if constexpr (std::is_same_v<V, int>) {
      t.kind = Kind::Int;
    } else if constexpr (std::is_same_v<V, float>) {
      t.kind = Kind::Float;
    } else if constexpr (std::is_same_v<V, std::string>) {
      t.kind = Kind::String;
    } else if constexpr (std::is_same_v<V, Vec2>) {
      t.kind = Kind::Vec2;
    } else if constexpr (std::is_same_v<V, Vec3>) {
      t.kind = Kind::Vec3;
    } else if constexpr (std::is_same_v<V, Vec4>) {
      t.kind = Kind::Vec4;
    } else if constexpr (std::is_same_v<V, Quat>) {
      t.kind = Kind::Quat;
    } else if constexpr (std::is_same_v<V, Color>) {
      t.kind = Kind::Color;
    } else if constexpr (std::is_enum_v<V>) {
      t.kind = Kind::Enum;
      t.type = &typeid(V);
      t.getInt = [](const void* v) { return static_cast<int>(*static_cast<const V*>(v)); };
      t.setInt = [](void* v, int number) { *static_cast<V*>(v) = static_cast<V>(number); };
    } else if constexpr (std::is_same_v<V, Ref<SceneObject>>) {
      t.kind = Kind::ObjectRef;
      t.target = [](const void* v) -> Object* { return static_cast<const V*>(v)->Get(); };
    } else if constexpr (requires { typename detail::RefTarget<V>::type; }) {
      using T = typename detail::RefTarget<V>::type;
      static_assert(std::is_base_of_v<Component, T>, "references name scene objects or components");
      t.kind = Kind::ComponentRef;
      t.type = &typeid(T);
      t.target = [](const void* v) -> Object* { return static_cast<const V*>(v)->Get(); };
      t.pick = [](SceneObject& object) -> Component* { return object.GetComponent<T>(); };
      t.setComponent = [](void* v, Component* c) { *static_cast<V*>(v) = static_cast<T*>(c); };
    } else if constexpr (std::is_same_v<V, std::shared_ptr<Template>>) {
      t.kind = Kind::Template;
    } else if constexpr (requires { typename detail::SharedTarget<V>::type; }) {
      using T = typename detail::SharedTarget<V>::type;
      static_assert(std::is_base_of_v<Asset, T>, "shared pointers name templates or assets");
      t.kind = Kind::Asset;
      t.type = &typeid(T);
      t.target = [](const void* v) -> Object* { return static_cast<const V*>(v)->get(); };
      t.setAsset = [](void* v, std::shared_ptr<Asset> asset) {
        *static_cast<V*>(v) = std::static_pointer_cast<T>(std::move(asset));
      };
    } else if constexpr (std::is_same_v<V, EventList>) {
      t.kind = Kind::EventList;
    } else if constexpr (DescribedStruct<V>) {
      t.kind = Kind::Struct;
      t.type = &typeid(V);
    } else if constexpr (requires { typename detail::ListElement<V>::type; }) {
      using E = typename detail::ListElement<V>::type;
      static_assert(!std::is_same_v<E, bool>, "std::vector<bool> has no addressable elements");
      t.kind = Kind::List;
      t.element = &ValueTypeFor<E>();
      t.size = [](const void* list) { return static_cast<const V*>(list)->size(); };
      t.at = [](void* list, size_t i) -> void* { return &(*static_cast<V*>(list))[i]; };
      t.atConst = [](const void* list, size_t i) -> const void* {
        return &(*static_cast<const V*>(list))[i];
      };
      t.newList = [](size_t size) -> void* { return new V(size); };
      t.assignList = [](void* list, void* from) {
        *static_cast<V*>(list) = std::move(*static_cast<V*>(from));
      };
      t.deleteList = [](void* list) { delete static_cast<V*>(list); };
    } else {
      static_assert(detail::kNoCodec<V>, "no codec: the type cannot be a described field");
    }
    return t;
  }();
  return type;
}

namespace detail {
// Reaches a field's value inside an instance and hands it to `use`.
using ValueUse = std::function<bool(void* value)>;
using ConstValueUse = std::function<void(const void* value)>;
using FieldAccess = std::function<bool(void* instance, const ValueUse& use)>;
using ConstFieldAccess = std::function<void(const void* instance, const ConstValueUse& use)>;
// Made by the JSON codecs (JsonCodec.cpp).
std::string ValueTypeName(const ValueType& type);  // for messages: "float", "list of Transform reference"
std::function<bool(void*, const Json&, LoadContext&)> FieldReader(const ValueType& type, FieldAccess access);
std::function<Json(const void*)> FieldWriter(const ValueType& type, ConstFieldAccess access);
// Empty when values of the type refer to nothing.
std::function<void(const void*, std::vector<Object*>&)> FieldTargets(const ValueType& type,
                                                                     ConstFieldAccess access);
std::string TypeNameOf(const std::type_info& type);
}  // namespace detail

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
    const ValueType& type = ValueTypeFor<V>();
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = detail::ValueTypeName(type);
    f.readOnly = !set;
    if (set)
      f.read = detail::FieldReader(type, [set](void* instance, const detail::ValueUse& use) {
        V value{};
        if (!use(&value)) return false;
        set(*static_cast<T*>(instance), std::move(value));
        return true;
      });
    auto access = [get](const void* instance, const detail::ConstValueUse& use) {
      const V value = get(*static_cast<const T*>(instance));
      use(&value);
    };
    f.write = detail::FieldWriter(type, access);
    f.targets = detail::FieldTargets(type, access);
    f.isList = type.kind == ValueType::Kind::List;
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

 private:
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
    const ValueType& type = ValueTypeFor<M>();
    FieldInfo f;
    f.name = std::move(name);
    f.typeName = detail::ValueTypeName(type);
    f.readOnly = readOnly;
    f.read = detail::FieldReader(type, [member](void* instance, const detail::ValueUse& use) {
      return use(&(static_cast<T*>(instance)->*member));
    });
    auto access = [member](const void* instance, const detail::ConstValueUse& use) {
      use(&(static_cast<const T*>(instance)->*member));
    };
    f.write = detail::FieldWriter(type, access);
    f.targets = detail::FieldTargets(type, access);
    f.isList = type.kind == ValueType::Kind::List;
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

// Registrations are named with __COUNTER__, not __LINE__: the fuzz build compiles several sources as one,
// where two of them may register on the same line.
#define WF_CONCAT_INNER(a, b) a##b
#define WF_CONCAT(a, b) WF_CONCAT_INNER(a, b)

// Registers a component (or asset, or struct) type and its description. Base: the described base
// class whose fields it inherits (Component for most), or void.
#define WF_REGISTER_TYPE(Type, Base)                                                                  \
  namespace {                                                                                         \
  [[maybe_unused]] const bool WF_CONCAT(wfRegistered,                                                 \
                                        __COUNTER__) = ::wf::detail::RegisterType<Type, Base>(#Type); \
  }
#define WF_REGISTER_COMPONENT(Type, Base) WF_REGISTER_TYPE(Type, Base)
#define WF_REGISTER_STRUCT(Type) WF_REGISTER_TYPE(Type, void)

// Registers an enum's names: WF_REGISTER_ENUM(States, {{"Idle", 0}, {"Attacking", 1}})
#define WF_REGISTER_ENUM(Type, ...)                                                                       \
  namespace {                                                                                             \
  [[maybe_unused]] const bool WF_CONCAT(wfRegisteredEnum, __COUNTER__) = [] {                             \
    ::wf::TypeRegistry::Get().AddEnum(std::type_index(typeid(Type)), ::wf::EnumInfo{#Type, __VA_ARGS__}); \
    return true;                                                                                          \
  }();                                                                                                    \
  }

}  // namespace wf
