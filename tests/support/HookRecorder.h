// A test component that records every hook it receives, in order, into a shared journal, so tests can
// check the engine's call order over real frames.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace wf::test {

class HookRecorder : public Component {
 public:
  std::vector<std::string>* journal = nullptr;
  std::string label = "c";
  int updates = 0;
  int fixedUpdates = 0;
  int lateUpdates = 0;

  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { ++fixedUpdates; }
  void Update() override {
    if (updates++ == 0) Note("Update");
  }
  void LateUpdate() override { ++lateUpdates; }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const char* hook) {
    if (journal) journal->push_back(label + "." + hook);
  }
};

}  // namespace wf::test
