// `wildfront check` validates everything loading validates: every bundled and fixture file that check
// accepts (scenes, templates, animation controllers, schedules, build lists) loads for real, and every
// scenario file the runner accepts starts its run (its store, presets and scene). Bundled content must
// pass check outright. The scene loader's fuzz target holds fuzzed files to the same rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/JsonCodec.h"
#include "platform/sim/ScenarioPlayer.h"
#include "platform/sim/ScenarioRunner.h"
#include "support/CheckThenLoad.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> JsonFilesUnder(const fs::path& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// A scenario: an object naming a "scene", with no "kind" of content.
bool IsScenario(const fs::path& file) {
  std::ifstream in(file);
  const Json j = Json::parse(in, nullptr, false);
  return j.is_object() && !j.contains("kind") && j.contains("scene");
}

// Stands in the player's place in scenarios that ask for the bot: starting the run is what is checked.
class StillPlayer : public ScenarioPlayer {
 public:
  void BeforeStep() override {}
  void AfterStep(double) override {}
  std::string SummaryJson() const override { return "{}"; }
};

struct Folder {
  const char* name;
  const char* path;       // under the source tree
  bool allMustPassCheck;  // bundled content: every content file is valid
};

class CheckThenLoad : public ::testing::TestWithParam<Folder> {};

TEST_P(CheckThenLoad, EveryFileCheckAcceptsLoadsForReal) {
  const Folder& folder = GetParam();
  int checked = 0, scenarios = 0;
  for (const fs::path& file : JsonFilesUnder(fs::path(WF_SOURCE_DIR) / folder.path)) {
    SCOPED_TRACE(file.string());
    if (IsScenario(file)) {
      ScenarioOptions options;
      options.makeBot = [](World&) { return std::make_unique<StillPlayer>(); };
      ScenarioRunner runner(options);
      if (!runner.LoadFile(file.string())) continue;
      std::ostringstream out, err;
      EXPECT_EQ(runner.Begin(out, err), kScenarioRunning) << "the runner accepted it:\n"
                                                          << out.str() << err.str();
      runner.End();
      ++scenarios;
      continue;
    }
    const test::CheckThenLoadResult result = test::CheckThenLoad(file.string());
    if (folder.allMustPassCheck) {
      EXPECT_TRUE(result.checked) << result.errors;
    }
    if (!result.checked) continue;
    ++checked;
    EXPECT_TRUE(result.loaded) << "check accepted this " << result.kind << " file:\n" << result.errors;
  }
  EXPECT_GT(checked, 0) << "no file of " << folder.path << " passed check";
  if (!folder.allMustPassCheck) {
    EXPECT_GT(scenarios, 0) << "no scenario of " << folder.path << " started";
  }
}

INSTANTIATE_TEST_SUITE_P(ContentFiles, CheckThenLoad,
                         ::testing::Values(Folder{"BundledAssets", "assets", true},
                                           Folder{"TestFixtures", "tests/fixtures", false}),
                         [](const ::testing::TestParamInfo<Folder>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace wf
