// AnimatorController: a data asset holding one animation state machine: parameters, layers, states
// (length, loop, speed, timed events) and the transitions between them. Creature, weapon, camera and
// menu templates reference one from their Animator; many animators share the same controller.
//
// File format (times in seconds of the state's own clip, before any speed is applied):
//   {"kind": "asset", "type": "AnimatorController",
//    "parameters": [{"name": "isRunning", "type": "bool", "default": false},
//                   {"name": "attack", "type": "int"}, {"name": "Switch", "type": "trigger"}],
//    "layers": [{"name": "Base", "defaultState": "Idle"}],        // optional: one layer "Base"
//    "states": [{"name": "Bite", "layer": "Base", "length": 0.8, "loop": false, "speed": 1,
//                "events": [{"time": 0.35, "operation": "ApplyDamage", "arg": 10.0}]}],
//    "transitions": [{"from": "any", "to": "Bite", "layer": "Base",
//                     "conditions": [{"parameter": "isAttacking", "mode": "true"}],
//                     "exitTime": 0.9, "duration": 0.1, "canTransitionToSelf": false}]}
// Condition modes: true/false (bool), greater/less (int, float), equals/notEqual (int), trigger.
// A state's "layer" defaults to the first layer; a layer's "defaultState" to its first state. A
// transition's "layer" is needed only when its state names exist on more than one layer. "exitTime"
// is a normalized time of the source state, counted over loops (2.5: half-way through the third
// loop). Unknown names, duplicate names and out-of-range numbers are load errors that name the JSON
// path.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/EventList.h"

namespace wf {

template <class T>
class Describer;
class LoadContext;
class World;

enum class AnimatorParameterType { Bool, Int, Float, Trigger };
enum class AnimatorConditionMode { True, False, Greater, Less, Equals, NotEqual, Trigger };

// A number in controller data; bools read as 0 or 1.
struct AnimatorValue {
  float value = 0;
};

// The optional argument an animation event passes to its operation.
struct AnimationEventArg {
  Arg value;
};

struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  AnimatorValue defaultValue;  // JSON "default"; ignored for triggers
  static void Describe(Describer<AnimatorParameter>& d);
};

struct AnimatorLayer {
  std::string name;
  std::string defaultState;  // empty: the layer's first state
  static void Describe(Describer<AnimatorLayer>& d);
};

struct AnimationEvent {
  float time = 0;  // seconds into the state's clip, 0..length
  std::string operation;
  AnimationEventArg arg;
  static void Describe(Describer<AnimationEvent>& d);
};

struct AnimatorState {
  std::string name;
  std::string layer;  // empty: the first layer
  float length = 1;   // seconds of clip, > 0
  bool loop = false;
  float speed = 1;  // playback multiplier, >= 0
  std::vector<AnimationEvent> events;
  static void Describe(Describer<AnimatorState>& d);
};

struct AnimatorCondition {
  std::string parameter;
  AnimatorConditionMode mode = AnimatorConditionMode::True;
  AnimatorValue value;  // for greater/less/equals/notEqual
  static void Describe(Describer<AnimatorCondition>& d);
};

struct AnimatorTransition {
  std::string from;  // a state name or "any"
  std::string to;
  std::string layer;  // empty: the layer the state names belong to
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 0;                // normalized time of the source state, >= 0; only with hasExitTime
  float duration = 0;                // seconds of blend, >= 0; the source stays the current state meanwhile
  bool canTransitionToSelf = false;  // "any" transitions only
  static void Describe(Describer<AnimatorTransition>& d);
};

class AnimatorController final : public Asset {
 public:
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorLayer> layers;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;

  // The state machine with every name resolved to an index. Built on first use from the fields above;
  // call Rebuild after changing them in code.
  struct Condition {
    int parameter;
    AnimatorConditionMode mode;
    float value;
  };
  struct Transition {
    int from;  // state index, -1 for "any"
    int to;
    std::vector<Condition> conditions;
    bool hasExitTime;
    float exitTime;
    float duration;
    bool canTransitionToSelf;
  };
  struct Layer {
    std::string name;
    int defaultState = -1;
    std::vector<int> anyTransitions;  // indices into transitions, in file order
  };
  struct Compiled {
    std::vector<Layer> layers;
    std::vector<int> stateLayer;                     // per state
    std::vector<std::vector<int>> stateTransitions;  // per state, in file order
    std::vector<std::vector<int>> stateEvents;       // per state, indices into events sorted by time
    std::vector<Transition> transitions;
    bool ok = true;
  };
  const Compiled& compiled() const { return *compiledShared(); }
  // The same, kept alive by the caller across a Rebuild (the animation update holds it while events run).
  std::shared_ptr<const Compiled> compiledShared() const;
  void Rebuild() { compiled_.reset(); }

  // Checks the fields and builds the compiled form; problems go to ctx with their JSON paths. The
  // loader runs it; code-built controllers run it on first use with problems written to the log.
  bool Check(LoadContext& ctx) const;

  int FindParameter(std::string_view name) const;
  // The state of that name on `layer`, or on the first layer that has one when layer < 0; -1 if none.
  int FindState(std::string_view name, int layer = -1) const;
  int layerCount() const { return static_cast<int>(compiled().layers.size()); }

  static void Describe(Describer<AnimatorController>& d);

 private:
  mutable std::shared_ptr<const Compiled> compiled_;
};

const char* ToString(AnimatorParameterType type);
const char* ToString(AnimatorConditionMode mode);

}  // namespace wf
