/*
 * Answers questions about an object's place in the tree, its activity and its components. Parent
 * and child queries go through the Transform, which holds the hierarchy links, while the scene
 * pointer is read from the root. Activity is computed from the object's own flags and its parent's
 * cached result, and a change of flag is passed to the World to refresh the subtree.
 */
#include "platform/core/SceneObject.h"

#include "platform/core/Assert.h"
#include "platform/core/Scene.h"

namespace wf {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

SceneObject::~SceneObject() {
  // Components go first (last added first), the Transform last, so nothing outlives its object.
  while (!components_.empty())
    components_.pop_back();
}

void SceneObject::SetLayer(int layer) {
  WF_ASSERT(layer >= 0 && layer < 32, "layers are 0..31");
  layer_ = layer;
}

bool SceneObject::ComputeActive() const {
  // Reads only the parent's cached value, so a parent must be refreshed before its children.
  if (!activeSelf_ || constructing_ || destroyed_) return false;
  const SceneObject* parent = parentObject();
  return parent ? parent->activeCached_ : true;
}

bool SceneObject::underConstruction() const {
  for (const SceneObject* o = this; o; o = o->parentObject())
    if (o->constructing_) return true;
  return false;
}

void SceneObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  world_->RefreshSubtree(*this);
}

Scene* SceneObject::scene() const {
  const SceneObject* root = this;
  // Climbs to the root because children don't keep their own scene pointer up to date.
  while (SceneObject* p = root->parentObject())
    root = p;
  return root->scene_;
}

std::string SceneObject::Path() const {
  std::string path = name_;
  for (const SceneObject* p = parentObject(); p; p = p->parentObject())
    path = p->name_ + "/" + path;
  return path;
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component) {
  Component& added = *component;
  added.object_ = this;
  added.frameHooks_ = added.UsesFrameHooks();
  // Only the first component with frame hooks reports the object, and inHookList_ prevents a
  // second entry.
  if (added.frameHooks_ && ++frameHookComponents_ == 1 && !inHookList_) world_->NoteHookObject(*this);
  components_.push_back(std::move(component));
  // Comes last, when the component already knows its object and is in the list.
  world_->NotifyComponentAdded(added);
  return added;
}

SceneObject* SceneObject::parentObject() const {
  Transform* parent = transform_ ? transform_->parent() : nullptr;
  return parent ? &parent->object() : nullptr;
}

int SceneObject::childCount() const {
  return transform_->childCount();
}

SceneObject& SceneObject::child(int index) const {
  return transform_->GetChild(index)->object();
}

void SceneObject::CollectSubtree(std::vector<SceneObject*>& out) {
  out.push_back(this);
  for (Transform* child : transform_->children())
    child->object().CollectSubtree(out);
}

}  // namespace wf
