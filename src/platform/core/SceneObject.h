// SceneObject: an entity of the scene: a name, a tag, a layer, an active flag, a Transform and a list of
// components. Objects are owned by the World; keep Ref<SceneObject> across frames, never raw pointers.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Object.h"

namespace wf {

class Component;
class Transform;
class World;
class Scene;
template <class T>
class Describer;

class SceneObject final : public Object {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);  // 0..31

  bool activeSelf() const { return activeSelf_; }
  // Active itself, all its ancestors active, and fully created. Cached: the World recomputes it for a
  // subtree whenever something that decides it changes.
  bool activeInHierarchy() const { return activeCached_; }
  // Runs OnEnable/OnDisable down the hierarchy for every object whose activity changes. Deactivating
  // ends the timed routines of the components of every object it deactivates.
  void SetActive(bool value);

  Transform& transform() const { return *transform_; }
  World& world() const { return *world_; }
  Scene* scene() const;
  // The path from the scene root: "Parent/Child".
  std::string Path() const;

  // Adds a component of type T; on an active object it wakes and enables at once.
  template <class T>
  T& AddComponent();
  Component& AddComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // The hierarchy as objects (the same as through transform()).
  SceneObject* parentObject() const;
  int childCount() const;
  SceneObject& child(int index) const;

  bool destroyed() const { return destroyed_; }
  // Part of a scene or template still being built (not yet live, not found even with includeInactive).
  bool underConstruction() const;

  static void Describe(Describer<SceneObject>& d);

 private:
  friend class World;
  friend class Component;
  friend class Transform;

  void CollectSubtree(std::vector<SceneObject*>& out);

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool constructing_ = false;    // set on roots while a scene or template is being built
  bool destroyed_ = false;       // Destroy ran its hooks; the object is freed at the end of the frame
  bool activeCached_ = false;    // activeInHierarchy(), kept by RecomputeActive
  int frameHookComponents_ = 0;  // components with UsesFrameHooks()
  bool inHookList_ = false;      // in the World's list of objects whose components have frame hooks
  // activeInHierarchy from this object's own flags and its parent's cached value.
  bool ComputeActive() const;
  bool pendingDestroy_ = false;
  Scene* scene_ = nullptr;  // for roots; children use their root's
  size_t index_ = 0;        // in the World's object list
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace wf

#include "platform/core/detail/Inline.h"
