// WeaponFx: bullet tracers, impact marks, muzzle flashes and blasts. The player's weapons and the NPC
// gunners call it for every shot, the explosives and grenades for every blast; it lives on the player's
// weapon root (PlayerAvatar.weaponRoot). Each effect is kept as a record for a short while (tests and
// the scenario trace read them) and shown as a short-lived emissive MeshRenderer object, which is all
// the front end needs to draw it. A blast's fireball grows and fades while it lasts.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Collider;
class MeshRenderer;

class WeaponFx : public Component {
 public:
  float tracerLifetime = 0.05f;  // seconds of game time a tracer is shown, > 0
  float impactLifetime = 2.0f;   // seconds an impact mark is shown, > 0
  float tracerLength = 1.5f;     // length of the visible streak, units, > 0
  float flashLifetime = 0.05f;   // seconds a muzzle flash is shown, > 0
  float blastLifetime = 0.6f;    // seconds a blast's fireball grows and fades, > 0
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
  struct Flash {
    Vec3 position{0};
    Vec3 direction{0, 0, 1};  // the shot's direction, unit length
    bool fromPlayer = false;
    double time = 0;
  };
  struct Blast {
    Vec3 centre{0};
    float radius = 0;  // the blast's reach, units
    double time = 0;
  };

  // Draws a bullet tracer along `direction` from `origin` (moved `distance` along it).
  void SpawnTracer(const Vec3& direction, const Vec3& origin, float distance, float swimDistance,
                   bool fromPlayer);
  // Shows an impact on `collider` at `point`.
  void SpawnImpact(Collider* collider, const Vec3& point, bool fromNpc, bool melee, const Vec3& normal);
  // Shows a muzzle flash at `position`, opening along `direction`.
  void SpawnMuzzleFlash(const Vec3& position, const Vec3& direction, bool fromPlayer);
  // Shows a blast reaching `radius` (> 0; others are ignored) around `centre`.
  void SpawnBlast(const Vec3& centre, float radius);

  // Effects still showing (older ones are dropped in Update).
  const std::vector<Tracer>& tracers() const { return tracers_; }
  const std::vector<Impact>& impacts() const { return impacts_; }
  const std::vector<Flash>& flashes() const { return flashes_; }
  const std::vector<Blast>& blasts() const { return blasts_; }
  // Counts since start, never dropped.
  int tracersSpawned = 0;
  int impactsSpawned = 0;
  int flashesSpawned = 0;
  int blastsSpawned = 0;

  void Update() override;

  static void Describe(Describer<WeaponFx>& d);

 private:
  std::vector<Tracer> tracers_;
  std::vector<Impact> impacts_;
  std::vector<Flash> flashes_;
  std::vector<Blast> blasts_;
  // The renderers a blast's look is animated through, while its object lasts.
  struct BlastLook {
    Ref<MeshRenderer> fire;
    Ref<MeshRenderer> smoke;
    float radius;
    double time;
  };
  std::vector<BlastLook> blastLooks_;
};

}  // namespace wf
