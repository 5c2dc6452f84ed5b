// Hooks that change the scene while the World walks it: destroys and re-parenting from inside Awake,
// OnEnable, Start and OnDestroy, during scene loads, unloads and between frames. Real frames of a real
// World, with scenes loaded from small files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {
namespace {

using Journal = std::vector<std::string>;

class HookScript;
// Per-label behaviour for scripts, so objects loaded from scene files can act in their first Awake.
struct ScriptHooks {
  std::function<void(HookScript&)> awake, enable, update, destroy;
};
std::map<std::string, ScriptHooks>* g_hooks = nullptr;
Journal* g_journal = nullptr;

class HookScript : public Component {
 public:
  std::string label = "s";
  void Awake() override { Run("Awake", &ScriptHooks::awake); }
  void OnEnable() override { Run("OnEnable", &ScriptHooks::enable); }
  void Start() override { Run("Start", nullptr); }
  void Update() override { Run(nullptr, &ScriptHooks::update); }
  void OnDisable() override { Run("OnDisable", nullptr); }
  void OnDestroy() override { Run("OnDestroy", &ScriptHooks::destroy); }
  static void Describe(Describer<HookScript>& d) { d.Field("label", &HookScript::label); }

 private:
  void Run(const char* note, std::function<void(HookScript&)> ScriptHooks::*hook) {
    if (note && g_journal) g_journal->push_back(label + "." + note);
    if (!hook || !g_hooks) return;
    auto it = g_hooks->find(label);
    if (it != g_hooks->end() && it->second.*hook) (it->second.*hook)(*this);
  }
};

}  // namespace

WF_REGISTER_COMPONENT(HookScript, Component)

namespace {

struct SceneChangesFromHooks : ::testing::Test {
  void SetUp() override {
    g_hooks = &hooks;
    g_journal = &journal;
    dir = std::filesystem::path(WF_BINARY_DIR) / "hook-change-cases";
    std::filesystem::create_directories(dir);
    world.assets().SetRoot(dir);
  }
  void WriteScene(const std::string& name, const std::string& objects) {
    std::ofstream(dir / (name + ".json"))
        << R"({"kind": "scene", "name": ")" + name + R"(", "objects": [)" + objects + "]}";
  }
  HookScript& AddScript(SceneObject& o, std::string label) {
    auto& s = o.AddComponent<HookScript>();
    s.label = std::move(label);
    return s;
  }
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
  }

  std::filesystem::path dir;
  std::map<std::string, ScriptHooks> hooks;
  Journal journal;
  struct Clear {
    ~Clear() {
      g_hooks = nullptr;
      g_journal = nullptr;
    }
  } clear;  // after the world: its teardown runs hooks
  World world;
};

// The usual keep-one-manager pattern: a second copy arriving with a reloaded scene removes itself in
// Awake. Scene activation runs at the end of the frame, outside the frame proper, where a destroy would
// be immediate: it has to wait until the activation walk has left the object.
TEST_F(SceneChangesFromHooks, DuplicateManagerDestroyingItselfInAwakeOnReloadLeavesOneStartedManager) {
  Ref<HookScript> instance;
  hooks["manager"].awake = [&](HookScript& s) {
    if (instance && instance.Get() != &s) {
      s.world().Destroy(s.object());
      return;
    }
    instance = s;
    s.world().DontDestroyOnLoad(s.object());
  };
  WriteScene("Town", R"({"name": "Manager", "components": [{"type": "HookScript", "label": "manager"}]},
                       {"name": "Well"})");
  ASSERT_TRUE(world.scenes().LoadScene("Town.json"));
  world.Step(0.02f);
  bool requested = false;
  hooks["loader"].update = [&](HookScript& s) {
    if (!requested) requested = s.world().scenes().LoadScene("Town.json");
  };
  AddScript(world.CreateObject("Loader"), "loader");
  world.Step(0.02f);
  world.Step(0.02f);
  int managers = 0;
  for (SceneObject* o : world.AllObjects())
    managers += o->name() == "Manager";
  EXPECT_EQ(managers, 1);
  EXPECT_EQ(Count("manager.Start"), 1);
  EXPECT_NE(world.Find("Well"), nullptr);
}

// An enemy that takes its health bar (another root of the same scene) with it: the bar is freed by the
// enemy's OnDestroy before the unload's walk over the roots reaches it.
TEST_F(SceneChangesFromHooks, OnDestroyTakingAnotherRootWithItDuringUnloadDestroysEachOnce) {
  WriteScene("Camp", R"({"name": "Enemy", "components": [{"type": "HookScript", "label": "enemy"}]},
                       {"name": "Bar", "components": [{"type": "HookScript", "label": "bar"}]})");
  WriteScene("Empty", "");
  ASSERT_TRUE(world.scenes().LoadScene("Camp.json"));
  Ref<SceneObject> bar = world.Find("Bar");
  ASSERT_TRUE(bar);
  hooks["enemy"].destroy = [&](HookScript& s) {
    if (SceneObject* b = bar.Get()) s.world().Destroy(*b);
  };
  world.Step(0.02f);
  ASSERT_TRUE(world.scenes().LoadScene("Empty.json"));
  EXPECT_FALSE(bar);
  EXPECT_EQ(Count("bar.OnDestroy"), 1);
  EXPECT_EQ(Count("enemy.OnDestroy"), 1);
}

// A child that takes its parent with it, between frames (tools, tests, scene loading): the nested destroy
// comes while the outer one still walks the child.
TEST_F(SceneChangesFromHooks, ChildTakingItsParentWithItBetweenFramesIsDestroyedOnce) {
  SceneObject& parent = world.CreateObject("Squad");
  SceneObject& child = world.CreateObject("Last", parent);
  AddScript(child, "last");
  hooks["last"].destroy = [&](HookScript& s) {
    if (SceneObject* p = s.object().parentObject()) s.world().Destroy(*p);
  };
  world.Step(0.02f);
  Ref<SceneObject> parentRef = parent;
  world.Destroy(child);
  EXPECT_EQ(Count("last.OnDestroy"), 1);
  EXPECT_FALSE(parentRef);
}

// A child that unparents itself when it wakes (a muzzle flash or a trail that lives in world space)
// shifts its siblings down while the activation walk goes over them.
TEST_F(SceneChangesFromHooks, ChildDetachingItselfInAwakeStillLetsItsNextSiblingWake) {
  SceneObject& gun = world.CreateObject("Gun");
  gun.SetActive(false);
  AddScript(world.CreateObject("Flash", gun), "flash");
  AddScript(world.CreateObject("Sight", gun), "sight");
  hooks["flash"].awake = [](HookScript& s) { s.transform().SetParent(nullptr); };
  gun.SetActive(true);
  world.Step(0.02f);
  EXPECT_EQ(journal, (Journal{"flash.Awake", "flash.OnEnable", "sight.Awake", "sight.OnEnable", "flash.Start",
                              "sight.Start"}));
}

// A component that switches its own object off when enabled: the components after it on the same object
// must see the object's activity as it is now, not as it was before the first hook.
TEST_F(SceneChangesFromHooks, OnEnableThatDeactivatesItsObjectKeepsLaterComponentsOff) {
  SceneObject& o = world.CreateObject("Door");
  AddScript(o, "first");
  HookScript& second = AddScript(o, "second");
  o.SetActive(false);
  hooks["first"].enable = [](HookScript& s) { s.object().SetActive(false); };
  journal.clear();
  o.SetActive(true);
  EXPECT_FALSE(o.activeInHierarchy());
  EXPECT_FALSE(second.isActiveAndEnabled());
  EXPECT_EQ(Count("second.OnEnable"), 0);
}

// In a scene file, a component that looks up another object in Awake (the player, a manager) finds it
// wherever it stands in the file: every root is findable before the first Awake.
TEST_F(SceneChangesFromHooks, AwakeFindsObjectsLaterInTheSameSceneFile) {
  std::vector<std::string> seen;
  hooks["seeker"].awake = [&](HookScript& s) {
    for (HookScript* other : s.world().FindObjectsOfType<HookScript>())
      seen.push_back(other->label);
    if (s.world().Find("Player") == nullptr) seen.push_back("no Player");
  };
  WriteScene("Arena", R"({"name": "Enemy", "components": [{"type": "HookScript", "label": "seeker"}]},
                        {"name": "Player", "components": [{"type": "HookScript", "label": "player"}]})");
  ASSERT_TRUE(world.scenes().LoadScene("Arena.json"));
  EXPECT_EQ(seen, (std::vector<std::string>{"seeker", "player"}));
}

// DestroyImmediate from a Start drops the victim's entries from the start queue while it is walked by
// index: the entries after the current one must not shift past the walk.
TEST_F(SceneChangesFromHooks, DestroyImmediateInStartStillLetsLaterComponentsStart) {
  struct Remover : Component {
    Ref<SceneObject> victim;
    void Start() override {
      if (SceneObject* v = victim.Get()) world().DestroyImmediate(*v);
    }
  };
  SceneObject& crate = world.CreateObject("Crate");
  AddScript(crate, "crate");
  world.CreateObject("Remover").AddComponent<Remover>().victim = crate;
  AddScript(world.CreateObject("Later"), "later");
  world.Step(0.02f);
  world.Step(0.02f);
  EXPECT_EQ(Count("later.Start"), 1);
}

// A component that removes itself when it wakes (not wanted on this platform, a duplicate) between
// frames, while the activation walk is on it.
TEST_F(SceneChangesFromHooks, ComponentDestroyingItselfInAwakeBetweenFramesLeavesTheOthersStarted) {
  hooks["extra"].awake = [](HookScript& s) { s.world().Destroy(s); };
  SceneObject& o = world.CreateObject("Box");
  o.SetActive(false);
  AddScript(o, "extra");
  AddScript(o, "kept");
  o.SetActive(true);
  world.Step(0.02f);
  EXPECT_EQ(o.GetComponents<HookScript>().size(), 1u);
  EXPECT_EQ(Count("kept.Start"), 1);
}

}  // namespace
}  // namespace wf
