// Template members of the core classes that need more than one of them complete. Every core header
// includes this at its end, so any one of them is enough to use the whole API.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {

// Default-constructs the T and hands its ownership to the non-template overload. The unchecked
// cast relies on that overload returning the very component it was given.
template <class T>
T& SceneObject::AddComponent() {
  return static_cast<T&>(AddComponent(std::make_unique<T>()));
}

// Returns the first match in components_ order, or null. The dynamic_cast means T may also be a
// base class or an interface that the component implements.
template <class T>
T* SceneObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

// Starts with this object itself, then climbs, so the nearest match wins. Inactive objects are
// searched too.
template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->parentObject())
    if (T* found = o->GetComponent<T>()) return found;
  return nullptr;
}

// Depth first: this object, then each child's whole subtree in index order. Without
// includeInactive, an inactive object ends the search for everything below it as well.
template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy()) return nullptr;
  if (T* found = GetComponent<T>()) return found;
  for (int i = 0; i < childCount(); ++i)
    if (T* found = child(i).GetComponentInChildren<T>(includeInactive)) return found;
  return nullptr;
}

// Visits in the same order as GetComponentInChildren, so the first element here is what that
// returns. Each level builds its own vector, which the parent then copies into its own.
template <class T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy()) return out;
  for (T* c : GetComponents<T>())
    out.push_back(c);
  for (int i = 0; i < childCount(); ++i)
    for (T* c : child(i).GetComponentsInChildren<T>(includeInactive))
      out.push_back(c);
  return out;
}

// The Component versions forward to the owning object and dereference object_ unchecked, so they
// need a component that is already attached.
template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
  return object_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInParent() const {
  return object_->GetComponentInParent<T>();
}
// Passes no includeInactive, so the default argument in SceneObject's declaration decides; the two
// world searches below lean on World's defaults in the same way.
template <class T>
T* Component::GetComponentInChildren() const {
  return object_->GetComponentInChildren<T>();
}
template <class T>
T* Component::FindObjectOfType() const {
  return world().FindObjectOfType<T>();
}
template <class T>
std::vector<T*> Component::FindObjectsOfType() const {
  return world().FindObjectsOfType<T>();
}

// FindCandidates receives T as a type_index plus a test that does the dynamic_cast, so it needs no
// template parameter of its own. Activity is checked here, on the candidates it returns, and the
// first that passes wins.
template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
  auto matches = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
  for (Component* c : FindCandidates(std::type_index(typeid(T)), matches))
    if (includeInactive || c->object().activeInHierarchy()) return dynamic_cast<T*>(c);
  return nullptr;
}

// Same candidates and filter as FindObjectOfType, keeping each one that passes; the result is
// empty when none does.
template <class T>
std::vector<T*> World::FindObjectsOfType(bool includeInactive) const {
  auto matches = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
  std::vector<T*> out;
  for (Component* c : FindCandidates(std::type_index(typeid(T)), matches))
    if (includeInactive || c->object().activeInHierarchy()) out.push_back(dynamic_cast<T*>(c));
  return out;
}

}  // namespace wf
