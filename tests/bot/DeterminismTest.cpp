// The whole game is deterministic: the bot playing the bundled Gameplay level on Hard with one seed
// gives the same fingerprint (every transform after every frame, and the log) in two runs in one
// process and in the real program, and another seed gives another. The sanitizer suite runs the same
// test, so each build checks its own runs.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "bot/BotPlayer.h"
#include "platform/core/JsonCodec.h"
#include "platform/sim/ScenarioRunner.h"
#include "support/RunProgram.h"

namespace wf {
namespace {

constexpr const char* kHardGameplay =
    R"({"scene": "Gameplay", "until": 45, "bot": true, "prefs": {"Mode": 2}})";

// The summary of a bot run in this process.
Json RunInProcess(uint64_t seed) {
  ScenarioOptions options;
  options.makeBot = MakeBotPlayer;
  options.seed = seed;
  options.hash = true;
  ScenarioRunner runner(options);
  EXPECT_TRUE(runner.LoadText(kHardGameplay, "determinism.json", WF_SOURCE_DIR))
      << runner.diagnostics().ToString();
  std::ostringstream out, err;
  EXPECT_EQ(runner.Run(out, err), kScenarioPassed) << out.str() << err.str();
  const std::string text = out.str();
  return Json::parse(text.substr(text.rfind("{\"t\"")))["summary"];
}

TEST(Determinism, TheSeededBotRunHashesTheSameInProcessAndInTheProgramAndOtherwiseWithAnotherSeed) {
  const Json first = RunInProcess(1);
  const Json second = RunInProcess(1);
  ASSERT_TRUE(first.contains("hash")) << first.dump();
  EXPECT_GE(first["bot"]["killsTotal"].get<int>(), 1) << "a run in which nothing happens proves little";
  EXPECT_EQ(first["hash"], second["hash"]);
  EXPECT_EQ(first["bot"]["kills"], second["bot"]["kills"]);

  test::ProgramResult program = test::RunProgram("sim --bot Gameplay --mode 2 --until 45 --seed 1 --hash");
  ASSERT_EQ(program.code, 0) << program.out;
  const Json fromProgram = Json::parse(program.out.substr(program.out.rfind("{\"t\"")))["summary"];
  EXPECT_EQ(fromProgram["hash"], first["hash"]) << "a run in a fresh process plays as one after another run";

  const Json otherSeed = RunInProcess(2);
  EXPECT_NE(otherSeed["hash"]["transforms"], first["hash"]["transforms"]);
  EXPECT_NE(otherSeed["hash"]["trace"], first["hash"]["trace"]);
}

}  // namespace
}  // namespace wf
