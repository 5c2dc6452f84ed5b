// NPCAttack: the shooting of an armed NPC whose sight, movement and decisions belong to the kit's
// NpcBrain on the same object. The brain calls Fire() once per attack; the rest of the burst (one shot
// each time fireRate has passed, until burstShots plus a random extra is reached) runs here.
//
// When enabled it picks the weapon the NPC holds (defaultWeaponIndex, or a random entry when that is
// out of range), destroys the other weapon models, takes the weapon's rate, damage, burst and sound,
// and tells NpcDamage which gun to drop at death. Each shot aims at the brain's lastSeenTargetPoint
// with a random spread, draws a tracer, casts a ray on the brain's sightMask, pushes the body it hits,
// shows an impact and deals damage by the hit object's layer: 0 the kit's props, 11 and 20 the player
// (PlayerAvatar, LeanHitbox; no impact mark), 13 creature health (AIHealthManager, damage truncated).
//
// A burst keeps going while the brain still has the same live target in sight (see BurstTargetHolds).
// A gunner enabled again keeps the weapon it chose the first time (the others' models are gone).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/kit/NpcGunner.h"
#include "platform/physics/Physics.h"

namespace wf {

template <class T>
class Describer;
class Template;
class AudioClip;
class AudioSource;
class MeshRenderer;
class NpcBrain;
class PlayerMotor;
class WeaponFx;

class NPCAttack : public NpcGunner {
 public:
  // One weapon the NPC may hold, edited in the NPC's template.
  struct Weapon {
    Ref<SceneObject> weaponInHand;           // model in the hand; its first child's renderer is the flash
    std::shared_ptr<Template> weaponToDrop;  // dropped at death unless randomlyDropWeapon
    std::shared_ptr<AudioClip> fireSound;    // shot sound
    float fireRate = 0.097f;                 // seconds between shots, > 0
    int burstShots = 0;                      // shots per burst before the random extra, >= 0
    float damage = 10;                       // per hit
    float inAccuracy = 0;                    // metres; 0 or less keeps the component's inaccuracy

    static void Describe(Describer<Weapon>& d);
  };

  int defaultWeaponIndex = 0;  // entry of weapons to hold; out of range picks one at random
  std::vector<Weapon> weapons;
  bool randomlyDropWeapon = false;  // drop a random dropableWeapons entry instead of weaponToDrop
  std::vector<std::shared_ptr<Template>> dropableWeapons;

 private:
  Ref<NpcBrain> NpcBrainComponent;
  Ref<WeaponFx> WeaponFxComponent;
  Ref<PlayerMotor> PlayerMotorComponent;
  Ref<SceneObject> playerObj;
  Ref<Transform> myTransform;
  Vec3 targetPos{0};

 public:
  float range = 100;           // units; not read here (kept for the NPC templates)
  float inaccuracy = 0.5f;     // metres, >= 0: half-width of the spread on each axis
  float fireRate = 0.097f;     // seconds between shots; replaced by the held weapon's
  int burstShots = 0;          // from the held weapon
  int randomShots = 0;         // the extra of a burst is drawn from 0 to randomShots - 1
  float force = 20;            // push given to bodies that are hit
  float damage = 10;           // per hit; from the held weapon
  bool isMeleeAttack = false;  // passed to the player's damage and to the impact effects

 private:
  float damageAmt = 0;
  bool doneShooting = true;
  int shotsFired = 0;
  bool randBurstState = false;
  int randShotsAmt = 0;
  bool shooting = false;
  bool mFlashState = false;
  Vec3 rayOrigin{0};
  Vec3 targetDir{0};
  std::vector<RaycastHit> hits;
  bool hitObject = false;

 public:
  Ref<MeshRenderer> muzzleFlash;       // from the held weapon
  std::shared_ptr<AudioClip> firesnd;  // from the held weapon
  float fireFxRandPitch = 0.86f;       // lowest shot pitch, 0..1; the highest is 1

 private:
  Ref<Transform> muzzleFlashTransform;
  Ref<AudioSource> aSource;
  float shootStartTime = 0;

 public:
  // Starts or continues a burst at the brain's lastSeenTargetPoint.
  void Fire() override;

  void OnEnable() override;
  void Update() override;
  void LateUpdate() override;

  // For tests and the scenario trace: the state of the latest shot and of the burst.
  const Vec3& lastTargetPos() const { return targetPos; }
  const Vec3& lastRayOrigin() const { return rayOrigin; }
  const Vec3& lastTargetDir() const { return targetDir; }
  bool lastShotHit() const { return hitObject; }
  int burstShotsFired() const { return shotsFired; }
  bool burstRunning() const { return !doneShooting; }
  int burstExtra() const { return randShotsAmt; }
  int heldWeaponIndex() const { return heldIndex_; }

  static void Describe(Describer<NPCAttack>& d);

 private:
  void FireOneShot();
  void SetupRandomWeapon(int _index);
  void FindPlayer();
  bool BurstTargetHolds() const;
  void DamageHit(const RaycastHit& hit);

  int heldIndex_ = -1;  // the weapon chosen at the first set-up
};

}  // namespace wf
