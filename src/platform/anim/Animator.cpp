#include "platform/anim/Animator.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/anim/AnimationSystem.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

namespace {

// More loops than this in one frame means a tiny length and a huge step; the rest are skipped.
constexpr int64_t kMaxLoopsPerAdvance = 1000;

ArgKind KindOf(const Arg& arg) {
  switch (arg.index()) {
    case 1:
      return ArgKind::Int;
    case 2:
      return ArgKind::Float;
    case 3:
      return ArgKind::Bool;
    case 4:
      return ArgKind::String;
    default:
      return ArgKind::None;
  }
}

// The event's argument as the operation takes it. Whole numbers in a file read as ints, so an int
// also serves a float operation ("arg": 10 for ApplyDamage(float)); nothing else converts.
bool ConvertArg(const Arg& given, ArgKind wanted, Arg& out) {
  ArgKind kind = KindOf(given);
  if (kind == wanted) {
    out = given;
    return true;
  }
  if (kind == ArgKind::Int && wanted == ArgKind::Float) {
    out = static_cast<float>(std::get<int>(given));
    return true;
  }
  return false;
}

// "ApplyDamage(float)", for messages.
std::string Signature(const AnimationEvent& event) {
  static const char* const kNames[] = {"", "int", "float", "bool", "string"};
  return event.operation + "(" + kNames[event.arg.value.index()] + ")";
}

Transform* FindDescendantNamed(const Transform& root, std::string_view name) {
  for (Transform* child : root.children()) {
    if (child->object().name() == name) return child;
    if (Transform* found = FindDescendantNamed(*child, name)) return found;
  }
  return nullptr;
}

}  // namespace

void HumanBoneBinding::Describe(Describer<HumanBoneBinding>& d) {
  d.Field("bone", &HumanBoneBinding::bone);
  d.Field("path", &HumanBoneBinding::path);
}

// --- Set-up ------------------------------------------------------------------------------------------

void Animator::OnEnable() {
  world().GetSystem<AnimationSystem>().Register(*this);
}

void Animator::OnDisable() {
  if (auto* system = world().FindSystem<AnimationSystem>()) system->Unregister(*this);
}

void Animator::LogOnce(const std::string& text) {
  if (!logged_.insert(text).second) return;
  world().log().Write(text, world().time().time);
}

bool Animator::Ready() {
  if (!controller) {
    LogOnce("Animator on '" + object().Path() + "' has no controller");
    return false;
  }
  if (controller == readyFor_) return true;
  readyFor_ = controller;
  static std::atomic<uint64_t> lastBinding{0};
  binding_ = ++lastBinding;
  const AnimatorController::Compiled& c = controller->compiled();
  values_.assign(controller->parameters.size(), {});
  for (size_t i = 0; i < values_.size(); ++i) {
    const AnimatorParameter& p = controller->parameters[i];
    values_[i].boolValue = p.type == AnimatorParameterType::Bool && p.defaultValue.value != 0;
    values_[i].intValue = static_cast<int>(p.defaultValue.value);
    values_[i].floatValue = p.defaultValue.value;
  }
  layers_.assign(c.layers.size(), {});
  for (size_t i = 0; i < layers_.size(); ++i)
    if (c.layers[i].defaultState >= 0) Enter(layers_[i], c.layers[i].defaultState, 0);
  return true;
}

void Animator::Rebind() {
  readyFor_.reset();
  Ready();
}

double Animator::StateLength(int state) const {
  return readyFor_->states[state].length;
}

void Animator::Enter(LayerState& layer, int state, double time) {
  layer.state = state;
  layer.time = time;
  layer.fresh = true;
  layer.next = -1;
  layer.nextTime = 0;
  layer.blendElapsed = 0;
  layer.blendDuration = 0;
  ++layer.generation;
}

// --- Parameters --------------------------------------------------------------------------------------

int Animator::Parameter(std::string_view name, AnimatorParameterType type, const char* operation) {
  if (!Ready()) return -1;
  int index = controller->FindParameter(name);
  // Built only for a log line: animals set several parameters every frame.
  auto call = [&] { return std::string(operation) + "(\"" + std::string(name) + "\")"; };
  if (index < 0) {
    LogOnce("Animator on '" + object().Path() + "': " + call() + ": controller " + controller->path() +
            " has no parameter of that name");
    return -1;
  }
  AnimatorParameterType actual = controller->parameters[index].type;
  if (actual != type) {
    LogOnce("Animator on '" + object().Path() + "': " + call() + ": the parameter is of type " +
            ToString(actual) + ", not " + ToString(type));
    return -1;
  }
  return index;
}

void Animator::SetBool(std::string_view name, bool value) {
  int i = Parameter(name, AnimatorParameterType::Bool, "SetBool");
  if (i >= 0) values_[i].boolValue = value;
}

void Animator::SetBool(ParameterSlot& slot, std::string_view name, bool value) {
  if (!Ready()) return;
  if (slot.binding != binding_) {
    slot.index = Parameter(name, AnimatorParameterType::Bool, "SetBool");
    slot.binding = binding_;
  }
  if (slot.index >= 0) values_[slot.index].boolValue = value;
}

void Animator::SetInteger(std::string_view name, int value) {
  int i = Parameter(name, AnimatorParameterType::Int, "SetInteger");
  if (i >= 0) values_[i].intValue = value;
}

void Animator::SetFloat(std::string_view name, float value) {
  int i = Parameter(name, AnimatorParameterType::Float, "SetFloat");
  if (i >= 0) values_[i].floatValue = value;
}

void Animator::SetTrigger(std::string_view name) {
  int i = Parameter(name, AnimatorParameterType::Trigger, "SetTrigger");
  if (i >= 0) values_[i].boolValue = true;
}

void Animator::ResetTrigger(std::string_view name) {
  int i = Parameter(name, AnimatorParameterType::Trigger, "ResetTrigger");
  if (i >= 0) values_[i].boolValue = false;
}

bool Animator::GetBool(std::string_view name) {
  int i = Parameter(name, AnimatorParameterType::Bool, "GetBool");
  return i >= 0 && values_[i].boolValue;
}

int Animator::GetInteger(std::string_view name) {
  int i = Parameter(name, AnimatorParameterType::Int, "GetInteger");
  return i >= 0 ? values_[i].intValue : 0;
}

float Animator::GetFloat(std::string_view name) {
  int i = Parameter(name, AnimatorParameterType::Float, "GetFloat");
  return i >= 0 ? values_[i].floatValue : 0.0f;
}

bool Animator::IsTriggerSet(std::string_view name) {
  int i = Parameter(name, AnimatorParameterType::Trigger, "IsTriggerSet");
  return i >= 0 && values_[i].boolValue;
}

// --- States ------------------------------------------------------------------------------------------

bool Animator::ValidLayer(int layer, const char* operation) {
  if (!Ready()) return false;
  if (layer >= 0 && layer < static_cast<int>(layers_.size()) && layers_[layer].state >= 0) return true;
  LogOnce("Animator on '" + object().Path() + "': " + operation + ": controller " + controller->path() +
          " has no layer " + std::to_string(layer));
  return false;
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
  if (!Ready()) return;
  if (layer >= static_cast<int>(layers_.size())) {
    ValidLayer(layer, "Play");
    return;
  }
  int state = controller->FindState(stateName, layer);
  if (state < 0) {
    LogOnce("Animator on '" + object().Path() + "': Play(\"" + stateName + "\"): controller " +
            controller->path() + " has no state of that name" +
            (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
    return;
  }
  int stateLayer = controller->compiled().stateLayer[state];
  Enter(layers_[stateLayer], state, std::max(0.0f, normalizedTime) * StateLength(state));
}

bool Animator::IsInState(int layer, std::string_view stateName) {
  if (!ValidLayer(layer, "IsInState")) return false;
  return controller->states[layers_[layer].state].name == stateName;
}

std::string Animator::GetCurrentStateName(int layer) {
  if (!ValidLayer(layer, "GetCurrentStateName")) return {};
  return controller->states[layers_[layer].state].name;
}

float Animator::normalizedTime(int layer) {
  if (!ValidLayer(layer, "normalizedTime")) return 0;
  const LayerState& l = layers_[layer];
  const AnimatorState& s = controller->states[l.state];
  double n = l.time / s.length;
  return static_cast<float>(s.loop ? n : std::min(n, 1.0));
}

bool Animator::IsInTransition(int layer) {
  return ValidLayer(layer, "IsInTransition") && layers_[layer].next >= 0;
}

std::string Animator::GetNextStateName(int layer) {
  if (!ValidLayer(layer, "GetNextStateName") || layers_[layer].next < 0) return {};
  return controller->states[layers_[layer].next].name;
}

int Animator::layerCount() {
  return Ready() ? static_cast<int>(layers_.size()) : 0;
}

// --- The frame ---------------------------------------------------------------------------------------

bool Animator::ConditionsHold(const AnimatorController::Transition& t) {
  for (const AnimatorController::Condition& c : t.conditions) {
    const ParameterValue& v = values_[c.parameter];
    bool isInt = readyFor_->parameters[c.parameter].type == AnimatorParameterType::Int;
    bool holds = false;
    switch (c.mode) {
      case AnimatorConditionMode::True:
      case AnimatorConditionMode::Trigger:
        holds = v.boolValue;
        break;
      case AnimatorConditionMode::False:
        holds = !v.boolValue;
        break;
      case AnimatorConditionMode::Greater:
        holds = isInt ? v.intValue > c.value : v.floatValue > c.value;
        break;
      case AnimatorConditionMode::Less:
        holds = isInt ? v.intValue < c.value : v.floatValue < c.value;
        break;
      case AnimatorConditionMode::Equals:
        holds = v.intValue == static_cast<int>(c.value);
        break;
      case AnimatorConditionMode::NotEqual:
        holds = v.intValue != static_cast<int>(c.value);
        break;
    }
    if (!holds) return false;
  }
  return true;
}

void Animator::TakeTransition(LayerState& layer, const AnimatorController::Transition& t) {
  for (const AnimatorController::Condition& c : t.conditions)
    if (c.mode == AnimatorConditionMode::Trigger) values_[c.parameter].boolValue = false;
  if (t.duration <= 0) {
    Enter(layer, t.to, 0);
    return;
  }
  layer.next = t.to;
  layer.nextTime = 0;
  layer.nextFresh = true;
  layer.blendElapsed = 0;
  layer.blendDuration = t.duration;
}

void Animator::Advance(float dt) {
  if (!(dt > 0) || !Ready()) return;
  // Held so that a callback that swaps the controller cannot free the one being stepped.
  std::shared_ptr<AnimatorController> stepping = readyFor_;
  std::shared_ptr<const AnimatorController::Compiled> compiled = stepping->compiledShared();
  const AnimatorController::Compiled& c = *compiled;
  const double scale = std::max(0.0f, speed);
  Ref<Animator> self(*this);
  for (size_t li = 0; li < c.layers.size(); ++li) {
    if (!self || readyFor_ != stepping || !isActiveAndEnabled()) return;
    LayerState& layer = layers_[li];
    if (layer.state < 0) continue;

    // Transitions: from any state first, then the current state's, in file order; one per frame, and
    // none while a blend runs.
    if (layer.next < 0) {
      const AnimatorController::Transition* taken = nullptr;
      for (int ti : c.layers[li].anyTransitions) {
        const auto& t = c.transitions[ti];
        if (t.to == layer.state && !t.canTransitionToSelf) continue;
        if (ConditionsHold(t)) {
          taken = &t;
          break;
        }
      }
      if (!taken) {
        const AnimatorState& s = stepping->states[layer.state];
        double n = layer.time / s.length;
        for (int ti : c.stateTransitions[layer.state]) {
          const auto& t = c.transitions[ti];
          if (t.hasExitTime && n < t.exitTime) continue;
          if (ConditionsHold(t)) {
            taken = &t;
            break;
          }
        }
      }
      if (taken) TakeTransition(layer, *taken);
    }

    const uint32_t generation = layer.generation;
    if (!AdvanceState(static_cast<int>(li), false, dt * scale)) continue;
    if (layers_[li].next >= 0) {
      if (!AdvanceState(static_cast<int>(li), true, dt * scale)) continue;
      LayerState& l = layers_[li];
      if (l.generation != generation || l.next < 0) continue;
      l.blendElapsed += static_cast<float>(dt * scale);
      if (l.blendElapsed >= l.blendDuration) {
        double time = l.nextTime;
        bool fresh = l.nextFresh;
        Enter(l, l.next, time);
        l.fresh = fresh;
      }
    }
  }
  if (self && onPose) onPose(*this);
}

bool Animator::AdvanceState(int layerIndex, bool next, double delta) {
  std::shared_ptr<AnimatorController> stepping = readyFor_;
  LayerState& layer = layers_[layerIndex];
  const int state = next ? layer.next : layer.state;
  const AnimatorState& s = stepping->states[state];
  const double stateDelta = delta * std::max(0.0f, s.speed);
  if (!(stateDelta > 0)) return true;
  double& timeRef = next ? layer.nextTime : layer.time;
  bool& freshRef = next ? layer.nextFresh : layer.fresh;
  const double t0 = timeRef;
  const bool fresh = freshRef;
  const double length = s.length;
  double t1 = t0 + stateDelta;
  if (!s.loop) t1 = std::min(t1, length);
  // Written before the callbacks run, so that they see the new time.
  timeRef = t1;
  freshRef = false;
  if (t1 <= t0 && !fresh) return true;

  std::shared_ptr<const AnimatorController::Compiled> compiled = stepping->compiledShared();
  const std::vector<int>& order = compiled->stateEvents[state];
  if (order.empty()) return true;
  const uint32_t generation = layer.generation;
  Ref<Animator> self(*this);
  int64_t firstLoop = s.loop ? static_cast<int64_t>(std::floor(t0 / length)) : 0;
  int64_t lastLoop = s.loop ? static_cast<int64_t>(std::floor(t1 / length)) : 0;
  lastLoop = std::min(lastLoop, firstLoop + kMaxLoopsPerAdvance);
  for (int64_t loop = firstLoop; loop <= lastLoop; ++loop) {
    for (int e : order) {
      const AnimationEvent& event = s.events[e];
      // An event fires as the state's time reaches its key, not before; one at the time the state
      // was entered at fires on the state's first step.
      double at = static_cast<double>(loop) * length + event.time;
      if (!((at > t0 || (fresh && at == t0)) && at <= t1)) continue;
      FireEvent(state, event);
      if (!self || readyFor_ != stepping || !isActiveAndEnabled()) return false;
      const LayerState& now = layers_[layerIndex];
      if (now.generation != generation || (next && now.next != state)) return false;
    }
  }
  return true;
}

void Animator::FireEvent(int state, const AnimationEvent& event) {
  // Refs, so a component destroyed or added by an earlier call is skipped safely.
  std::vector<Ref<Component>> targets;
  for (const auto& component : object().components())
    targets.emplace_back(component.get());
  bool called = false;
  for (const Ref<Component>& ref : targets) {
    Component* component = ref.Get();
    if (!component) continue;
    const TypeInfo* type = component->Type();
    const OperationInfo* operation = type ? type->FindOperation(event.operation) : nullptr;
    Arg arg;
    if (!operation || !ConvertArg(event.arg.value, operation->arg, arg)) continue;
    called = true;
    operation->invoke(*component, arg);
  }
  if (!called)
    LogOnce("Animator on '" + object().Path() + "': animation event " + Signature(event) + " of state \"" +
            readyFor_->states[state].name + "\" found no component with that operation");
}

std::vector<std::string> Animator::CheckEventTargets() const {
  std::vector<std::string> problems;
  if (!controller) return problems;
  for (const AnimatorState& s : controller->states) {
    for (const AnimationEvent& event : s.events) {
      bool found = false;
      std::string near;
      for (const auto& component : object().components()) {
        const TypeInfo* type = component->Type();
        const OperationInfo* operation = type ? type->FindOperation(event.operation) : nullptr;
        if (!operation) continue;
        Arg unused;
        if (ConvertArg(event.arg.value, operation->arg, unused))
          found = true;
        else
          near = "; " + type->name + "." + event.operation + " takes " + ToString(operation->arg);
      }
      if (!found)
        problems.push_back("controller " + controller->path() + ": state \"" + s.name + "\" has an event " +
                           Signature(event) + " that no component of '" + object().Path() + "' has" + near);
    }
  }
  return problems;
}

std::vector<std::string> Animator::CheckParameterSources() const {
  std::vector<std::string> problems;
  if (!controller) return problems;
  std::unordered_set<std::string> settable;
  for (const TypeInfo* type : TypeRegistry::Get().All())
    settable.insert(type->setsAnimatorParameters.begin(), type->setsAnimatorParameters.end());
  // The driver may sit anywhere in the tree (the holder of a weapon model drives its animator).
  const Transform* root = &transform();
  while (root->parent())
    root = root->parent();
  std::vector<const Transform*> pending{root};
  while (!pending.empty()) {
    const Transform* at = pending.back();
    pending.pop_back();
    for (const auto& component : at->object().components())
      for (const TypeInfo* type = component->Type(); type; type = type->base())
        if (type->setsAnimatorParametersOf)
          for (std::string& name : type->setsAnimatorParametersOf(*component))
            settable.insert(std::move(name));
    for (const Transform* child : at->children())
      pending.push_back(child);
  }
  for (const AnimatorState& s : controller->states)
    for (const AnimationEvent& event : s.events)
      if (event.operation == "SetTrigger" && std::holds_alternative<std::string>(event.arg.value))
        settable.insert(std::get<std::string>(event.arg.value));

  std::unordered_set<std::string> reported;
  for (size_t t = 0; t < controller->transitions.size(); ++t) {
    const AnimatorTransition& transition = controller->transitions[t];
    for (size_t c = 0; c < transition.conditions.size(); ++c) {
      const std::string& name = transition.conditions[c].parameter;
      if (settable.count(name) || !reported.insert(name).second) continue;
      problems.push_back(
          "controller " + controller->path() + ": /transitions/" + std::to_string(t) + "/conditions/" +
          std::to_string(c) + "/parameter: the transition \"" + transition.from + "\" -> \"" + transition.to +
          "\" reads \"" + name + "\", which nothing on '" + root->object().Path() +
          "' can set (no component declares it, no animation event sets it), so it never fires");
    }
  }
  return problems;
}

// --- Bones -------------------------------------------------------------------------------------------

Transform* Animator::GetBoneTransform(HumanBone bone) {
  const int index = static_cast<int>(bone);
  if (index < 0 || index >= kHumanBoneCount) return nullptr;
  if (boneCache_.size() != static_cast<size_t>(kHumanBoneCount)) boneCache_.assign(kHumanBoneCount, {});
  if (Transform* cached = boneCache_[index].Get())
    if (cached != &transform() && cached->IsChildOf(transform())) return cached;
  Transform* found = nullptr;
  bool mapped = false;
  for (const HumanBoneBinding& binding : bones) {
    if (binding.bone != bone) continue;
    mapped = true;
    found = transform().Find(binding.path);
    if (!found)
      LogOnce("Animator on '" + object().Path() + "': bone " + std::string(ToString(bone)) + " path \"" +
              binding.path + "\" names no child");
    break;
  }
  if (!mapped) found = FindDescendantNamed(transform(), ToString(bone));
  boneCache_[index] = found;
  return found;
}

void Animator::Describe(Describer<Animator>& d) {
  d.Field("controller", &Animator::controller);
  d.Field("speed", &Animator::speed);
  d.Field("unscaledTime", &Animator::unscaledTime);
  d.Field("bones", &Animator::bones);
  d.Property<std::string>(
      "currentState",
      [](const Animator& a) {
        // Reads make no log lines: an animator without a controller simply has no state.
        return a.controller ? const_cast<Animator&>(a).GetCurrentStateName(0) : std::string();
      },
      nullptr);
  d.Operation("Play", &Animator::PlayByName);
  d.Operation("SetTrigger", &Animator::SetTriggerByName);
  d.Validate([](const Animator& animator, LoadContext& ctx) {
    {
      auto at = ctx.At("bones");
      for (size_t i = 0; i < animator.bones.size(); ++i)
        if (!animator.transform().Find(animator.bones[i].path)) {
          auto item = ctx.At(i);
          auto path = ctx.At("path");
          ctx.Error("no child \"" + animator.bones[i].path + "\" under '" + animator.object().Path() +
                    "' for bone " + std::string(ToString(animator.bones[i].bone)));
        }
    }
    auto at = ctx.At("controller");
    for (const std::string& problem : animator.CheckEventTargets())
      ctx.Error(problem);
    for (const std::string& problem : animator.CheckParameterSources())
      ctx.Error(problem);
  });
}

WF_REGISTER_STRUCT(HumanBoneBinding)
WF_REGISTER_COMPONENT(Animator, Component)

}  // namespace wf
