// Scene loading through the SceneManager with real frames: build list, by index and by name, deferred
// to the end of the frame, asynchronous progress, objects kept across loads, failed loads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/Asset.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSettings.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {
namespace {

// Counts hooks per label, across the objects that carry it.
struct ProbeLog {
  // The tests read these maps with operator[], which adds a missing label with a count of zero. A
  // hook that never ran therefore reads as 0 without any setup, as with awake["broken"].
  std::map<std::string, int> awake, start, destroyed, updates;
  std::string loadOnUpdate;  // a probe with this set asks for that scene from its Update, once
  std::vector<std::string> order;
};
// Probes that come out of a scene file are created from their type name, so no test can hand them
// a log. They reach it through this pointer, which must be set for as long as a ManagerProbe can
// receive a hook, since the hooks use it unchecked.
ProbeLog* g_probes = nullptr;

class ManagerProbe : public Component {
 public:
  // Filled from JSON for probes in scene files, but by AddProbe only after AddComponent has
  // returned. A hook that ran inside AddComponent would be counted under the empty label, so the
  // tests check awake only for labels that come from files.
  std::string label;
  void Awake() override { ++g_probes->awake[label]; }
  void Start() override { ++g_probes->start[label]; }
  void OnDestroy() override {
    ++g_probes->destroyed[label];
    g_probes->order.push_back("destroy " + label);
  }
  void Update() override {
    ++g_probes->updates[label];
    // The request is noted before the call, so the order list shows whether the load ran inside
    // this Update or later. Clearing the name afterwards keeps the next probe or frame from asking
    // again.
    if (!g_probes->loadOnUpdate.empty()) {
      g_probes->order.push_back("request");
      EXPECT_TRUE(world().scenes().LoadScene(g_probes->loadOnUpdate));
      g_probes->loadOnUpdate.clear();
    }
  }
  static void Describe(Describer<ManagerProbe>& d) { d.Field("label", &ManagerProbe::label); }
};

}  // namespace

WF_REGISTER_COMPONENT(ManagerProbe, Component)

// Build steps see the complete scene before anything in it is live.
WF_REGISTER_SCENE_BUILD_STEP("managerTest", [](World& world, Scene& scene) {
  // The step is registered for the whole program, so it can also run for a scene built while no
  // fixture has set the log.
  if (!g_probes) return;
  const int roots = static_cast<int>(scene.RootObjects(world).size());
  // Find looks among the live objects. If the scene's objects were already live here, " live"
  // would be added to the entry and the exact comparison of the order list would fail.
  const bool live = world.Find("Marker") != nullptr;
  g_probes->order.push_back("build step " + scene.name() + " roots " + std::to_string(roots) +
                            (live ? " live" : ""));
})

namespace {

class SceneManagerTest : public ::testing::Test {
 protected:
  // The log is attached before anything can create a probe. A fatal assertion in SetUp makes gtest
  // skip the test body, so no test runs with a missing build list.
  void SetUp() override {
    g_probes = &probes;
    world.assets().SetRoot(std::string(WF_SOURCE_DIR) + "/tests/fixtures");
    Diagnostics diagnostics;
    ASSERT_TRUE(world.scenes().LoadBuildList("build.json", diagnostics)) << diagnostics.ToString();
  }

  ManagerProbe& AddProbe(const std::string& objectName, const std::string& label) {
    auto& probe = world.CreateObject(objectName).AddComponent<ManagerProbe>();
    probe.label = label;
    return probe;
  }

  // Members are destroyed in reverse order: world first, then clearProbes, then this log.
  // OnDestroy hooks run by the world's teardown thus still find a valid pointer and live maps, so
  // keep the declarations in this order.
  ProbeLog probes;
  struct ClearProbes {
    ~ClearProbes() { g_probes = nullptr; }
  } clearProbes;  // after the world is gone: its teardown runs OnDestroy hooks
  World world;
};

TEST_F(SceneManagerTest, LoadsByBuildIndexAndByNameReplacingTheCurrentScene) {
  EXPECT_EQ(world.scenes().sceneCountInBuildSettings(), 2);
  // A build list entry is found by its bare scene name or by its file path; an unknown one gives
  // -1. With two entries the valid indices are 0 and 1, so LoadScene(2) tries the first index past
  // the end.
  EXPECT_EQ(world.scenes().BuildIndexOf("Field"), 1);
  EXPECT_EQ(world.scenes().BuildIndexOf("scenes/Yard.json"), 0);
  EXPECT_EQ(world.scenes().BuildIndexOf("Nowhere"), -1);
  EXPECT_FALSE(world.scenes().LoadScene(2));
  EXPECT_FALSE(world.scenes().LoadScene("Nowhere"));

  // Between frames a load happens at once.
  ASSERT_TRUE(world.scenes().LoadScene(1));
  EXPECT_EQ(world.activeScene().name(), "Field");
  EXPECT_EQ(world.activeScene().buildIndex(), 1);
  // The Ref is held across the next load on purpose: it must turn false once its object is
  // destroyed, where a plain pointer would dangle.
  Ref<SceneObject> marker = world.Find("Marker");
  ASSERT_TRUE(marker);
  EXPECT_NE(world.Find("Rock/Moss"), nullptr);
  EXPECT_EQ(probes.awake["marker"], 1);
  EXPECT_EQ(probes.start["marker"], 0);  // Start comes with the next frame
  world.Step(0.02f);
  EXPECT_EQ(probes.start["marker"], 1);

  ASSERT_TRUE(world.scenes().LoadScene("Yard"));
  EXPECT_EQ(world.activeScene().name(), "Yard");
  EXPECT_EQ(world.activeScene().buildIndex(), 0);
  EXPECT_FALSE(marker);
  EXPECT_EQ(probes.destroyed["marker"], 1);
  EXPECT_EQ(world.Find("Rock"), nullptr);
  EXPECT_NE(world.Find("Gate"), nullptr);
}

TEST_F(SceneManagerTest, LoadRequestedDuringAFrameHappensAtTheEndOfThatFrame) {
  ASSERT_TRUE(world.scenes().LoadScene("Yard"));
  AddProbe("Requester", "requester");
  probes.loadOnUpdate = "Field";
  world.Step(0.5f);
  // Field is built completely before the old scene's requester is destroyed, and both come after
  // the request. The 4 roots of Yard are counted before AddProbe adds a fifth.
  EXPECT_EQ(probes.order, (std::vector<std::string>{"build step Yard roots 4", "request",
                                                    "build step Field roots 2", "destroy requester"}));
  EXPECT_EQ(world.activeScene().name(), "Field");
  EXPECT_EQ(world.Find("Requester"), nullptr);
  EXPECT_EQ(probes.awake["marker"], 1);
  // Level time starts again from the frame the scene went live.
  EXPECT_NEAR(world.time().timeSinceLevelLoad(), 0, 1e-9);
  // The first step of 0.5 s counts towards total time but not towards level time, because Field
  // went live at its end. After this step level time is 0.25 and total time 0.5 + 0.25 = 0.75.
  world.Step(0.25f);
  EXPECT_NEAR(world.time().timeSinceLevelLoad(), 0.25, 1e-6);
  EXPECT_NEAR(world.time().time, 0.75, 1e-6);
}

TEST_F(SceneManagerTest, AsyncLoadProgressRisesOverSeveralFramesAndIsDoneWhenTheSceneIsLive) {
  ASSERT_TRUE(world.scenes().LoadScene("Yard"));
  std::shared_ptr<AsyncOperation> op = world.scenes().LoadSceneAsync("Field");
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(world.scenes().loading());
  std::vector<float> progress;
  int frames = 0;
  // The limit of 50 frames turns a load that never finishes into a failed assertion below instead
  // of a hang.
  while (!op->isDone && frames < 50) {
    // Until the operation is done the old scene runs and nothing of the new one is live.
    EXPECT_EQ(world.activeScene().name(), "Yard");
    EXPECT_NE(world.Find("Gate"), nullptr);
    EXPECT_EQ(world.Find("Marker"), nullptr);
    EXPECT_EQ(probes.awake["marker"], 0);
    world.Step(0.02f);
    ++frames;
    // Sampled after the step, so the last entry comes from the frame that completed the load and
    // must be exactly 1.
    progress.push_back(op->progress);
  }
  ASSERT_TRUE(op->isDone);
  EXPECT_FALSE(op->failed);
  EXPECT_GE(frames, 4);
  // The comparison is strict: a frame that does no visible work on the load fails the test, not
  // just one that goes backwards.
  for (size_t i = 1; i < progress.size(); ++i)
    EXPECT_GT(progress[i], progress[i - 1]) << "frame " << i;
  EXPECT_FLOAT_EQ(progress.back(), 1.0f);
  EXPECT_EQ(world.activeScene().name(), "Field");
  EXPECT_NE(world.Find("Marker"), nullptr);
  EXPECT_EQ(world.Find("Gate"), nullptr);
  EXPECT_EQ(probes.awake["marker"], 1);
  EXPECT_FALSE(world.scenes().loading());
}

TEST_F(SceneManagerTest, AsyncLoadOfABigSceneCreatesItsObjectsOverSeveralFrames) {
  std::filesystem::path dir = std::filesystem::path(WF_BINARY_DIR) / "manager-cases";
  std::filesystem::create_directories(dir);
  std::string objects;
  for (int i = 0; i < 200; ++i)
    objects += std::string(i ? ", " : "") + R"({"name": "Post)" + std::to_string(i) + R"("})";
  // The stream is a temporary, so it is closed and its text flushed at the end of this statement,
  // before the load opens the file.
  std::ofstream(dir / "Big.json") << R"({"kind": "scene", "name": "Big", "objects": [)" + objects + "]}";
  // Big.json is not in the build list, so it is loaded by its path, relative to this new root.
  world.assets().SetRoot(dir);
  std::shared_ptr<AsyncOperation> op = world.scenes().LoadSceneAsync("Big.json");
  ASSERT_NE(op, nullptr);
  std::vector<float> progress;
  std::vector<size_t> objectCounts;
  while (!op->isDone && progress.size() < 50) {
    world.Step(0.02f);
    progress.push_back(op->progress);
    objectCounts.push_back(world.AllObjects().size());
  }
  ASSERT_TRUE(op->isDone);
  EXPECT_FALSE(op->failed) << op->diagnostics.ToString();
  // Parse, four chunks of objects, fields, build steps, activation.
  EXPECT_EQ(progress.size(), 8u);
  for (size_t i = 1; i < progress.size(); ++i)
    EXPECT_GT(progress[i], progress[i - 1]) << "frame " << i;
  // Entry 0 belongs to the parsing frame, so entry 1 follows the first chunk and entry 2 the
  // second. The counts are exact because no scene was loaded before, and they show that AllObjects
  // includes objects of a scene still being built.
  EXPECT_EQ(objectCounts[1], 64u);
  EXPECT_EQ(objectCounts[2], 128u);
  EXPECT_EQ(world.activeScene().name(), "Big");
  EXPECT_EQ(world.activeScene().RootObjects(world).size(), 200u);
  EXPECT_NE(world.Find("Post199"), nullptr);
}

TEST_F(SceneManagerTest, DontDestroyOnLoadKeepsAnObjectAcrossLoads) {
  ASSERT_TRUE(world.scenes().LoadScene("Yard"));
  ManagerProbe& kept = AddProbe("Music", "kept");
  // The child is attached before its parent is marked, and must survive along with it.
  world.CreateObject("Child", kept.object());
  world.DontDestroyOnLoad(kept.object());
  Ref<SceneObject> dropped = AddProbe("Litter", "dropped").object();
  world.Step(0.02f);

  ASSERT_TRUE(world.scenes().LoadScene("Field"));
  world.Step(0.02f);
  ASSERT_TRUE(world.scenes().LoadScene(0));
  world.Step(0.02f);
  EXPECT_FALSE(dropped);
  EXPECT_EQ(probes.destroyed["dropped"], 1);
  EXPECT_EQ(probes.destroyed["kept"], 0);
  // One update for each of the three steps: in the first Yard, in Field and in the second Yard. A
  // probe recreated or paused by a load would miss this count or the zero destroy count above.
  EXPECT_EQ(probes.updates["kept"], 3);
  SceneObject* music = world.Find("Music");
  ASSERT_NE(music, nullptr);
  EXPECT_EQ(music->scene(), &world.persistentScene());
  EXPECT_NE(world.Find("Music/Child"), nullptr);
}

TEST_F(SceneManagerTest, FailedLoadLogsItsErrorsAndLeavesTheCurrentScene) {
  ASSERT_TRUE(world.scenes().LoadScene("Field"));
  const size_t objectsBefore = world.AllObjects().size();
  // True means that the request was accepted, not that the scene loaded: the faults inside the
  // file appear in the log, while an unknown name such as "Nowhere" is refused with false.
  ASSERT_TRUE(world.scenes().LoadScene("scenes/Broken.json"));
  EXPECT_EQ(world.activeScene().name(), "Field");
  EXPECT_EQ(world.AllObjects().size(), objectsBefore);
  EXPECT_EQ(probes.awake["broken"], 0);
  // The message gives the file and then the path inside its JSON, with indices from zero: the
  // first component of the second object.
  EXPECT_TRUE(world.log().Contains(
      "scenes/Broken.json: /objects/1/components/0/type: unknown component type 'NoSuchThing'"));

  std::shared_ptr<AsyncOperation> op = world.scenes().LoadSceneAsync("scenes/Broken.json");
  for (int i = 0; i < 20 && !op->isDone; ++i)
    world.Step(0.02f);
  EXPECT_TRUE(op->isDone);
  // A failed operation still reaches isDone, so code waiting on it ends and must look at failed to
  // tell the outcomes apart.
  EXPECT_TRUE(op->failed);
  EXPECT_NE(op->diagnostics.ToString().find("unknown component type 'NoSuchThing'"), std::string::npos);
  EXPECT_EQ(world.activeScene().name(), "Field");
  EXPECT_EQ(world.AllObjects().size(), objectsBefore);
  EXPECT_EQ(probes.awake["broken"], 0);
  // The old marker was never destroyed, so the scene was kept through both failures rather than
  // torn down and loaded again.
  EXPECT_EQ(probes.destroyed["marker"], 0);
}

}  // namespace
}  // namespace wf
