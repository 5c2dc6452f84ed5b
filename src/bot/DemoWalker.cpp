/*
 * Start hands target to the NavAgent, and Update then polls the agent's remaining distance until
 * it can latch arrived, which ends the polling.
 */
#include "bot/DemoWalker.h"

#include <fmt/format.h>

#include "platform/core/TypeRegistry.h"
#include "platform/nav/NavAgent.h"

namespace wf {

void DemoWalker::Start() {
  agent_ = GetComponent<NavAgent>();
  if (!agent_ || !agent_->SetDestination(target))
    Debug::Log(fmt::format("{} cannot walk to {}", object().name(), ToString(target)));
}

void DemoWalker::Update() {
  if (arrived || !agent_ || !agent_->hasPath()) return;
  // The margin accepts an agent that halts slightly outside its stopping distance: with 0.5, a
  // remaining 0.55 counts as arrived.
  if (agent_->remainingDistance() <= agent_->stoppingDistance + 0.1f) {
    arrived = true;
    Debug::Log(
        fmt::format("{} arrived at {} around the wall", object().name(), ToString(transform().position())));
  }
}

void DemoWalker::Describe(Describer<DemoWalker>& d) {
  d.Field("target", &DemoWalker::target);
  d.ReadOnly("arrived", &DemoWalker::arrived);
}

WF_REGISTER_COMPONENT(DemoWalker, Component)

}  // namespace wf
