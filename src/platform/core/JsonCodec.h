// JSON codecs: how described values read from and write to scene JSON, for the scene loader, the
// scenario runner, settings sections and tests. Codec<V> works for every type a description can name
// (TypeRegistry.h); the scalar ones are spelled out here because the loader reads object keys with them.
//
// A type with a JSON form of its own: name it with CustomValue<V> beside the type, specialise Codec<V>
// in a .cpp and register it there:
//   template <> struct Codec<LayerMask> { static std::string Name(); static bool Read(...); ... };
//   WF_REGISTER_CODEC(LayerMask)
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "platform/core/LoadContext.h"
#include "platform/core/TypeRegistry.h"

namespace wf {

// Describes a JSON value for messages: `"fast"`, `a number`, `an array of 2`.
std::string DescribeJson(const Json& value);

namespace detail {
bool ReadValue(const ValueType& type, const Json& j, void* value, LoadContext& ctx);
Json WriteValue(const ValueType& type, const void* value);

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

struct CustomCodec {
  bool (*read)(const Json& j, void* value, LoadContext& ctx);
  Json (*write)(const void* value);
};
void RegisterCustomCodec(std::type_index type, CustomCodec codec);
}  // namespace detail

// Every type a description can name: enums, references, templates and assets, event lists, described
// structs, lists, and the custom ones.
template <class V, class Enable>
struct Codec {
  static std::string Name() { return detail::ValueTypeName(ValueTypeFor<V>()); }
  static bool Read(const Json& j, V& v, LoadContext& ctx) {
    return detail::ReadValue(ValueTypeFor<V>(), j, &v, ctx);
  }
  static Json Write(const V& v) { return detail::WriteValue(ValueTypeFor<V>(), &v); }
};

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

// Type is a type, not an expression: it cannot stand in parentheses inside the casts.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define WF_REGISTER_CODEC(Type)                                                                              \
  namespace {                                                                                                \
  [[maybe_unused]] const bool WF_CONCAT(wfRegisteredCodec, __COUNTER__) = [] {                               \
    ::wf::detail::RegisterCustomCodec(std::type_index(typeid(Type)),                                         \
                                      {[](const ::wf::Json& j, void* value, ::wf::LoadContext& ctx) {        \
                                         return ::wf::Codec<Type>::Read(j, *static_cast<Type*>(value), ctx); \
                                       },                                                                    \
                                       [](const void* value) -> ::wf::Json {                                 \
                                         return ::wf::Codec<Type>::Write(*static_cast<const Type*>(value));  \
                                       }});                                                                  \
    return true;                                                                                             \
  }();                                                                                                       \
  }
// NOLINTEND(bugprone-macro-parentheses)

}  // namespace wf
