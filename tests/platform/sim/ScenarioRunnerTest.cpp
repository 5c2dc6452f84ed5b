// The scenario runner end to end: scenario text in, a real scene loaded from a fixture file and stepped
// frame by frame, JSON lines and an exit code out. SimProbe is a small component made for these tests.
#include "platform/sim/ScenarioRunner.h"
#include "support/ScenarioOutput.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include "support/RunProgram.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ads/AdSdk.h"
#include "platform/core/Component.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/Preferences.h"

namespace wf {

// Drives the scenario runner with JSON text and judges the exit code, the parsed output lines and
// the world left behind. SimProbe and ProbeSettings give scenario paths something to read, set and
// call, and their counters show how many frames or calls really happened. RunScenario takes a run
// from text to parsed result and keeps the runner alive, while the stand-still test steps the
// world itself between BeforeFrame and AfterFrame. The WildfrontProgram tests launch the program
// instead and look at its exit code and printed text. Many expected values come from the fixture
// scenes, so a change to ProbeScene.json has to be matched here.
struct ProbeSettings {
  int lives = 1;
  float range = 1;
  // The strings given here are the names scenario paths use, as in "SimProbe.settings.range".
  // Reading the struct whole yields an object with these names, and its count is the number of
  // fields described, so adding a field changes the expected {"lives": 3, "range": 2.5} and the
  // count of 2 in the path test.
  static void Describe(Describer<ProbeSettings>& d) {
    d.Field("lives", &ProbeSettings::lives);
    d.Field("range", &ProbeSettings::range);
  }
};

// Holds one field of each shape a path can walk through: text, number, struct, reference and list.
// The counters are private and described as read-only, so a scenario can move ticks only by
// running frames and hits only by calling operations.
class SimProbe : public Component {
 public:
  std::string label;
  float rate = 1;
  ProbeSettings settings;
  // A scenario sets this by naming an object, such as "Beta/Eye", and a path that goes on past it
  // continues in the probe it refers to.
  Ref<SimProbe> partner;
  std::vector<Ref<SceneObject>> friends;

  // Copies the preference once, at Start, so a later read of coinsAtStart tells whether the
  // scenario's presets were in the store before the component started. A preference written by a
  // later step does not change it.
  void Start() override { coinsAtStart = PlayerPrefs::GetInt("TotalCoins"); }
  void Update() override { ++ticks; }
  void Hit() { ++hits; }
  void AddHits(int amount) { hits += amount; }
  // The label in front shows which probe was reached: called on Alpha's probe with "hello", it
  // logs "a says hello".
  void Say(const std::string& text) { Debug::Log(label + " says " + text); }
  // A time scale of 0 freezes game time while unscaled time runs on. The tests of runs that stand
  // still rely on that difference.
  void Pause() { Time::SetTimeScale(0); }

  static void Describe(Describer<SimProbe>& d) {
    d.Field("label", &SimProbe::label);
    d.Field("rate", &SimProbe::rate);
    d.Field("settings", &SimProbe::settings);
    d.Field("partner", &SimProbe::partner);
    d.Field("friends", &SimProbe::friends);
    // A set step aimed at a field described this way is refused when the step runs, with exit code
    // 2 and an error naming the field.
    d.ReadOnly("ticks", &SimProbe::ticks);
    d.ReadOnly("hits", &SimProbe::hits);
    d.ReadOnly("coinsAtStart", &SimProbe::coinsAtStart);
    d.Operation("Hit", &SimProbe::Hit);
    // The int parameter decides which "arg" a call step may carry: 5 is accepted, while "two" is
    // rejected as not being an integer.
    d.Operation("AddHits", &SimProbe::AddHits);
    d.Operation("Say", &SimProbe::Say);
    d.Operation("Pause", &SimProbe::Pause);
  }

 private:
  int ticks = 0;  // Updates so far
  int hits = 0;
  // Starts at -1, which no test stores as a preference, so a probe whose Start has not run cannot
  // be mistaken for one that read 0 coins.
  int coinsAtStart = -1;
};

// Scene files and scenario paths look component types up by name, and a name that is not found
// ends the run with "unknown component type".
WF_REGISTER_STRUCT(ProbeSettings)
WF_REGISTER_COMPONENT(SimProbe, Component)

namespace {

// The path is joined by literal concatenation, so WF_SOURCE_DIR must expand to a string literal.
const std::string kFixtures = WF_SOURCE_DIR "/tests/fixtures/sim";

// The unique_ptr makes this type movable but not copyable, so a result has one owner. Anything
// taken from runner->world() is valid only while that runner lives, which is why a test can reset
// it to let go of the run early.
struct RunResult : test::ScenarioOutput {
  std::unique_ptr<ScenarioRunner> runner;  // keeps the run's world for inspection
};

// Runs scenario text as if it were the file tests/fixtures/sim/inline.json.
RunResult RunScenario(const std::string& text, ScenarioOptions options = {}) {
  RunResult result;
  result.runner = std::make_unique<ScenarioRunner>(std::move(options));
  // Nothing is checked between loading and running: a mistake in the text also surfaces through
  // Run, as its exit code and its error output, so good and bad scenarios share this helper.
  result.runner->LoadText(text, "inline.json", kFixtures);
  std::ostringstream out, err;
  result.code = result.runner->Run(out, err);
  // Parsing has to wait until Run has returned, because the streams are filled during the run.
  result.Parse(out.str(), err.str());
  return result;
}

TEST(ScenarioRunner, AnAdsKeySetsTheAdSdkForTheWholeRunAndIsCheckedLikeASceneSection) {
  struct Case {
    const char* name;
    const char* ads;
    int code;
    const char* error;  // in the error output; empty when the run passes
  };
  const Case cases[] = {
      {"settings for the run", R"({"fill": 0.25, "watchRewardedToEnd": false})", kScenarioPassed, ""},
      {"a value out of range", R"({"fill": 2})", kScenarioBadInput,
       "inline.json: /ads/fill: fill: expected a chance"},
      {"a misspelt field", R"({"fil": 1})", kScenarioBadInput, "inline.json: /ads/fil"},
      {"not an object", "3", kScenarioBadInput, "/ads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ads text is pasted in unquoted, so it is JSON in its own right: the case "3" gives the
    // key a number, not a string.
    RunResult r =
        RunScenario(std::string(R"({"scene": "ProbeScene.json", "until": 0.2, "ads": )") + c.ads + "}");
    EXPECT_EQ(r.code, c.code) << r.Dump();
    if (c.code == kScenarioPassed) {
      // The world is dereferenced on the next line, so a missing one has to end the test here.
      ASSERT_NE(r.runner->world(), nullptr);
      const AdSdkSettings& settings = r.runner->world()->GetSystem<AdSdk>().settings();
      // The settings are read after the run has finished, so they must have held to its end and
      // not just at loading. Both values come from the scenario's ads object.
      EXPECT_FLOAT_EQ(settings.fill, 0.25f);
      EXPECT_FALSE(settings.watchRewardedToEnd);
    } else {
      // Each failing case needs a non-empty error text, since searching for an empty string
      // succeeds in any output.
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.Dump();
    }
  }
}

TEST(ScenarioRunner, ReadsPrintTheValuesOfTheirFrameTime) {
  RunResult r = RunScenario(R"({
    "scene": "ProbeScene.json", "frameStep": 0.1, "until": 1,
    "steps": [
      { "at": 0, "read": "SimProbe.ticks" },
      { "at": 0.5, "read": ["SimProbe.ticks", "Beta/Eye:SimProbe.ticks"] },
      { "at": 1, "read": "SimProbe.ticks" }
    ]})");
  ASSERT_EQ(r.code, kScenarioPassed) << r.Dump();
  // Steps run before their frame's updates: at 0.5 five frames of 0.1 s have run.
  EXPECT_EQ(r.ReadAt(0, "SimProbe.ticks"), 0);
  EXPECT_EQ(r.ReadAt(0.5, "SimProbe.ticks"), 5);
  EXPECT_EQ(r.ReadAt(0.5, "Beta/Eye:SimProbe.ticks"), 5);
  EXPECT_EQ(r.ReadAt(1, "SimProbe.ticks"), 10);
  // Calling back() on an empty vector is undefined, so the test stops here if no line was printed.
  ASSERT_FALSE(r.lines.empty());
  const Json& summary = r.lines.back();
  EXPECT_EQ(summary["summary"]["frames"], 10);
  // Counts paths, not steps: 1 at the start, 2 in the list at 0.5 and 1 at the end make 4.
  EXPECT_EQ(summary["summary"]["reads"], 4);
  EXPECT_EQ(summary["exit"], 0);
}

TEST(ScenarioRunner, PathsFollowFieldsReferencesListsAndStructs) {
  struct Case {
    const char* path;
    Json expected;
  };
  // A number after a list picks an element counting from 0, so friends.1 is Gamma. A field name
  // after a list is applied to each element and gives an array, so friends.transform.position is a
  // list of two positions. The word count gives the size of a list or struct, while the prefix
  // "count:" counts the active components of a type.
  const Case cases[] = {
      {"SimProbe.label", "a"},  // the first active one in find order
      {"Beta:SimProbe.label", "b"},
      {"Beta/Eye:SimProbe.label", "eye"},
      {"SimProbe.rate", 1},
      {"Beta:SimProbe.rate", 0.1},  // a float reads as the scene file wrote it
      {"SimProbe.partner", "Beta"},
      {"SimProbe.partner.label", "b"},
      {"SimProbe.partner.transform.position", Json::array({1, 2, 3})},
      {"SimProbe.partner.transform.position.1", 2},
      {"SimProbe.friends", Json::array({"Beta", "Gamma"})},
      {"SimProbe.friends.count", 2},
      {"SimProbe.friends.1.name", "Gamma"},
      {"SimProbe.friends.transform.position",
       Json::array({Json::array({1, 2, 3}), Json::array({-4, 0, 0.5})})},
      {"SimProbe.settings", Json{{"lives", 3}, {"range", 2.5}}},
      {"SimProbe.settings.range", 2.5},
      {"SimProbe.settings.count", 2},
      {"SimProbe.object.name", "Alpha"},
      {"SimProbe.object.active", true},
      {"SimProbe.object.tag", "Untagged"},
      {"Beta/Eye:SimProbe.object.name", "Eye"},
      {"all:SimProbe.label", Json::array({"a", "b", "eye"})},  // Sleeper is inactive
      {"count:SimProbe", 3},
      {"SimProbe.partner.object.SimProbe.label", "b"},  // a component type after an object
  };
  // Collects the paths into one read step, so a single run answers the whole table.
  Json reads = Json::array();
  for (const Case& c : cases)
    reads.push_back(c.path);
  // An until of 0 still lets the step at 0 run, so the values are those of the freshly loaded
  // scene. In the nested braces, the inner list of name and value pairs becomes an object, and
  // Json::array wraps it as the only step.
  Json scenario = {
      {"scene", "ProbeScene.json"}, {"until", 0}, {"steps", Json::array({{{"at", 0}, {"read", reads}}})}};
  RunResult r = RunScenario(scenario.dump());
  ASSERT_EQ(r.code, kScenarioPassed) << r.Dump();
  for (const Case& c : cases)
    EXPECT_EQ(r.ReadAt(0, c.path), c.expected) << c.path;
}

TEST(ScenarioRunner, ExpectationsDecideTheExitCode) {
  // The step falls exactly on until and still has to run. It covers three kinds of expectation: an
  // exact value, a range with min and max, and a whole array.
  RunResult pass = RunScenario(R"({
    "scene": "ProbeScene.json", "frameStep": 0.1, "until": 0.3,
    "steps": [
      { "at": 0.3, "expect": { "SimProbe.ticks": 3, "SimProbe.settings.range": { "min": 2, "max": 3 },
                               "all:SimProbe.label": ["a", "b", "eye"] } }
    ]})");
  EXPECT_EQ(pass.code, kScenarioPassed) << pass.Dump();
  // Expectations that hold print no line of their own and appear only in the summary's count, here
  // one for each of the three paths.
  EXPECT_EQ(pass.Find("expect"), nullptr) << pass.Dump();
  EXPECT_EQ(pass.lines.back()["summary"]["expects"], 3);

  RunResult fail = RunScenario(R"({
    "scene": "ProbeScene.json", "frameStep": 0.1, "until": 0.3,
    "steps": [
      { "at": 0.3, "expect": { "SimProbe.ticks": 4, "SimProbe.label": "a" } }
    ]})");
  // One wrong expectation out of two is enough to fail the run.
  EXPECT_EQ(fail.code, kScenarioExpectFailed) << fail.Dump();
  // The report must be about the ticks: three frames of 0.1 s have run by 0.3, so the value is 3
  // against the expected 4. The label expectation holds and adds nothing to the failed count of 1.
  const Json* report = fail.Find("expect");
  ASSERT_NE(report, nullptr) << fail.Dump();
  EXPECT_EQ((*report)["path"], "SimProbe.ticks");
  EXPECT_EQ((*report)["expected"], 4);
  EXPECT_EQ((*report)["value"], 3);
  EXPECT_DOUBLE_EQ((*report)["t"].get<double>(), 0.3);
  EXPECT_EQ(fail.lines.back()["summary"]["failed"], 1);
  EXPECT_EQ(fail.lines.back()["exit"], 1);
}

TEST(ScenarioRunner, ARunWhoseGameTimeStopsEndsAsAFailure) {
  // The pause at 0.2 keeps game time from reaching either the read at 0.5 or the until of 1, so
  // the runner has to notice the standstill to end at all.
  RunResult r = RunScenario(R"({
    "scene": "ProbeScene.json", "frameStep": 0.1, "until": 1,
    "steps": [{ "at": 0.2, "call": "SimProbe.Pause" }, { "at": 0.5, "read": "SimProbe.ticks" }]})");
  EXPECT_EQ(r.code, kScenarioExpectFailed) << r.Dump();
  const Json* error = r.Find("error");
  ASSERT_NE(error, nullptr) << r.Dump();
  // The message gives the game time at which the clock stopped, not the real time at which the
  // runner gave up.
  EXPECT_NE((*error)["error"].get<std::string>().find("game time stopped at 0.2 s"), std::string::npos)
      << r.Dump();
  EXPECT_EQ(r.ReadAt(0.5, "SimProbe.ticks"), nullptr) << "the step after the pause never came due";
}

// Driven as the window drives it: real frames of 0.05 s, full-screen ads left to the player. Game
// time that stops (a pause, an ad nobody closes) cannot bring the next step or `until` on the game
// clock, so the run ends once it has stood still for the limit, counted after an ad's own wait.
TEST(ScenarioRunner, ADrivenRunEndsOnceGameTimeHasStoodStillLongerThanAPlayerWouldLeaveIt) {
  constexpr float kFrame = 0.05f;
  constexpr double kInterstitialSeconds = 5;  // until its close button shows
  struct Case {
    const char* name;
    const char* clock;
    bool pause;         // SimProbe.Pause at 0.2 s; otherwise an interstitial opens then
    double closeAt;     // real seconds at which the player closes the ad (0: never)
    double endsAt;      // real seconds at which the run is over
    const char* error;  // in the error line; empty: the run reaches `until` and passes
  };
  // endsAt adds up real seconds. The pause counts from 0.2 directly, while the unclosed ad first
  // gets its 5 s until the close button shows and then the limit. The third case closes the ad 25
  // s after the button appears, at 30.2 s, so it passes only while kScenarioStillLimit is longer
  // than that. The last case has its clock on real time, which a pause does not hold up.
  const Case cases[] = {
      {"paused", "game", true, 0, 0.2 + kScenarioStillLimit, "(time scale 0)"},
      {"an interstitial nobody closes", "game", false, 0, 0.2 + kInterstitialSeconds + kScenarioStillLimit,
       "(an interstitial nobody closed)"},
      {"an interstitial closed after a long look", "game", false, 0.2 + kInterstitialSeconds + 25, 0, ""},
      {"paused on the real clock", "real", true, 0, 60, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScenarioRunner runner;
    const std::string until = std::string(c.clock) == "real" ? "60" : "1";
    // The interstitialSeconds written here must stay equal to kInterstitialSeconds, because the
    // expected end times are computed from the constant.
    runner.LoadText(
        std::string(R"({"scene": "ProbeScene.json", "clock": ")") + c.clock + R"(", "until": )" + until +
            R"(, "ads": {"loadSeconds": 0, "interstitialSeconds": 5}, "steps": [)" +
            (c.pause ? R"({"at": 0.2, "call": "SimProbe.Pause"})" : R"({"at": 0.2, "read": "scene"})") + "]}",
        "inline.json", kFixtures);
    std::ostringstream out, err;
    // The world is used right after this, so a scenario that did not begin has to stop the test
    // here.
    ASSERT_EQ(runner.Begin(out, err), kScenarioRunning) << out.str() << err.str();
    World& world = *runner.world();
    AdSdk& ads = world.GetSystem<AdSdk>();
    // Without this the ad would not wait for the loop's CloseAd, and the case in which nobody
    // closes it could not stand still.
    ads.SetPlayerClosesAds(true);
    ads.Init("7e57a0d5");
    ads.LoadInterstitial();
    // The loop condition stores BeforeFrame's latest answer here. If all 4000 frames pass, 200 s
    // at 0.05 s each, it is still kScenarioRunning and matches neither expected code below.
    int code = kScenarioRunning;
    // Twice the longest case's real time: a run that never ends fails here instead of hanging.
    for (int frame = 0; frame < 4000 && (code = runner.BeforeFrame()) == kScenarioRunning; ++frame) {
      const GameTime& t = world.time();
      // Opens the ad at the first frame that has reached 0.2 s of game time, the same moment at
      // which the other cases pause.
      if (!c.pause && t.time >= 0.2 && ads.IsInterstitialReady()) ads.ShowInterstitial();
      // Has to compare unscaled time, since game time stands still while the ad is up. The
      // adOnScreen check keeps later frames, which also lie past closeAt, from closing it again.
      if (c.closeAt > 0 && t.unscaledTime >= c.closeAt && ads.adOnScreen()) {
        EXPECT_TRUE(ads.CloseAd());
      }
      // The step belongs between BeforeFrame and AfterFrame. It is handed a fixed 0.05 s, so
      // minutes of real time are simulated without waiting for them.
      world.Step(kFrame);
      runner.AfterFrame(0);
    }
    test::ScenarioOutput output;
    output.Parse(out.str(), err.str());
    const double endedAt = world.time().unscaledTime;
    // Tests the first character: an empty error text marks a case that should pass.
    if (*c.error) {
      EXPECT_EQ(code, kScenarioExpectFailed) << output.Dump();
      // Two frames, 0.1 s, are allowed either way because the run can end only on a frame
      // boundary.
      EXPECT_NEAR(endedAt, c.endsAt, 2 * kFrame) << output.Dump();
      const Json* error = output.Find("error");
      ASSERT_NE(error, nullptr) << output.Dump();
      const std::string text = (*error)["error"].get<std::string>();
      EXPECT_NE(text.find("game time stopped at 0.2 s"), std::string::npos) << text;
      EXPECT_NE(text.find(c.error), std::string::npos) << text;
    } else {
      EXPECT_EQ(code, kScenarioPassed) << output.Dump();
      EXPECT_EQ(output.Find("error"), nullptr) << output.Dump();
      // An endsAt of 0 in a passing case means that its end time is not checked, as with the ad
      // closed after a long look.
      if (c.endsAt > 0) {
        EXPECT_NEAR(endedAt, c.endsAt, 2 * kFrame) << "the real clock's until ends it";
      }
    }
  }
}

TEST(ScenarioRunner, BadScenariosExitTwoNamingTheJsonPath) {
  struct Case {
    const char* name;
    std::string scenario;
    const char* where;  // expected in the error message
  };
  // Far deeper than the 64 levels allowed. The reader has to turn it down with an ordinary error
  // instead of following the nesting to its end.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // With ".json" added, the 300 letters make the 305 bytes quoted in the expected message.
  const std::string longName(300, 'n');
  // Messages containing "at t=0" come from a step that was already running, since a missing object
  // or a read-only field shows only against the live scene. Misspelt types, fields and operations
  // are reported without a time. Path indices count from 0, so /steps/1/read/1 is the second entry
  // of the second step. The cut-off text is 10 characters long, which puts its error at column 11.
  const Case cases[] = {
      {"unknown type",
       R"({"scene": "ProbeScene.json", "steps": [{"at": 0, "read": "SimProbe.ticks"}, {"at": 0, "read": ["SimProbe.ticks", "Nope.ticks"]}]})",
       "inline.json: /steps/1/read/1: unknown component type 'Nope'"},
      {"unknown field", R"({"scene": "ProbeScene.json", "steps": [{"at": 0, "read": "SimProbe.tickz"}]})",
       "/steps/0/read: SimProbe has no field 'tickz'"},
      {"unknown operation", R"({"scene": "ProbeScene.json", "steps": [{"at": 0, "call": "SimProbe.Jump"}]})",
       "/steps/0/call: SimProbe has no operation 'Jump'"},
      {"wrong argument",
       R"({"scene": "ProbeScene.json", "steps": [{"at": 0, "call": "SimProbe.AddHits", "arg": "two"}]})",
       "/steps/0/arg: AddHits takes an integer"},
      {"missing at", R"({"scene": "ProbeScene.json", "until": 1, "steps": [{"read": "SimProbe.ticks"}]})",
       "/steps/0: missing \"at\""},
      {"unknown key", R"({"scene": "ProbeScene.json", "until": 1, "stepz": []})", "/stepz: unknown key"},
      {"no such object",
       R"({"scene": "ProbeScene.json", "steps": [{"at": 0, "read": "Delta:SimProbe.ticks"}]})",
       "/steps/0/read: at t=0: no object 'Delta'"},
      {"read-only field",
       R"({"scene": "ProbeScene.json", "steps": [{"at": 0, "set": "SimProbe.ticks", "value": 3}]})",
       "/steps/0/set: at t=0: field 'ticks' of SimProbe is read-only"},
      {"wrong value type",
       R"({"scene": "ProbeScene.json", "steps": [{"at": 0, "set": "SimProbe.rate", "value": "fast"}]})",
       "/steps/0/value: expected a number"},
      {"bad scene", R"({"scene": "BadScene.json", "until": 1})",
       "BadScene.json: /objects/0/components/0/type"},
      {"not JSON", R"({"scene": )", "inline.json: malformed JSON at line 1, column 11"},
      // The error line quotes the byte, and must still be written as JSON.
      {"a byte that is not UTF-8", "{\"scene\": \"Probe\xff\"}",
       "ill-formed UTF-8 byte; last read: '\"Probe\\xFF'"},
      {"a number past a double", R"({"scene": "ProbeScene.json", "until": 1e400})",
       "inline.json: /until: the number 1e400 is out of range"},
      {"a key twice", R"({"scene": "ProbeScene.json", "until": 1, "until": 2})",
       "inline.json: /until: the key \"until\" appears twice"},
      {"nesting without end", R"({"scene": "ProbeScene.json", "steps": )" + deep + "}",
       "arrays and objects nest deeper than 64 levels"},
      {"an empty prefsFile", R"({"scene": "ProbeScene.json", "prefsFile": ""})",
       "inline.json: /prefsFile: expected a file path, got \"\""},
      {"a scene name too long for a file", R"({"scene": ")" + longName + R"(.json"})",
       "inline.json: /scene: expected a scene name or file path: a name in the path is 305 bytes long"},
      // The runner has no bot of its own: the program hands it one.
      {"bot asked of a runner without one", R"({"scene": "ProbeScene.json", "until": 1, "bot": true})",
       "inline.json: /bot: this program has no bot to play the run"},
  };
  for (const Case& c : cases) {
    RunResult r = RunScenario(c.scenario);
    EXPECT_EQ(r.code, kScenarioBadInput) << c.name << "\n" << r.Dump();
    EXPECT_NE(r.err.find(c.where), std::string::npos) << c.name << ": expected '" << c.where << "' in\n"
                                                      << r.err;
    // The same message must also arrive as a JSON line on the normal output, for programs that
    // read only that.
    const Json* error = r.Find("error");
    ASSERT_NE(error, nullptr) << c.name << "\n" << r.Dump();
    EXPECT_NE((*error)["error"].get<std::string>().find(c.where), std::string::npos) << c.name;
  }
}

TEST(ScenarioRunner, PrefsArePresetBeforeTheSceneLoadsAndReadable) {
  // Steps with the same time run in the order written: the read at 0.1 still sees 250 because the
  // set to 300 comes after it. The expectation at 0.2 then sees the new value.
  RunResult r = RunScenario(R"({
    "scene": "ProbeScene.json", "frameStep": 0.1, "until": 0.2,
    "prefs": { "TotalCoins": 250, "Mode": 2 },
    "steps": [
      { "at": 0.1, "read": ["prefs.TotalCoins", "prefs.Mode", "prefs.NeverWritten", "SimProbe.coinsAtStart"] },
      { "at": 0.1, "set": "prefs.TotalCoins", "value": 300 },
      { "at": 0.2, "expect": { "prefs.TotalCoins": 300 } }
    ]})");
  ASSERT_EQ(r.code, kScenarioPassed) << r.Dump();
  EXPECT_EQ(r.ReadAt(0.1, "prefs.TotalCoins"), 250);
  EXPECT_EQ(r.ReadAt(0.1, "prefs.Mode"), 2);
  // A key that was never written reads as 0 and is not an error.
  EXPECT_EQ(r.ReadAt(0.1, "prefs.NeverWritten"), 0);
  EXPECT_EQ(r.ReadAt(0.1, "SimProbe.coinsAtStart"), 250);  // the component saw the preset at Start

  // A fresh store per run: the preset and the write above did not leak into this one.
  RunResult again =
      RunScenario(R"({"scene": "ProbeScene.json", "steps": [{ "at": 0, "read": "prefs.TotalCoins" }]})");
  EXPECT_EQ(again.ReadAt(0, "prefs.TotalCoins"), 0) << again.Dump();

  // With a store file the run's writes stay in it for the next run.
  const std::string file = testing::TempDir() + "wf_sim_prefs_test.sqlite";
  // Clears what an aborted earlier run may have left, so that the values found by the second run
  // can only come from the first.
  std::remove(file.c_str());
  ScenarioOptions withFile;
  withFile.prefsPath = file;
  RunResult first = RunScenario(R"({"scene": "ProbeScene.json", "prefs": {"Mode": 1},
    "steps": [{ "at": 0, "set": "prefs.TotalCoins", "value": 42 }]})",
                                withFile);
  ASSERT_EQ(first.code, kScenarioPassed) << first.Dump();
  // The first runner is still alive here, so its writes must have reached the file by the end of
  // its run and cannot wait for its destruction.
  RunResult second = RunScenario(R"({"scene": "ProbeScene.json",
    "steps": [{ "at": 0, "expect": { "prefs.TotalCoins": 42, "prefs.Mode": 1 } }]})",
                                 withFile);
  EXPECT_EQ(second.code, kScenarioPassed) << second.Dump();
  // Both results still hold their runners, which are let go before the store file is deleted.
  first.runner.reset();
  second.runner.reset();
  std::remove(file.c_str());
}

TEST(ScenarioRunner, CallsAndSetsChangeTheSceneBeforeTheFrame) {
  RunResult r = RunScenario(R"({
    "scene": "ProbeScene.json", "frameStep": 0.1, "until": 0.5,
    "steps": [
      { "at": 0.1, "call": "all:SimProbe.Hit" },
      { "at": 0.1, "call": "Beta:SimProbe.AddHits", "arg": 5 },
      { "at": 0.1, "read": "all:SimProbe.hits" },
      { "at": 0.2, "set": "SimProbe.rate", "value": 4 },
      { "at": 0.2, "set": "SimProbe.settings.lives", "value": 7 },
      { "at": 0.2, "set": "SimProbe.partner", "value": "Beta/Eye" },
      { "at": 0.2, "set": "Beta:SimProbe.transform.position", "value": [0, 5, 0] },
      { "at": 0.2, "read": ["SimProbe.rate", "SimProbe.settings", "SimProbe.partner.label", "Beta:SimProbe.transform.position"] },
      { "at": 0.3, "set": "Sleeper:SimProbe.object.active", "value": true },
      { "at": 0.3, "read": ["count:SimProbe", "all:SimProbe.label"] },
      { "at": 0.3, "call": "SimProbe.partner.Hit" },
      { "at": 0.5, "read": ["Beta/Eye:SimProbe.hits", "Sleeper:SimProbe.ticks"] }
    ]})");
  ASSERT_EQ(r.code, kScenarioPassed) << r.Dump();
  // The call on all probes gives each one hit, and AddHits then brings Beta to 1 + 5 = 6. The read
  // shares their time but is listed after them, so it sees both.
  EXPECT_EQ(r.ReadAt(0.1, "all:SimProbe.hits"), Json::array({1, 6, 1}));
  EXPECT_EQ(r.ReadAt(0.2, "SimProbe.rate"), 4);
  // Setting one field of a struct leaves its neighbour alone: range keeps the 2.5 from the scene
  // file.
  EXPECT_EQ(r.ReadAt(0.2, "SimProbe.settings"), (Json{{"lives", 7}, {"range", 2.5}}));
  EXPECT_EQ(r.ReadAt(0.2, "SimProbe.partner.label"), "eye");
  EXPECT_EQ(r.ReadAt(0.2, "Beta:SimProbe.transform.position"), Json::array({0, 5, 0}));
  // Sleeper counts as soon as the set has run, with no frame in between, because the read comes
  // later in the same batch of steps.
  EXPECT_EQ(r.ReadAt(0.3, "count:SimProbe"), 4);
  EXPECT_EQ(r.ReadAt(0.3, "all:SimProbe.label"), Json::array({"a", "b", "eye", "zzz"}));
  EXPECT_EQ(r.ReadAt(0.5, "Beta/Eye:SimProbe.hits"), 2);  // the call reached Eye through the new partner
  EXPECT_EQ(r.ReadAt(0.5, "Sleeper:SimProbe.ticks"), 2);  // active for the frames from 0.3 on
}

TEST(ScenarioRunner, LogLinesAndScriptedInput) {
  ScenarioOptions options;
  options.log = true;
  // The run goes one frame past the input step, because scripted values take effect only when the
  // next frame starts.
  RunResult r = RunScenario(R"({
    "scene": "ProbeScene.json", "frameStep": 0.1, "until": 0.3,
    "steps": [
      { "at": 0.2, "call": "SimProbe.Say", "arg": "hello" },
      { "at": 0.2, "input": { "fire": true, "moveX": 0.5 } }
    ]})",
                            options);
  ASSERT_EQ(r.code, kScenarioPassed) << r.Dump();
  const Json* log = r.Find("log");
  ASSERT_NE(log, nullptr) << r.Dump();
  EXPECT_EQ((*log)["log"], "a says hello");
  EXPECT_DOUBLE_EQ((*log)["t"].get<double>(), 0.2);
  // The values latched at the next frame's start and stay.
  InputSystem& input = r.runner->world()->GetSystem<InputSystem>();
  // Scripted values are stored as floats, so the scenario's true reads back as 1.
  EXPECT_EQ(input.GetScriptedValue("fire"), 1.0f);
  EXPECT_EQ(input.GetScriptedValue("moveX"), 0.5f);

  RunResult quiet = RunScenario(
      R"({"scene": "ProbeScene.json", "steps": [{ "at": 0, "call": "SimProbe.Say", "arg": "x" }]})");
  EXPECT_EQ(quiet.Find("log"), nullptr) << "log lines only with the log option";
}

// --- The program ------------------------------------------------------------------------------------

using test::ProgramResult;
using test::RunProgram;

TEST(WildfrontProgram, SimRunsAScenarioOfTheBundledDemo) {
  ProgramResult r = RunProgram("sim " + kFixtures + "/DemoRun.json --seed 3");
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<Json> lines;
  std::istringstream in(r.out);
  // With exceptions turned off, a line that is not JSON becomes a discarded value instead of
  // throwing, and the checks below then fail with the output at hand.
  for (std::string line; std::getline(in, line);)
    lines.push_back(Json::parse(line, nullptr, false));
  // Two reads and the summary make the three lines that the checks below index into.
  ASSERT_GE(lines.size(), 3u) << r.out;
  const Json& position = lines[0];
  EXPECT_EQ(position["t"], 1) << r.out;
  EXPECT_EQ(position["path"], "Rover:DemoMover.transform.position");
  ASSERT_TRUE(position["value"].is_array()) << r.out;
  EXPECT_NEAR(position["value"][2].get<double>(), -8.0, 1e-4);  // 1 s at 2 units/s from z = -10
  EXPECT_EQ(lines[1]["value"], Json::array({"Rover", "Drifter"}));
  const Json& summary = lines.back();
  EXPECT_EQ(summary["summary"]["seed"], 3) << "--seed replaces the scenario's seed";
  EXPECT_EQ(summary["summary"]["expects"], 2);
  EXPECT_EQ(summary["exit"], 0);

  // The program hands on the runner's result: a failed expectation gives exit code 1, apart from
  // the 2 used for bad input.
  ProgramResult failing = RunProgram("sim " + kFixtures + "/DemoRunFails.json");
  EXPECT_EQ(failing.code, 1) << failing.out;
  EXPECT_NE(failing.out.find(R"("expect":"failed")"), std::string::npos) << failing.out;
}

TEST(WildfrontProgram, CheckExitsZeroForValidFilesAndOneOtherwise) {
  ProgramResult valid = RunProgram("check " WF_SOURCE_DIR "/assets/scenes/Demo.json");
  EXPECT_EQ(valid.code, 0) << valid.out;
  // The valid file comes first, so the check must go on past it and let one bad file decide the
  // exit code for both.
  ProgramResult bad =
      RunProgram("check " WF_SOURCE_DIR "/assets/scenes/Demo.json " + kFixtures + "/BadScene.json");
  EXPECT_EQ(bad.code, 1) << bad.out;
  EXPECT_NE(bad.out.find("BadScene.json: /objects/0/components/0/type"), std::string::npos) << bad.out;
}

TEST(WildfrontProgram, ACorruptPreferenceStoreIsRefusedWithItsName) {
  const std::string path = testing::TempDir() + "wf_sim_corrupt_prefs.sqlite";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // SQLite files begin with a fixed header, which this text lacks, so the store cannot be opened
  // as a database.
  std::fputs("this is not a database, it is a note", f);
  std::fclose(f);
  ProgramResult r = RunProgram("--prefs " + path);
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find(path), std::string::npos) << r.out;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace wf

namespace wf {
namespace {

// The kit's player driven by an input timeline in the bundled level: it walks forward, then fires.
TEST(WildfrontProgram, AnInputTimelineWalksAndFiresThePlayer) {
  ProgramResult r = RunProgram("sim " + kFixtures + "/player_input.json");
  ASSERT_EQ(r.code, 0) << r.out;
  std::vector<Json> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    lines.push_back(Json::parse(line, nullptr, false));
  // Guards the fixed indices below, which follow the order of the reads in player_input.json.
  ASSERT_GE(lines.size(), 4u) << r.out;
  EXPECT_EQ(lines[1]["value"], 30) << "a full clip before firing";
  // Asks only for fewer than 30, so the test does not depend on how many shots fit into the time
  // the fire input is held.
  EXPECT_LT(lines[2]["value"].get<int>(), 30) << r.out;
  EXPECT_EQ(lines.back()["summary"]["failed"], 0) << r.out;
}

}  // namespace
}  // namespace wf
