// NavAgent: moves its scene object over the navigation mesh towards a destination, at its speed, with
// acceleration, turning to face where it goes, and steering around the other agents.
//
// Creatures and the kit's NPCs set `speed` and call SetDestination every frame; NavMeshSystem does the
// moving after the Update hooks. While the component is live it holds a place in the crowd; disabling
// the component or deactivating its object gives the place up. Moving the object's transform from
// outside (a teleport) puts the agent where the transform now is.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/nav/NavMeshSystem.h"

namespace wf {

class NavAgent final : public Component {
 public:
  float speed = 3.5f;          // units/s, >= 0: top speed along the path
  float angularSpeed = 120;    // degrees/s, >= 0: how fast the object turns to face its velocity
  float acceleration = 8;      // units/s^2, >= 0
  float stoppingDistance = 0;  // units, >= 0: the agent stops this far from the destination
  float radius = 0.5f;         // units, > 0: the other agents keep out of this circle
  float height = 2;            // units, > 0
  bool autoBraking = true;     // slow down before the destination instead of overshooting it
  bool isStopped = false;      // true: brake to a halt and stay, keeping the path for later

  // Plans a path to `target`; a point off the mesh is replaced by the nearest reachable point. False
  // when the agent is not on the mesh or no point of the mesh is near the target.
  bool SetDestination(const Vec3& target);
  // Where the current path leads (the requested point moved onto the mesh); the agent's own position
  // when it has no path.
  Vec3 destination() const;
  // Distance along the path from the agent to its destination; 0 without a path.
  float remainingDistance() const;
  bool hasPath() const;
  // True only between a request and its path; SetDestination plans at once, so this reads false after
  // it returns.
  bool pathPending() const;
  NavMeshPathStatus pathStatus() const;
  // Drops the path; the agent brakes to a halt.
  void ResetPath();
  Vec3 velocity() const;
  // Puts the agent (and its object) at the nearest mesh point to `position`, dropping the path.
  bool Warp(const Vec3& position);
  bool isOnNavMesh() const;

  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Describer<NavAgent>& d);

 private:
  friend class NavMeshSystem;
  friend struct NavMeshSystem::Impl;

  // A nearest-polygon search for a goal, kept to answer the same point again on the same mesh.
  struct GoalSearch {
    Vec3 point{0};
    Vec3 nearest{0};
    unsigned int ref = 0;  // 0: nothing near the point
    unsigned int meshVersion = 0;
  };

  NavMeshSystem* system_ = nullptr;  // set while registered; the system clears it when it goes
  int crowdIndex_ = -1;              // place in the crowd, -1 when not on the mesh
  bool hasDestination_ = false;
  Vec3 destination_{0};
  Vec3 requested_{0};  // the point asked for, before it was moved onto the mesh
  NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
  uint64_t transformVersion_ = 0;  // the transform's version after the system last wrote it
  Vec3 lastWritten_{0};            // the position the system last wrote
  Vec3 goal_{0};                   // the requested point moved onto the mesh (destination_ unless partial)
  double plannedAt_ = -1;          // game time of the last full search
  GoalSearch goalSearch_;          // the last search for this agent's goal
};

}  // namespace wf
