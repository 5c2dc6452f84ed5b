/*
 * Ties the navigation settings' field names to their members and sets the ranges a loaded section
 * must keep to. Describe lists the fields first, then adds a check over the whole struct. The
 * registration at the end makes the type known under its own name.
 */
#include "platform/nav/NavMeshBuildSettings.h"

#include <string>

#include "platform/core/TypeRegistry.h"

namespace wf {

void NavMeshBuildSettings::Describe(Describer<NavMeshBuildSettings>& d) {
  d.Field("agentRadius", &NavMeshBuildSettings::agentRadius);
  d.Field("agentHeight", &NavMeshBuildSettings::agentHeight);
  d.Field("agentMaxClimb", &NavMeshBuildSettings::agentMaxClimb);
  d.Field("agentMaxSlope", &NavMeshBuildSettings::agentMaxSlope);
  d.Field("cellSize", &NavMeshBuildSettings::cellSize);
  d.Field("cellHeight", &NavMeshBuildSettings::cellHeight);
  d.Field("tileSize", &NavMeshBuildSettings::tileSize);
  d.Field("maxAgents", &NavMeshBuildSettings::maxAgents);
  d.Field("maxAgentRadius", &NavMeshBuildSettings::maxAgentRadius);
  d.ValidateStruct([](const NavMeshBuildSettings& s, LoadContext& ctx) {
    // Returns nothing and stops nothing, so one pass can report several bad fields, each under its
    // own name.
    auto check = [&ctx](bool ok, const char* field, const std::string& expected) {
      if (ok) return;
      auto at = ctx.At(field);
      ctx.Error(std::string(field) + ": expected " + expected);
    };
    // The conditions state what is accepted, so a NaN, which fails both comparisons, is reported
    // as well.
    check(s.agentRadius > 0 && s.agentRadius <= 10, "agentRadius",
          "a radius in units, more than 0 and at most 10");
    check(s.agentHeight > 0 && s.agentHeight <= 20, "agentHeight",
          "a height in units, more than 0 and at most 20");
    check(s.agentMaxClimb >= 0 && s.agentMaxClimb <= 10, "agentMaxClimb", "a height in units, 0 to 10");
    // The upper bound is exclusive: 89.5 passes, 90 does not.
    check(s.agentMaxSlope >= 0 && s.agentMaxSlope < 90, "agentMaxSlope",
          "an angle in degrees, 0 up to (not) 90");
    check(s.cellSize >= 0.05f && s.cellSize <= 2, "cellSize", "a cell size in units, 0.05 to 2");
    check(s.cellHeight >= 0.05f && s.cellHeight <= 2, "cellHeight", "a cell height in units, 0.05 to 2");
    check(s.tileSize >= 16 && s.tileSize <= 256, "tileSize", "cells per tile side, 16 to 256");
    check(s.maxAgents >= 1 && s.maxAgents <= 4096, "maxAgents", "an agent count, 1 to 4096");
    check(s.maxAgentRadius > 0 && s.maxAgentRadius <= 20, "maxAgentRadius",
          "a radius in units, more than 0 and at most 20");
  });
}
WF_REGISTER_STRUCT(NavMeshBuildSettings)

}  // namespace wf
