// Faults found reviewing the core runtime, each shown with real frames of a real World: destroys and
// re-parenting from inside hooks, scene activation, transform versions and the look-rotation edges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "platform/core/Scene.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {
namespace {

using Journal = std::vector<std::string>;

class ReviewScript;
// Per-label behaviour for scripts, so objects loaded from scene files can act in their first Awake.
struct ScriptHooks {
  std::function<void(ReviewScript&)> awake, enable, update, destroy;
};
std::map<std::string, ScriptHooks>* g_hooks = nullptr;
Journal* g_journal = nullptr;

class ReviewScript : public Component {
 public:
  std::string label = "s";
  void Awake() override { Run("Awake", &ScriptHooks::awake); }
  void OnEnable() override { Run("OnEnable", &ScriptHooks::enable); }
  void Start() override { Run("Start", nullptr); }
  void Update() override { Run(nullptr, &ScriptHooks::update); }
  void OnDisable() override { Run("OnDisable", nullptr); }
  void OnDestroy() override { Run("OnDestroy", &ScriptHooks::destroy); }
  static void Describe(Describer<ReviewScript>& d) { d.Field("label", &ReviewScript::label); }

 private:
  void Run(const char* note, std::function<void(ReviewScript&)> ScriptHooks::*hook) {
    if (note && g_journal) g_journal->push_back(label + "." + note);
    if (!hook || !g_hooks) return;
    auto it = g_hooks->find(label);
    if (it != g_hooks->end() && it->second.*hook) (it->second.*hook)(*this);
  }
};

}  // namespace

WF_REGISTER_COMPONENT(ReviewScript, Component)

namespace {

struct ReviewFixture : ::testing::Test {
  void SetUp() override {
    g_hooks = &hooks;
    g_journal = &journal;
    dir = std::filesystem::path(WF_BINARY_DIR) / "review-cases";
    std::filesystem::create_directories(dir);
    world.assets().SetRoot(dir);
  }
  void WriteScene(const std::string& name, const std::string& objects) {
    std::ofstream(dir / (name + ".json"))
        << R"({"kind": "scene", "name": ")" + name + R"(", "objects": [)" + objects + "]}";
  }
  ReviewScript& AddScript(SceneObject& o, std::string label) {
    auto& s = o.AddComponent<ReviewScript>();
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
// Awake. Scene activation runs at the end of the frame, outside the frame proper, so the destroy is
// immediate and frees the object while the activation walk is still on it.
TEST_F(ReviewFixture, DuplicateManagerDestroyingItselfInAwakeOnSceneReload) {
  Ref<ReviewScript> instance;
  hooks["manager"].awake = [&](ReviewScript& s) {
    if (instance && instance.Get() != &s) {
      s.world().Destroy(s.object());
      return;
    }
    instance = s;
    s.world().DontDestroyOnLoad(s.object());
  };
  WriteScene("Town", R"({"name": "Manager", "components": [{"type": "ReviewScript", "label": "manager"}]},
                       {"name": "Well"})");
  ASSERT_TRUE(world.scenes().LoadScene("Town.json"));
  world.Step(0.02f);
  bool requested = false;
  hooks["loader"].update = [&](ReviewScript& s) {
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

// An enemy that takes its health bar (another root of the same scene) with it. Unloading the scene
// walks a list of raw root pointers; the bar is freed by the enemy's OnDestroy before the walk reaches it.
TEST_F(ReviewFixture, OnDestroyThatDestroysAnotherRootDuringSceneUnload) {
  WriteScene("Camp", R"({"name": "Enemy", "components": [{"type": "ReviewScript", "label": "enemy"}]},
                       {"name": "Bar", "components": [{"type": "ReviewScript", "label": "bar"}]})");
  WriteScene("Empty", "");
  ASSERT_TRUE(world.scenes().LoadScene("Camp.json"));
  Ref<SceneObject> bar = world.Find("Bar");
  ASSERT_TRUE(bar);
  hooks["enemy"].destroy = [&](ReviewScript& s) {
    if (SceneObject* b = bar.Get()) s.world().Destroy(*b);
  };
  world.Step(0.02f);
  ASSERT_TRUE(world.scenes().LoadScene("Empty.json"));
  EXPECT_FALSE(bar);
  EXPECT_EQ(Count("bar.OnDestroy"), 1);
  EXPECT_EQ(Count("enemy.OnDestroy"), 1);
}

// A child that takes its parent with it. Between frames (tools, tests, scene loading) the nested destroy
// runs the child's OnDestroy a second time and frees the child while the outer destroy still walks it.
TEST_F(ReviewFixture, ChildOnDestroyThatDestroysItsParentBetweenFrames) {
  SceneObject& parent = world.CreateObject("Squad");
  SceneObject& child = world.CreateObject("Last", parent);
  AddScript(child, "last");
  hooks["last"].destroy = [&](ReviewScript& s) {
    if (SceneObject* p = s.object().parentObject()) s.world().Destroy(*p);
  };
  world.Step(0.02f);
  Ref<SceneObject> parentRef = parent;
  world.Destroy(child);
  EXPECT_EQ(Count("last.OnDestroy"), 1);
  EXPECT_FALSE(parentRef);
}

// A child that unparents itself when it wakes (a muzzle flash or a trail that lives in world space)
// shifts its siblings down while the activation walk indexes them: the next sibling never wakes.
TEST_F(ReviewFixture, ChildDetachingItselfInAwakeSkipsItsNextSibling) {
  SceneObject& gun = world.CreateObject("Gun");
  gun.SetActive(false);
  AddScript(world.CreateObject("Flash", gun), "flash");
  AddScript(world.CreateObject("Sight", gun), "sight");
  hooks["flash"].awake = [](ReviewScript& s) { s.transform().SetParent(nullptr); };
  gun.SetActive(true);
  world.Step(0.02f);
  EXPECT_EQ(journal, (Journal{"flash.Awake", "flash.OnEnable", "sight.Awake", "sight.OnEnable", "flash.Start",
                              "sight.Start"}));
}

// A component that switches its own object off when enabled: the components after it on the same object
// are still enabled (walk uses the activity read before the first hook) and read as live on an inactive
// object.
TEST_F(ReviewFixture, OnEnableThatDeactivatesItsObjectLeavesLaterComponentsLive) {
  SceneObject& o = world.CreateObject("Door");
  AddScript(o, "first");
  ReviewScript& second = AddScript(o, "second");
  o.SetActive(false);
  hooks["first"].enable = [](ReviewScript& s) { s.object().SetActive(false); };
  journal.clear();
  o.SetActive(true);
  EXPECT_FALSE(o.activeInHierarchy());
  EXPECT_FALSE(second.isActiveAndEnabled());
  EXPECT_EQ(Count("second.OnEnable"), 0);
}

// In a scene file, a component that looks up another object in Awake (the player, a manager) finds it
// only when that object comes earlier in the file: roots go live one by one.
TEST_F(ReviewFixture, AwakeFindsObjectsLaterInTheSameScene) {
  std::vector<std::string> seen;
  hooks["seeker"].awake = [&](ReviewScript& s) {
    for (ReviewScript* other : s.world().FindObjectsOfType<ReviewScript>())
      seen.push_back(other->label);
    if (s.world().Find("Player") == nullptr) seen.push_back("no Player");
  };
  WriteScene("Arena", R"({"name": "Enemy", "components": [{"type": "ReviewScript", "label": "seeker"}]},
                        {"name": "Player", "components": [{"type": "ReviewScript", "label": "player"}]})");
  ASSERT_TRUE(world.scenes().LoadScene("Arena.json"));
  EXPECT_EQ(seen, (std::vector<std::string>{"seeker", "player"}));
}

// DestroyImmediate from a Start removes the victim's entries from the start queue while it is walked
// by index: the entries after the current one shift down past the walk and those components never start.
TEST_F(ReviewFixture, DestroyImmediateInStartLeavesLaterComponentsUnstarted) {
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

// A component that removes itself when it wakes (not wanted on this platform, a duplicate) while it
// wakes between frames: the destroy is immediate and frees it while the activation walk is on it.
TEST_F(ReviewFixture, ComponentDestroyingItselfInAwakeBetweenFrames) {
  hooks["extra"].awake = [](ReviewScript& s) { s.world().Destroy(s); };
  SceneObject& o = world.CreateObject("Box");
  o.SetActive(false);
  AddScript(o, "extra");
  AddScript(o, "kept");
  o.SetActive(true);
  world.Step(0.02f);
  EXPECT_EQ(o.GetComponents<ReviewScript>().size(), 1u);
  EXPECT_EQ(Count("kept.Start"), 1);
}

// Systems that mirror transforms notice moves by a changed version; a version that is a sum over the
// parent chain can come back to the same value after a re-parent that moved the object.
TEST_F(ReviewFixture, TransformVersionChangesWhenReparentingMovesTheObject) {
  SceneObject& hand = world.CreateObject("Hand");
  hand.transform().SetPosition({5, 0, 0});
  SceneObject& gun = world.CreateObject("Gun", hand);
  const uint64_t before = gun.transform().version();
  const Vec3 at = gun.transform().position();
  gun.transform().SetParent(nullptr, false);  // dropped: local values now read as world values
  ASSERT_GT(Distance(at, gun.transform().position()), 1.0f);
  EXPECT_NE(gun.transform().version(), before);
}

// Looking straight up should be the limit of looking nearly straight up (as looking straight down is),
// not a half turn about the vertical.
TEST(ReviewMath, LookRotationStraightUpOrDownIsTheLimitOfNearlyUpOrDown) {
  struct Case {
    Vec3 exact, near;
  };
  const Case cases[] = {
      {Vectors::up, {0, 1, 0.001f}},
      {Vectors::down, {0, -1, 0.001f}},
  };
  for (const Case& c : cases) {
    const Quat exact = LookRotation(c.exact);
    EXPECT_LT(Distance(exact * Vectors::forward, c.exact), 1e-4f);
    EXPECT_LT(AngleBetween(exact, LookRotation(c.near)), 1.0f) << ToString(c.exact);
  }
}

// ToEuler near straight up/down: the roll is dropped inside a band of almost a degree, so reading the
// angles back gives a visibly different rotation.
TEST(ReviewMath, EulerRoundTripNearTheVertical) {
  for (float pitch : {88.0f, 89.3f, 89.6f, -89.6f}) {
    const Quat q = FromEuler({pitch, 20, 30});
    EXPECT_LT(AngleBetween(q, FromEuler(ToEuler(q))), 0.05f) << "pitch " << pitch;
  }
}

TEST(ReviewLog, CapacityOfOneKeepsOneLine) {
  LogSink log;
  log.SetCapacity(1);
  for (int i = 0; i < 5; ++i)
    log.Write("line " + std::to_string(i), 0);
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace wf
