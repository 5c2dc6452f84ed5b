// The Detour side of NavMeshSystem, shared by NavMeshSystem.cpp and NavAgent.cpp only. Brings in the
// Detour headers: never include it from a header.
#pragma once

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <vector>

#include "platform/core/Object.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/NavMeshSystem.h"

namespace wf {

struct NavMeshSystem::Impl {
  struct AgentRecord {
    Ref<NavAgent> agent;
    int crowdIndex = -1;
  };

  dtNavMesh* mesh = nullptr;
  dtNavMeshQuery* query = nullptr;
  dtCrowd* crowd = nullptr;
  dtQueryFilter filter;
  std::vector<AgentRecord> agents;  // registration order, which is also the update order
  // Counts meshes: a goal found on an earlier mesh is not trusted on this one. Never 0, so an agent that
  // never searched (its own count 0) searches.
  unsigned int meshVersion = 1;
  // The last goal search of any agent: agents chasing one target ask for the same point in one frame.
  NavAgent::GoalSearch lastGoalSearch;
  int maxAgents = 0;
  float maxAgentRadius = 1;
  float agentHeight = 2;
  bool sceneSettingsPending = false;

  ~Impl() { DestroyMesh(); }
  void DestroyMesh();

  bool NearestPoly(const Vec3& point, const Vec3& halfExtents, unsigned int& ref, Vec3& nearest) const;
  // Searches boxes of growing size around the point, up to maxDistance.
  bool NearestPolyWidening(const Vec3& point, float maxDistance, unsigned int& ref, Vec3& nearest) const;
  // The goal on the mesh for a requested point: a fresh search only when the point or the mesh changed
  // since the agent's (or any agent's) last search, which gives the same answer.
  bool NearestGoal(NavAgent& agent, const Vec3& target, unsigned int& ref, Vec3& nearest);
  bool FindPath(unsigned int startRef, unsigned int endRef, const Vec3& start, const Vec3& end,
                std::vector<unsigned int>& polys, bool& partial) const;
  bool StraightPath(const Vec3& start, const Vec3& end, const unsigned int* polys, int count,
                    std::vector<Vec3>& corners) const;
  bool ClosestPointOnPoly(unsigned int ref, const Vec3& point, Vec3& out) const;

  AgentRecord* RecordOf(const NavAgent& agent);
  void FillParams(const NavAgent& agent, dtCrowdAgentParams& params, float topSpeed) const;
  void AddToCrowd(NavAgent& agent, AgentRecord& record);
  void RemoveFromCrowd(AgentRecord& record);
  const dtCrowdAgent* CrowdAgent(const NavAgent& agent) const;
  bool Plan(NavAgent& agent, const Vec3& target);
  void Reset(NavAgent& agent);
  bool Warp(NavAgent& agent, const Vec3& position, bool keepDestination);
  void FollowOutsideMove(NavAgent& agent);
  float TopSpeed(const NavAgent& agent, const dtCrowdAgent& ag) const;
  void WriteTransform(NavAgent& agent, const dtCrowdAgent& ag, float dt);
};

}  // namespace wf
