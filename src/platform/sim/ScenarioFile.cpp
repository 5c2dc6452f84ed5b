// Reading a scenario file: each step, then the whole file with its run settings, checked before the run.
#include "platform/sim/detail/ScenarioFile.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/Asset.h"

namespace wf::scenario {

namespace {

// Builds the JSON pointer that error messages carry: {"prefs", "TotalCoins"} gives
// "/prefs/TotalCoins". Keys taken from the file go through here rather than being appended raw,
// because an object path used as a key may itself contain '/', which separates segments.
std::string Pointer(std::initializer_list<std::string_view> segments) {
  std::string out;
  for (std::string_view s : segments) {
    out += '/';
    out += JsonPointerSegment(s);
  }
  return out;
}

std::string Describe(const Json& j) {
  return DescribeJson(j);
}

// The key must be present, so callers test contains() first. `where` is the pointer to the value
// itself, not to the object that holds it.
double NumberAt(const Json& j, const std::string& key, const std::string& where, double min, double max) {
  const Json& v = j.at(key);
  if (!v.is_number()) throw StepError(where, "expected a number, got " + Describe(v));
  double d = v.get<double>();
  // Written as a negated "inside the range" so that a NaN, for which every comparison is false, is
  // rejected as well.
  if (!(d >= min && d <= max))
    throw StepError(where, fmt::format("expected a number from {} to {}, got {}", min, max, d));
  return d;
}

// Checks one step completely and turns it into a Step; the first problem throws a StepError. The
// index is the step's position in the file. It goes into `where` ("/steps/2" for the third step),
// so messages still point at the right place after ParseScenario has sorted the steps by time.
Step ParseStep(const Json& j, size_t index) {
  Step step;
  step.index = index;
  step.where = "/steps/" + std::to_string(index);
  if (!j.is_object())
    throw StepError(step.where, "a step is an object with \"at\" and one action, got " + Describe(j));
  if (!j.contains("at"))
    throw StepError(step.where, "missing \"at\" (the game time of the step, in seconds)");
  step.at = NumberAt(j, "at", step.where + "/at", 0, 1e7);
  static const char* kActions[] = {"call", "set", "read", "expect", "input", "spawn", "press"};
  std::string action;
  for (const char* a : kActions)
    if (j.contains(a)) {
      // The loop goes on after a match in order to find a second action: a step with both "set"
      // and "read" fails and names the two.
      if (!action.empty())
        throw StepError(step.where,
                        "a step has one action; this one has both \"" + action + "\" and \"" + a + "\"");
      action = a;
    }
  if (action.empty())
    throw StepError(step.where, "missing the action: one of call, set, read, expect, input, spawn, press");
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& key = it.key();
    // The permitted keys depend on the action: "value" belongs to set and "arg" to call, so an
    // "arg" in a set step is an error instead of being silently ignored.
    bool allowed = key == "at" || key == action || key == "comment" || (action == "call" && key == "arg") ||
                   (action == "set" && key == "value") ||
                   (action == "spawn" &&
                    (key == "position" || key == "rotation" || key == "relativeTo" || key == "name"));
    if (!allowed)
      throw StepError(step.where + Pointer({key}), "unknown key '" + key + "' in a " + action + " step");
  }
  const std::string actionWhere = step.where + "/" + action;
  const Json& body = j.at(action);
  if (action == "call" || action == "set") {
    if (!body.is_string())
      throw StepError(actionWhere, "expected a path string such as \"Animator.Play\", got " + Describe(body));
    step.path = ParsePath(body.get<std::string>(), actionWhere);
    if (action == "call") {
      step.action = Action::Call;
      // Kept apart from the value because a JSON null is a given argument, which is not the same
      // as no argument at all.
      step.hasArg = j.contains("arg");
      if (step.hasArg) step.value = j.at("arg");
      // ArgFor runs here only for its checks, and its result is dropped. CheckPath returns null
      // when the operation is known only on a derived type or lies behind a reference; the
      // argument is then checked when PathEvaluator::Call meets the real object. A missing
      // argument is reported at the step itself, since there is no "/arg" to point to.
      if (const OperationInfo* op = CheckPath(step.path, true, actionWhere))
        (void)ArgFor(*op, step.path.segments.back(), step.hasArg, step.value,
                     step.where + (step.hasArg ? "/arg" : ""));
    } else {
      step.action = Action::Set;
      if (!j.contains("value")) throw StepError(step.where, "a set step needs \"value\"");
      step.value = j.at("value");
      if (step.path.readOnly()) throw StepError(actionWhere, "\"" + step.path.text + "\" can only be read");
      // PathEvaluator::WriteObject takes the first segment without testing that there is one, so a
      // path that names only a component must stop here.
      if (step.path.root != ScenarioPath::Root::Prefs && step.path.segments.empty())
        throw StepError(actionWhere, "a set needs a field: \"" + step.path.text + ".field\"");
      // The test is on the JSON number's kind, not its value: 5 passes, while 5.0 is refused.
      if (step.path.root == ScenarioPath::Root::Prefs && !step.value.is_number_integer())
        throw StepError(step.where + "/value", "preferences hold integers, got " + Describe(step.value));
      CheckPath(step.path, false, actionWhere);
    }
  } else if (action == "read") {
    step.action = Action::Read;
    // A single string becomes a list of one, so both spellings share the loop below. Only a real
    // list puts the position in the pointer: "/steps/0/read" against "/steps/0/read/1".
    Json list = body.is_string() ? Json::array({body}) : body;
    if (!list.is_array() || list.empty())
      throw StepError(actionWhere, "expected a path or a list of paths, got " + Describe(body));
    for (size_t i = 0; i < list.size(); ++i) {
      std::string where = actionWhere + (body.is_string() ? "" : "/" + std::to_string(i));
      if (!list[i].is_string()) throw StepError(where, "expected a path string, got " + Describe(list[i]));
      step.reads.push_back(ParsePath(list[i].get<std::string>(), where));
      CheckPath(step.reads.back(), false, where);
    }
  } else if (action == "expect") {
    step.action = Action::Expect;
    if (!body.is_object() || body.empty())
      throw StepError(actionWhere, "expected an object of path: value, got " + Describe(body));
    for (auto it = body.begin(); it != body.end(); ++it) {
      std::string where = actionWhere + Pointer({it.key()});
      // The key is the path and the value is what it should read. The value is stored as it
      // stands, so it may be JSON of any kind, and only the path is checked here.
      step.expects.emplace_back(ParsePath(it.key(), where), it.value());
      CheckPath(step.expects.back().first, false, where);
    }
  } else if (action == "spawn") {
    step.action = Action::Spawn;
    if (!body.is_string() || body.get<std::string>().empty())
      throw StepError(
          actionWhere,
          "expected a template file such as \"templates/creatures/bear.json\", got " + Describe(body));
    step.spawnTemplate = body.get<std::string>();
    // Reads a three-number array into `to`. The key must exist: "position" is tested just before
    // its call, and "rotation", which is optional, is read only when present. An array of the
    // wrong length, or with an element that is not a finite number, is refused as a whole.
    auto vector = [&](const char* key, Vec3& to) {
      const Json& v = j.at(key);
      if (!v.is_array() || v.size() != 3 || !std::all_of(v.begin(), v.end(), [](const Json& e) {
            return e.is_number() && std::isfinite(e.get<double>());
          }))
        throw StepError(step.where + "/" + key, "expected [x, y, z] (three numbers), got " + Describe(v));
      to = Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    };
    if (!j.contains("position")) throw StepError(step.where, "a spawn step needs \"position\": [x, y, z]");
    vector("position", step.position);
    if (j.contains("rotation")) vector("rotation", step.rotation);
    // Two optional strings with the same rule: when given, they must not be empty. The key is
    // compared as a string_view because comparing two char pointers would compare addresses, not
    // text.
    for (const char* key : {"relativeTo", "name"}) {
      if (!j.contains(key)) continue;
      const Json& v = j.at(key);
      if (!v.is_string() || v.get<std::string>().empty())
        throw StepError(step.where + "/" + key,
                        std::string(key == std::string_view("name") ? "expected a name for the new object"
                                                                    : "expected an object path") +
                            ", got " + Describe(v));
      (key == std::string_view("name") ? step.spawnName : step.relativeTo) = v.get<std::string>();
    }
  } else if (action == "press") {
    // Whether the button is there and can be pressed is known only when the step runs.
    step.action = Action::Press;
    if (!body.is_string() || body.get<std::string>().empty())
      throw StepError(actionWhere,
                      "expected the name of a button's object such as \"PlayButton\" (or its path, "
                      "\"Menu/Home/Play\"), got " +
                          Describe(body));
    step.press = body.get<std::string>();
  } else {
    // Reached by elimination, so a new name in kActions that gets no branch of its own would be
    // treated as input.
    step.action = Action::Input;
    if (!body.is_object())
      throw StepError(actionWhere, "expected an object of flag: value, got " + Describe(body));
    for (auto it = body.begin(); it != body.end(); ++it)
      if (!it.value().is_boolean() && !it.value().is_number())
        throw StepError(actionWhere + Pointer({it.key()}),
                        "an input value is true, false or a number, got " + Describe(it.value()));
    // The whole object is kept. Only the kind of each value is checked here, not whether a flag of
    // that name exists.
    step.value = body;
  }
  return step;
}

}  // namespace

// Turns the whole document into a Scenario or throws a StepError for the first problem found, so a
// caller never gets a half-read one. Keys left out keep the defaults of Scenario, apart from
// "until", which is worked out from the steps.
Scenario ParseScenario(const Json& j) {
  Scenario s;
  if (!j.is_object()) throw StepError("", "a scenario is a JSON object, got " + Describe(j));
  static const char* kKeys[] = {"scene",     "seed", "frameStep", "until", "clock",  "prefs",
                                "prefsFile", "bot",  "ads",       "steps", "comment"};
  // An unknown key is an error because a misspelt one, such as "framestep", would otherwise leave
  // the default in force without a word. "comment" is accepted here, though the message does not
  // list it.
  for (auto it = j.begin(); it != j.end(); ++it)
    if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }) ==
        std::end(kKeys))
      throw StepError(
          Pointer({it.key()}),
          "unknown key '" + it.key() +
              "' (keys: scene, seed, frameStep, until, clock, prefs, prefsFile, bot, ads, steps)");
  // Left out, the run starts where `wildfront` with no flags does: the first scene of the build list.
  if (j.contains("scene")) {
    if (!j["scene"].is_string() || j["scene"].get<std::string>().empty())
      throw StepError("/scene", "\"scene\" must name a scene of the build list or a scene file");
    s.scene = j["scene"].get<std::string>();
  }
  // PathTooLong answers with the reason, or with an empty string when the length is fine.
  if (std::string tooLong = PathTooLong(s.scene); !tooLong.empty())
    throw StepError("/scene", "expected a scene name or file path: " + tooLong);
  if (j.contains("ads")) {
    // Its fields are read against the SDK's own description when the run's world is made.
    if (!j["ads"].is_object())
      throw StepError("/ads", "expected the ad SDK's settings as an object, got " + Describe(j["ads"]));
    s.ads = j["ads"];
  }
  if (j.contains("seed")) {
    // The sign is tested on a signed read, because -1 taken straight as uint64_t would wrap to a
    // huge seed. The kind is tested first, since get() on a string throws the JSON library's own
    // error rather than a StepError.
    if (!j["seed"].is_number_integer() || j["seed"].get<int64_t>() < 0)
      throw StepError("/seed", "expected a non-negative integer, got " + Describe(j["seed"]));
    s.seed = j["seed"].get<uint64_t>();
  }
  if (j.contains("frameStep"))
    s.frameStep = static_cast<float>(NumberAt(j, "frameStep", "/frameStep", 1e-4, 1.0));
  if (j.contains("clock")) {
    const Json& c = j["clock"];
    if (!c.is_string() || (c.get<std::string>() != "game" && c.get<std::string>() != "real"))
      throw StepError("/clock",
                      "expected \"game\" (steps count game time, which stops while the game is paused) or "
                      "\"real\" (real time, which runs on), got " +
                          Describe(c));
    s.realClock = c.get<std::string>() == "real";
  }
  if (j.contains("prefs")) {
    const Json& p = j["prefs"];
    if (!p.is_object()) throw StepError("/prefs", "expected an object of KEY: integer, got " + Describe(p));
    for (auto it = p.begin(); it != p.end(); ++it) {
      const Json& v = it.value();
      // The range is tested in 64 bits before narrowing: 3000000000 is refused here, where a plain
      // cast to 32 bits would give -1294967296.
      if (!v.is_number_integer() || v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
        throw StepError(Pointer({"prefs", it.key()}), "expected a 32-bit integer, got " + Describe(v));
      s.prefs.emplace_back(it.key(), v.get<int32_t>());
    }
  }
  if (j.contains("prefsFile")) {
    if (!j["prefsFile"].is_string() || j["prefsFile"].get<std::string>().empty())
      throw StepError("/prefsFile", "expected a file path, got " + Describe(j["prefsFile"]));
    s.prefsFile = j["prefsFile"].get<std::string>();
    if (std::string tooLong = PathTooLong(s.prefsFile); !tooLong.empty())
      throw StepError("/prefsFile", "expected a file path: " + tooLong);
  }
  if (j.contains("bot")) {
    if (!j["bot"].is_boolean())
      throw StepError("/bot", "expected true (the bot plays) or false, got " + Describe(j["bot"]));
    s.bot = j["bot"].get<bool>();
  }
  if (j.contains("steps")) {
    const Json& steps = j["steps"];
    if (!steps.is_array()) throw StepError("/steps", "expected a list of steps, got " + Describe(steps));
    // The position in the file is passed on as the index, before the sort at the end changes the
    // order.
    for (size_t i = 0; i < steps.size(); ++i)
      s.steps.push_back(ParseStep(steps[i], i));
  }
  // Steps need not be listed in time order, so the latest time is searched for, not taken from the
  // last entry. NumberAt keeps every time at 0 or above, which makes 0 a sound start.
  double lastAt = 0;
  for (const Step& step : s.steps)
    lastAt = std::max(lastAt, step.at);
  if (j.contains("until")) {
    // A step exactly at the end is allowed: with "until" 5, a step at 5 passes and one at 5.1
    // throws. The small tolerance below keeps rounding from refusing an equal time.
    s.until = NumberAt(j, "until", "/until", 0, 1e7);
    for (const Step& step : s.steps)
      if (step.at > s.until + 1e-9)
        throw StepError(step.where + "/at",
                        fmt::format("at {} is after until ({}): the step would never run", step.at, s.until));
  } else {
    // Without "until" the run ends with its last step.
    if (s.steps.empty()) throw StepError("", "missing \"until\" (game seconds to run)");
    // Steps at 3 and 1 give an end of 3. A file with neither steps nor "until" has no end to
    // derive and was refused above.
    s.until = lastAt;
  }
  // Equal times keep file order.
  std::stable_sort(s.steps.begin(), s.steps.end(), [](const Step& a, const Step& b) { return a.at < b.at; });
  // From here on, a step's place in the list may differ from its index: steps listed at 3 and 1
  // come out with indexes 1 and 0.
  return s;
}

}  // namespace wf::scenario
