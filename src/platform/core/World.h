// World: the engine object. It owns the scene objects, runs the frame loop, the timed routines, the
// systems of the platform layers (physics, navigation, animation, audio), time, random and the log.
//
// Frame order (World::Step), fixed so that runs are reproducible:
//   1. systems' BeginFrame (input edges)           5. routines
//   2. pending Starts                               6. systems' AnimationUpdate (animation events)
//   3. physics steps at 0.02 s of game time, each:  7. LateUpdate hooks
//      FixedUpdate hooks, systems' FixedStep        8. delayed destroys that came due, then deferred
//      (the simulation step and its collision          destroys, then a requested scene change
//      and trigger callbacks)                       9. systems' EndFrame (audio)
//   4. pending Starts again (objects made by physics callbacks), Update hooks, then systems'
//      FrameUpdate (navigation agents)
// Rendering reads the world after Step returns.
//
// System order (SystemOrder below): at every step above, the systems run in this order, whatever order
// they were created in (each is made on first use):
//   Input        1: latches this frame's keys, pointer and scripted values
//   PlayerInput  1: copies the latched input into every PlayerInput, so it must follow Input
//   Ads          1: delivers the ad SDK's queued events, whose handlers see this frame's input
//   Application     no frame hooks (screen, frame rate, reachability)
//   Preferences     no frame hooks (the preference store)
//   Physics      3: the simulation step, then collision and trigger callbacks
//   Navigation   4: the crowd moves the agents toward the destinations Update just set
//   Animation    6: animators advance and fire their animation events
//   Ui              no frame hooks (layout and hit tests are computed when asked)
//   Audio        9: sources advance by real time and reach the output
// Systems are destroyed in the reverse order, after every object.
//
// Everything runs on one thread. One World is current at a time (the static facades Time, Random and
// Debug read it); a test makes its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/GameTime.h"
#include "platform/core/LogSink.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/RandomSource.h"
#include "platform/core/Routine.h"

namespace wf {

class SceneObject;
class Component;
class Template;
class Scene;
class SceneManager;
class AssetDatabase;
namespace detail {
struct WorldInternals;
}

// A system's place in the frame (see the system order above). Every WorldSystem subclass names its
// own: `static constexpr SystemOrder kFrameOrder = SystemOrder::Physics;`. No two share a place.
enum class SystemOrder : int {
  Input,
  PlayerInput,
  Ads,
  Application,
  Preferences,
  Physics,
  Navigation,
  Animation,
  Ui,
  Audio,
};

// A platform layer that takes part in the frame (physics, navigation, animation, audio, input).
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void BeginFrame(float /*unscaledDt*/) {}
  virtual void FixedStep(float /*dt*/) {}
  virtual void FrameUpdate(float /*dt*/) {}
  virtual void AnimationUpdate(float /*dt*/) {}
  virtual void EndFrame(float /*dt*/) {}
  // An object is about to be freed (after its OnDestroy hooks ran).
  virtual void OnObjectDestroyed(SceneObject&) {}
  // A scene's objects were all created and are about to be activated.
  virtual void OnSceneBuilt(Scene&) {}
};

class World {
 public:
  explicit World(uint64_t seed = 1);
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the static facades (Time, Random, Debug) use: the most recently created live one.
  static World& Current();
  static World* CurrentOrNull();
  void MakeCurrent();

  // --- The frame ---------------------------------------------------------------------------------
  // Runs one frame of `unscaledDt` real seconds (game time advances by unscaledDt * timeScale).
  void Step(float unscaledDt);
  // Runs whole frames of `dt` until `seconds` of real time passed.
  void Run(float seconds, float dt = 0.05f);
  bool InFrame() const { return inFrame_; }

  GameTime& time() { return time_; }
  const GameTime& time() const { return time_; }
  RandomSource& random() { return random_; }
  LogSink& log() { return log_; }

  // --- Objects -----------------------------------------------------------------------------------
  // A new empty active root object in the active scene.
  SceneObject& CreateObject(std::string name);
  // A new object under `parent` (local position zero).
  SceneObject& CreateObject(std::string name, SceneObject& parent);
  SceneObject& Instantiate(const Template& tmpl, const Vec3& position, const Quat& rotation);
  // Destroys at the end of the frame (at once between frames), or after `delay` game seconds.
  void Destroy(SceneObject& target, float delay = 0);
  void Destroy(Component& target);
  // Destroys now, running OnDisable/OnDestroy. Not during a frame's iteration over objects.
  void DestroyImmediate(SceneObject& target);
  // Keeps a root object across scene loads.
  void DontDestroyOnLoad(SceneObject& root);

  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const;
  // The first active object with this name, or null. "A/B" looks for B under a root named A.
  SceneObject* Find(std::string_view nameOrPath) const;
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
  // Every object in creation order (destroyed ones are skipped), active or not.
  std::vector<SceneObject*> AllObjects() const;
  std::vector<SceneObject*> RootObjects() const;

  // --- Systems -----------------------------------------------------------------------------------
  template <class T>
  T& GetSystem();
  template <class T>
  T* FindSystem() const;

  // --- Scenes and assets -------------------------------------------------------------------------
  SceneManager& scenes() { return *sceneManager_; }
  AssetDatabase& assets() { return *assets_; }
  Scene& activeScene() const { return *activeScene_; }

  // --- Routines (through Component::StartRoutine) -------------------------------------------------
  RoutineHandle StartRoutine(Component& owner, Routine routine, std::string name);
  void StopRoutines(Component& owner, std::string_view name = {}, bool all = true);
  void StopRoutine(const RoutineHandle& handle);
  size_t runningRoutineCount() const;

  // --- Scene loading state ------------------------------------------------------------------------
  // The scene that holds the roots kept across loads (DontDestroyOnLoad).
  Scene& persistentScene() { return *persistentScene_; }
  // True while a scene unloads or the world shuts down: disable hooks that would start new work
  // (spawn the next wave, report to a manager that is going too) can check it and stand down.
  bool isUnloading() const { return unloading_ > 0; }

 private:
  friend class SceneObject;
  friend class Component;
  friend class SceneManager;
  friend class Transform;
  friend struct detail::WorldInternals;

  // Engine internals, for SceneObject, Component, the scene manager and (through WorldInternals) the
  // scene loader.
  void ActivateObject(SceneObject& root);  // a constructed root goes live
  // Several roots go live together (a scene): every one is findable before the first Awake runs.
  void ActivateObjects(const std::vector<SceneObject*>& roots);
  void NotifyComponentAdded(Component& component);
  // Scenes are owned by the World; the SceneManager creates them, makes one active and unloads the
  // old one (which destroys its root objects now).
  Scene& CreateScene(std::string name, int buildIndex, std::string path);
  void SetActiveScene(Scene& scene);
  void UnloadScene(Scene& scene);
  void ResetLevelTime() { time_.levelLoadTime = time_.time; }
  // A new object; `constructing`: not findable nor live until its root is activated.
  SceneObject& NewObject(std::string name, Scene* scene, bool constructing);

  void RefreshSubtree(SceneObject& object);
  static void RecomputeActive(SceneObject& object);  // the cached activity of a subtree, no hooks
  void RefreshComponent(Component& component, bool objectActive);
  void RemoveFinishedRoutines();
  void RunPendingStarts();
  void RunRoutines();
  void ResumeTask(const std::shared_ptr<detail::RoutineTask>& task);
  void DestroyNow(SceneObject& target);
  void FlushDestroys();
  void CompactObjects();
  template <class Hook>
  void ForEachLiveComponent(Hook hook);
  void NoteHookObject(SceneObject& object);  // its first component with frame hooks arrived
  void RebuildHookObjects();
  void AddSystem(std::type_index type, SystemOrder order, std::unique_ptr<WorldSystem> system);
  // Calls `hook` on every system in frame order. A system created meanwhile takes part in this pass
  // when its place is still ahead; none is called twice.
  template <class Hook>
  void ForEachSystem(Hook hook);
  void NotifySceneBuilt(Scene& scene);

  GameTime time_;
  RandomSource random_;
  LogSink log_;
  std::vector<std::unique_ptr<SceneObject>> objects_;  // creation order; null after free
  // The objects that have components with frame hooks, in creation order, so the passes of the frame
  // walk only these among the thousands of a level. Null after free; may still hold objects that lost
  // their last such component (the passes skip them). Rebuilt from objects_ when an older object gains
  // one, which would break the order.
  std::vector<SceneObject*> hookObjects_;
  bool hookObjectsStale_ = false;
  bool hookObjectsHaveGaps_ = false;
  std::vector<Component*> startQueue_;
  std::vector<Ref<Object>> destroyQueue_;
  struct DelayedDestroy {
    Ref<SceneObject> target;
    double at;
  };
  std::vector<DelayedDestroy> delayedDestroys_;
  std::vector<std::shared_ptr<detail::RoutineTask>> routines_;
  struct SystemEntry {
    std::type_index type;
    SystemOrder order;
    std::unique_ptr<WorldSystem> system;
  };
  std::vector<SystemEntry> systems_;    // frame order
  std::vector<size_t*> systemCursors_;  // the passes of ForEachSystem under way, innermost last
  std::vector<std::unique_ptr<Scene>> sceneStore_;
  std::unique_ptr<SceneManager> sceneManager_;
  std::unique_ptr<AssetDatabase> assets_;
  Scene* activeScene_ = nullptr;
  Scene* persistentScene_ = nullptr;
  double physicsAccumulator_ = 0;
  bool inFrame_ = false;
  bool needsCompaction_ = false;
  bool iteratingRoutines_ = false;
  // Hooks on the stack between frames (activation walks, destroys, scene unloads): destroys asked for
  // meanwhile are queued and run when the outermost walk ends, so no walk meets a freed object.
  int busy_ = 0;
  int unloading_ = 0;
  // Find by type: per type, every component of a fully built, live object that is of that type, in
  // creation order. Kept up to date as components appear (an object finishes building, a component is
  // added) and go (destroys), so a frame that spawns a tracer does not rescan every object; a change
  // that would not keep the order (a component added to an older object) drops the list to be rebuilt.
  struct FindCache {
    bool (*matches)(const Component&) = nullptr;
    bool valid = false;
    std::vector<Component*> components;
    // The verdict of `matches` per concrete type, which is all it depends on: a level holds some
    // 20,000 components of a hundred types, and a cast for each was most of a first search's cost.
    std::unordered_map<const std::type_info*, bool> verdicts;
    bool Matches(const Component& c);
  };
  mutable std::unordered_map<std::type_index, FindCache> findCache_;
  const std::vector<Component*>& FindCandidates(std::type_index type,
                                                bool (*matches)(const Component&)) const;
  // `appeared`: components that just became findable, in creation order.
  void NoteFindable(const std::vector<Component*>& appeared);
  void NoteFindable(const std::vector<SceneObject*>& roots);  // with all below them
  // Drops the components of objects marked destroyed, or one destroyed component.
  void ForgetDestroyed(const std::vector<SceneObject*>& subtree);
  void ForgetDestroyed(Component& component);
  static bool CreatedBefore(const Component& a, const Component& b);
  bool flushing_ = false;
  struct BusyScope {
    explicit BusyScope(World& world);
    ~BusyScope();
    World& world;
  };
  World* previousCurrent_ = nullptr;
};

template <class T>
T& World::GetSystem() {
  static_assert(std::is_same_v<std::remove_cv_t<decltype(T::kFrameOrder)>, SystemOrder>,
                "a system names its place in the frame: static constexpr SystemOrder kFrameOrder");
  if (T* found = FindSystem<T>()) return *found;
  auto system = std::make_unique<T>(*this);
  T& ref = *system;
  AddSystem(std::type_index(typeid(T)), T::kFrameOrder, std::move(system));
  return ref;
}

template <class T>
T* World::FindSystem() const {
  for (const SystemEntry& entry : systems_)
    if (entry.type == std::type_index(typeid(T))) return static_cast<T*>(entry.system.get());
  return nullptr;
}

// Static facades over the current world, for code that reads like a game script.
namespace Time {
inline float deltaTime() {
  return World::Current().time().deltaTime;
}
inline float unscaledDeltaTime() {
  return World::Current().time().unscaledDeltaTime;
}
inline float time() {
  return static_cast<float>(World::Current().time().time);
}
inline float timeSinceLevelLoad() {
  return World::Current().time().timeSinceLevelLoad();
}
inline float timeScale() {
  return World::Current().time().timeScale;
}
inline void SetTimeScale(float scale) {
  World::Current().time().timeScale = scale;
}
inline float fixedDeltaTime() {
  return World::Current().time().fixedDeltaTime;
}
inline int64_t frameCount() {
  return World::Current().time().frameCount;
}
}  // namespace Time

namespace Random {
inline int Range(int minInclusive, int maxExclusive) {
  return World::Current().random().Range(minInclusive, maxExclusive);
}
inline float Range(float minInclusive, float maxInclusive) {
  return World::Current().random().Range(minInclusive, maxInclusive);
}
inline float value() {
  return World::Current().random().Value();
}
}  // namespace Random

namespace Debug {
// Writes one line to the debug log, as it stands.
void Log(std::string text);
}  // namespace Debug

}  // namespace wf

#include "platform/core/detail/Inline.h"
