/*
 * Writes Detour's steering tables and agent parameters: one function fills the crowd's first four
 * avoidance slots, the other fills an agent's parameter block, whose avoidance type picks one of
 * those slots.
 */
#include "platform/nav/detail/CrowdSettings.h"

#include <DetourCrowd.h>
#include <DetourObstacleAvoidance.h>

namespace wf {

void ConfigureObstacleAvoidance(dtCrowd& crowd) {
  // The third is a balance of cost and how smoothly crowds pass each other.
  dtObstacleAvoidanceParams params = *crowd.getObstacleAvoidanceParams(0);
  // Columns are divisions, rings and depth, in the order the loop copies them; fields not set
  // there keep what slot 0 held at the start.
  const unsigned char levels[4][3] = {{5, 2, 1}, {5, 2, 2}, {7, 2, 3}, {7, 3, 3}};
  for (int i = 0; i < 4; ++i) {
    params.velBias = 0.5f;
    params.adaptiveDivs = levels[i][0];
    params.adaptiveRings = levels[i][1];
    params.adaptiveDepth = levels[i][2];
    crowd.setObstacleAvoidanceParams(i, &params);
  }
}

void FillCrowdAgentParams(float radius, float height, float maxAcceleration, float maxSpeed,
                          dtCrowdAgentParams& params) {
  params = dtCrowdAgentParams{};
  params.radius = radius;
  params.height = height;
  params.maxAcceleration = maxAcceleration;
  params.maxSpeed = maxSpeed;
  // Both ranges grow with the agent: radius 0.5 gives 6 units here and 15 for path optimization.
  params.collisionQueryRange = radius * 12;
  params.pathOptimizationRange = radius * 30;
  params.separationWeight = 2;
  params.updateFlags =
      DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_SEPARATION | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  // Other agents still steer around a halted one.
  if (maxSpeed > 1e-3f) params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
  params.obstacleAvoidanceType = kAgentAvoidanceQuality;
  params.queryFilterType = 0;
  params.userData = nullptr;
}

}  // namespace wf
