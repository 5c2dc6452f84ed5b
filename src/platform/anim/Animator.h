// Animator: plays an AnimatorController on its scene object. Game components set its parameters
// (SetBool "isRunning", SetTrigger "Switch"), play states by name (the death animation), test the
// current state per layer ("Run" on layer 0) and find humanoid bones (the gorilla's right hand, an
// NPC's left lower leg). The AnimationSystem advances it every frame and fires its animation events,
// which call operations on the components of the same object.
//
// Animation events: an event fires on the frame its state's clip time reaches the key (an event at
// the time a state is entered at fires on that state's first step), once per pass and every loop.
// It calls the named operation on every described component of this object that has one taking the
// event's argument (an int argument also serves a float operation), enabled or not, in component
// order. While a transition blends, both states' events fire. Nothing fires with a zero frame time.
//
// Misuse at run time (a parameter or state the controller does not have, a parameter of another type)
// writes one log line per name and otherwise does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/HumanBone.h"
#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;
class Transform;

// Where a humanoid bone sits under the animator's object: "Armature/Hips/LeftUpperLeg/LeftLowerLeg".
struct HumanBoneBinding {
  HumanBone bone = HumanBone::Hips;
  std::string path;
  static void Describe(Describer<HumanBoneBinding>& d);
};

class Animator : public Component {
 public:
  std::shared_ptr<AnimatorController> controller;
  float speed = 1;  // playback multiplier for every layer, >= 0 (negative plays as 0)
  // Advance with real time instead of game time (menus that animate while the game is paused).
  bool unscaledTime = false;
  // Bones not listed here are found as the first descendant (depth-first) named like the bone.
  std::vector<HumanBoneBinding> bones;

  // --- Parameters ------------------------------------------------------------------------------------
  void SetBool(std::string_view name, bool value);
  void SetInteger(std::string_view name, int value);
  void SetFloat(std::string_view name, float value);
  // A trigger stays set until a transition that tests it fires (or ResetTrigger).
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetBool(std::string_view name);
  int GetInteger(std::string_view name);
  float GetFloat(std::string_view name);
  bool IsTriggerSet(std::string_view name);
  // Where a bool sits in the current controller, kept by a caller that sets the same bools every
  // frame (an animal sets three), so the name is looked up once per controller instead of per call.
  struct ParameterSlot {
    uint64_t binding = 0;  // the animator binding the index belongs to; 0: not looked up yet
    int index = -1;        // -1: the controller has no such bool (logged when first looked up)
  };
  // SetBool(name, value) through a slot: the same effect and the same log lines.
  void SetBool(ParameterSlot& slot, std::string_view name, bool value);

  // --- States ----------------------------------------------------------------------------------------
  // Switches at once (no blend) to the state; layer -1: the first layer that has a state of that name.
  void Play(const std::string& stateName, int layer = -1, float normalizedTime = 0);
  // The current state: while a transition blends, that is still the state it leaves.
  bool IsInState(int layer, std::string_view stateName);
  std::string GetCurrentStateName(int layer);
  // Elapsed clip time / length of the current state. Looping states keep counting (1.25 is a
  // quarter into the second loop); others stop at 1.
  float normalizedTime(int layer);
  bool IsInTransition(int layer);
  std::string GetNextStateName(int layer);  // empty when not in a transition
  int layerCount();
  // Back to the controller's defaults: parameters, triggers, and each layer's default state.
  void Rebind();

  // --- Bones -----------------------------------------------------------------------------------------
  // The bone's transform under this object, or null when the skeleton has no such bone.
  Transform* GetBoneTransform(HumanBone bone);

  // Called after every advance of this animator (from the animation update), for procedural poses
  // that read the current states and normalized times. Set in code; not scene data.
  std::function<void(Animator&)> onPose;

  // --- Engine side -----------------------------------------------------------------------------------
  // Advances every layer by dt game seconds: transitions, then time, then animation events.
  void Advance(float dt);
  void OnEnable() override;
  void OnDisable() override;

  // The problems with the controller's animation events on this object: an operation that no
  // described component here has, or takes another argument. Empty when all is well.
  std::vector<std::string> CheckEventTargets() const;
  // The parameters the controller's transitions read that nothing can set: no component type
  // declares it sets one of that name (TypeInfo::setsAnimatorParameters, or from its fields for the
  // components of this object's tree) and no animation event of the controller sets it. Such a
  // transition never fires. Empty when all is well.
  std::vector<std::string> CheckParameterSources() const;

  static void Describe(Describer<Animator>& d);

 private:
  struct ParameterValue {
    int intValue = 0;
    float floatValue = 0;
    bool boolValue = false;  // bools and triggers
  };
  struct LayerState {
    int state = -1;
    double time = 0;    // clip seconds since the state was entered (loops not wrapped)
    bool fresh = true;  // just entered: an event at the start time may still fire
    int next = -1;      // the state a transition blends into, or -1
    double nextTime = 0;
    bool nextFresh = true;
    float blendElapsed = 0;
    float blendDuration = 0;
    uint32_t generation = 0;  // bumped on every change of state, so events stop firing for a left one
  };

  // Resets to the controller's defaults if it changed since the last call; false without a usable one.
  bool Ready();
  int Parameter(std::string_view name, AnimatorParameterType type, const char* operation);
  bool ValidLayer(int layer, const char* operation);
  void Enter(LayerState& layer, int state, double time);
  bool ConditionsHold(const AnimatorController::Transition& t);
  void TakeTransition(LayerState& layer, const AnimatorController::Transition& t);
  // Advances one state's time from `from` and fires its events; false if the animator or this
  // layer's state changed under a callback, so the caller stops.
  bool AdvanceState(int layerIndex, bool next, double delta);
  void FireEvent(int state, const AnimationEvent& event);
  void LogOnce(const std::string& text);
  double StateLength(int state) const;
  void PlayByName(const std::string& stateName) { Play(stateName); }
  void SetTriggerByName(const std::string& name) { SetTrigger(name); }

  std::shared_ptr<AnimatorController> readyFor_;  // the controller values_ and layers_ belong to
  uint64_t binding_ = 0;  // unique per binding to a controller, process-wide, so a stale slot never matches
  std::vector<ParameterValue> values_;
  std::vector<LayerState> layers_;
  std::unordered_set<std::string> logged_;
  std::vector<Ref<Transform>> boneCache_;
};

}  // namespace wf
