/*
 * Acts as the scene-side handle of one agent in a Detour crowd: requests go to the navigation
 * system, and queries about movement read the crowd's agent live. OnEnable has to register the
 * component before requests can take effect. Without a crowd agent those queries give neutral
 * answers such as zero, false or an invalid path.
 */
#include "platform/nav/NavAgent.h"

#include <type_traits>

#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/nav/detail/NavImpl.h"

namespace wf {

// GoalSearch in the header stores a polygon ref as unsigned int; a Detour build with 64-bit refs
// would lose the upper half there, so such a build stops here.
static_assert(std::is_same_v<dtPolyRef, unsigned int>,
              "the navigation layer expects Detour's 32-bit polygon refs");

void NavAgent::OnEnable() {
  world().GetSystem<NavMeshSystem>().Register(*this);
}

void NavAgent::OnDisable() {
  // system_ is null if the system went first, and then there is no place left to give up.
  if (system_) system_->Unregister(*this);
}

bool NavAgent::SetDestination(const Vec3& target) {
  if (!system_ || crowdIndex_ < 0) return false;
  NavMeshSystem::Impl& impl = *system_->impl_;
  // A move of the transform earlier this frame counts: plan from where the object now stands.
  impl.FollowOutsideMove(*this);
  return impl.Plan(*this, target);
}

Vec3 NavAgent::destination() const {
  if (hasDestination_) return destination_;
  return transform().position();
}

// Adds up the legs from the crowd agent's position through the corners of the straight path. With
// the agent at (0,0,0), corners (3,0,0) and (3,0,4) and the destination at the last corner, that
// is 3 + 4 + 0 = 7. A failed path also gives 0, so check hasPath before taking 0 as arrival.
float NavAgent::remainingDistance() const {
  if (!system_ || !hasDestination_) return 0;
  const NavMeshSystem::Impl& impl = *system_->impl_;
  const dtCrowdAgent* ag = impl.CrowdAgent(*this);
  if (!ag || ag->targetState == DT_CROWDAGENT_TARGET_NONE || ag->targetState == DT_CROWDAGENT_TARGET_FAILED)
    return 0;
  const dtPathCorridor& corridor = ag->corridor;
  std::vector<Vec3> corners;
  const Vec3 position(ag->npos[0], ag->npos[1], ag->npos[2]);
  const float* t = corridor.getTarget();
  // When no straight path can be built, the direct distance stands in; it can be shorter than the
  // real route.
  if (!impl.StraightPath(position, Vec3(t[0], t[1], t[2]), corridor.getPath(), corridor.getPathCount(),
                         corners))
    return Distance(position, destination_);
  float total = 0;
  Vec3 from = position;
  for (const Vec3& corner : corners) {
    total += Distance(from, corner);
    from = corner;
  }
  // The corridor may hold only the first part of a long path.
  total += Distance(from, destination_);
  return total;
}

bool NavAgent::hasPath() const {
  if (!system_ || !hasDestination_) return false;
  const dtCrowdAgent* ag = system_->impl_->CrowdAgent(*this);
  return ag && ag->targetState != DT_CROWDAGENT_TARGET_NONE &&
         ag->targetState != DT_CROWDAGENT_TARGET_FAILED && ag->corridor.getPathCount() > 0;
}

bool NavAgent::pathPending() const {
  if (!system_ || !hasDestination_) return false;
  const dtCrowdAgent* ag = system_->impl_->CrowdAgent(*this);
  if (!ag) return false;
  // The crowd's own re-plans of a long path keep the path being followed; they are not pending.
  return !ag->targetReplan && (ag->targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
                               ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                               ag->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH);
}

NavMeshPathStatus NavAgent::pathStatus() const {
  // status_ keeps its stored value when the crowd later fails the target or the corridor is empty,
  // so hasPath decides first whether it still applies.
  if (!hasPath()) return NavMeshPathStatus::PathInvalid;
  return status_;
}

void NavAgent::ResetPath() {
  if (system_) system_->impl_->Reset(*this);
  // Cleared even without a system, so destination() gives the object's own position from here on.
  hasDestination_ = false;
  status_ = NavMeshPathStatus::PathInvalid;
}

Vec3 NavAgent::velocity() const {
  if (!system_) return Vec3(0);
  const dtCrowdAgent* ag = system_->impl_->CrowdAgent(*this);
  return ag ? Vec3(ag->vel[0], ag->vel[1], ag->vel[2]) : Vec3(0);
}

bool NavAgent::Warp(const Vec3& position) {
  if (!system_) return false;
  return system_->impl_->Warp(*this, position, false);
}

bool NavAgent::isOnNavMesh() const {
  if (!system_) return false;
  const dtCrowdAgent* ag = system_->impl_->CrowdAgent(*this);
  // Only the walking state counts, so an agent crossing an off-mesh connection reads false
  // although it still has its place in the crowd.
  return ag && ag->state == DT_CROWDAGENT_STATE_WALKING;
}

void NavAgent::Describe(Describer<NavAgent>& d) {
  d.Field("speed", &NavAgent::speed);
  d.Field("angularSpeed", &NavAgent::angularSpeed);
  d.Field("acceleration", &NavAgent::acceleration);
  d.Field("stoppingDistance", &NavAgent::stoppingDistance);
  d.Field("radius", &NavAgent::radius);
  d.Field("height", &NavAgent::height);
  d.Field("autoBraking", &NavAgent::autoBraking);
  d.Field("isStopped", &NavAgent::isStopped);
  // Read-only here: planning needs a live agent, which scene data does not have yet.
  d.Property<Vec3>(
      "destination", [](const NavAgent& a) { return a.destination(); }, nullptr);
  d.Property<float>(
      "remainingDistance", [](const NavAgent& a) { return a.remainingDistance(); }, nullptr);
  d.Property<bool>(
      "hasPath", [](const NavAgent& a) { return a.hasPath(); }, nullptr);
  d.Property<bool>(
      "pathPending", [](const NavAgent& a) { return a.pathPending(); }, nullptr);
  d.Property<NavMeshPathStatus>(
      "pathStatus", [](const NavAgent& a) { return a.pathStatus(); }, nullptr);
  d.Property<Vec3>(
      "velocity", [](const NavAgent& a) { return a.velocity(); }, nullptr);
  d.Property<bool>(
      "isOnNavMesh", [](const NavAgent& a) { return a.isOnNavMesh(); }, nullptr);
  d.Operation("ResetPath", &NavAgent::ResetPath);
  d.Validate([](const NavAgent& a, LoadContext& ctx) {
    auto check = [&ctx](bool ok, const char* field, const char* expected) {
      if (ok) return;
      auto at = ctx.At(field);
      ctx.Error(std::string(field) + ": expected " + expected);
    };
    // Each test states what is allowed rather than what is wrong, so a NaN, which fails every
    // comparison, is reported too.
    check(a.speed >= 0, "speed", "a speed in units/s, 0 or more");
    check(a.angularSpeed >= 0, "angularSpeed", "a turn rate in degrees/s, 0 or more");
    check(a.acceleration >= 0, "acceleration", "an acceleration in units/s^2, 0 or more");
    check(a.stoppingDistance >= 0, "stoppingDistance", "a distance in units, 0 or more");
    check(a.radius > 0, "radius", "a radius in units, more than 0");
    check(a.height > 0, "height", "a height in units, more than 0");
  });
}
WF_REGISTER_COMPONENT(NavAgent, Component)

}  // namespace wf
