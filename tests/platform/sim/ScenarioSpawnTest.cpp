// The scenario runner's spawn step: a template placed at a position and rotation, in the world or in
// another object's frame, named so later steps can reach it; and its mistakes reported with their JSON
// paths. Runs the fixture scene and template of tests/fixtures/sim through real frames.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/core/JsonCodec.h"
#include "platform/sim/ScenarioRunner.h"
#include "support/ScenarioOutput.h"

namespace wf {
namespace {

// Runs spawn steps through the scenario runner and checks where the spawned objects end up and how
// mistakes are reported. RunSteps wraps a JSON list of steps in a fixed scenario, runs it to the
// end and returns only the parsed output, so the tests see positions through read steps and not
// through the world. ExpectNear then compares those vectors with a tolerance. The expected numbers
// depend on Beta's place in ProbeScene.json and on the shape of spawn_marker.json.
const std::string kFixtures = WF_SOURCE_DIR "/tests/fixtures/sim";

// The fixture folder is the asset root, so "spawn_marker.json" names the template there.
test::ScenarioOutput RunSteps(const std::string& steps) {
  ScenarioOptions options;
  options.assetRoot = kFixtures;
  ScenarioRunner runner(options);
  // Every scenario ends at 0.2 s, so a step placed later than that would not run. The steps text
  // is pasted in as it is and must be a complete JSON array.
  runner.LoadText(R"({"scene": "ProbeScene.json", "until": 0.2, "steps": )" + steps + "}", "inline.json",
                  kFixtures);
  std::ostringstream out, err;
  test::ScenarioOutput run;
  run.code = runner.Run(out, err);
  run.Parse(out.str(), err.str());
  return run;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, and the
// calling test carries on with its next check.
void ExpectNear(const Json* value, std::vector<float> expected, const std::string& what) {
  ASSERT_NE(value, nullptr) << what;
  // Compares the sizes first, so the loop cannot index past the end of a shorter array.
  ASSERT_EQ(value->size(), expected.size()) << what << ": " << value->dump();
  // The tolerance of 0.001 absorbs the rounding that a turn by 90 degrees leaves in float
  // coordinates.
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR((*value)[i].get<double>(), expected[i], 1e-3) << what << ": " << value->dump();
}

TEST(ScenarioSpawn, PlacesATemplateInTheWorldOrInAnObjectsFrame) {
  // Beta stands at (1, 2, 3). The first marker turns a quarter to the right, so +Z in its frame is +X.
  const test::ScenarioOutput run = RunSteps(R"([
    {"at": 0, "spawn": "spawn_marker.json", "position": [1, 0, 2], "rotation": [0, 90, 0], "name": "Turned"},
    {"at": 0.1, "spawn": "spawn_marker.json", "relativeTo": "Turned", "position": [0, 0, 2], "name": "Ahead"},
    {"at": 0.1, "spawn": "spawn_marker.json", "relativeTo": "Beta", "position": [0, 1, 0]},
    {"at": 0.2, "read": ["Turned:MeshRenderer.transform.position", "Turned/Tip:MeshRenderer.transform.position",
                         "Ahead:MeshRenderer.transform.position", "Ahead:MeshRenderer.transform.eulerAngles",
                         "Marker:MeshRenderer.transform.position", "count:MeshRenderer"]}
  ])");
  ASSERT_EQ(run.code, kScenarioPassed) << run.Dump();
  ExpectNear(run.Read("Turned:MeshRenderer.transform.position"), {1, 0, 2}, "world position");
  ExpectNear(run.Read("Turned/Tip:MeshRenderer.transform.position"), {2, 0, 2},
             "the rotation turns the children");
  ExpectNear(run.Read("Ahead:MeshRenderer.transform.position"), {3, 0, 2}, "a position in the frame's axes");
  // Ahead gives no rotation of its own, so it ends up with exactly the frame's quarter turn.
  ExpectNear(run.Read("Ahead:MeshRenderer.transform.eulerAngles"), {0, 90, 0}, "the frame's rotation");
  ExpectNear(run.Read("Marker:MeshRenderer.transform.position"), {1, 3, 3},
             "without a name the template's root name");
  // The next line dereferences this pointer, so a missing read has to stop the test first.
  ASSERT_NE(run.Read("count:MeshRenderer"), nullptr);
  // The total of 6 also relies on the fixture scene having no active MeshRenderer of its own.
  EXPECT_EQ(*run.Read("count:MeshRenderer"), 6) << "three markers of two renderers each";
}

TEST(ScenarioSpawn, MistakesExitTwoNamingTheJsonPath) {
  struct Case {
    const char* name;
    const char* steps;
    const char* where;  // expected in the error message
  };
  // The first six mistakes show in the step's own text. The last two need the run itself, to load
  // the template or look up the frame, so their messages carry "at t=0". In each case the path
  // names the key at fault, except for the missing position, where there is no key to point at and
  // the step itself is named.
  const Case cases[] = {
      {"no position", R"([{"at": 0, "spawn": "spawn_marker.json"}])",
       "/steps/0: a spawn step needs \"position\""},
      {"a position of two numbers", R"([{"at": 0, "spawn": "spawn_marker.json", "position": [1, 2]}])",
       "/steps/0/position: expected [x, y, z]"},
      {"a rotation that is not numbers",
       R"([{"at": 0, "spawn": "spawn_marker.json", "position": [0, 0, 0], "rotation": ["a", 0, 0]}])",
       "/steps/0/rotation: expected [x, y, z]"},
      {"an empty template", R"([{"at": 0, "spawn": "", "position": [0, 0, 0]}])",
       "/steps/0/spawn: expected a template file"},
      {"an empty name", R"([{"at": 0, "spawn": "spawn_marker.json", "position": [0, 0, 0], "name": ""}])",
       "/steps/0/name: expected a name"},
      {"a key of another action",
       R"([{"at": 0, "spawn": "spawn_marker.json", "position": [0, 0, 0], "value": 1}])",
       "/steps/0/value: unknown key 'value' in a spawn step"},
      {"a template that is not there", R"([{"at": 0, "spawn": "no_such.json", "position": [0, 0, 0]}])",
       "/steps/0/spawn: at t=0: the template 'no_such.json' did not load"},
      {"a frame that is not there",
       R"([{"at": 0, "spawn": "spawn_marker.json", "position": [0, 0, 0], "relativeTo": "Delta"}])",
       "/steps/0/relativeTo: at t=0: no object 'Delta'"},
  };
  for (const Case& c : cases) {
    const test::ScenarioOutput run = RunSteps(c.steps);
    // A template or frame that cannot be found during the run counts as bad input, not as a failed
    // expectation.
    EXPECT_EQ(run.code, kScenarioBadInput) << c.name << "\n" << run.Dump();
    EXPECT_NE(run.err.find(c.where), std::string::npos) << c.name << ": expected '" << c.where << "' in\n"
                                                        << run.err;
  }
}

}  // namespace
}  // namespace wf
