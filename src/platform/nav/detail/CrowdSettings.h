// CrowdSettings: how the game's agents steer in a Detour crowd, in one place. NavMeshSystem sets up its
// crowd and its agents with these, and so does the benchmark that runs Detour on its own beside the
// game, so the two cannot drift apart. Names Detour's types: include it from .cpp files only.
#pragma once

struct dtCrowdAgentParams;
class dtCrowd;

namespace wf {

// The velocity-sampling quality the agents use, one of the four ConfigureObstacleAvoidance sets up.
inline constexpr unsigned char kAgentAvoidanceQuality = 2;

// Four qualities of velocity sampling, cheapest first.
void ConfigureObstacleAvoidance(dtCrowd& crowd);

// An agent's crowd parameters from its size and motion (units, units/s, units/s^2; the caller keeps
// them in range). A halted agent (speed near 0) does no velocity sampling of its own.
void FillCrowdAgentParams(float radius, float height, float maxAcceleration, float maxSpeed,
                          dtCrowdAgentParams& params);

}  // namespace wf
