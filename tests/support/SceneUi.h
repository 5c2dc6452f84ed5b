// Where a scene file puts its UI, read straight from the JSON with the UI's own layout rule
// (UiRect::Layout): an object's rect on the 960 x 540 canvas and its Image colour. For window tests
// that click a button where the scene draws it and look for the scene's colours in a screenshot,
// without loading the scene (its game components) into a world.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/core/JsonCodec.h"
#include "platform/core/Math.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

namespace wf::test {

class SceneUi {
 public:
  // Throws when the file is missing or not JSON: a test cannot go on without its layout.
  explicit SceneUi(const std::string& file) : file_(file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    scene_ = Json::parse(text.str(), nullptr, false);
    if (scene_.is_discarded() || !scene_.contains("objects"))
      throw std::runtime_error(file + ": not a scene");
  }

  // Canvas pixels (origin bottom-left) of the object at `path` ("Menu/Home/Play"). A canvas's object
  // is the whole canvas; an object without a UiRect fills its parent.
  Rect RectOf(const std::string& path) const {
    Rect rect = Canvas::ReferenceRect();
    const Json* list = &scene_["objects"];
    std::string rest = path;
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      const std::string name = rest.substr(0, slash);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      const Json& object = Child(*list, name, path);
      if (const Json* ui = Component(object, "UiRect"); ui && !Component(object, "Canvas")) {
        // The defaults of a UiRect the scene leaves out.
        const UiRect defaults;
        rect = UiRect::Layout(rect, Vec(*ui, "anchorMin", defaults.anchorMin),
                              Vec(*ui, "anchorMax", defaults.anchorMax), Vec(*ui, "pivot", defaults.pivot),
                              Vec(*ui, "anchoredPosition", defaults.anchoredPosition),
                              Vec(*ui, "sizeDelta", defaults.sizeDelta));
      }
      static const Json kNone = Json::array();
      list = object.contains("children") ? &object["children"] : &kNone;
    }
    return rect;
  }

  // A colour field ([r, g, b, a], 0..1) of a component of the object at `path`.
  Color ColorOf(const std::string& path, const std::string& type = "Image",
                const std::string& field = "color") const {
    const Json* component = Component(Find(path), type);
    if (!component || !component->contains(field) || !(*component)[field].is_array())
      throw std::runtime_error(file_ + ": " + path + " has no " + type + "." + field + " as [r, g, b, a]");
    const Json& c = (*component)[field];
    return {c[0].get<float>(), c[1].get<float>(), c[2].get<float>(), c.size() > 3 ? c[3].get<float>() : 1};
  }

  // Any field of a component of the object at `path`, as the scene file has it.
  Json FieldOf(const std::string& path, const std::string& type, const std::string& field) const {
    const Json* component = Component(Find(path), type);
    if (!component || !component->contains(field))
      throw std::runtime_error(file_ + ": " + path + " has no " + type + "." + field);
    return (*component)[field];
  }

 private:
  const Json& Find(const std::string& path) const {
    const Json* list = &scene_["objects"];
    const Json* object = nullptr;
    std::string rest = path;
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      object = &Child(*list, rest.substr(0, slash), path);
      rest = slash == std::string::npos ? "" : rest.substr(slash + 1);
      static const Json kNone = Json::array();
      list = object->contains("children") ? &(*object)["children"] : &kNone;
    }
    if (!object) throw std::runtime_error(file_ + ": an empty object path");
    return *object;
  }
  const Json& Child(const Json& list, const std::string& name, const std::string& path) const {
    for (const Json& object : list)
      if (object.value("name", "") == name) return object;
    throw std::runtime_error(file_ + ": no object " + name + " on the way to " + path);
  }
  static const Json* Component(const Json& object, const std::string& type) {
    if (!object.contains("components")) return nullptr;
    for (const Json& component : object["components"])
      if (component.value("type", "") == type) return &component;
    return nullptr;
  }
  static Vec2 Vec(const Json& ui, const char* field, Vec2 fallback) {
    if (!ui.contains(field)) return fallback;
    return {ui[field][0].get<float>(), ui[field][1].get<float>()};
  }

  std::string file_;
  Json scene_;
};

}  // namespace wf::test
