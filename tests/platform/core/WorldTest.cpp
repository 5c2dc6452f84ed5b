// Lifecycle semantics of the core runtime, checked over real frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/core/detail/WorldInternals.h"
#include "support/HookRecorder.h"

namespace wf {
namespace {

using test::HookRecorder;
using Journal = std::vector<std::string>;

HookRecorder& AddRecorder(SceneObject& o, Journal& journal, std::string label) {
  auto& r = o.AddComponent<HookRecorder>();
  r.journal = &journal;
  r.label = std::move(label);
  return r;
}

TEST(World, StartRunsOnceBeforeTheFirstUpdate) {
  Journal journal;  // outlives the world, whose teardown still reports hooks
  World world;
  SceneObject& o = world.CreateObject("A");
  // Awake and OnEnable ran inside AddComponent already, before the journal was attached.
  HookRecorder& r = AddRecorder(o, journal, "a");
  EXPECT_TRUE(journal.empty());
  world.Step(0.05f);
  world.Step(0.05f);
  EXPECT_EQ(journal, (Journal{"a.Start", "a.Update"}));
  EXPECT_EQ(r.updates, 2);
  EXPECT_EQ(r.lateUpdates, 2);
}

TEST(World, DisabledComponentStartsOnlyOnceEnabled) {
  Journal journal;  // outlives the world, whose teardown still reports hooks
  World world;
  SceneObject& o = world.CreateObject("A");
  o.SetActive(false);
  HookRecorder& r = AddRecorder(o, journal, "a");
  r.SetEnabled(false);
  world.Step(0.05f);
  EXPECT_TRUE(journal.empty());  // inactive object: not even Awake
  o.SetActive(true);
  EXPECT_EQ(journal, (Journal{"a.Awake"}));  // awake, but disabled: no OnEnable
  world.Step(0.05f);
  EXPECT_EQ(r.updates, 0);
  r.SetEnabled(true);
  world.Step(0.05f);
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.Update"}));
  r.SetEnabled(false);
  r.SetEnabled(true);
  world.Step(0.05f);
  // Start never runs twice.
  EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.OnDisable", "a.OnEnable"}));
}

TEST(World, ActivationChangesOfAnAncestorReachEveryDescendant) {
  Journal journal;  // outlives the world, whose teardown still reports hooks
  World world;
  SceneObject& root = world.CreateObject("Root");
  SceneObject& child = world.CreateObject("Child", root);
  SceneObject& grandchild = world.CreateObject("Grandchild", child);
  SceneObject& hidden = world.CreateObject("Hidden", child);
  hidden.SetActive(false);
  AddRecorder(root, journal, "root");
  AddRecorder(grandchild, journal, "grand");
  AddRecorder(hidden, journal, "hidden");
  journal.clear();

  root.SetActive(false);
  EXPECT_EQ(journal, (Journal{"root.OnDisable", "grand.OnDisable"}));
  EXPECT_FALSE(grandchild.activeInHierarchy());
  EXPECT_TRUE(grandchild.activeSelf());
  journal.clear();

  root.SetActive(true);
  EXPECT_EQ(journal, (Journal{"root.OnEnable", "grand.OnEnable"}));  // Hidden stays inactive
  journal.clear();

  hidden.SetActive(true);
  EXPECT_EQ(journal, (Journal{"hidden.Awake", "hidden.OnEnable"}));
}

TEST(World, DestroyingAnActiveObjectRunsDisableThenDestroyAtTheEndOfTheFrame) {
  Journal journal;  // outlives the world, whose teardown still reports hooks
  World world;
  SceneObject& root = world.CreateObject("Root");
  SceneObject& child = world.CreateObject("Child", root);
  AddRecorder(root, journal, "root");
  AddRecorder(child, journal, "child");
  world.Step(0.05f);
  journal.clear();

  Ref<SceneObject> rootRef(root);
  Ref<HookRecorder> childRecorder(child.GetComponent<HookRecorder>());

  struct Destroyer : Component {
    Ref<SceneObject> target;
    bool seenAfterDestroyCall = false;
    void Update() override {
      if (!target) return;
      Destroy(*target);
      seenAfterDestroyCall = static_cast<bool>(target);  // still there until the frame ends
    }
  };
  auto& destroyer = world.CreateObject("Destroyer").AddComponent<Destroyer>();
  destroyer.target = rootRef;
  world.Step(0.05f);  // Destroyer starts this frame, then destroys in its Update
  EXPECT_TRUE(destroyer.seenAfterDestroyCall);
  EXPECT_FALSE(rootRef);
  EXPECT_FALSE(childRecorder);
  EXPECT_TRUE(rootRef == nullptr);
  EXPECT_EQ(journal, (Journal{"root.OnDisable", "child.OnDisable", "root.OnDestroy", "child.OnDestroy"}));
  EXPECT_EQ(world.Find("Root"), nullptr);
}

TEST(World, DelayedDestroyCountsGameTimeAndWaitsWhilePaused) {
  World world;
  SceneObject& o = world.CreateObject("Body");
  Ref<SceneObject> ref(o);
  world.Destroy(o, 15.0f);
  world.Run(10.0f, 0.05f);
  EXPECT_TRUE(ref);
  world.time().timeScale = 0;
  world.Run(30.0f, 0.05f);  // real time passes, game time does not
  EXPECT_TRUE(ref);
  world.time().timeScale = 1;
  world.Run(4.9f, 0.05f);
  EXPECT_TRUE(ref);
  world.Run(0.2f, 0.05f);
  EXPECT_FALSE(ref);
}

TEST(World, FindByTypeReturnsActiveObjectsInCreationOrderIncludingNewOnes) {
  World world;
  SceneObject& a = world.CreateObject("A");
  SceneObject& b = world.CreateObject("B");
  SceneObject& c = world.CreateObject("C");
  auto& ra = a.AddComponent<HookRecorder>();
  b.AddComponent<HookRecorder>();
  auto& rc = c.AddComponent<HookRecorder>();
  b.SetActive(false);
  EXPECT_EQ(world.FindObjectOfType<HookRecorder>(), &ra);
  EXPECT_EQ(world.FindObjectsOfType<HookRecorder>(), (std::vector<HookRecorder*>{&ra, &rc}));

  struct Spawner : Component {
    HookRecorder* found = nullptr;
    size_t countAfter = 0;
    void Update() override {
      if (found) return;
      SceneObject& fresh = world().CreateObject("Fresh");
      found = &fresh.AddComponent<HookRecorder>();
      countAfter = FindObjectsOfType<HookRecorder>().size();
    }
  };
  auto& spawner = world.CreateObject("Spawner").AddComponent<Spawner>();
  world.Step(0.05f);
  ASSERT_NE(spawner.found, nullptr);
  EXPECT_EQ(spawner.countAfter, 3u);  // found in the same frame it was created
  EXPECT_EQ(world.FindObjectsOfType<HookRecorder>().back(), spawner.found);
}

// Teardown takes the roots last-created first; a hook that looks its kind up meanwhile finds only the
// objects not yet torn down, and not its own, which is already going.
TEST(World, HooksDuringTeardownFindOnlyTheObjectsStillStanding) {
  struct Counter : Component {
    std::vector<std::string>* seen = nullptr;
    void OnDestroy() override {
      std::string found = object().name() + ":";
      for (Counter* c : world().FindObjectsOfType<Counter>(true))
        found += " " + c->object().name();
      seen->push_back(found);
    }
  };
  std::vector<std::string> seen;
  {
    World world;
    for (const char* name : {"A", "B", "C"})
      world.CreateObject(name).AddComponent<Counter>().seen = &seen;
    world.CreateObject("Hidden").AddComponent<Counter>().seen = &seen;
    world.Find("Hidden")->SetActive(false);
    world.Step(0.05f);
    ASSERT_EQ(world.FindObjectsOfType<Counter>(true).size(), 4u);  // the lookup is warm before teardown
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Hidden: A B C", "C: A B", "B: A", "A:"}));
}

// The frame's walks pass over objects that hold only hook-less components (a transform), and still
// reach a script added to such an object later, or after another script on it was removed.
TEST(World, ScriptsAddedToObjectsWithoutOneStillGetTheirFrames) {
  World world;
  SceneObject& bare = world.CreateObject("Bare");
  world.Step(0.05f);
  auto& first = bare.AddComponent<HookRecorder>();
  world.Step(0.05f);
  EXPECT_EQ(first.updates, 1);
  EXPECT_EQ(first.lateUpdates, 1);
  world.Destroy(first);
  world.Step(0.05f);
  auto& second = bare.AddComponent<HookRecorder>();
  auto& third = bare.AddComponent<HookRecorder>();
  world.Destroy(second);
  world.Step(0.05f);
  world.Step(0.05f);
  EXPECT_EQ(third.updates, 2);
  EXPECT_GE(third.fixedUpdates, 4);  // 0.1 s of 0.02 s steps
}

// Notes its label at every Update.
struct UpdateNote : Component {
  Journal* journal = nullptr;
  std::string label;
  void Update() override { journal->push_back(label); }
};

// The frame walks only the objects that have scripts, and still in creation order however the scripts
// arrive: on an older object after a newer one, a second one on the same object, after a destroy.
TEST(World, UpdatesRunInCreationOrderWhateverOrderTheScriptsArriveIn) {
  World world;
  Journal journal;
  SceneObject& a = world.CreateObject("A");
  SceneObject& b = world.CreateObject("B");
  world.CreateObject("C");
  SceneObject& d = world.CreateObject("D");
  auto note = [&](SceneObject& o, const char* label) {
    auto& n = o.AddComponent<UpdateNote>();
    n.journal = &journal;
    n.label = label;
  };
  auto frame = [&] {
    journal.clear();
    world.Step(0.05f);
    return journal;
  };
  note(d, "D");
  note(b, "B");
  EXPECT_EQ(frame(), (Journal{"B", "D"}));
  note(a, "A");
  EXPECT_EQ(frame(), (Journal{"A", "B", "D"}));
  SceneObject& e = world.CreateObject("E");
  note(e, "E");
  world.Destroy(b);
  EXPECT_EQ(frame(), (Journal{"A", "D", "E"}));
  note(a, "A2");
  d.SetActive(false);
  EXPECT_EQ(frame(), (Journal{"A", "A2", "E"}));
  d.SetActive(true);
  world.Destroy(e);
  EXPECT_EQ(frame(), (Journal{"A", "A2", "D"}));
}

struct Manager : Component {
  static inline Ref<Manager> Instance;
  void Awake() override { Instance = this; }
};

TEST(World, WeakReferencesToDestroyedComponentsReadAbsent) {
  World world;
  SceneObject& o = world.CreateObject("Manager");
  auto& m = o.AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance.Get(), &m);
  world.Destroy(m);  // between frames: at once
  EXPECT_FALSE(Manager::Instance);
  EXPECT_EQ(o.GetComponent<Manager>(), nullptr);
  Ref<Component> viaBase = Manager::Instance;
  EXPECT_FALSE(viaBase);
}

TEST(World, PhysicsStepsFollowScaledTime) {
  World world;
  auto& r = world.CreateObject("A").AddComponent<HookRecorder>();
  world.Run(1.0f, 0.05f);  // 50 steps of 0.02 in one second
  EXPECT_EQ(r.fixedUpdates, 50);
  world.time().timeScale = 0;
  world.Run(1.0f, 0.05f);
  EXPECT_EQ(r.fixedUpdates, 50);
  EXPECT_EQ(r.updates, 40);  // frames still run while paused
}

TEST(Random, RangesFollowTheirBoundsAndSeedsRepeat) {
  RandomSource a(42), b(42);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    int v = a.Range(2, 4);
    ASSERT_EQ(v, b.Range(2, 4));
    ASSERT_TRUE(v == 2 || v == 3) << v;
    sawLow |= v == 2;
    sawHigh |= v == 3;
    float f = a.Range(-1.0f, 1.0f);
    ASSERT_EQ(f, b.Range(-1.0f, 1.0f));
    ASSERT_GE(f, -1.0f);
    ASSERT_LE(f, 1.0f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  EXPECT_EQ(a.Range(5, 5), 5);
}

TEST(Transform, WorldAndLocalValuesAgreeThroughParents) {
  World world;
  SceneObject& parent = world.CreateObject("Parent");
  SceneObject& child = world.CreateObject("Child", parent);
  parent.transform().SetPosition({10, 0, 0});
  parent.transform().SetEulerAngles({0, 90, 0});
  child.transform().SetLocalPosition({0, 0, 1});
  Vec3 p = child.transform().position();
  EXPECT_NEAR(p.x, 11, 1e-5);  // forward of a 90 degree yaw is +X
  EXPECT_NEAR(p.z, 0, 1e-5);
  child.transform().SetPosition({0, 5, 0});
  EXPECT_NEAR(Distance(child.transform().position(), {0, 5, 0}), 0, 1e-4);
  child.transform().SetParent(nullptr);
  EXPECT_NEAR(Distance(child.transform().position(), {0, 5, 0}), 0, 1e-4);
  Vec3 e = ToEuler(FromEuler({30, 45, 10}));
  EXPECT_NEAR(e.x, 30, 1e-3);
  EXPECT_NEAR(e.y, 45, 1e-3);
  EXPECT_NEAR(e.z, 10, 1e-3);
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

struct UnloadWitness : Component {
  std::vector<bool>* seen = nullptr;
  void OnDisable() override { seen->push_back(world().isUnloading()); }
};

TEST(World, DisableHooksCanTellASceneUnloadFromAnOrdinaryDisable) {
  std::vector<bool> seen;
  World world;
  Scene& level = detail::WorldInternals::CreateScene(world, "Level", -1, "");
  detail::WorldInternals::SetActiveScene(world, level);
  SceneObject& animal = world.CreateObject("Animal");
  animal.AddComponent<UnloadWitness>().seen = &seen;
  animal.SetActive(false);
  animal.SetActive(true);
  detail::WorldInternals::UnloadScene(world, level);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
  EXPECT_FALSE(world.isUnloading());
}

}  // namespace
}  // namespace wf
