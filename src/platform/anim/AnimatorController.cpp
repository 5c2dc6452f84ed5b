#include "platform/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "platform/core/JsonCodec.h"
#include "platform/core/World.h"

namespace wf {

template <>
struct CustomValue<AnimatorValue> {
  static constexpr const char* name = "number or bool";
};
template <>
struct CustomValue<AnimationEventArg> {
  static constexpr const char* name = "int, float, bool or string";
};

// Controller numbers accept true/false too, so a bool parameter's default reads naturally.
template <>
struct Codec<AnimatorValue> {
  static std::string Name() { return CustomValue<AnimatorValue>::name; }
  static bool Read(const Json& j, AnimatorValue& v, LoadContext& ctx) {
    if (j.is_boolean()) {
      v.value = j.get<bool>() ? 1.0f : 0.0f;
      return true;
    }
    if (!j.is_number()) return ctx.Error("expected a number or true/false, got " + DescribeJson(j)), false;
    v.value = j.get<float>();
    return true;
  }
  static Json Write(const AnimatorValue& v) { return v.value; }
};

// An event argument takes its kind from the JSON value: 3 is an int, 3.5 a float.
template <>
struct Codec<AnimationEventArg> {
  static std::string Name() { return CustomValue<AnimationEventArg>::name; }
  static bool Read(const Json& j, AnimationEventArg& v, LoadContext& ctx) {
    if (j.is_boolean())
      v.value = j.get<bool>();
    else if (j.is_number_integer())
      v.value = j.get<int>();
    else if (j.is_number())
      v.value = j.get<float>();
    else if (j.is_string())
      v.value = j.get<std::string>();
    else if (j.is_null())
      v.value = std::monostate{};
    else
      return ctx.Error("expected an int, float, bool or string, got " + DescribeJson(j)), false;
    return true;
  }
  static Json Write(const AnimationEventArg& v) {
    return std::visit(
        [](const auto& a) -> Json {
          if constexpr (std::is_same_v<std::decay_t<decltype(a)>, std::monostate>)
            return nullptr;
          else
            return a;
        },
        v.value);
  }
};

WF_REGISTER_CODEC(AnimatorValue)
WF_REGISTER_CODEC(AnimationEventArg)

const char* ToString(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Bool:
      return "bool";
    case AnimatorParameterType::Int:
      return "int";
    case AnimatorParameterType::Float:
      return "float";
    case AnimatorParameterType::Trigger:
      return "trigger";
  }
  return "?";
}

const char* ToString(AnimatorConditionMode mode) {
  switch (mode) {
    case AnimatorConditionMode::True:
      return "true";
    case AnimatorConditionMode::False:
      return "false";
    case AnimatorConditionMode::Greater:
      return "greater";
    case AnimatorConditionMode::Less:
      return "less";
    case AnimatorConditionMode::Equals:
      return "equals";
    case AnimatorConditionMode::NotEqual:
      return "notEqual";
    case AnimatorConditionMode::Trigger:
      return "trigger";
  }
  return "?";
}

void AnimatorParameter::Describe(Describer<AnimatorParameter>& d) {
  d.Field("name", &AnimatorParameter::name);
  d.Field("type", &AnimatorParameter::type);
  d.Field("default", &AnimatorParameter::defaultValue);
}

void AnimatorLayer::Describe(Describer<AnimatorLayer>& d) {
  d.Field("name", &AnimatorLayer::name);
  d.Field("defaultState", &AnimatorLayer::defaultState);
}

void AnimationEvent::Describe(Describer<AnimationEvent>& d) {
  d.Field("time", &AnimationEvent::time);
  d.Field("operation", &AnimationEvent::operation);
  d.Field("arg", &AnimationEvent::arg);
}

void AnimatorState::Describe(Describer<AnimatorState>& d) {
  d.Field("name", &AnimatorState::name);
  d.Field("layer", &AnimatorState::layer);
  d.Field("length", &AnimatorState::length);
  d.Field("loop", &AnimatorState::loop);
  d.Field("speed", &AnimatorState::speed);
  d.Field("events", &AnimatorState::events);
}

void AnimatorCondition::Describe(Describer<AnimatorCondition>& d) {
  d.Field("parameter", &AnimatorCondition::parameter);
  d.Field("mode", &AnimatorCondition::mode);
  d.Field("value", &AnimatorCondition::value);
}

void AnimatorTransition::Describe(Describer<AnimatorTransition>& d) {
  d.Field("from", &AnimatorTransition::from);
  d.Field("to", &AnimatorTransition::to);
  d.Field("layer", &AnimatorTransition::layer);
  d.Field("conditions", &AnimatorTransition::conditions);
  // Giving an exit time is what turns it on.
  d.Property<float>(
      "exitTime", [](const AnimatorTransition& t) { return t.hasExitTime ? t.exitTime : -1.0f; },
      [](AnimatorTransition& t, float value) {
        t.hasExitTime = true;
        t.exitTime = value;
      });
  d.Field("duration", &AnimatorTransition::duration);
  d.Field("canTransitionToSelf", &AnimatorTransition::canTransitionToSelf);
}

void AnimatorController::Describe(Describer<AnimatorController>& d) {
  d.Field("parameters", &AnimatorController::parameters);
  d.Field("layers", &AnimatorController::layers);
  d.Field("states", &AnimatorController::states);
  d.Field("transitions", &AnimatorController::transitions);
  d.Validate([](const AnimatorController& controller, LoadContext& ctx) { controller.Check(ctx); });
}

namespace {

// Whether some registered component type (its bases' operations included) has an operation `name`.
bool AnyTypeHasOperation(std::string_view name) {
  for (const TypeInfo* type : TypeRegistry::Get().All())
    if (type->FindOperation(name)) return true;
  return false;
}

constexpr const char* kDefaultLayerName = "Base";

// Reports a problem at a JSON path given as segments ("transitions", "0", "to").
using Report = std::function<void(std::initializer_list<std::string>, const std::string&)>;

bool IsInteger(float v) {
  return std::isfinite(v) && std::floor(v) == v;
}

// A state that does not loop stops at the end of its clip; unless one of its own transitions has an
// exit time within the clip, it then stands on its last frame for as long as the game keeps the
// parameters that led in (a leap whose parameter stays set never comes down again). States with no
// transitions of their own are ends (a death) and left alone. Loaded content only: a controller built
// in code for a test may stop where it likes.
void CheckWaysOut(const AnimatorController& c, const AnimatorController::Compiled& out,
                  const Report& report) {
  for (size_t i = 0; i < c.states.size(); ++i) {
    const AnimatorState& s = c.states[i];
    if (s.loop || out.stateTransitions[i].empty()) continue;
    bool wayOut = false;
    for (int t : out.stateTransitions[i]) {
      const AnimatorController::Transition& transition = out.transitions[t];
      if (transition.hasExitTime && transition.exitTime <= 1) wayOut = true;
    }
    if (!wayOut)
      report({"states", std::to_string(i)},
             "state \"" + s.name +
                 "\" does not loop and none of its transitions has an exit time of 1 or less: once its clip "
                 "ends it stands on its last frame until the game changes a parameter; give it a transition "
                 "with an exit time");
  }
  for (size_t t = 0; t < c.transitions.size(); ++t) {
    const AnimatorTransition& transition = c.transitions[t];
    if (!transition.hasExitTime || transition.exitTime <= 1 || transition.from == "any") continue;
    for (size_t i = 0; i < c.states.size(); ++i)
      if (c.states[i].name == transition.from && !c.states[i].loop)
        report({"transitions", std::to_string(t), "exitTime"},
               "state \"" + transition.from +
                   "\" does not loop, so its time stops at 1 and an exit time of " +
                   fmt::format("{}", transition.exitTime) + " is never reached");
  }
}

std::shared_ptr<AnimatorController::Compiled> Build(const AnimatorController& c, const Report& report,
                                                    bool contentRules) {
  auto out = std::make_shared<AnimatorController::Compiled>();
  auto fail = [&](std::initializer_list<std::string> path, const std::string& message) {
    out->ok = false;
    report(path, message);
  };
  auto str = [](size_t i) { return std::to_string(i); };
  auto quoted = [](std::string_view s) { return "\"" + std::string(s) + "\""; };

  for (size_t i = 0; i < c.parameters.size(); ++i) {
    const auto& p = c.parameters[i];
    if (p.name.empty()) fail({"parameters", str(i), "name"}, "a parameter needs a name");
    for (size_t k = 0; k < i; ++k)
      if (c.parameters[k].name == p.name && !p.name.empty())
        fail({"parameters", str(i), "name"}, "parameter " + quoted(p.name) + " is already declared");
    if (p.type == AnimatorParameterType::Int && !IsInteger(p.defaultValue.value))
      fail({"parameters", str(i), "default"}, "an int parameter needs a whole-number default");
  }

  if (c.layers.empty()) {
    out->layers.push_back({kDefaultLayerName, -1, {}});
  } else {
    for (size_t i = 0; i < c.layers.size(); ++i) {
      const auto& l = c.layers[i];
      if (l.name.empty()) fail({"layers", str(i), "name"}, "a layer needs a name");
      for (size_t k = 0; k < i; ++k)
        if (c.layers[k].name == l.name && !l.name.empty())
          fail({"layers", str(i), "name"}, "layer " + quoted(l.name) + " is already declared");
      out->layers.push_back({l.name, -1, {}});
    }
  }
  auto findLayer = [&](std::string_view name) -> int {
    for (size_t i = 0; i < out->layers.size(); ++i)
      if (out->layers[i].name == name) return static_cast<int>(i);
    return -1;
  };
  auto layerNames = [&] {
    std::string names;
    for (const auto& l : out->layers)
      names += (names.empty() ? "" : ", ") + quoted(l.name);
    return names;
  };

  out->stateLayer.assign(c.states.size(), 0);
  out->stateTransitions.assign(c.states.size(), {});
  out->stateEvents.assign(c.states.size(), {});
  for (size_t i = 0; i < c.states.size(); ++i) {
    const auto& s = c.states[i];
    if (s.name.empty()) fail({"states", str(i), "name"}, "a state needs a name");
    int layer = s.layer.empty() ? 0 : findLayer(s.layer);
    if (layer < 0) {
      fail({"states", str(i), "layer"}, "no layer named " + quoted(s.layer) + "; layers are " + layerNames());
      layer = 0;
    }
    out->stateLayer[i] = layer;
    for (size_t k = 0; k < i; ++k)
      if (c.states[k].name == s.name && out->stateLayer[k] == layer && !s.name.empty())
        fail({"states", str(i), "name"},
             "state " + quoted(s.name) + " is already declared on layer " + quoted(out->layers[layer].name));
    if (!(s.length > 0) || !std::isfinite(s.length))
      fail({"states", str(i), "length"}, "expected a length in seconds above 0");
    if (!(s.speed >= 0) || !std::isfinite(s.speed))
      fail({"states", str(i), "speed"}, "expected a speed of 0 or more");
    for (size_t e = 0; e < s.events.size(); ++e) {
      const auto& ev = s.events[e];
      if (!(ev.time >= 0 && ev.time <= s.length))
        fail({"states", str(i), "events", str(e), "time"},
             "expected a time in seconds from 0 to the state's length (" + fmt::format("{}", s.length) + ")");
      if (ev.operation.empty()) {
        fail({"states", str(i), "events", str(e), "operation"}, "an animation event needs an operation name");
      } else if (!AnyTypeHasOperation(ev.operation)) {
        // The object's own components are known only when a template or scene uses the controller; an
        // operation no component type has fails every use, so the controller itself is refused.
        fail({"states", str(i), "events", str(e), "operation"},
             "no component type has an operation named " + quoted(ev.operation));
      }
      out->stateEvents[i].push_back(static_cast<int>(e));
    }
    std::stable_sort(out->stateEvents[i].begin(), out->stateEvents[i].end(),
                     [&](int a, int b) { return s.events[a].time < s.events[b].time; });
    if (out->layers[layer].defaultState < 0) out->layers[layer].defaultState = static_cast<int>(i);
  }

  auto findState = [&](std::string_view name, int layer) -> int {
    for (size_t i = 0; i < c.states.size(); ++i)
      if (c.states[i].name == name && out->stateLayer[i] == layer) return static_cast<int>(i);
    return -1;
  };
  auto layersWith = [&](std::string_view name) {
    std::vector<int> found;
    for (size_t i = 0; i < c.states.size(); ++i)
      if (c.states[i].name == name) found.push_back(out->stateLayer[i]);
    return found;
  };

  for (size_t i = 0; i < c.layers.size(); ++i) {
    const auto& l = c.layers[i];
    if (!l.defaultState.empty()) {
      int s = findState(l.defaultState, static_cast<int>(i));
      if (s < 0)
        fail({"layers", str(i), "defaultState"},
             "no state named " + quoted(l.defaultState) + " on layer " + quoted(l.name));
      else
        out->layers[i].defaultState = s;
    }
  }
  for (size_t i = 0; i < out->layers.size(); ++i)
    if (out->layers[i].defaultState < 0)
      fail(c.layers.empty() ? std::initializer_list<std::string>{"states"}
                            : std::initializer_list<std::string>{"layers", str(i)},
           "layer " + quoted(out->layers[i].name) + " has no states");

  for (size_t i = 0; i < c.transitions.size(); ++i) {
    const auto& t = c.transitions[i];
    const std::string at = str(i);
    bool fromAny = t.from == "any";
    bool good = true;
    int layer = -1;
    if (!t.layer.empty()) {
      layer = findLayer(t.layer);
      if (layer < 0) {
        fail({"transitions", at, "layer"},
             "no layer named " + quoted(t.layer) + "; layers are " + layerNames());
        continue;
      }
    } else {
      std::vector<int> toLayers = layersWith(t.to);
      std::vector<int> candidates;
      for (int l : toLayers)
        if ((fromAny || findState(t.from, l) >= 0) &&
            std::find(candidates.begin(), candidates.end(), l) == candidates.end())
          candidates.push_back(l);
      if (toLayers.empty()) {
        fail({"transitions", at, "to"}, "no state named " + quoted(t.to));
        good = false;
      }
      if (!fromAny && layersWith(t.from).empty()) {
        fail({"transitions", at, "from"}, "no state named " + quoted(t.from) + " (a state name or \"any\")");
        good = false;
      }
      if (!good) continue;
      if (candidates.empty()) {
        fail({"transitions", at},
             "states " + quoted(t.from) + " and " + quoted(t.to) + " are on different layers");
        continue;
      }
      if (candidates.size() > 1) {
        fail({"transitions", at}, "state " + quoted(t.to) + " is on more than one layer: give \"layer\"");
        continue;
      }
      layer = candidates[0];
    }
    int to = findState(t.to, layer);
    int from = fromAny ? -1 : findState(t.from, layer);
    if (to < 0) {
      fail({"transitions", at, "to"},
           "no state named " + quoted(t.to) + " on layer " + quoted(out->layers[layer].name));
      good = false;
    }
    if (!fromAny && from < 0) {
      fail({"transitions", at, "from"},
           "no state named " + quoted(t.from) + " on layer " + quoted(out->layers[layer].name));
      good = false;
    }
    AnimatorController::Transition compiled{
        from, to, {}, t.hasExitTime, t.exitTime, t.duration, fromAny && t.canTransitionToSelf};
    for (size_t k = 0; k < t.conditions.size(); ++k) {
      const auto& cond = t.conditions[k];
      const std::string ck = str(k);
      int p = c.FindParameter(cond.parameter);
      if (p < 0) {
        fail({"transitions", at, "conditions", ck, "parameter"},
             "no parameter named " + quoted(cond.parameter));
        good = false;
        continue;
      }
      AnimatorParameterType type = c.parameters[p].type;
      bool fits = false;
      switch (cond.mode) {
        case AnimatorConditionMode::True:
        case AnimatorConditionMode::False:
          fits = type == AnimatorParameterType::Bool;
          break;
        case AnimatorConditionMode::Greater:
        case AnimatorConditionMode::Less:
          fits = type == AnimatorParameterType::Int || type == AnimatorParameterType::Float;
          break;
        case AnimatorConditionMode::Equals:
        case AnimatorConditionMode::NotEqual:
          fits = type == AnimatorParameterType::Int;
          break;
        case AnimatorConditionMode::Trigger:
          fits = type == AnimatorParameterType::Trigger;
          break;
      }
      if (!fits) {
        fail({"transitions", at, "conditions", ck, "mode"}, std::string("mode \"") + ToString(cond.mode) +
                                                                "\" does not apply to " + ToString(type) +
                                                                " parameter " + quoted(cond.parameter));
        good = false;
        continue;
      }
      if (type == AnimatorParameterType::Int && !IsInteger(cond.value.value)) {
        fail({"transitions", at, "conditions", ck, "value"},
             "an int parameter is compared with a whole number");
        good = false;
        continue;
      }
      compiled.conditions.push_back({p, cond.mode, cond.value.value});
    }
    if (t.hasExitTime && !(t.exitTime >= 0)) {
      fail({"transitions", at, "exitTime"}, "expected a normalized exit time of 0 or more");
      good = false;
    }
    if (!(t.duration >= 0) || !std::isfinite(t.duration)) {
      fail({"transitions", at, "duration"}, "expected a duration in seconds of 0 or more");
      good = false;
    }
    if (t.conditions.empty() && (fromAny || !t.hasExitTime)) {
      fail({"transitions", at, "conditions"},
           fromAny ? "a transition from any state needs conditions"
                   : "a transition needs conditions or an exit time, or it fires at once");
      good = false;
    }
    if (!good) continue;
    int index = static_cast<int>(out->transitions.size());
    out->transitions.push_back(std::move(compiled));
    if (fromAny)
      out->layers[layer].anyTransitions.push_back(index);
    else
      out->stateTransitions[from].push_back(index);
  }
  if (contentRules) CheckWaysOut(c, *out, report);
  return out;
}

}  // namespace

bool AnimatorController::Check(LoadContext& ctx) const {
  auto report = [&ctx](std::initializer_list<std::string> path, const std::string& message) {
    std::vector<std::unique_ptr<LoadContext::Scope>> scopes;
    for (const std::string& segment : path)
      scopes.push_back(std::make_unique<LoadContext::Scope>(ctx, segment));
    ctx.Error(message);
  };
  const size_t before = ctx.errorCount();
  compiled_ = Build(*this, report, /*contentRules=*/true);
  return compiled_->ok && ctx.errorCount() == before;
}

std::shared_ptr<const AnimatorController::Compiled> AnimatorController::compiledShared() const {
  if (!compiled_) {
    // Built in code rather than loaded: nobody checked it yet, so say what is wrong in the log.
    World* world = World::CurrentOrNull();
    std::string name = path().empty() ? std::string("(built in code)") : path();
    compiled_ = Build(
        *this,
        [&](std::initializer_list<std::string> at, const std::string& message) {
          std::string jsonPath;
          for (const std::string& segment : at)
            jsonPath += "/" + segment;
          if (world)
            world->log().Write("AnimatorController " + name + ": " + jsonPath + ": " + message,
                               world->time().time);
        },
        /*contentRules=*/false);
  }
  return compiled_;
}

int AnimatorController::FindParameter(std::string_view name) const {
  for (size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::FindState(std::string_view name, int layer) const {
  const Compiled& c = compiled();
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name && (layer < 0 || c.stateLayer[i] == layer)) return static_cast<int>(i);
  return -1;
}

WF_REGISTER_ENUM(AnimatorParameterType, {{"bool", 0}, {"int", 1}, {"float", 2}, {"trigger", 3}})
WF_REGISTER_ENUM(
    AnimatorConditionMode,
    {{"true", 0}, {"false", 1}, {"greater", 2}, {"less", 3}, {"equals", 4}, {"notEqual", 5}, {"trigger", 6}})
WF_REGISTER_STRUCT(AnimatorParameter)
WF_REGISTER_STRUCT(AnimatorLayer)
WF_REGISTER_STRUCT(AnimationEvent)
WF_REGISTER_STRUCT(AnimatorState)
WF_REGISTER_STRUCT(AnimatorCondition)
WF_REGISTER_STRUCT(AnimatorTransition)
WF_REGISTER_TYPE(AnimatorController, void)

}  // namespace wf
