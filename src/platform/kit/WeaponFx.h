// WeaponFx: bullet tracers and impact marks. The player's weapons and the NPC gunners call it for every
// shot; it lives on the player's weapon root (PlayerAvatar.weaponRoot). Each effect is kept as a record
// for a short while (tests and the scenario trace read them) and shown as a short-lived emissive
// MeshRenderer object, which is all the front end needs to draw it.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace wf {

template <class T>
class Describer;
class Collider;

class WeaponFx : public Component {
 public:
  float tracerLifetime = 0.05f;  // seconds of game time a tracer is shown, > 0
  float impactLifetime = 2.0f;   // seconds an impact mark is shown, > 0
  float tracerLength = 1.5f;     // length of the visible streak, units, > 0
  bool spawnVisuals = true;      // create the MeshRenderer objects (off for pure bookkeeping)

  struct Tracer {
    Vec3 origin{0};
    Vec3 direction{0, 0, 1};
    float distance = 0;  // how far ahead of the origin the streak starts (negative: behind it)
    float swimDistance = 0;
    bool fromPlayer = false;
    double time = 0;  // game time it was spawned
  };
  struct Impact {
    Vec3 point{0};
    Vec3 normal{0, 1, 0};
    int layer = 0;  // the hit collider's layer
    bool fromNpc = false;
    bool melee = false;
    double time = 0;
  };

  // Draws a bullet tracer along `direction` from `origin` (moved `distance` along it).
  void SpawnTracer(const Vec3& direction, const Vec3& origin, float distance, float swimDistance,
                   bool fromPlayer);
  // Shows an impact on `collider` at `point`.
  void SpawnImpact(Collider* collider, const Vec3& point, bool fromNpc, bool melee, const Vec3& normal);

  // Effects still showing (older ones are dropped in Update).
  const std::vector<Tracer>& tracers() const { return tracers_; }
  const std::vector<Impact>& impacts() const { return impacts_; }
  // Counts since start, never dropped.
  int tracersSpawned = 0;
  int impactsSpawned = 0;

  void Update() override;

  static void Describe(Describer<WeaponFx>& d);

 private:
  std::vector<Tracer> tracers_;
  std::vector<Impact> impacts_;
};

}  // namespace wf
