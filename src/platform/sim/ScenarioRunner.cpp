// The scenario runner: the run loop. Sections: expectations | output lines | the run. The file format
// is ScenarioFile, the paths ScenarioPath (detail/), the `wildfront sim` command SimCommand.
#include "platform/sim/ScenarioRunner.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "platform/ads/AdSdk.h"
#include "platform/core/Asset.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/JsonReader.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/prefs/Preferences.h"
#include "platform/sim/RunSetup.h"
#include "platform/sim/StateHash.h"
#include "platform/sim/detail/ScenarioFile.h"
#include "platform/sim/detail/ScenarioPath.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace wf {

using namespace scenario;

namespace {

namespace fs = std::filesystem;

// --- Expectations -----------------------------------------------------------------------------------

// Numbers match within 1e-4 (relative above 1): field values are floats. {"min": a, "max": b} matches
// a number in that range (either bound may be left out).
bool Matches(const Json& actual, const Json& expected) {
  if (expected.is_object() && actual.is_number() && !expected.empty() &&
      std::all_of(expected.items().begin(), expected.items().end(), [](const auto& kv) {
        return (kv.key() == "min" || kv.key() == "max") && kv.value().is_number();
      })) {
    double v = actual.get<double>();
    return (!expected.contains("min") || v >= expected["min"].get<double>() - 1e-6) &&
           (!expected.contains("max") || v <= expected["max"].get<double>() + 1e-6);
  }
  if (actual.is_number() && expected.is_number()) {
    double a = actual.get<double>(), e = expected.get<double>();
    return std::abs(a - e) <= 1e-4 * std::max(1.0, std::abs(e));
  }
  if (actual.is_array() && expected.is_array()) {
    if (actual.size() != expected.size()) return false;
    for (size_t i = 0; i < actual.size(); ++i)
      if (!Matches(actual[i], expected[i])) return false;
    return true;
  }
  if (actual.is_object() && expected.is_object()) {
    if (actual.size() != expected.size()) return false;
    for (auto it = expected.begin(); it != expected.end(); ++it)
      if (!actual.contains(it.key()) || !Matches(actual[it.key()], it.value())) return false;
    return true;
  }
  return actual == expected;
}

// --- Output lines -----------------------------------------------------------------------------------

// Keys in the order given (the JSON library sorts object keys), so every line starts with "t".
std::string Line(std::initializer_list<std::pair<const char*, Json>> fields) {
  std::string out = "{";
  for (const auto& [key, value] : fields) {
    if (out.size() > 1) out += ',';
    out += Json(key).dump() + ':' + value.dump();
  }
  return out + "}";
}

// Game time to the microsecond (frame steps are floats: 20 steps of 0.05 s make 1.0000000149 s); whole
// seconds print as integers.
Json Seconds(double t) {
  double rounded = std::round(t * 1e6) / 1e6;
  if (rounded == std::floor(rounded) && std::abs(rounded) < 1e9) return static_cast<int64_t>(rounded);
  return rounded;
}

}  // namespace

// --- The run -----------------------------------------------------------------------------------------

struct ScenarioRunner::Impl {
  ScenarioOptions options;
  Diagnostics diagnostics;
  std::optional<Scenario> scenario;
  std::unique_ptr<World> world;

  // The run in progress, between Begin and the summary line.
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  uint64_t seed = 1;
  double until = 0;
  int frames = 0, reads = 0, expects = 0, failed = 0;
  size_t next = 0;  // the first step not run yet
  std::unique_ptr<ScenarioPlayer> bot;
  std::optional<StateHash> hash;  // with options.hash
  int logListener = 0;
  bool running = false;
  std::string firstScene;  // the name of the scene the run started in
  // A driven run: the game time of the last frame it moved, and the real time then.
  double movedAt = -1, movedAtReal = 0;

  ~Impl() { StopLogEcho(); }

  void StopLogEcho() {
    if (logListener && world) world->log().RemoveListener(logListener);
    logListener = 0;
  }

  void ReportErrors(size_t from, double t) {
    const auto& errors = diagnostics.errors();
    for (size_t i = from; i < errors.size(); ++i) {
      *out << Line({{"t", Seconds(t)}, {"error", errors[i].ToString()}}) << '\n';
      *err << errors[i].ToString() << '\n';
    }
  }

  // The summary line; the run is over.
  int Finish(int code) {
    const Scenario& s = *scenario;
    Json summary{{"scene", s.scene.empty() && world ? firstScene : s.scene},
                 {"seed", seed},
                 {"frames", frames},
                 {"reads", reads},
                 {"expects", expects},
                 {"failed", failed}};
    if (bot) summary["bot"] = Json::parse(bot->SummaryJson());
    if (hash && world) {
      hash->AddTrace(world->log());
      summary["hash"] =
          Json{{"transforms", StateHash::Hex(hash->transforms())}, {"trace", StateHash::Hex(hash->trace())}};
    }
    *out << Line({{"t", Seconds(Now())}, {"summary", summary}, {"exit", code}}) << '\n';
    out->flush();
    // The log echo writes to `out`, which may not outlive the run; the world does.
    StopLogEcho();
    running = false;
    return code;
  }

  // The run's clock: game time, or real time with "clock": "real".
  double Now() const {
    if (!world) return 0;
    return scenario && scenario->realClock ? world->time().unscaledTime : world->time().time;
  }

  int BadInput(size_t from) {
    ReportErrors(from, Now());
    return Finish(kScenarioBadInput);
  }

  int Begin(std::ostream& outStream, std::ostream& errStream, const std::function<void(World&)>& beforeScene);
  int RunDueSteps();
  int EndIfTimeStoodStill();
  void Spawn(const Step& step, const PathEvaluator& paths);
  void Press(const Step& step);
  double Epsilon() const { return scenario->frameStep * 1e-3; }
};

int ScenarioRunner::Impl::Begin(std::ostream& outStream, std::ostream& errStream,
                                const std::function<void(World&)>& beforeScene) {
  out = &outStream;
  err = &errStream;
  running = false;
  if (!scenario) {
    if (diagnostics.ok()) diagnostics.Error("", "", "no scenario was loaded");
    ReportErrors(0, 0);
    return kScenarioBadInput;
  }
  const Scenario& s = *scenario;
  seed = options.seed.value_or(s.seed);
  until = options.until.value_or(s.until);
  const bool withBot = options.bot || s.bot;
  frames = reads = expects = failed = 0;
  hash.reset();
  if (options.hash) hash.emplace();
  next = 0;
  movedAt = -1;
  movedAtReal = 0;
  bot.reset();
  running = true;

  StopLogEcho();
  world.reset();  // the previous run's world goes before the next one becomes current

  RunSetup setup;
  setup.seed = seed;
  setup.assetRoot = options.assetRoot;
  // The store: the command line's file, else the scenario's, else a fresh one that ends with the run.
  setup.prefsPath = options.prefsPath;
  if (setup.prefsPath.empty() && !s.prefsFile.empty()) {
    fs::path p(s.prefsFile);
    setup.prefsPath = (p.is_absolute() ? p : fs::path(s.baseDir) / p).string();
    setup.prefsAt = "/prefsFile";
  }
  setup.prefsInMemory = setup.prefsPath.empty();
  // The scene: a file path (relative to the scenario's folder when it is there), else a name or path
  // of the build list.
  setup.scene = s.scene;
  const bool isPath = s.scene.find('/') != std::string::npos || fs::path(s.scene).extension() == ".json";
  std::error_code ec;
  if (isPath && fs::path(s.scene).is_relative() && fs::exists(fs::path(s.baseDir) / s.scene, ec))
    setup.scene = (fs::path(s.baseDir) / s.scene).string();
  setup.namedIn = s.file;
  setup.sceneAt = "/scene";
  setup.beforeScene = [&](World& w) {
    if (options.log)
      logListener = w.log().AddListener([this, &w, real = s.realClock](const LogSink::Line& line) {
        *out << Line({{"t", Seconds(real ? w.time().unscaledTime : line.time)}, {"log", line.text}}) << '\n';
      });
    for (const auto& [key, value] : s.prefs)
      w.GetSystem<Preferences>().SetInt(key, value);
    if (options.mode) w.GetSystem<Preferences>().SetInt("Mode", *options.mode);
    if (!s.ads.is_null()) {
      LoadContext ctx(w, diagnostics, s.file);
      auto at = ctx.At("ads");
      AdSdkSettings ads;
      if (Codec<AdSdkSettings>::Read(s.ads, ads, ctx)) w.GetSystem<AdSdk>().SetSettingsOverride(ads);
    }
    if (beforeScene) beforeScene(w);
  };
  const size_t before = diagnostics.errors().size();
  world = StartRun(setup, diagnostics);
  if (!world || diagnostics.errors().size() != before) return BadInput(before);
  firstScene = world->activeScene().name();
  if (withBot) {
    if (!options.makeBot) {
      diagnostics.Error(s.bot ? s.file : "", s.bot ? "/bot" : "", "this program has no bot to play the run");
      return BadInput(diagnostics.errors().size() - 1);
    }
    bot = options.makeBot(*world);
  }
  return kScenarioRunning;
}

void ScenarioRunner::Impl::Spawn(const Step& step, const PathEvaluator& paths) {
  Diagnostics loading;
  std::shared_ptr<Template> tmpl = world->assets().LoadTemplate(step.spawnTemplate, loading);
  if (!tmpl) {
    const std::string why = loading.ok() ? "it did not load" : loading.errors().front().ToString();
    throw StepError(step.where + "/spawn", "the template '" + step.spawnTemplate + "' did not load: " + why);
  }
  Vec3 position = step.position;
  Quat rotation = FromEuler(step.rotation);
  if (!step.relativeTo.empty()) {
    SceneObject* frame = paths.FindObject(step.relativeTo);
    if (!frame)
      throw StepError(step.where + "/relativeTo", "no object '" + step.relativeTo + "' in the scene");
    position = frame->transform().position() + frame->transform().rotation() * position;
    rotation = frame->transform().rotation() * rotation;
  }
  SceneObject& spawned = world->Instantiate(*tmpl, position, rotation);
  if (!step.spawnName.empty()) spawned.SetName(step.spawnName);
}

// A press is the window's mouse click at the button's centre, through the UI's own hit test, so the
// click sound and every listener run. It is refused wherever a player could not press the button.
void ScenarioRunner::Impl::Press(const Step& step) {
  const std::string& name = step.press;
  auto refuse = [&](const std::string& why) {
    throw StepError(step.where + "/press", "cannot press '" + name + "': " + why);
  };
  const bool byPath = name.find('/') != std::string::npos;
  std::vector<SceneObject*> named, shown;
  for (SceneObject* object : world->AllObjects())
    if (byPath ? object->Path() == name : object->name() == name) {
      named.push_back(object);
      if (object->activeInHierarchy()) shown.push_back(object);
    }
  if (named.empty()) refuse("no object of that name in the loaded scenes");
  if (shown.size() > 1) {
    std::string paths;
    for (const SceneObject* object : shown)
      paths += (paths.empty() ? "'" : ", '") + object->Path() + "'";
    refuse(fmt::format("{} active objects have that name ({}); give the path of one", shown.size(), paths));
  }
  if (shown.empty()) {
    // The nearest inactive object at or above the first of that name says why it is hidden.
    const SceneObject* hidden = named.front();
    while (hidden && hidden->activeSelf())
      hidden = hidden->parentObject();
    const std::string path = named.front()->Path();
    if (hidden == named.front()) refuse("'" + path + "' is inactive, so a player could not press it");
    refuse("'" + path + "' is hidden" +
           (hidden ? ": its parent '" + hidden->Path() + "' is inactive" : std::string()) +
           ", so a player could not press it");
  }
  SceneObject& target = *shown.front();
  const std::vector<Button*> buttons = target.GetComponents<Button>();
  if (buttons.empty()) refuse("'" + target.Path() + "' has no Button");
  const auto live =
      std::find_if(buttons.begin(), buttons.end(), [](const Button* b) { return b->enabled(); });
  if (live == buttons.end()) refuse("the Button of '" + target.Path() + "' is disabled");
  Button& button = **live;
  if (!button.interactable) refuse("the Button of '" + target.Path() + "' is not interactable");
  if (const AdSdk& sdk = world->GetSystem<AdSdk>(); sdk.adOnScreen())
    refuse(sdk.playerClosesAds()
               ? "a full-screen ad covers the game (close it first)"
               : "a full-screen ad covers the game (it closes by itself in a headless run)");
  UiSystem& ui = world->GetSystem<UiSystem>();
  const Canvas* canvas = ui.CanvasOf(target);
  if (!canvas) refuse("'" + target.Path() + "' is on no canvas");
  if (!canvas->isActiveAndEnabled()) refuse("the canvas '" + canvas->object().Path() + "' is not drawn");
  const Vec2 at = ui.WorldRect(target).center();
  // The window hands clicks to the banner before the UI.
  if (std::optional<AdBanner> banner = world->GetSystem<AdSdk>().banner()) {
    const AdBanner::Area area = banner->CanvasArea(Canvas::kReferenceWidth, Canvas::kReferenceHeight);
    if (at.x >= area.x && at.x <= area.x + area.width && at.y >= area.y && at.y <= area.y + area.height)
      refuse(fmt::format("at its centre ({}, {}) the click would reach the ad banner, which lies over it",
                         at.x, at.y));
  }
  if (Button* hit = ui.HitTest(at); hit != &button)
    refuse(fmt::format("at its centre ({}, {}) the click would reach {}", at.x, at.y,
                       hit ? "'" + hit->object().Path() + "', which lies over it"
                           : std::string("nothing: something that takes no clicks lies over it")));
  ui.Click(at);
}

// The steps due at the start of the next frame, then whether the run has reached `until`.
int ScenarioRunner::Impl::RunDueSteps() {
  const Scenario& s = *scenario;
  World& w = *world;
  const double now = Now();
  const double eps = Epsilon();
  for (; next < s.steps.size() && s.steps[next].at <= now + eps; ++next) {
    const Step& step = s.steps[next];
    PathEvaluator paths(w, step.path.where);
    try {
      switch (step.action) {
        case Action::Call:
          paths.Call(step.path, step.hasArg, step.value, step.where + (step.hasArg ? "/arg" : ""));
          break;
        case Action::Set: {
          LoadContext ctx(w, diagnostics, s.file);
          ctx.resolveObject = [&paths](std::string_view path, std::string& error) -> SceneObject* {
            SceneObject* found = paths.FindObject(path);
            if (!found) error = "no object '" + std::string(path) + "' in the scene";
            return found;
          };
          auto at1 = ctx.At("steps");
          auto at2 = ctx.At(step.index);
          auto at3 = ctx.At("value");
          size_t errorsBefore = diagnostics.errors().size();
          paths.Write(step.path, step.value, ctx);
          if (diagnostics.errors().size() != errorsBefore) return BadInput(errorsBefore);
          break;
        }
        case Action::Read:
          for (const ScenarioPath& path : step.reads) {
            Json value = PathEvaluator(w, path.where).Read(path);
            Tidy(value);
            *out << Line({{"t", Seconds(now)}, {"path", path.text}, {"value", value}}) << '\n';
            ++reads;
          }
          break;
        case Action::Expect:
          for (const auto& [path, expected] : step.expects) {
            Json value = PathEvaluator(w, path.where).Read(path);
            Tidy(value);
            ++expects;
            if (!Matches(value, expected)) {
              ++failed;
              *out << Line({{"t", Seconds(now)},
                            {"path", path.text},
                            {"expected", expected},
                            {"value", value},
                            {"expect", "failed"},
                            {"where", s.file + ": " + path.where}})
                   << '\n';
            }
          }
          break;
        case Action::Input: {
          // Latched at the next frame's start and kept until set again, as a held button would be.
          InputSystem& input = w.GetSystem<InputSystem>();
          for (auto it = step.value.begin(); it != step.value.end(); ++it)
            input.SetScriptedValue(it.key(), it.value().is_boolean() ? (it.value().get<bool>() ? 1.0f : 0.0f)
                                                                     : it.value().get<float>());
          break;
        }
        case Action::Spawn:
          Spawn(step, paths);
          break;
        case Action::Press:
          Press(step);
          break;
      }
    } catch (const StepError& e) {
      size_t errorsBefore = diagnostics.errors().size();
      diagnostics.Error(s.file, e.where, fmt::format("at t={}: {}", Seconds(now).dump(), e.what()));
      return BadInput(errorsBefore);
    }
  }
  if (now + eps >= until) return Finish(failed ? kScenarioExpectFailed : kScenarioPassed);
  return kScenarioRunning;
}

// A driven run on the game clock cannot reach its next step or `until` while game time stands still.
// A headless run's frame cap ends that; in a window it is the real time it has lasted, so a script
// whose ad nobody closes, or whose game stays paused, ends with an error instead of waiting for ever.
int ScenarioRunner::Impl::EndIfTimeStoodStill() {
  // Real seconds run on whatever the game does: `until` ends such a run.
  if (scenario->realClock) return kScenarioRunning;
  const GameTime& t = world->time();
  if (t.time > movedAt) {
    movedAt = t.time;
    movedAtReal = t.unscaledTime;
    return kScenarioRunning;
  }
  double from = movedAtReal;
  std::string why = fmt::format("time scale {}", t.timeScale);
  if (const AdOnScreen* ad = world->GetSystem<AdSdk>().adOnScreen()) {
    // The player's own wait for the close button or the video's end does not count.
    const double playedOut = t.unscaledTime - ad->shownSeconds + std::max(ad->closeAfter, ad->videoSeconds);
    from = std::max(from, playedOut);
    why = ad->kind == AdOnScreen::Kind::Interstitial ? "an interstitial nobody closed"
                                                     : "a rewarded video nobody closed";
  }
  if (t.unscaledTime - from < kScenarioStillLimit) return kScenarioRunning;
  *out << Line({{"t", Seconds(t.time)},
                {"error", fmt::format("game time stopped at {} s and stood still for {} s of real time ({}), "
                                      "before until ({} s)",
                                      Seconds(t.time).dump(), kScenarioStillLimit, why, until)}})
       << '\n';
  ++failed;
  return Finish(kScenarioExpectFailed);
}

ScenarioRunner::ScenarioRunner(ScenarioOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
}

ScenarioRunner::~ScenarioRunner() = default;

const Diagnostics& ScenarioRunner::diagnostics() const {
  return impl_->diagnostics;
}
World* ScenarioRunner::world() const {
  return impl_->world.get();
}
const ScenarioPlayer* ScenarioRunner::bot() const {
  return impl_->bot.get();
}

bool ScenarioRunner::LoadFile(const std::string& path) {
  if (std::string tooLong = PathTooLong(path); !tooLong.empty()) {
    impl_->diagnostics.Error(path.size() > 80 ? path.substr(0, 80) + "..." : path, "",
                             "cannot open the scenario file: " + tooLong);
    return false;
  }
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    impl_->diagnostics.Error(path, "", "is a folder, not a scenario file");
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    impl_->diagnostics.Error(path, "", "cannot open the scenario file");
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  fs::path base = fs::absolute(fs::path(path)).parent_path();
  return LoadText(text.str(), path, base.string());
}

bool ScenarioRunner::LoadText(std::string_view text, std::string fileName, std::string baseDir) {
  impl_->scenario.reset();
  Json j;
  JsonReadError error;
  if (!ReadJson(text, j, error)) {
    impl_->diagnostics.Error(fileName, error.jsonPath, error.message);
    return false;
  }
  try {
    Scenario s = ParseScenario(j);
    s.file = std::move(fileName);
    s.baseDir = std::move(baseDir);
    impl_->scenario = std::move(s);
    return true;
  } catch (const StepError& e) {
    impl_->diagnostics.Error(fileName, e.where, e.what());
    return false;
  }
}

int ScenarioRunner::Begin(std::ostream& out, std::ostream& err,
                          const std::function<void(World&)>& beforeScene) {
  return impl_->Begin(out, err, beforeScene);
}

int ScenarioRunner::BeforeFrame() {
  Impl& im = *impl_;
  if (!im.running) return kScenarioBadInput;
  int code = im.RunDueSteps();
  if (code == kScenarioRunning) code = im.EndIfTimeStoodStill();
  if (code == kScenarioRunning && im.bot) im.bot->BeforeStep();
  return code;
}

void ScenarioRunner::AfterFrame(double frameMs) {
  Impl& im = *impl_;
  if (!im.running) return;
  if (im.bot) im.bot->AfterStep(frameMs);
  if (im.hash) im.hash->AddFrame(*im.world);
  ++im.frames;
}

int ScenarioRunner::End(std::string_view reason) {
  Impl& im = *impl_;
  if (!im.running) return kScenarioBadInput;
  if (!reason.empty()) {
    *im.out << Line({{"t", Seconds(im.Now())}, {"error", std::string(reason)}}) << '\n';
    ++im.failed;
  }
  return im.Finish(im.failed ? kScenarioExpectFailed : kScenarioPassed);
}

int ScenarioRunner::Run(std::ostream& out, std::ostream& err) {
  Impl& im = *impl_;
  int code = im.Begin(out, err, {});
  if (code != kScenarioRunning) return code;
  World& world = *im.world;
  const float frameStep = im.scenario->frameStep;
  // A time scale of 0 stops game time, so the frame count is capped to end a run that cannot reach
  // `until`.
  const int64_t frameCap = static_cast<int64_t>(std::ceil(im.until / frameStep)) * 100 + 1000;
  while (true) {
    code = im.RunDueSteps();
    if (code != kScenarioRunning) return code;
    if (im.frames >= frameCap) {
      const double now = im.Now();
      out << Line({{"t", Seconds(now)},
                   {"error", fmt::format("game time stopped at {} s (time scale {}) before until ({} s)",
                                         Seconds(now).dump(), world.time().timeScale, im.until)}})
          << '\n';
      ++im.failed;
      return im.Finish(kScenarioExpectFailed);
    }
    if (!im.bot) {
      world.Step(frameStep);
    } else {
      // The bot's input goes in before the frame latches it; the frame's wall time is its cost.
      im.bot->BeforeStep();
      const auto start = std::chrono::steady_clock::now();
      world.Step(frameStep);
      const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
      im.bot->AfterStep(spent.count());
    }
    if (im.hash) im.hash->AddFrame(world);
    ++im.frames;
  }
}

int RunScenarioFile(const std::string& path, const ScenarioOptions& options, std::ostream& out,
                    std::ostream& err) {
  ScenarioRunner runner(options);
  runner.LoadFile(path);  // a file that did not load is reported by Run
  return runner.Run(out, err);
}

}  // namespace wf
