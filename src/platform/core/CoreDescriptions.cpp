// Descriptions of the core types: SceneObject, Transform and the Component base, whose fields every
// component inherits (WF_REGISTER_COMPONENT(X, Component)).
#include "platform/core/Component.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"

#include <utility>

namespace wf {

namespace {
// An object's layer, 0..31: its own codec so a scenario writing 40 gets an error, not an assertion.
struct LayerIndex {
  int value = 0;
};
}  // namespace

template <>
struct CustomValue<LayerIndex> {
  static constexpr const char* name = "layer 0..31";
};

template <>
struct Codec<LayerIndex> {
  static std::string Name() { return CustomValue<LayerIndex>::name; }
  static bool Read(const Json& j, LayerIndex& v, LoadContext& ctx) {
    int layer = 0;
    if (!Codec<int>::Read(j, layer, ctx)) return false;
    if (layer < 0 || layer > 31)
      return ctx.Error("expected a layer 0..31, got " + std::to_string(layer)), false;
    v.value = layer;
    return true;
  }
  static Json Write(const LayerIndex& v) { return v.value; }
};

WF_REGISTER_CODEC(LayerIndex)

void SceneObject::Describe(Describer<SceneObject>& d) {
  d.Property<std::string>(
      "name", [](const SceneObject& o) { return o.name(); },
      [](SceneObject& o, std::string v) { o.SetName(std::move(v)); });
  d.Property<bool>(
      "active", [](const SceneObject& o) { return o.activeSelf(); },
      [](SceneObject& o, bool v) { o.SetActive(v); });
  d.Property<bool>(
      "activeInHierarchy", [](const SceneObject& o) { return o.activeInHierarchy(); }, nullptr);
  d.Property<std::string>(
      "tag", [](const SceneObject& o) { return o.tag(); },
      [](SceneObject& o, std::string v) { o.SetTag(std::move(v)); });
  d.Property<LayerIndex>(
      "layer", [](const SceneObject& o) { return LayerIndex{o.layer()}; },
      [](SceneObject& o, LayerIndex v) { o.SetLayer(v.value); });
  d.Operation("SetActive", &SceneObject::SetActive);
}

void Transform::Describe(Describer<Transform>& d) {
  d.Property<Vec3>(
      "position", [](const Transform& t) { return t.position(); },
      [](Transform& t, Vec3 v) { t.SetPosition(v); });
  d.Property<Vec3>(
      "eulerAngles", [](const Transform& t) { return t.eulerAngles(); },
      [](Transform& t, Vec3 v) { t.SetEulerAngles(v); });
  d.Property<Quat>(
      "rotation", [](const Transform& t) { return t.rotation(); },
      [](Transform& t, Quat v) { t.SetRotation(v); });
  d.Property<Vec3>(
      "localPosition", [](const Transform& t) { return t.localPosition(); },
      [](Transform& t, Vec3 v) { t.SetLocalPosition(v); });
  d.Property<Vec3>(
      "localEulerAngles", [](const Transform& t) { return t.localEulerAngles(); },
      [](Transform& t, Vec3 v) { t.SetLocalEulerAngles(v); });
  d.Property<Vec3>(
      "localScale", [](const Transform& t) { return t.localScale(); },
      [](Transform& t, Vec3 v) { t.SetLocalScale(v); });
  d.Property<Vec3>(
      "forward", [](const Transform& t) { return t.Forward(); }, nullptr);
}

namespace {
// Component has no static Describe of its own (its header stays free of the registry), so it is
// registered by hand. It cannot be created from data: it has no behaviour of its own.
[[maybe_unused]] const bool componentRegistered = [] {
  TypeInfo info;
  info.name = "Component";
  info.type = std::type_index(typeid(Component));
  info.isComponent = true;
  TypeInfo& added = TypeRegistry::Get().Add(std::move(info));
  Describer<Component> d(added);
  d.Property<bool>(
      "enabled", [](const Component& c) { return c.enabled(); },
      [](Component& c, bool v) { c.SetEnabled(v); });
  d.Property<Ref<SceneObject>>(
      "object", [](const Component& c) { return Ref<SceneObject>(c.object()); }, nullptr);
  d.Property<Ref<Transform>>(
      "transform", [](const Component& c) { return Ref<Transform>(c.transform()); }, nullptr);
  d.Operation("SetEnabled", &Component::SetEnabled);
  return true;
}();
}  // namespace

WF_REGISTER_TYPE(SceneObject, void)
WF_REGISTER_COMPONENT(Transform, Component)

}  // namespace wf
