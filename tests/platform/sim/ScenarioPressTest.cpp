// The scenario runner's press step: a UI button pressed by its object's name as a mouse click would
// press it, refused wherever a player could not press it, and checked when the file is read. Runs the
// fixture scene tests/fixtures/sim/PressScene.json through real frames.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ads/AdSdk.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/sim/ScenarioRunner.h"
#include "support/RunProgram.h"
#include "support/ScenarioOutput.h"

namespace wf {

// Counts the clicks its buttons pass on, and puts a full-screen ad up when asked.
class PressProbe : public Component {
 public:
  int hits = 0;
  int hitsWhilePaused = 0;

  void Hit() {
    ++hits;
    if (Time::timeScale() == 0) ++hitsWhilePaused;
  }
  void Pause() { Time::SetTimeScale(0); }
  // Loading and showing are separate operations, which lets a scenario put them at different
  // times. Init comes first, before the load is requested.
  void LoadAd() {
    AdSdk& sdk = world().GetSystem<AdSdk>();
    sdk.Init("7e57a0d5");
    sdk.LoadInterstitial();
  }
  void ShowAd() { world().GetSystem<AdSdk>().ShowInterstitial(); }
  void ShowBanner() {
    AdSdk& sdk = world().GetSystem<AdSdk>();
    sdk.Init("7e57a0d5");
    sdk.LoadBanner(AdBannerSize::Banner, AdBannerPosition::Top);
  }

  // The strings here are the names scenario steps use: a read of "Probe:PressProbe.hits" finds the
  // field and a call of "PressProbe.Hit" the operation. Renaming one breaks the steps below.
  static void Describe(Describer<PressProbe>& d) {
    d.ReadOnly("hits", &PressProbe::hits);
    d.ReadOnly("hitsWhilePaused", &PressProbe::hitsWhilePaused);
    d.Operation("Hit", &PressProbe::Hit);
    d.Operation("Pause", &PressProbe::Pause);
    d.Operation("LoadAd", &PressProbe::LoadAd);
    d.Operation("ShowAd", &PressProbe::ShowAd);
    d.Operation("ShowBanner", &PressProbe::ShowBanner);
  }
};

WF_REGISTER_COMPONENT(PressProbe, Component)

namespace {

namespace fs = std::filesystem;
const std::string kFixtures = WF_SOURCE_DIR "/tests/fixtures/sim";

struct PressRun : test::ScenarioOutput {
  // Stays -1 when the scenario did not load or no probe was found, so it can be told from a probe
  // that counted no clicks.
  int hits = -1;  // the probe's count at the end of the run
};

// Wraps the steps in a scenario that runs for 0.5 s with an ad load time of 0. extra is pasted in
// after the until key, so it has to begin with a comma. If the text does not load, the run never
// starts, code keeps its initial value and err holds the diagnostics.
PressRun RunPress(const std::string& steps, const std::string& extra = "") {
  ScenarioRunner runner;
  PressRun run;
  if (!runner.LoadText(R"({"scene": "PressScene.json", "ads": {"loadSeconds": 0}, "until": 0.5)" + extra +
                           R"(, "steps": )" + steps + "}",
                       "inline.json", kFixtures)) {
    run.err = runner.diagnostics().ToString();
    return run;
  }
  std::ostringstream out, err;
  run.code = runner.Run(out, err);
  run.Parse(out.str(), err.str());
  // The runner still holds its world after Run, so the count is taken from the component itself
  // and not from the printed output.
  if (World* world = runner.world())
    if (PressProbe* probe = world->FindObjectOfType<PressProbe>()) run.hits = probe->hits;
  return run;
}

TEST(ScenarioPress, ClicksTheButtonSoEveryListenerBoundToItRuns) {
  const PressRun run = RunPress(R"([
    {"at": 0.1, "press": "Go"},
    {"at": 0.15, "read": "Probe:PressProbe.hits"},
    {"at": 0.2, "press": "Canvas/Go"},
    {"at": 0.3, "press": "Spare"},
    {"at": 0.35, "read": "Probe:PressProbe.hits"},
    {"at": 0.4, "press": "Top"},
    {"at": 0.45, "read": "Probe:PressProbe.hits"}
  ])");
  ASSERT_EQ(run.code, kScenarioPassed) << run.Dump();
  // Go has two bindings and is pressed twice, giving 2 and then 4; the shown Spare adds 1 for 5,
  // and Top 1 more for 6.
  EXPECT_EQ(run.ReadAt(0.15, "Probe:PressProbe.hits"), 2) << "both bindings of Go ran once";
  EXPECT_EQ(run.ReadAt(0.35, "Probe:PressProbe.hits"), 5)
      << "a path names the object too; of two named Spare only the shown one counts";
  EXPECT_EQ(run.ReadAt(0.45, "Probe:PressProbe.hits"), 6)
      << "with no banner up the top of the canvas is free";
}

TEST(ScenarioPress, RefusesWhatAPlayerCouldNotPressAndNamesTheStep) {
  struct Case {
    const char* name;
    std::string before;  // steps ahead of the press
    const char* press;
    std::string message;  // after "cannot press 'NAME': "
  };
  // Ends in a comma because the press step follows directly. The ad is shown at 0.1, the same time
  // as the press, so the case relies on steps of equal time running in listed order.
  const std::string ad =
      R"({"at": 0, "call": "PressProbe.LoadAd"}, {"at": 0.1, "call": "PressProbe.ShowAd"},)";
  // The objects and their places come from the fixture scene, so moving a button there changes the
  // coordinates expected here.
  const std::vector<Case> cases = {
      {"no object of the name", "", "Nobody", "no object of that name in the loaded scenes"},
      {"two shown with the name", "", "Twin",
       "2 active objects have that name ('Canvas/Twin', 'Canvas/Row/Twin'); give the path of one"},
      {"an inactive object", "", "Off", "'Canvas/Off' is inactive, so a player could not press it"},
      {"an inactive parent", "", "Hidden",
       "'Canvas/Panel/Hidden' is hidden: its parent 'Canvas/Panel' is inactive, so a player could not press "
       "it"},
      {"no button", "", "Label", "'Canvas/Label' has no Button"},
      {"a disabled button", "", "Switched Off", "the Button of 'Canvas/Switched Off' is disabled"},
      {"a button not interactable", "", "Locked", "the Button of 'Canvas/Locked' is not interactable"},
      {"covered by a panel", "", "Under",
       "at its centre (580, 170) the click would reach nothing: something that takes no clicks lies over it"},
      {"on no canvas", "", "Loose", "'Loose' is on no canvas"},
      {"under a full-screen ad", ad, "Go", "a full-screen ad covers the game"},
      {"under the ad banner", R"({"at": 0, "call": "PressProbe.ShowBanner"},)", "Top",
       "at its centre (480, 510) the click would reach the ad banner, which lies over it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A step here is one flat object, so counting opening braces counts the steps ahead of the
    // press. With the ad's two steps the press is /steps/2, and with none it is /steps/0.
    const size_t index = std::count(c.before.begin(), c.before.end(), '{');
    // The Hit call at 0.2 tests the stop: if the run went on after the refusal, hits would be 1
    // and not 0.
    const PressRun run = RunPress("[" + c.before + R"({"at": 0.1, "press": ")" + c.press +
                                  R"("}, {"at": 0.2, "call": "PressProbe.Hit"}])");
    EXPECT_EQ(run.code, kScenarioBadInput) << run.Dump();
    const std::string expected = "inline.json: /steps/" + std::to_string(index) +
                                 "/press: at t=0.1: cannot press '" + c.press + "': " + c.message;
    EXPECT_NE(run.err.find(expected), std::string::npos) << "expected: " << expected << "\n" << run.Dump();
    EXPECT_EQ(run.hits, 0) << "nothing was clicked and the run stopped at the refusal";
  }
}

TEST(ScenarioPress, AStepOfTheWrongFormIsRefusedWhenTheFileIsRead) {
  struct Case {
    const char* name;
    const char* step;
    const char* message;
  };
  const Case cases[] = {
      {"an empty name", R"({"at": 1, "press": ""})",
       "inline.json: /steps/0/press: expected the name of a button's object"},
      {"a number", R"({"at": 1, "press": 3})",
       "inline.json: /steps/0/press: expected the name of a button's object"},
      {"a key of another action", R"({"at": 1, "press": "Go", "value": 1})",
       "inline.json: /steps/0/value: unknown key 'value' in a press step"},
      {"two actions", R"({"at": 1, "press": "Go", "call": "PressProbe.Hit"})", "this one has both"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PressRun run = RunPress(std::string("[") + c.step + "]");
    // The code is not assigned when loading fails, so -1 shows that the fault was found on reading
    // and not while running.
    EXPECT_EQ(run.code, -1) << "the file did not load: " << run.Dump();
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(ScenarioPress, CheckNamesTheBadStepOfAScenarioFile) {
  // The process id keeps test programs that run at the same time out of each other's folder.
  const fs::path dir = fs::path(testing::TempDir()) / ("wf-press-check-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string good = (dir / "good.json").string(), bad = (dir / "bad.json").string();
  std::ofstream(good) << R"({"scene": "PressScene.json", "steps": [{"at": 1, "press": "Go"}]})";
  // The first step is well formed and the second has an empty name, so the place must be /steps/1
  // and not /steps/0.
  std::ofstream(bad)
      << R"({"scene": "PressScene.json", "steps": [{"at": 1, "read": "scene"}, {"at": 2, "press": ""}]})";
  const test::ProgramResult passed = test::RunProgram("check " + good);
  EXPECT_EQ(passed.code, 0) << passed.out;
  EXPECT_NE(passed.out.find(good + ": ok"), std::string::npos) << passed.out;
  // One bad file beside a good one makes the whole check fail with 1.
  const test::ProgramResult failed = test::RunProgram("check " + good + " " + bad);
  EXPECT_EQ(failed.code, 1) << failed.out;
  EXPECT_NE(failed.out.find(bad + ": /steps/1/press: expected the name of a button's object"),
            std::string::npos)
      << failed.out;
  fs::remove_all(dir);
}

// A paused game stops game time, so only steps on the real clock can press its pause panel's buttons.
TEST(ScenarioPress, TheRealClockRunsOnWhileTheGameIsPaused) {
  // Pause sets the time scale to 0 at 0.1, so game time never gets to the press at 0.3. The run
  // then ends short of until as a failed expectation, and hits stays 0.
  const std::string steps = R"([{"at": 0.1, "call": "PressProbe.Pause"}, {"at": 0.3, "press": "Go"}])";
  const PressRun game = RunPress(steps);
  EXPECT_EQ(game.code, kScenarioExpectFailed) << game.Dump();
  EXPECT_NE(game.Dump().find("game time stopped at 0.1 s (time scale 0) before until (0.5 s)"),
            std::string::npos)
      << game.Dump();
  EXPECT_EQ(game.hits, 0);

  const PressRun real = RunPress(steps, R"(, "clock": "real")");
  EXPECT_EQ(real.code, kScenarioPassed) << real.Dump();
  // The real clock does reach 0.3, and the one press of Go runs both its bindings, giving 2.
  EXPECT_EQ(real.hits, 2) << real.Dump();
  ASSERT_NE(real.Find("summary"), nullptr);
  EXPECT_EQ((*real.Find("summary"))["t"], 0.5) << "lines give the real clock's time";
}

}  // namespace
}  // namespace wf
