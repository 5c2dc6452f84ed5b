// NavMeshSystem: the mesh from the build (detail/NavMeshBuild.cpp), the Detour queries and the DetourCrowd
// that moves the agents.
//
// Sections: the mesh and its build / queries / agents in the crowd / the frame / scene settings and
// the scene build step.
#include "platform/nav/NavMeshSystem.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/core/Assert.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/SceneSettings.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/nav/NavAgent.h"
#include "platform/nav/detail/CrowdSettings.h"
#include "platform/nav/detail/NavImpl.h"
#include "platform/nav/detail/NavMeshBuild.h"
#include "platform/nav/detail/NavMeshCache.h"

#if __has_include("platform/physics/StaticGeometry.h")
#include "platform/physics/StaticGeometry.h"
// Where the physics header is absent this stays undefined, and BuildFromScene then clears the mesh
// and returns false.
#define WF_NAV_HAS_STATIC_GEOMETRY 1
#endif

namespace wf {

// The numbers repeat the enumerators' values, so reordering the enum means changing them here too.
WF_REGISTER_ENUM(NavMeshPathStatus, {{"PathComplete", 0}, {"PathPartial", 1}, {"PathInvalid", 2}})

float NavMeshPath::Length() const {
  // Starts at the second corner, so a path with no corners or one has length 0. Corners (0,0,0),
  // (3,0,0), (3,0,4) give 3 + 4 = 7.
  float total = 0;
  for (size_t i = 1; i < corners.size(); ++i)
    total += Distance(corners[i - 1], corners[i]);
  return total;
}

// ---- The mesh and its build ------------------------------------------------------------------------

NavMeshSystem::NavMeshSystem(World& world)
    : world_(world), cacheDirectory_(DefaultCacheDirectory()), impl_(std::make_unique<Impl>()) {}

NavMeshSystem::~NavMeshSystem() {
  // Agents outlive nothing of ours: forget them so their OnDisable does not call back into a dead system.
  for (auto& record : impl_->agents)
    if (NavAgent* agent = record.agent.Get()) {
      agent->system_ = nullptr;
      agent->crowdIndex_ = -1;
    }
  impl_->agents.clear();
  impl_->DestroyMesh();
}

// The crowd and the query point into the mesh, so they go before it. The new version makes goal
// searches remembered by NearestGoal miss, as their polygon refs belong to the old mesh. Detour's
// free functions accept null, so calling this twice, or with no mesh, does no harm.
void NavMeshSystem::Impl::DestroyMesh() {
  ++meshVersion;
  dtFreeCrowd(crowd);
  crowd = nullptr;
  dtFreeNavMeshQuery(query);
  query = nullptr;
  dtFreeNavMesh(mesh);
  mesh = nullptr;
}

// Drops the mesh but keeps the agents registered, so the next Adopt can place them again. The
// indices must be reset: AddToCrowd first removes whatever index a record holds, and a stale 3
// would throw another agent out of slot 3 of the new crowd.
void NavMeshSystem::Clear() {
  for (auto& record : impl_->agents) {
    record.crowdIndex = -1;
    if (NavAgent* agent = record.agent.Get()) agent->crowdIndex_ = -1;
  }
  impl_->DestroyMesh();
}

bool NavMeshSystem::hasNavMesh() const {
  return impl_->mesh != nullptr;
}

int NavMeshSystem::tileCount() const {
  if (!impl_->mesh) return 0;
  // The const pointer is needed: Detour's non-const getTile is private. getMaxTiles is the
  // capacity, and a slot without a header holds no tile.
  const dtNavMesh* mesh = impl_->mesh;
  int count = 0;
  for (int i = 0; i < mesh->getMaxTiles(); ++i)
    if (const dtMeshTile* tile = mesh->getTile(i); tile && tile->header) ++count;
  return count;
}

int NavMeshSystem::polygonCount() const {
  if (!impl_->mesh) return 0;
  const dtNavMesh* mesh = impl_->mesh;
  int count = 0;
  for (int i = 0; i < mesh->getMaxTiles(); ++i)
    if (const dtMeshTile* tile = mesh->getTile(i); tile && tile->header) count += tile->header->polyCount;
  return count;
}

bool NavMeshSystem::BuildFromTriangles(const std::vector<Vec3>& vertices, const std::vector<int>& triangles) {
  const auto started = std::chrono::steady_clock::now();
  Clear();
  // settings() hands out a mutable reference, so values set in code have not been through the
  // checks made on a scene's section.
  WF_ASSERT(settings_.cellSize > 0 && settings_.cellHeight > 0 && settings_.tileSize > 0,
            "navigation settings were not validated");
  NavMeshBuildResult built = BuildNavMesh(vertices, triangles, settings_);
  if (!built.problem.empty()) world_.log().Write("Navigation: " + built.problem, world_.time().time);
  // The clock stops before Adopt, so the time covers the build but not the crowd's setup or the
  // agents' planning.
  lastBuildMs_ = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
  lastBuildFromCache_ = false;
  return Adopt(std::move(built));
}

// The hash of triangles and settings names the file and is checked again on loading, so changed
// input looks for another file. With no cache directory this is a plain build.
bool NavMeshSystem::BuildCached(const std::vector<Vec3>& vertices, const std::vector<int>& triangles) {
  if (cacheDirectory_.empty()) return BuildFromTriangles(vertices, triangles);
  const auto started = std::chrono::steady_clock::now();
  Clear();
  const std::uint64_t inputHash = NavMeshInputHash(vertices, triangles, settings_);
  const std::string path = NavMeshCachePath(cacheDirectory_, inputHash);
  std::vector<unsigned char> bytes;
  if (ReadCacheFile(path, bytes)) {
    NavMeshBuildResult loaded = LoadNavMesh(bytes, inputHash);
    if (loaded.mesh) {
      lastBuildMs_ =
          std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - started).count();
      lastBuildFromCache_ = true;
      return Adopt(std::move(loaded));
    }
    // A damaged or foreign file is rebuilt and written over, not a reason to play without a mesh.
    world_.log().Write(
        "Navigation: ignored the cached mesh '" + path + "' (" + loaded.problem + "); rebuilding it",
        world_.time().time);
  }
  // The build restarts the clock and clears the cache flag, so a rejected file leaves no trace in
  // the reported time. A failed write is only logged, as the mesh is already in use.
  const bool built = BuildFromTriangles(vertices, triangles);
  if (built) {
    std::string problem;
    if (!WriteCacheFile(path, SaveNavMesh(*impl_->mesh, inputHash), problem))
      world_.log().Write("Navigation: the mesh is not cached: " + problem, world_.time().time);
  }
  return built;
}

// Takes the mesh over from the result: after release() the raw pointer is ours and DestroyMesh
// frees it. If the query or crowd cannot be set up, that same call removes the half-built state,
// so there is either a mesh with both or none of the three.
bool NavMeshSystem::Adopt(NavMeshBuildResult built) {
  if (!built.mesh) return false;
  const NavMeshBuildSettings& s = settings_;
  Impl& impl = *impl_;
  impl.mesh = built.mesh.release();
  impl.query = dtAllocNavMeshQuery();
  impl.crowd = dtAllocCrowd();
  if (!impl.query || dtStatusFailed(impl.query->init(impl.mesh, 4096)) || !impl.crowd ||
      !impl.crowd->init(s.maxAgents, s.maxAgentRadius, impl.mesh)) {
    impl.DestroyMesh();
    return false;
  }
  ConfigureObstacleAvoidance(*impl.crowd);
  // Copied because settings_ may change before the next build, while this crowd keeps the limits
  // it was created with.
  impl.maxAgents = s.maxAgents;
  impl.maxAgentRadius = s.maxAgentRadius;
  impl.agentHeight = s.agentHeight;

  // Agents that were waiting for a mesh (or stood on the old one) join the new crowd.
  for (auto& record : impl.agents)
    if (NavAgent* agent = record.agent.Get()) impl.AddToCrowd(*agent, record);
  return true;
}

std::vector<unsigned char> NavMeshSystem::SerializedMesh() const {
  if (!impl_->mesh) return {};
  // Passes 0 instead of an input hash, so that equal meshes do not differ merely because their
  // inputs did.
  return SaveNavMesh(*impl_->mesh, 0);
}

// ---- Queries ----------------------------------------------------------------------------------------

bool NavMeshSystem::Impl::NearestPoly(const Vec3& point, const Vec3& halfExtents, unsigned int& ref,
                                      Vec3& nearest) const {
  // A zero ref is the sign of failure. Detour reports success even when the box holds no polygon,
  // hence the separate test of found below; nearest is not touched then.
  ref = 0;
  if (!query) return false;
  float p[3] = {point.x, point.y, point.z};
  float e[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  float out[3];
  dtPolyRef found = 0;
  if (dtStatusFailed(query->findNearestPoly(p, e, &filter, &found, out)) || !found) return false;
  ref = found;
  nearest = Vec3(out[0], out[1], out[2]);
  return true;
}

bool NavMeshSystem::Impl::NearestPolyWidening(const Vec3& point, float maxDistance, unsigned int& ref,
                                              Vec3& nearest) const {
  // Small boxes come first because a large one makes Detour look at many polygons. For maxDistance
  // 1000 the half extents run 2, 8, 32, 128, 512, 1000; for 4 they run 2, 4. The vertical half
  // extent is at least 4 units, even when maxDistance is smaller.
  for (float extent = 2;; extent *= 4) {
    const float e = std::min(extent, maxDistance);
    if (NearestPoly(point, Vec3(e, std::max(e, 4.0f), e), ref, nearest)) return true;
    if (e >= maxDistance) return false;
  }
}

bool NavMeshSystem::Impl::NearestGoal(NavAgent& agent, const Vec3& target, unsigned int& ref, Vec3& nearest) {
  // Game code sets the same destination frame after frame, and a pack chasing the player asks for one
  // point many times a frame: the search is the same, so is its answer. Exact equality only: a point
  // that moved at all is searched again, as a nearby one may snap to another polygon.
  NavAgent::GoalSearch& own = agent.goalSearch_;
  // Two memories are tried before searching: the agent's own last goal, then the last goal any
  // agent searched for. A pack of twenty chasing one point therefore searches once, and the other
  // nineteen copy the answer. A failed search is remembered too, as ref 0, so a point off the mesh
  // is not searched again until it or the mesh changes.
  if (own.meshVersion != meshVersion || own.point != target) {
    if (lastGoalSearch.meshVersion != meshVersion || lastGoalSearch.point != target) {
      lastGoalSearch.point = target;
      lastGoalSearch.meshVersion = meshVersion;
      if (!NearestPolyWidening(target, 1000, lastGoalSearch.ref, lastGoalSearch.nearest))
        lastGoalSearch.ref = 0;
    }
    own = lastGoalSearch;
  }
  ref = own.ref;
  nearest = own.nearest;
  return ref != 0;
}

bool NavMeshSystem::SamplePosition(const Vec3& point, float maxDistance, NavMeshHit& hit) const {
  hit = NavMeshHit{};
  unsigned int ref = 0;
  Vec3 nearest;
  if (maxDistance <= 0 || !impl_->NearestPoly(point, Vec3(maxDistance), ref, nearest)) return false;
  const float distance = Distance(point, nearest);
  // The search covers a box, whose corners lie farther away than maxDistance. With maxDistance 1,
  // a point offset by 0.9 in both x and z is inside the box but 1.27 away, and is rejected here.
  if (distance > maxDistance) return false;
  hit.position = nearest;
  hit.distance = distance;
  hit.hit = true;
  return true;
}

bool NavMeshSystem::FindNearestPoint(const Vec3& point, Vec3& nearest, float maxDistance) const {
  unsigned int ref = 0;
  return impl_->NearestPolyWidening(point, maxDistance, ref, nearest);
}

bool NavMeshSystem::Impl::StraightPath(const Vec3& start, const Vec3& end, const unsigned int* polys,
                                       int count, std::vector<Vec3>& corners) const {
  corners.clear();
  // An empty polygon list leaves corners empty and fails.
  if (!query || count <= 0) return false;
  constexpr int kMaxCorners = 256;
  float points[kMaxCorners * 3];
  int n = 0;
  const float s[3] = {start.x, start.y, start.z};
  const float e[3] = {end.x, end.y, end.z};
  if (dtStatusFailed(query->findStraightPath(s, e, polys, count, points, nullptr, nullptr, &n, kMaxCorners)))
    return false;
  // One extra place for the end point that may be added below. Detour still reports success when
  // the buffer fills up, so a full buffer is the only sign of a cut path.
  corners.reserve(n + 1);
  for (int i = 0; i < n; ++i) {
    const float* p = &points[static_cast<size_t>(i) * 3];
    corners.emplace_back(p[0], p[1], p[2]);
  }
  // A path longer than the corner buffer: finish it with a straight line, an underestimate at worst.
  if (n == kMaxCorners && Distance(corners.back(), end) > 1e-3f) corners.push_back(end);
  return true;
}

bool NavMeshSystem::CalculatePath(const Vec3& from, const Vec3& to, NavMeshPath& path) const {
  // Starts out as PathInvalid with no corners; the status is only changed at the very end, so each
  // early return reports an invalid path.
  path = NavMeshPath{};
  unsigned int startRef = 0, endRef = 0;
  Vec3 start, end;
  // The start must be close to the mesh while the goal may be far off: with agentHeight 2 the
  // start is searched within 4 units, the goal within 1000.
  const float reach = std::max(2.0f, settings_.agentHeight * 2);
  if (!impl_->NearestPolyWidening(from, reach, startRef, start)) return false;
  if (!impl_->NearestPolyWidening(to, 1000, endRef, end)) return false;
  std::vector<unsigned int> polys;
  bool partial = false;
  if (!impl_->FindPath(startRef, endRef, start, end, polys, partial)) return false;
  // A partial path must end where it stops, not at the goal it missed, so the end moves onto the
  // last polygon. Using end as both input and output works because ClosestPointOnPoly copies the
  // point before writing.
  if (partial) impl_->ClosestPointOnPoly(polys.back(), end, end);
  if (!impl_->StraightPath(start, end, polys.data(), static_cast<int>(polys.size()), path.corners))
    return false;
  path.status = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

bool NavMeshSystem::Impl::FindPath(unsigned int startRef, unsigned int endRef, const Vec3& start,
                                   const Vec3& end, std::vector<unsigned int>& polys, bool& partial) const {
  polys.clear();
  partial = false;
  if (!query || !startRef || !endRef) return false;
  constexpr int kMaxPath = 2048;
  // Sized to the limit so Detour can write into it, then cut to the real count. On success the
  // list is never empty, and callers rely on that when they use polys.back().
  polys.resize(kMaxPath);
  const float s[3] = {start.x, start.y, start.z};
  const float e[3] = {end.x, end.y, end.z};
  int n = 0;
  const dtStatus status = query->findPath(startRef, endRef, s, e, &filter, polys.data(), &n, kMaxPath);
  if (dtStatusFailed(status) || n <= 0) {
    polys.clear();
    return false;
  }
  polys.resize(n);
  // Detour flags a goal it could not reach, but a path cut off at kMaxPath polygons carries
  // another flag; comparing the last polygon with the goal catches that case as well.
  partial = dtStatusDetail(status, DT_PARTIAL_RESULT) || polys.back() != endRef;
  return true;
}

// Needs a live query, which callers have once FindPath succeeded. On failure out keeps its value,
// and Plan counts on that for its corridor end.
bool NavMeshSystem::Impl::ClosestPointOnPoly(unsigned int ref, const Vec3& point, Vec3& out) const {
  const float p[3] = {point.x, point.y, point.z};
  float closest[3];
  if (dtStatusFailed(query->closestPointOnPoly(ref, p, closest, nullptr))) return false;
  out = Vec3(closest[0], closest[1], closest[2]);
  return true;
}

// ---- Agents in the crowd ----------------------------------------------------------------------------

int NavMeshSystem::agentCount() const {
  int count = 0;
  for (const auto& record : impl_->agents)
    if (record.agent) ++count;
  return count;
}

int NavMeshSystem::crowdAgentCount() const {
  int count = 0;
  for (const auto& record : impl_->agents)
    if (record.agent && record.crowdIndex >= 0) ++count;
  return count;
}

// Registering twice has no effect. Without a crowd the record waits at index -1 until Adopt adds
// it.
void NavMeshSystem::Register(NavAgent& agent) {
  for (auto& record : impl_->agents)
    if (record.agent.Get() == &agent) return;
  agent.system_ = this;
  impl_->agents.push_back(Impl::AgentRecord{Ref<NavAgent>(agent), -1});
  if (impl_->crowd) impl_->AddToCrowd(agent, impl_->agents.back());
}

void NavMeshSystem::Unregister(NavAgent& agent) {
  auto& agents = impl_->agents;
  for (size_t i = 0; i < agents.size(); ++i) {
    if (agents[i].agent.Get() != &agent) continue;
    // The crowd slot must be given back before the record goes, as the record holds its index.
    impl_->RemoveFromCrowd(agents[i]);
    agents.erase(agents.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  agent.system_ = nullptr;
  agent.crowdIndex_ = -1;
}

// The pointer leads into the agents vector, so it is good only until Register, Unregister or
// FrameUpdate adds or erases a record.
NavMeshSystem::Impl::AgentRecord* NavMeshSystem::Impl::RecordOf(const NavAgent& agent) {
  for (auto& record : agents)
    if (record.agent.Get() == &agent) return &record;
  return nullptr;
}

void NavMeshSystem::Impl::FillParams(const NavAgent& agent, dtCrowdAgentParams& params,
                                     float topSpeed) const {
  // The crowd was initialized for agents up to maxAgentRadius, so larger ones are cut to it:
  // radius 3 with a limit of 2 becomes 2.
  FillCrowdAgentParams(std::clamp(agent.radius, 0.01f, maxAgentRadius), std::max(agent.height, 0.01f),
                       std::max(agent.acceleration, 0.0f), std::max(topSpeed, 0.0f), params);
}

// Puts the agent where its transform stands, after giving up any slot it had. It enters with top
// speed 0; FrameUpdate sets the real one before the next step. When the crowd is full the index
// stays -1 and the agent remains registered.
void NavMeshSystem::Impl::AddToCrowd(NavAgent& agent, AgentRecord& record) {
  RemoveFromCrowd(record);
  if (!crowd) return;
  const Vec3 position = agent.transform().position();
  dtCrowdAgentParams params;
  FillParams(agent, params, 0);
  const float p[3] = {position.x, position.y, position.z};
  const int index = crowd->addAgent(p, &params);
  if (index < 0) {
    agent.world().log().Write("Navigation: the crowd is full (" + std::to_string(maxAgents) + " agents); " +
                                  agent.object().name() + " does not move",
                              agent.world().time().time);
    return;
  }
  record.crowdIndex = index;
  agent.crowdIndex_ = index;
  const dtCrowdAgent* ag = crowd->getAgent(index);
  // addAgent snaps the agent to the mesh if a polygon is near; otherwise its state is not walking
  // and the object's own position counts. WriteTransform gets dt 0, so it moves the object without
  // turning it.
  agent.lastWritten_ =
      ag->state == DT_CROWDAGENT_STATE_WALKING ? Vec3(ag->npos[0], ag->npos[1], ag->npos[2]) : position;
  WriteTransform(agent, *ag, 0);
  // A destination that outlived the old mesh is planned anew, since its polygons are gone. An
  // agent off the mesh keeps its slot but does not walk; moving its object makes FollowOutsideMove
  // try again.
  if (agent.hasDestination_ && ag->state == DT_CROWDAGENT_STATE_WALKING)
    Plan(agent, agent.requested_);
  else if (ag->state != DT_CROWDAGENT_STATE_WALKING)
    agent.status_ = NavMeshPathStatus::PathInvalid;
}

void NavMeshSystem::Impl::RemoveFromCrowd(AgentRecord& record) {
  // Uses the record's index, not the agent's, so the slot is freed even when the agent is already
  // destroyed.
  if (crowd && record.crowdIndex >= 0) crowd->removeAgent(record.crowdIndex);
  record.crowdIndex = -1;
  if (NavAgent* agent = record.agent.Get()) agent->crowdIndex_ = -1;
}

const dtCrowdAgent* NavMeshSystem::Impl::CrowdAgent(const NavAgent& agent) const {
  if (!crowd || agent.crowdIndex_ < 0) return nullptr;
  const dtCrowdAgent* ag = crowd->getAgent(agent.crowdIndex_);
  // Detour returns a slot whether it is in use or not, so active has to be tested.
  return ag && ag->active ? ag : nullptr;
}

// Tries the cheap answers before the costly one: keep the path when the goal is the same, put off
// an unreachable goal that moved a little, slide the path's end, and only then search. False means
// that no new path was set, as when the agent is off the mesh or no polygon is near the target.
bool NavMeshSystem::Impl::Plan(NavAgent& agent, const Vec3& target) {
  if (!crowd || agent.crowdIndex_ < 0) return false;
  dtCrowdAgent* ag = crowd->getEditableAgent(agent.crowdIndex_);
  if (!ag || !ag->active || ag->state != DT_CROWDAGENT_STATE_WALKING) return false;

  unsigned int goalRef = 0;
  Vec3 goal;
  if (!NearestGoal(agent, target, goalRef, goal)) return false;

  // The crowd can change the target state while it re-plans by itself; the shortcuts below apply
  // only while its path is valid.
  const bool following = agent.hasDestination_ && ag->targetState == DT_CROWDAGENT_TARGET_VALID;
  const double now = agent.world().time().time;
  // The same goal again (game code sets it every frame): keep the path the crowd is following.
  if (following && Distance(goal, agent.goal_) < 1e-4f) {
    // The goals compared are the snapped ones, so different requests may share a path. The latest
    // request is still kept, as a later warp or rebuild plans towards it.
    agent.requested_ = target;
    return true;
  }
  // An unreachable goal costs a search of everything reachable; one that only moved a little is
  // searched again at most twice a second.
  if (following && agent.status_ == NavMeshPathStatus::PathPartial && Distance(goal, agent.goal_) < 2.0f &&
      now - agent.plannedAt_ < 0.5) {
    // goal_ and plannedAt_ stay as they were, so small moves add up. Planned at time 10.0, a goal
    // 1 unit away at 10.3 keeps the path; at 10.5, or once it is 2 units away, it is searched
    // again.
    agent.requested_ = target;
    return true;
  }

  // A goal that moved a little (a running player): slide the end of the current path over to it, far
  // cheaper than planning again. Only when the slide reaches it; round a corner it may not.
  if (following && agent.status_ == NavMeshPathStatus::PathComplete &&
      ag->corridor.getLastPoly() == ag->targetRef && Distance(goal, agent.goal_) < 2.0f) {
    // The last polygon matching targetRef means the corridor holds the whole path, not just the
    // first part of a long one, so its end really is the goal.
    const float g[3] = {goal.x, goal.y, goal.z};
    if (ag->corridor.moveTargetPosition(g, query, &filter) && ag->corridor.getPathCount() < 255) {
      const float* reached = ag->corridor.getTarget();
      // The height test keeps a point on another floor, right above or below the goal, from
      // counting as reached. When the slide falls short, the search below replaces the corridor it
      // changed.
      if (dtVdist2D(reached, g) < 1e-3f && std::fabs(reached[1] - g[1]) < 0.5f) {
        // The crowd's target has to follow the corridor's end; if they differed, the crowd would
        // plan again as the agent neared it.
        ag->targetRef = ag->corridor.getLastPoly();
        dtVcopy(ag->targetPos, reached);
        agent.requested_ = target;
        agent.goal_ = goal;
        agent.destination_ = Vec3(reached[0], reached[1], reached[2]);
        return true;
      }
    }
  }

  // Starts from the crowd's own position and polygon, not from a new search, so the path joins the
  // place where the crowd has the agent.
  const Vec3 start(ag->npos[0], ag->npos[1], ag->npos[2]);
  std::vector<unsigned int> polys;
  bool partial = false;
  if (!FindPath(ag->corridor.getFirstPoly(), goalRef, start, goal, polys, partial)) return false;
  Vec3 end = goal;
  if (partial && !ClosestPointOnPoly(polys.back(), goal, end)) return false;

  // Hand the path to the crowd as if it had planned it itself. Its corridor holds fewer polygons than a
  // long path: keep the first part and leave the real goal as the target, which the crowd re-plans
  // towards as it nears the end of the part it has.
  const unsigned int endRef = polys.back();
  const float endPos[3] = {end.x, end.y, end.z};
  // Must come before the fields set below: it marks the target as requested, and the crowd would
  // then plan the path a second time.
  crowd->requestMoveTarget(agent.crowdIndex_, endRef, endPos);
  constexpr int kCorridorPolys = 255;  // the crowd's corridors hold 256; setCorridor wants fewer
  const int count = std::min(static_cast<int>(polys.size()), kCorridorPolys);
  Vec3 corridorEnd = end;
  // For a path of 400 polygons the corridor gets the first 255 and ends at the point of the 255th
  // closest to the end, while the crowd's target stays in the 400th.
  if (count < static_cast<int>(polys.size())) ClosestPointOnPoly(polys[count - 1], end, corridorEnd);
  const float cornerTarget[3] = {corridorEnd.x, corridorEnd.y, corridorEnd.z};
  ag->corridor.setCorridor(cornerTarget, polys.data(), count);
  // The stored walls belong to the old path's surroundings; clearing them makes the crowd collect
  // them again.
  ag->boundary.reset();
  ag->partial = partial;
  ag->targetState = DT_CROWDAGENT_TARGET_VALID;
  ag->targetReplan = false;
  ag->targetReplanTime = 0;
  ag->targetPathqRef = DT_PATHQ_INVALID;

  agent.hasDestination_ = true;
  agent.requested_ = target;
  // goal_ is the snapped point that was asked for, destination_ where the path ends. They differ
  // when the path is partial.
  agent.goal_ = goal;
  agent.plannedAt_ = now;
  agent.destination_ = end;
  agent.status_ = partial ? NavMeshPathStatus::PathPartial : NavMeshPathStatus::PathComplete;
  return true;
}

// The agent keeps its crowd slot; with no destination TopSpeed gives 0, so it slows to a stop.
void NavMeshSystem::Impl::Reset(NavAgent& agent) {
  agent.hasDestination_ = false;
  agent.status_ = NavMeshPathStatus::PathInvalid;
  if (crowd && agent.crowdIndex_ >= 0) crowd->resetMoveTarget(agent.crowdIndex_);
}

bool NavMeshSystem::Impl::Warp(NavAgent& agent, const Vec3& position, bool keepDestination) {
  AgentRecord* record = RecordOf(agent);
  if (!record || !crowd) return false;
  const bool hadDestination = agent.hasDestination_;
  // Cleared first so that AddToCrowd does not plan by itself; requested_ survives, and the
  // destination is restored from it below if it is to be kept.
  agent.hasDestination_ = false;
  agent.status_ = NavMeshPathStatus::PathInvalid;
  // A fresh place in the crowd is the crowd's own way of putting an agent somewhere: new corridor,
  // no velocity, no neighbours.
  RemoveFromCrowd(*record);
  const Vec3 current = agent.transform().position();
  // AddToCrowd reads the place from the transform, so the object has to move first.
  if (Distance(current, position) > 1e-6f) agent.transform().SetPosition(position);
  AddToCrowd(agent, *record);
  const dtCrowdAgent* ag = CrowdAgent(agent);
  if (!ag || ag->state != DT_CROWDAGENT_STATE_WALKING) return false;
  if (keepDestination && hadDestination) {
    agent.hasDestination_ = true;
    Plan(agent, agent.requested_);
  }
  return true;
}

void NavMeshSystem::Impl::FollowOutsideMove(NavAgent& agent) {
  Transform& transform = agent.transform();
  // The version is a cheap first test. WriteTransform stores it after the system's own writes, so
  // a difference means that someone else changed the transform.
  if (transform.version() == agent.transformVersion_) return;
  const Vec3 position = transform.position();
  // Turning the object (a look-at) leaves the agent alone; only a move puts it somewhere else.
  if (Distance(position, agent.lastWritten_) <= 1e-4f) {
    agent.transformVersion_ = transform.version();
    return;
  }
  Warp(agent, position, true);
}

float NavMeshSystem::Impl::TopSpeed(const NavAgent& agent, const dtCrowdAgent& ag) const {
  if (agent.isStopped || !agent.hasDestination_ || ag.targetState == DT_CROWDAGENT_TARGET_NONE) return 0;
  float top = std::max(agent.speed, 0.0f);
  // The distance left, when the goal is among the next few corners the crowd found; else "far".
  float remaining = std::numeric_limits<float>::infinity();
  if (ag.ncorners > 0 && (ag.cornerFlags[ag.ncorners - 1] & DT_STRAIGHTPATH_END)) {
    remaining = dtVdist2D(ag.npos, &ag.cornerVerts[0]);
    for (int i = 1; i < ag.ncorners; ++i) {
      const float* previous = &ag.cornerVerts[static_cast<size_t>(i - 1) * 3];
      remaining += dtVdist2D(previous, previous + 3);
    }
  } else if (ag.ncorners == 0 && ag.corridor.getPathCount() <= 1) {
    // Detour leaves out corners the agent practically stands on, so no corners in a single polygon
    // means it is close to the target.
    remaining = dtVdist2D(ag.npos, ag.corridor.getTarget());
  }
  const float stopping = std::max(agent.stoppingDistance, 0.0f);
  if (remaining <= stopping) return 0;
  // The highest speed from which the agent can still stop in the distance left, v = sqrt(2 * a *
  // d). With acceleration 8, stopping distance 1 and 1.25 remaining, that is sqrt(2 * 8 * 0.25) =
  // 2.
  if (agent.autoBraking && agent.acceleration > 0)
    top = std::min(top, std::sqrt(2 * agent.acceleration * (remaining - stopping)));
  return top;
}

void NavMeshSystem::Impl::WriteTransform(NavAgent& agent, const dtCrowdAgent& ag, float dt) {
  Transform& transform = agent.transform();
  if (ag.state == DT_CROWDAGENT_STATE_WALKING) {
    const Vec3 position(ag.npos[0], ag.npos[1], ag.npos[2]);
    if (Distance(position, transform.position()) > 1e-6f) transform.SetPosition(position);
    agent.lastWritten_ = position;
    const float planarSpeed = std::sqrt(ag.vel[0] * ag.vel[0] + ag.vel[2] * ag.vel[2]);
    if (dt > 0 && planarSpeed > 0.01f && agent.angularSpeed > 0) {
      // Heading 0 faces +z, and a velocity along +x gives 90 degrees. Below 0.01 units a second
      // the direction means little, so the object keeps its rotation.
      const float heading = std::atan2(ag.vel[0], ag.vel[2]) * kRadToDeg;
      const float yaw = ToEulerYaw(transform.rotation());
      const float turned =
          yaw + std::clamp(DeltaAngle(yaw, heading), -agent.angularSpeed * dt, agent.angularSpeed * dt);
      // Turns the shorter way, by at most angularSpeed * dt: at 120 degrees a second and dt 0.05,
      // no more than 6 degrees. The rotation is rebuilt from yaw alone, so any tilt of the object
      // is lost.
      transform.SetRotation(AngleAxis(turned, Vectors::up));
    }
  }
  // Stored last, after both writes, or FollowOutsideMove would take them for a move from outside.
  agent.transformVersion_ = transform.version();
}

// ---- The frame --------------------------------------------------------------------------------------

void NavMeshSystem::FrameUpdate(float dt) {
  // Runs in a fixed order: drop dead records, pass outside moves and new speeds to the crowd, step
  // it once, then copy the results to the objects. The later loops dereference each agent without
  // a test because the first one removed the dead.
  Impl& impl = *impl_;
  // Records of agents destroyed without a disable (should not happen) give their place back.
  for (size_t i = 0; i < impl.agents.size();) {
    if (impl.agents[i].agent) {
      ++i;
      continue;
    }
    impl.RemoveFromCrowd(impl.agents[i]);
    // The index stays put after an erase, as the next record has moved into this place.
    impl.agents.erase(impl.agents.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (!impl.crowd || dt <= 0) return;

  for (auto& record : impl.agents) {
    NavAgent& agent = *record.agent;
    if (record.crowdIndex < 0) continue;
    impl.FollowOutsideMove(agent);
    // Tested again because a warp takes the agent out of the crowd and may fail to put it back.
    if (record.crowdIndex < 0) continue;
    const dtCrowdAgent* ag = impl.crowd->getAgent(record.crowdIndex);
    const float top = impl.TopSpeed(agent, *ag);
    dtCrowdAgentParams params;
    impl.FillParams(agent, params, top);
    const dtCrowdAgentParams& current = ag->params;
    if (params.maxSpeed != current.maxSpeed || params.radius != current.radius ||
        params.height != current.height || params.maxAcceleration != current.maxAcceleration ||
        params.updateFlags != current.updateFlags)
      impl.crowd->updateAgentParameters(record.crowdIndex, &params);
  }

  impl.crowd->update(dt, nullptr);

  for (auto& record : impl.agents) {
    if (record.crowdIndex < 0) continue;
    impl.WriteTransform(*record.agent, *impl.crowd->getAgent(record.crowdIndex), dt);
  }
}

// ---- Scene settings and the scene build step --------------------------------------------------------

void NavMeshSystem::SetSceneSettings(const NavMeshBuildSettings& sceneSettings) {
  settings_ = sceneSettings;
  // Marks the settings as meant for the coming build. BuildFromScene uses the mark up, so the next
  // scene has to set its own.
  impl_->sceneSettingsPending = true;
}

bool NavMeshSystem::BuildFromScene(Scene& scene) {
  // A scene without a "navigation" section builds with the defaults, not with the last scene's values.
  if (!impl_->sceneSettingsPending) settings_ = NavMeshBuildSettings{};
  impl_->sceneSettingsPending = false;
#ifdef WF_NAV_HAS_STATIC_GEOMETRY
  // The scene being loaded and the objects kept across loads; the outgoing scene's objects still exist
  // at this point of a load and must not count.
  std::vector<SceneObject*> roots = scene.RootObjects(world_);
  // When the persistent scene itself is being built, its objects are already in roots and would
  // otherwise count twice.
  if (&scene != &world_.persistentScene())
    for (SceneObject* kept : world_.persistentScene().RootObjects(world_))
      roots.push_back(kept);
  std::vector<Vec3> vertices;
  std::vector<int> triangles;
  CollectStaticTriangles(roots, vertices, triangles);
  if (triangles.empty()) {
    // Without this the previous level's mesh would stay in use.
    Clear();
    return false;
  }
  return BuildCached(vertices, triangles);
#else
  (void)scene;
  Clear();
  return false;
#endif
}

WF_REGISTER_SCENE_SETTINGS("navigation", [](World& world, const Json& section, LoadContext& ctx) {
  // A section that cannot be read sets nothing, so the build step falls back to the defaults.
  NavMeshBuildSettings settings;
  if (Codec<NavMeshBuildSettings>::Read(section, settings, ctx))
    world.GetSystem<NavMeshSystem>().SetSceneSettings(settings);
})

WF_REGISTER_SCENE_BUILD_STEP("navigation mesh", [](World& world, Scene& scene) {
  // The result is ignored: a scene with nothing walkable still loads, just without a mesh.
  world.GetSystem<NavMeshSystem>().BuildFromScene(scene);
})

}  // namespace wf
