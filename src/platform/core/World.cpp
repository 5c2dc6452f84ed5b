/*
 * Runs a single-threaded world of scene objects and advances it one frame at a time. Step sets the
 * clock, drives the systems, Start calls, physics steps, update hooks and routines, then frees
 * what was destroyed. Hooks can call back into the world in the middle of a walk, so freed entries
 * in the object, start and hook lists become null and are swept later. Destroy requests made
 * during a frame or inside a BusyScope wait in destroyQueue_ for FlushDestroys. RefreshComponent
 * turns changes of activity into Awake, OnEnable and OnDisable calls, and the find caches are
 * updated as components appear and go.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "platform/core/Assert.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/Scene.h"

namespace wf {

namespace {
// Null while no World exists. Each World remembers the one it displaced in previousCurrent_, so
// nested worlds form a chain.
World* g_current = nullptr;
// Slack for comparing accumulated times: a sum of many frame deltas can land a hair below the
// value it should reach, and without the slack a wake-up, destroy or physics step would slip to
// the next frame.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

void Debug::Log(std::string text) {
  if (World* world = World::CurrentOrNull()) {
    world->log().Write(std::move(text), world->time().time);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
}

// ------------------------------------------------------------------------------------------------
// Construction

World::World(uint64_t seed) : random_(seed) {
  previousCurrent_ = g_current;
  // Set before the managers are built, so anything they do through the static facades already
  // reaches this world.
  g_current = this;
  sceneManager_ = std::make_unique<SceneManager>(*this);
  assets_ = std::make_unique<AssetDatabase>(*this);
  // The scene store holds each Scene by pointer, so these raw pointers stay valid as more scenes
  // are added.
  persistentScene_ = &CreateScene("DontDestroyOnLoad", -1, "");
  persistentScene_->loaded_ = true;
  activeScene_ = &CreateScene("Untitled", -1, "");
  activeScene_->loaded_ = true;
}

World::~World() {
  MakeCurrent();  // hooks run during teardown may use the facades
  // Not lowered again, so isUnloading() stays true for each hook that runs from here on.
  ++unloading_;
  // If a frame were still marked as running, BusyScope would not flush, and destroys requested by
  // the hooks below would stay in the queue.
  inFrame_ = false;
  for (auto& task : routines_)
    task->cancelled = true;
  // Routines go before the objects, because each task refers to the component that owns it.
  routines_.clear();
  // Kept up to date through every destroy below, the find-by-type lists cost more than the level's
  // teardown itself; a hook that still looks something up rebuilds its list from what is left.
  for (auto& [type, cache] : findCache_) {
    cache.valid = false;
    cache.components.clear();
  }
  // Roots last-created first; each takes its subtree.
  for (size_t i = objects_.size(); i-- > 0;) {
    // DestroyNow nulls slots without shifting them, so the countdown stays valid even when one
    // root's hooks take another root along; the null check skips those.
    SceneObject* o = objects_[i].get();
    if (o && !o->parentObject()) DestroyNow(*o);
  }
  objects_.clear();
  // Popping from the back gives a defined order, the reverse of the frame order, which clear()
  // would not promise. Systems outlast the objects because DestroyNow reports each freed object to
  // them.
  while (!systems_.empty())
    systems_.pop_back();
  sceneManager_.reset();
  assets_.reset();
  // With world A created first and B second, destroying B makes A current again.
  if (g_current == this) g_current = previousCurrent_;
}

World& World::Current() {
  WF_ASSERT(g_current, "no World exists");
  return *g_current;
}

World* World::CurrentOrNull() {
  return g_current;
}

void World::MakeCurrent() {
  g_current = this;
}

// Inserts in front of the first entry with a higher order, which keeps systems_ sorted. Say Input,
// Physics and Audio exist and a pass is calling Physics at index 1: adding Ads puts it at index 1
// and moves the cursor to 2, still Physics, so Ads waits for the next pass. Adding Ui instead
// lands at index 2, ahead of the cursor, and is called in this pass.
void World::AddSystem(std::type_index type, SystemOrder order, std::unique_ptr<WorldSystem> system) {
  auto at = std::find_if(systems_.begin(), systems_.end(),
                         [order](const SystemEntry& entry) { return entry.order >= order; });
  WF_ASSERT(at == systems_.end() || at->order != order, "two systems claim one place in the frame order");
  size_t index = static_cast<size_t>(at - systems_.begin());
  systems_.insert(at, SystemEntry{type, order, std::move(system)});
  // A pass under way keeps its place: the system it is calling moved one up.
  for (size_t* cursor : systemCursors_)
    if (index <= *cursor) ++*cursor;
}

// The loop index is registered by address so that AddSystem can correct it in the middle of a
// pass. Passes can nest, for instance when a system's hook destroys an object and DestroyNow
// starts a pass of its own, hence the stack of cursors.
template <class Hook>
void World::ForEachSystem(Hook hook) {
  size_t index = 0;
  systemCursors_.push_back(&index);
  for (; index < systems_.size(); ++index)
    hook(*systems_[index].system);
  systemCursors_.pop_back();
}

void World::NotifySceneBuilt(Scene& scene) {
  ForEachSystem([&scene](WorldSystem& system) { system.OnSceneBuilt(scene); });
}

// ------------------------------------------------------------------------------------------------
// Scenes

Scene& World::CreateScene(std::string name, int buildIndex, std::string path) {
  sceneStore_.push_back(std::make_unique<Scene>(std::move(name), buildIndex, std::move(path)));
  return *sceneStore_.back();
}

void World::SetActiveScene(Scene& scene) {
  scene.loaded_ = true;
  activeScene_ = &scene;
}

// Destroys the scene's roots now, through a snapshot of Refs, since the hooks of one root may free
// another before its turn. Objects moved to the persistent scene are no longer listed under this
// one and survive.
void World::UnloadScene(Scene& scene) {
  WF_ASSERT(&scene != persistentScene_, "the persistent scene is never unloaded");
  BusyScope busy(*this);
  // A counter rather than a flag, so that an unload nested in another, or in the world's teardown,
  // does not clear the state for the outer one.
  ++unloading_;
  std::vector<Ref<SceneObject>> roots;
  for (SceneObject* root : scene.RootObjects(*this))
    roots.emplace_back(root);
  for (const Ref<SceneObject>& root : roots)
    if (SceneObject* o = root.Get()) DestroyNow(*o);
  --unloading_;
  scene.loaded_ = false;
  // Until another scene is made active, new root objects fall back to the persistent scene.
  if (activeScene_ == &scene) activeScene_ = nullptr;
  // Keep the Scene itself while anything might still point at it; it is small.
}

std::vector<SceneObject*> Scene::RootObjects(World& world) const {
  std::vector<SceneObject*> roots;
  for (SceneObject* o : world.AllObjects())
    if (!o->parentObject() && o->scene() == this) roots.push_back(o);
  return roots;
}

// ------------------------------------------------------------------------------------------------
// Objects

SceneObject& World::NewObject(std::string name, Scene* scene, bool constructing) {
  auto owned = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject& object = *owned;
  // The index_ equals the object's slot in objects_: DestroyNow frees by it and CreatedBefore
  // orders by it. Null slots still count in size(), so this holds before compaction too.
  object.index_ = objects_.size();
  object.scene_ = scene;
  // Set before the Transform is added, so that the components of an unfinished object stay out of
  // the find caches.
  object.constructing_ = constructing;
  object.activeCached_ = object.ComputeActive();
  objects_.push_back(std::move(owned));
  auto transform = std::make_unique<Transform>();
  object.transform_ = transform.get();
  object.AddComponent(std::move(transform));
  return object;
}

SceneObject& World::CreateObject(std::string name) {
  SceneObject& object = NewObject(std::move(name), activeScene_ ? activeScene_ : persistentScene_, false);
  return object;
}

SceneObject& World::CreateObject(std::string name, SceneObject& parent) {
  // Findable only once it is in place: under a parent still being built it waits for the whole build.
  SceneObject& object = NewObject(std::move(name), nullptr, true);
  object.transform().SetParent(&parent.transform(), false);
  object.constructing_ = false;
  if (!object.underConstruction()) NoteFindable({&object});
  // NewObject worked out the activity while the object had no parent; this recomputes it under the
  // real one and wakes the components.
  RefreshSubtree(object);
  return object;
}

// Builds the template's objects, then places them in a scene and in space before activation, so
// Awake already sees the final position.
SceneObject& World::Instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation) {
  Diagnostics diagnostics;
  SceneObject* root = tmpl.Build(*this, diagnostics);
  if (!root) {
    // Templates are checked when they load, so this means a bug in the loader or the template changed.
    for (const Diagnostic& d : diagnostics.errors())
      Debug::Log(d.ToString());
    // Callers get a reference in any case, so a failed build yields an empty placeholder that goes
    // through the same activation as a real one.
    root = &NewObject(tmpl.name() + " (failed)", nullptr, true);
  }
  root->scene_ = activeScene_ ? activeScene_ : persistentScene_;
  root->transform().SetPositionAndRotation(position, rotation);
  ActivateObject(*root);
  return *root;
}

World::BusyScope::BusyScope(World& w) : world(w) {
  ++world.busy_;
}

World::BusyScope::~BusyScope() {
  // The outermost scope drains the queue. During a frame Step does it instead, and during a flush
  // the loop in FlushDestroys reaches new entries itself; without the flushing_ test, each
  // DestroyNow made by that loop would start another flush inside it.
  if (--world.busy_ == 0 && !world.inFrame_ && !world.flushing_ && !world.destroyQueue_.empty())
    world.FlushDestroys();
}

// The flag is cleared and the caches are told first, so an Awake hook can already find the new
// components by type.
void World::ActivateObject(SceneObject& root) {
  BusyScope busy(*this);
  root.constructing_ = false;
  NoteFindable({&root});
  RefreshSubtree(root);
}

void World::RecomputeActive(SceneObject& object) {
  object.activeCached_ = object.ComputeActive();
  for (int i = 0; i < object.childCount(); ++i)
    RecomputeActive(object.child(i));
}

void World::ActivateObjects(const std::vector<SceneObject*>& roots) {
  BusyScope busy(*this);
  // Held as Refs because a hook of one root may free another with DestroyImmediate, which the busy
  // count does not defer.
  std::vector<Ref<SceneObject>> live;
  for (SceneObject* root : roots) {
    root->constructing_ = false;
    live.emplace_back(root);
  }
  NoteFindable(roots);
  // Every root counts as active before the first Awake runs, so each can find the others.
  for (SceneObject* root : roots)
    RecomputeActive(*root);
  for (const Ref<SceneObject>& root : live)
    if (SceneObject* o = root.Get()) RefreshSubtree(*o);
}

// Passing a child keeps its whole tree: the scene is changed on the topmost parent, and
// UnloadScene collects its victims by the scene of the root.
void World::DontDestroyOnLoad(SceneObject& object) {
  SceneObject* root = &object;
  while (SceneObject* p = root->parentObject())
    root = p;
  root->scene_ = persistentScene_;
}

void World::NotifyComponentAdded(Component& component) {
  SceneObject& object = *component.object_;
  if (!object.destroyed_ && !object.underConstruction()) NoteFindable({&component});
  RefreshComponent(component, component.object().activeInHierarchy());
}

// An object's own components are handled before its children, so a parent's Awake runs ahead of
// theirs. The component loop rereads the size each time and so reaches components that hooks add;
// Destroy calls are queued meanwhile and cannot shorten the list.
void World::RefreshSubtree(SceneObject& object) {
  BusyScope busy(*this);
  object.activeCached_ = object.ComputeActive();
  // Hooks may add components, re-parent children or switch this object off while we walk: re-read the
  // activity before each component, and walk a snapshot of the children that are still ours.
  for (size_t i = 0; i < object.components_.size(); ++i)
    RefreshComponent(*object.components_[i], object.activeInHierarchy());
  std::vector<Ref<SceneObject>> children;
  children.reserve(object.childCount());
  for (int i = 0; i < object.childCount(); ++i)
    children.emplace_back(&object.child(i));
  for (const Ref<SceneObject>& child : children)
    if (SceneObject* c = child.Get(); c && c->parentObject() == &object) RefreshSubtree(*c);
}

// Brings one component in line with its object's activity. Awake runs once, as soon as the object
// is active, even if the component itself is disabled; OnEnable and OnDisable run when live_
// changes. Each flag is set before its hook, so a hook that triggers another refresh does not get
// called twice.
void World::RefreshComponent(Component& c, bool objectActive) {
  if (objectActive && !c.awake_ && !c.destroyed_) {
    c.awake_ = true;
    c.Awake();
    objectActive = c.object().activeInHierarchy();  // Awake may deactivate its own object
  }
  bool shouldBeLive = objectActive && c.enabled_ && !c.destroyed_;
  if (shouldBeLive && !c.live_) {
    c.live_ = true;
    // The queued flag prevents a second entry when a component is switched off and on again before
    // its Start has run.
    if (!c.started_ && !c.startQueued_) {
      c.startQueued_ = true;
      startQueue_.push_back(&c);
    }
    c.OnEnable();
  } else if (!shouldBeLive && c.live_) {
    c.live_ = false;
    c.OnDisable();
  }
  // Disabling just the component leaves its routines running; an inactive or destroyed object
  // stops them.
  if (!objectActive) StopRoutines(c);
}

void World::Destroy(SceneObject& target, float delay) {
  if (target.destroyed_) return;
  if (delay > 0) {
    // The delay counts game time: requested at time 10 with a delay of 2, the destroy comes due at
    // 12, and a time scale of 0 holds it back.
    delayedDestroys_.push_back({Ref<SceneObject>(target), time_.time + delay});
    return;
  }
  if (!inFrame_ && busy_ == 0) {
    DestroyNow(target);
    return;
  }
  if (target.pendingDestroy_) return;
  target.pendingDestroy_ = true;
  destroyQueue_.push_back(Ref<Object>(static_cast<Object*>(&target)));
}

// Goes through the queue even when it can run at once, so the removal steps exist in one place,
// FlushDestroys. A component may be queued twice; the loop there skips an entry that is already
// gone or marked destroyed.
void World::Destroy(Component& target) {
  WF_ASSERT(dynamic_cast<Transform*>(&target) == nullptr, "a Transform goes with its object");
  if (target.destroyed_) return;
  destroyQueue_.push_back(Ref<Object>(static_cast<Object*>(&target)));
  if (!inFrame_ && busy_ == 0 && !flushing_) FlushDestroys();
}

void World::DestroyImmediate(SceneObject& target) {
  DestroyNow(target);
}

void World::DestroyNow(SceneObject& target) {
  if (target.destroyed_) return;
  BusyScope busy(*this);
  std::vector<SceneObject*> subtree;
  target.CollectSubtree(subtree);
  // Disable first (while the hierarchy is intact), then the destroy hooks, then free.
  for (SceneObject* o : subtree) {
    // The whole subtree is marked before any hook runs, so a hook that destroys part of it again
    // returns early.
    o->destroyed_ = true;
    o->activeCached_ = false;
  }
  // Must follow the marking, because the caches drop their entries by the destroyed_ flags.
  ForgetDestroyed(subtree);
  for (SceneObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i)
      RefreshComponent(*o->components_[i], false);
  for (SceneObject* o : subtree)
    for (size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      c.destroyed_ = true;
      // A component that did not get its Awake gets no OnDestroy either.
      if (c.awake_) c.OnDestroy();
    }
  for (SceneObject* o : subtree)
    ForEachSystem([o](WorldSystem& system) { system.OnObjectDestroyed(*o); });
  // Null out rather than erase: RunPendingStarts may be walking the queue by index right now.
  for (Component*& c : startQueue_)
    if (c && c->object_->destroyed_) c = nullptr;
  if (!iteratingRoutines_) RemoveFinishedRoutines();
  // Detaches the top of the subtree from a parent that lives on, which would otherwise keep a
  // child that is about to be freed.
  target.transform().SetParent(nullptr, false);
  // A pass of the frame may be walking the list right now: leave a gap rather than shift it.
  for (SceneObject* o : subtree)
    if (o->inHookList_) {
      std::replace(hookObjects_.begin(), hookObjects_.end(), o, static_cast<SceneObject*>(nullptr));
      o->inHookList_ = false;
      hookObjectsHaveGaps_ = true;
    }
  // Children first, so no object outlives its parent.
  for (size_t i = subtree.size(); i-- > 0;) {
    SceneObject* o = subtree[i];
    // Leaves a null slot, so the index_ of the other objects stays correct until CompactObjects
    // closes the gaps.
    objects_[o->index_].reset();
  }
  needsCompaction_ = true;
  // Destroys asked for by the hooks above (a child taking its parent with it) run when `busy` ends.
}

// Moves delayed destroys that are due into the queue, then drains it. Objects go through
// DestroyNow, while components are taken apart here.
void World::FlushDestroys() {
  for (size_t i = 0; i < delayedDestroys_.size();) {
    if (time_.time + kTimeEpsilon >= delayedDestroys_[i].at) {
      if (SceneObject* o = delayedDestroys_[i].target.Get()) {
        // Skips an object that is already queued by a plain Destroy or by a second delay that is
        // due as well.
        if (!o->pendingDestroy_) {
          o->pendingDestroy_ = true;
          destroyQueue_.push_back(Ref<Object>(static_cast<Object*>(o)));
        }
      }
      delayedDestroys_.erase(delayedDestroys_.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
  // Index loop: OnDestroy hooks may destroy more.
  flushing_ = true;
  for (size_t i = 0; i < destroyQueue_.size(); ++i) {
    Object* target = destroyQueue_[i].Get();
    if (!target) continue;
    if (auto* object = dynamic_cast<SceneObject*>(target)) {
      DestroyNow(*object);
    } else if (auto* c = dynamic_cast<Component*>(target)) {
      if (c->destroyed_) continue;
      // Comes before the destroyed mark and OnDestroy, so a live component sees OnDisable first.
      RefreshComponent(*c, false);
      c->destroyed_ = true;
      ForgetDestroyed(*c);
      if (c->awake_) c->OnDestroy();
      StopRoutines(*c);
      // Nulled instead of erased, because RunPendingStarts walks this queue by index.
      std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
      // Keeps the count in step with the list; at zero the frame passes skip the object.
      if (c->frameHooks_) --c->object_->frameHookComponents_;
      auto& list = c->object_->components_;
      // Frees the component, so this has to be the last step that uses it.
      std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
  }
  destroyQueue_.clear();
  flushing_ = false;
}

// Slots A, null, C become A, C, and C's index_ drops from 2 to 1. The relative order is kept, so
// comparisons by index_ give the same answer as before.
void World::CompactObjects() {
  if (!needsCompaction_) return;
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return !o; });
  for (size_t i = 0; i < objects_.size(); ++i)
    objects_[i]->index_ = i;
  needsCompaction_ = false;
}

// Builds the list on the first search for a type and hands out the cached one afterwards.
// Components on inactive objects are included. The reference points into the cache, so creating or
// destroying objects while walking it can change the list underfoot.
const std::vector<Component*>& World::FindCandidates(std::type_index type,
                                                     bool (*matches)(const Component&)) const {
  FindCache& cache = findCache_[type];
  cache.matches = matches;
  if (cache.valid) return cache.components;
  cache.components.clear();
  for (const auto& owned : objects_) {
    SceneObject* o = owned.get();
    if (!o || o->destroyed_ || o->underConstruction()) continue;
    for (const auto& c : o->components_)
      if (!c->destroyed_ && cache.Matches(*c)) cache.components.push_back(c.get());
  }
  cache.valid = true;
  return cache.components;
}

bool World::FindCache::Matches(const Component& c) {
  // Two records of one type (one per shared library) only cost a second verdict, never a wrong one.
  auto [it, added] = verdicts.try_emplace(&typeid(c), false);
  if (added) it->second = matches(c);
  return it->second;
}

// Creation order: the object's place in the world, then the component's place on its object.
bool World::CreatedBefore(const Component& a, const Component& b) {
  const SceneObject& oa = *a.object_;
  const SceneObject& ob = *b.object_;
  if (&oa != &ob) return oa.index_ < ob.index_;
  for (const auto& c : oa.components_) {
    // Testing b first makes a component compared with itself give false, which is how NoteFindable
    // notices one that is already listed.
    if (c.get() == &b) return false;
    if (c.get() == &a) return true;
  }
  return false;
}

void World::NoteFindable(const std::vector<Component*>& appeared) {
  for (auto& [type, cache] : findCache_) {
    if (!cache.valid) continue;
    for (Component* c : appeared) {
      if (c->destroyed_ || !cache.Matches(*c)) continue;
      // Strictly after the last one, or the list is rebuilt: keeps the order and never holds twice.
      if (!cache.components.empty() && !CreatedBefore(*cache.components.back(), *c)) {
        // If the list ends with a component of object 7 and one is added to object 5, appending
        // would break the order. The list is dropped and the next search rebuilds it.
        cache.valid = false;
        cache.components.clear();
        break;
      }
      cache.components.push_back(c);
    }
  }
}

void World::NoteFindable(const std::vector<SceneObject*>& roots) {
  std::vector<SceneObject*> subtree;
  for (SceneObject* root : roots)
    root->CollectSubtree(subtree);
  // Subtrees come in hierarchy order, which differs from creation order once objects have been
  // re-parented; unsorted, the caches would be dropped needlessly.
  std::stable_sort(subtree.begin(), subtree.end(),
                   [](const SceneObject* a, const SceneObject* b) { return a->index_ < b->index_; });
  std::vector<Component*> appeared;
  for (SceneObject* o : subtree)
    for (const auto& c : o->components_)
      appeared.push_back(c.get());
  NoteFindable(appeared);
}

// Looks for one matching component per cache and sweeps that cache once if it finds any, so types
// the subtree does not contain cost no pass over their list. The caller must have set the
// destroyed_ flags.
void World::ForgetDestroyed(const std::vector<SceneObject*>& subtree) {
  for (auto& [type, cache] : findCache_) {
    if (!cache.valid) continue;
    bool any = false;
    for (size_t i = 0; i < subtree.size() && !any; ++i)
      for (const auto& c : subtree[i]->components_)
        if (cache.Matches(*c)) {
          any = true;
          break;
        }
    if (any)
      std::erase_if(cache.components,
                    [](const Component* c) { return c->destroyed_ || c->object_->destroyed_; });
  }
}

void World::ForgetDestroyed(Component& component) {
  for (auto& [type, cache] : findCache_)
    if (cache.valid && cache.Matches(component)) std::erase(cache.components, &component);
}

// For "A/B/C" the head is "A" and the rest, "B/C", is looked up below each active root of that
// name, moving on to the next such root when the path fails. Without a slash the whole string is
// the head and objects at any depth match.
SceneObject* World::Find(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  std::string_view head = nameOrPath.substr(0, slash);
  for (const auto& owned : objects_) {
    SceneObject* o = owned.get();
    if (!o || !o->activeInHierarchy()) continue;
    if (slash == std::string_view::npos) {
      if (o->name() == head) return o;
    } else if (!o->parentObject() && o->name() == head) {
      if (Transform* t = o->transform().Find(nameOrPath.substr(slash + 1)))
        if (t->object().activeInHierarchy()) return &t->object();
    }
  }
  return nullptr;
}

SceneObject* World::FindWithTag(std::string_view tag) const {
  for (const auto& owned : objects_)
    if (owned && owned->tag() == tag && owned->activeInHierarchy()) return owned.get();
  return nullptr;
}

std::vector<SceneObject*> World::FindObjectsWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (const auto& owned : objects_)
    if (owned && owned->tag() == tag && owned->activeInHierarchy()) out.push_back(owned.get());
  return out;
}

// The vector is a copy but its pointers are plain, so a caller that runs hooks while walking it
// needs Refs, as UnloadScene does.
std::vector<SceneObject*> World::AllObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(objects_.size());
  for (const auto& owned : objects_)
    if (owned && !owned->destroyed_) out.push_back(owned.get());
  return out;
}

std::vector<SceneObject*> World::RootObjects() const {
  std::vector<SceneObject*> out;
  for (const auto& owned : objects_)
    if (owned && !owned->destroyed_ && !owned->parentObject()) out.push_back(owned.get());
  return out;
}

// ------------------------------------------------------------------------------------------------
// Routines

RoutineHandle World::StartRoutine(Component& owner, Routine routine, std::string name) {
  if (!routine.valid()) return {};
  if (!owner.object().activeInHierarchy() || owner.destroyed_) {
    Debug::Log(
        fmt::format("Routine \"{}\" not started: object \"{}\" is inactive", name, owner.object().name()));
    return {};
  }
  auto task = std::make_shared<detail::RoutineTask>();
  task->world = this;
  task->owner = &owner;
  task->name = std::move(name);
  task->root = std::move(routine);
  task->root.handle_.promise().task = task.get();
  task->leaf = task->root.handle_;
  // Listed before its first step, which runs right here inside the call, so a stop request made by
  // that step finds the task.
  routines_.push_back(task);
  ResumeTask(task);
  return RoutineHandle(task);
}

void World::ResumeTask(const std::shared_ptr<detail::RoutineTask>& task) {
  // While set, RemoveFinishedRoutines leaves the task alone, so a routine that stops itself is not
  // freed in the middle of its own step.
  task->running = true;
  task->leaf.resume();
  task->running = false;
}

// Marks the matching tasks as cancelled; with `all` set the name is ignored. Removal waits while
// RunRoutines is walking the list.
void World::StopRoutines(Component& owner, std::string_view name, bool all) {
  bool any = false;
  for (auto& task : routines_) {
    if (task->owner != &owner || task->finished || task->cancelled) continue;
    if (!all && task->name != name) continue;
    task->cancelled = true;
    any = true;
  }
  if (any && !iteratingRoutines_) RemoveFinishedRoutines();
}

void World::StopRoutine(const RoutineHandle& handle) {
  // Does nothing once the task has been freed.
  if (auto task = handle.task_.lock()) {
    task->cancelled = true;
    if (!iteratingRoutines_) RemoveFinishedRoutines();
  }
}

void World::RemoveFinishedRoutines() {
  // A task that is running right now is freed later, once it has suspended.
  std::erase_if(routines_, [](const std::shared_ptr<detail::RoutineTask>& t) {
    return (t->finished || t->cancelled) && !t->running;
  });
}

size_t World::runningRoutineCount() const {
  size_t n = 0;
  for (const auto& t : routines_)
    if (!t->finished && !t->cancelled) ++n;
  return n;
}

void World::RunRoutines() {
  iteratingRoutines_ = true;
  size_t count = routines_.size();  // routines started during this pass already ran their first step
  for (size_t i = 0; i < count; ++i) {
    // A copy of the pointer, because a routine started by this step may make the vector
    // reallocate.
    std::shared_ptr<detail::RoutineTask> task = routines_[i];
    if (task->finished || task->cancelled || task->running) continue;
    if (time_.frameCount < task->resumeFrame) continue;
    using Wake = detail::RoutineTask::Wake;
    if (task->wake == Wake::GameTime && time_.time + kTimeEpsilon < task->resumeAt) continue;
    // Measured on the unscaled clock, so these waits end even while a time scale of 0 holds the
    // game-time ones.
    if (task->wake == Wake::RealTime && time_.unscaledTime + kTimeEpsilon < task->resumeAt) continue;
    ResumeTask(task);
  }
  iteratingRoutines_ = false;
  RemoveFinishedRoutines();
}

// ------------------------------------------------------------------------------------------------
// The frame

void World::RunPendingStarts() {
  // Index loop: a Start may create objects whose components join the queue.
  for (size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    if (!c) continue;
    // Cleared even if Start is skipped below, so a component that was switched off meanwhile is
    // queued again when it is next enabled.
    c->startQueued_ = false;
    if (c->started_ || !c->live_ || c->destroyed_) continue;
    c->started_ = true;
    c->Start();
  }
  startQueue_.clear();
}

void World::NoteHookObject(SceneObject& object) {
  if (hookObjectsStale_) return;  // the rebuild will find it
  // The newest object in the list; a destroy may have left gaps at the end.
  auto newest = std::find_if(hookObjects_.rbegin(), hookObjects_.rend(), [](SceneObject* o) { return o; });
  // Appending keeps creation order just when the object is newer than the last one listed;
  // otherwise the list is rebuilt before the next pass.
  if (newest == hookObjects_.rend() || (*newest)->index_ < object.index_) {
    hookObjects_.push_back(&object);
    object.inHookList_ = true;
  } else {
    hookObjectsStale_ = true;
  }
}

void World::RebuildHookObjects() {
  hookObjects_.clear();
  for (const auto& owned : objects_) {
    if (!owned) continue;
    owned->inHookList_ = owned->frameHookComponents_ > 0;
    if (owned->inHookList_) hookObjects_.push_back(owned.get());
  }
  hookObjectsStale_ = false;
  hookObjectsHaveGaps_ = false;
}

template <class Hook>
void World::ForEachLiveComponent(Hook hook) {
  // Only between passes: a pass under way keeps its list as it is.
  if (hookObjectsStale_) {
    RebuildHookObjects();
  } else if (hookObjectsHaveGaps_) {
    std::erase(hookObjects_, nullptr);
    hookObjectsHaveGaps_ = false;
  }
  size_t objectCount = hookObjects_.size();  // objects created during the pass wait for the next frame
  for (size_t i = 0; i < objectCount; ++i) {
    SceneObject* o = hookObjects_[i];
    if (!o || o->frameHookComponents_ == 0 || !o->activeInHierarchy()) continue;
    size_t componentCount = o->components_.size();
    // The first bound leaves out components added during the walk, the second guards against a
    // list that has become shorter.
    for (size_t k = 0; k < componentCount && k < o->components_.size(); ++k) {
      Component* c = o->components_[k].get();
      if (c->live_ && c->started_ && c->frameHooks_) hook(*c);
      // The slot is nulled when the object is freed, so it is read again through the list; `o`
      // itself may dangle by now.
      if (!hookObjects_[i]) break;  // freed by the hook (DestroyImmediate)
    }
  }
}

void World::Step(float unscaledDt) {
  // Another world may have been created or stepped since the last frame, and the hooks below read
  // their time through the facades.
  MakeCurrent();
  inFrame_ = true;
  time_.frameCount += 1;
  time_.unscaledDeltaTime = unscaledDt;
  time_.deltaTime = unscaledDt * time_.timeScale;
  time_.unscaledTime += unscaledDt;
  time_.time += time_.deltaTime;

  ForEachSystem([&](WorldSystem& system) { system.BeginFrame(unscaledDt); });
  RunPendingStarts();

  // After a long hitch, catch up at most a quarter second of physics rather than stall for seconds.
  physicsAccumulator_ = std::min(physicsAccumulator_ + time_.deltaTime, 0.25);
  const double step = time_.fixedDeltaTime;
  // The first test stops a step of zero from looping forever.
  while (step > 0 && physicsAccumulator_ + kTimeEpsilon >= step) {
    physicsAccumulator_ -= step;
    ForEachLiveComponent([](Component& c) { c.FixedUpdate(); });
    ForEachSystem([step](WorldSystem& system) { system.FixedStep(static_cast<float>(step)); });
  }

  RunPendingStarts();
  ForEachLiveComponent([](Component& c) { c.Update(); });
  ForEachSystem([&](WorldSystem& system) { system.FrameUpdate(time_.deltaTime); });
  RunRoutines();
  ForEachSystem([&](WorldSystem& system) { system.AnimationUpdate(time_.deltaTime); });
  ForEachLiveComponent([](Component& c) { c.LateUpdate(); });

  // The frame still counts as running, so destroys requested by these hooks join the queue and are
  // handled in the same loop.
  FlushDestroys();
  // From here Destroy on an object acts at once unless a walk is under way, and the second flush
  // picks up anything the scene change left queued.
  inFrame_ = false;
  sceneManager_->EndOfFrame();
  FlushDestroys();
  // Placed after the passes and flushes of the frame, because it shifts slots that those walks
  // rely on.
  CompactObjects();
  ForEachSystem([&](WorldSystem& system) { system.EndFrame(unscaledDt); });
}

// Whole frames can overshoot: 1 second at 0.3 takes four frames and ends at 1.2. The `dt` must be
// above zero, or the target is not reached.
void World::Run(float seconds, float dt) {
  double target = time_.unscaledTime + seconds;
  while (time_.unscaledTime + kTimeEpsilon < target)
    Step(dt);
}

}  // namespace wf
