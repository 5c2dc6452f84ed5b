// Component: the base of every behaviour attached to a scene object.
//
// The World calls the hooks below in a fixed frame order (see World.h). A component is "live" while it
// is enabled and its object is active in the hierarchy: only live components get OnEnable, Start,
// Update and the rest. Start runs once, before the first Update (and before the first FixedUpdate).
//
// Public fields are scene data; a component describes them (and its bindable operations) once, in its
// own .cpp, with a static `Describe` (see TypeRegistry.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Routine.h"

namespace wf {

class SceneObject;
class Transform;
class World;
class Collider;
struct Collision;
class Template;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  SceneObject& object() const { return *object_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  // Enabling or disabling runs OnEnable/OnDisable when the object is active in the hierarchy.
  void SetEnabled(bool value);
  // Enabled and on an object that is active in the hierarchy.
  bool isActiveAndEnabled() const;
  bool started() const { return started_; }

  // --- Hooks (all optional) ------------------------------------------------------------------------
  virtual void Awake() {}        // once, the first time the object is active in the hierarchy
  virtual void OnEnable() {}     // each time the component becomes live
  virtual void Start() {}        // once, before the first Update, while live
  virtual void FixedUpdate() {}  // every physics step (0.02 s of game time)
  virtual void Update() {}       // every frame
  virtual void LateUpdate() {}   // every frame, after all Updates, routines and animation
  virtual void OnDisable() {}    // each time the component stops being live
  virtual void OnDestroy() {}    // once, when destroyed (only if it was awake)
  virtual void OnCollisionStay(const Collision&) {}  // every physics step while touching
  virtual void OnCollisionExit(const Collision&) {}  // the step contact ends
  virtual void OnTriggerEnter(Collider&) {}          // a collider entered this object's trigger
  virtual void OnApplicationPause(bool) {}           // the app went to the background / came back
  // False for kinds that never override FixedUpdate, Update or LateUpdate (transforms, renderers,
  // colliders): the frame's walks then pass over them, and over objects holding nothing else.
  virtual bool UsesFrameHooks() const { return true; }

  // --- Finding things ------------------------------------------------------------------------------
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInParent() const;  // this object first, then its ancestors
  template <class T>
  T* GetComponentInChildren() const;  // this object first, then descendants depth-first
  template <class T>
  T* FindObjectOfType() const;
  template <class T>
  std::vector<T*> FindObjectsOfType() const;

  // --- Creating and destroying ---------------------------------------------------------------------
  SceneObject& Instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation) const;
  // Destroys at the end of this frame, or `delay` seconds of game time from now.
  void Destroy(SceneObject& target, float delay = 0) const;
  void Destroy(Component& target) const;

  // --- Timed routines ------------------------------------------------------------------------------
  // Runs the routine's first step now; the rest as its waits come due. The routine ends early when this
  // component's object is deactivated or destroyed. Returns a handle that reads as done when it ends.
  RoutineHandle StartRoutine(Routine routine, std::string name = {});
  // Stops every running routine of this component started under `name`.
  void StopRoutine(std::string_view name);
  void StopRoutine(const RoutineHandle& routine);
  void StopAllRoutines();

 private:
  friend class SceneObject;
  friend class World;
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool awake_ = false;
  bool live_ = false;       // OnEnable ran and OnDisable has not yet
  bool frameHooks_ = true;  // UsesFrameHooks(), read once when added
  bool started_ = false;
  bool destroyed_ = false;
  bool startQueued_ = false;
};

}  // namespace wf

#include "platform/core/detail/Inline.h"
