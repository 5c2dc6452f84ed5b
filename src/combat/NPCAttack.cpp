#include "combat/NPCAttack.h"

#include <cmath>
#include <string>

#include "creatures/AIHealthManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Asset.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/BreakableProp.h"
#include "platform/kit/ExplosiveProp.h"
#include "platform/kit/FallingFruit.h"
#include "platform/kit/LandMine.h"
#include "platform/kit/LeanHitbox.h"
#include "platform/kit/NpcBrain.h"
#include "platform/kit/NpcDamage.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/kit/WeaponFx.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

namespace {

// Closer than this the gunner aims at the target point itself: no spread, no eye-height lift.
constexpr float kPointBlank = 2.5f;
// Tracers start this far behind the muzzle, so the streak is visible leaving the barrel.
constexpr float kTracerBackset = -3.0f;
// Every shot sounds at this volume, whatever the source's own volume.
constexpr float kShotVolume = 0.8f;

constexpr int kPropLayer = 0;
constexpr int kPlayerLayer = 11;
constexpr int kCreatureLayer = 13;
constexpr int kPlayerPartsLayer = 20;

}  // namespace

// --- Set-up -----------------------------------------------------------------------------------------

void NPCAttack::OnEnable() {
  // Enabled again: the other weapons' models were destroyed by the first choice, so keep that one
  // rather than draw among entries that no longer have a model.
  SetupRandomWeapon(heldIndex_ >= 0 ? heldIndex_ : defaultWeaponIndex);
  myTransform = &transform();
  if (MeshRenderer* flash = muzzleFlash.Get()) muzzleFlashTransform = &flash->transform();
  NpcBrainComponent = GetComponent<NpcBrain>();
  FindPlayer();
  aSource = GetComponent<AudioSource>();
  shootStartTime = fireRate * -2.0f;
}

void NPCAttack::FindPlayer() {
  // The brain fills playerObject in its own Start, which may come after this set-up (a scene's
  // objects are enabled before any of them starts); a shot without the effects repeats the search.
  if (NpcBrain* brain = NpcBrainComponent.Get(); brain && brain->playerObject) {
    if (PlayerAvatar* avatar = brain->playerObject->GetComponent<PlayerAvatar>();
        avatar && avatar->weaponRoot)
      WeaponFxComponent = avatar->weaponRoot->GetComponent<WeaponFx>();
  }
  if (Camera* camera = Camera::main()) {
    if (PlayerCamera* view = camera->GetComponent<PlayerCamera>(); view && view->playerObject) {
      playerObj = view->playerObject;
      PlayerMotorComponent = playerObj->GetComponent<PlayerMotor>();
    }
  }
}

void NPCAttack::SetupRandomWeapon(int _index) {
  const int count = static_cast<int>(weapons.size());
  if (count == 0) return;  // an unarmed template keeps the component's own rate and damage
  if (_index < 0 || _index >= count) _index = Random::Range(0, count);
  for (int i = 0; i < count; ++i) {
    Weapon& weapon = weapons[i];
    if (i != _index) {
      if (SceneObject* model = weapon.weaponInHand.Get()) Destroy(*model);
      continue;
    }
    heldIndex_ = i;
    SceneObject* model = weapon.weaponInHand.Get();
    muzzleFlash = nullptr;
    if (model && model->childCount() > 0) muzzleFlash = model->child(0).GetComponent<MeshRenderer>();
    fireRate = weapon.fireRate;
    firesnd = weapon.fireSound;
    damage = weapon.damage;
    burstShots = weapon.burstShots;
    randomShots = weapon.burstShots;
    if (weapon.inAccuracy > 0) inaccuracy = weapon.inAccuracy;
    if (NpcDamage* npcDamage = GetComponent<NpcDamage>()) {
      if (randomlyDropWeapon && !dropableWeapons.empty())
        npcDamage->droppedGunTemplate =
            dropableWeapons[Random::Range(0, static_cast<int>(dropableWeapons.size()))];
      else
        npcDamage->droppedGunTemplate = weapon.weaponToDrop;
      npcDamage->heldGun = model ? &model->transform() : nullptr;
    }
    if (model) model->SetActive(true);
  }
}

// --- Bursts -----------------------------------------------------------------------------------------

void NPCAttack::Fire() {
  const float now = Time::time();
  if (shooting) {
    if (shootStartTime + fireRate < now) shooting = false;
    return;
  }
  FireOneShot();
  shootStartTime = now;
  shooting = true;
  doneShooting = false;
}

bool NPCAttack::BurstTargetHolds() const {
  // The burst goes on while the brain still sees the target it started on. Any target counts (the
  // player, a gorilla, an animal, another NPC), but an NPC target only while its brain runs: a dead
  // NPC has its brain switched off, and shooting on at its ragdoll would waste the burst.
  const NpcBrain* brain = NpcBrainComponent.Get();
  if (!brain || !brain->currentTarget || !brain->targetInSight) return false;
  if (const NpcBrain* other = brain->targetBrain.Get()) return other->isActiveAndEnabled();
  return true;
}

void NPCAttack::Update() {
  if (shootStartTime + fireRate < Time::time()) shooting = false;
  if (!doneShooting && shotsFired < burstShots + randShotsAmt && BurstTargetHolds()) {
    Fire();
    if (!randBurstState) {
      randShotsAmt = randomShots > 0 ? Random::Range(0, randomShots) : 0;
      randBurstState = true;
    }
    return;
  }
  shotsFired = 0;
  doneShooting = true;
  randBurstState = false;
}

void NPCAttack::LateUpdate() {
  MeshRenderer* flash = muzzleFlash.Get();
  if (!flash) return;
  const float elapsed = Time::time() - shootStartTime;
  if (elapsed < fireRate * 0.33f) {
    if (mFlashState) {
      flash->SetEnabled(true);
      mFlashState = false;
    }
  } else if (!mFlashState) {
    flash->SetEnabled(false);
  }
}

// --- One shot ---------------------------------------------------------------------------------------

void NPCAttack::FireOneShot() {
  if (!WeaponFxComponent || !PlayerMotorComponent) FindPlayer();
  NpcBrain* brain = NpcBrainComponent.Get();
  const Vec3 here = transform().position();

  // 1. Aim point: the spread is drawn x, y, z even when it is not used, so the random sequence does
  // not depend on the distance.
  const Vec3 lastSeen = brain ? brain->lastSeenTargetPoint : here + transform().Forward();
  const float distance = glm::distance(here, lastSeen);
  Vec3 spread{0};
  spread.x = Random::Range(-inaccuracy, inaccuracy);
  spread.y = Random::Range(-inaccuracy, inaccuracy);
  spread.z = Random::Range(-inaccuracy, inaccuracy);
  if (distance <= kPointBlank) {
    targetPos = lastSeen;
  } else if (brain && brain->targetBrain) {
    targetPos = lastSeen + spread;
  } else {
    const PlayerMotor* motor = PlayerMotorComponent.Get();
    if (motor && (motor->isCrouched || motor->isProne)) {
      targetPos = lastSeen + spread;
    } else {
      const SceneObject* player = brain ? brain->playerObject.Get() : nullptr;
      const Vec3 up = player ? player->transform().Up() : Vectors::up;
      targetPos = lastSeen + spread + up * (brain ? brain->targetEyeLevel : 0.0f);
    }
  }

  // 2. The ray leaves the NPC's eyes.
  rayOrigin = here + Vectors::up * (brain ? brain->eyeLevel : 0.0f);
  const Vec3 toTarget = targetPos - rayOrigin;
  const float rayLength = glm::length(toTarget);
  // An aim point at the eyes has no direction: keep the previous one (or the NPC's forward).
  if (rayLength > 1e-5f)
    targetDir = toTarget / rayLength;
  else if (glm::length(targetDir) < 0.5f)
    targetDir = transform().Forward();

  // 3. Tracer.
  WeaponFx* fx = WeaponFxComponent.Get();
  if (const Transform* muzzle = muzzleFlashTransform.Get(); muzzle && fx)
    fx->SpawnTracer(targetDir, muzzle->position(), kTracerBackset, 0, false);

  // 4. Ray, ending at the aim point. Hits come in the physics engine's order and the first that is
  // not part of this NPC is taken, even if a nearer one follows it.
  hitObject = false;
  hits.clear();
  if (rayLength > 1e-5f)
    hits = Physics::RaycastAll(rayOrigin, targetDir, rayLength, brain ? brain->sightMask.value : kAllLayers);
  const RaycastHit* taken = nullptr;
  for (const RaycastHit& hit : hits) {
    const Transform* t = hit.transform;
    if (!t || t == &transform() || t->IsChildOf(transform())) continue;
    taken = &hit;
    hitObject = true;
    break;
  }

  // 5. Push, impact, damage.
  if (taken) DamageHit(*taken);

  // 6. Sound.
  if (AudioSource* source = aSource.Get()) {
    source->clip = firesnd;
    source->pitch = Random::Range(fireFxRandPitch, 1.0f);
    if (source->volume > 0 && firesnd) source->PlayOneShot(firesnd, kShotVolume / source->volume);
  }

  // 7. Flash, count, and make sure the burst keeps being driven.
  mFlashState = true;
  ++shotsFired;
  SetEnabled(true);
}

void NPCAttack::DamageHit(const RaycastHit& hit) {
  if (Rigidbody* body = hit.rigidbody)
    body->AddForceAtPosition(targetDir * force / (Time::fixedDeltaTime() * 100.0f), hit.point,
                             ForceMode::Force);
  Collider* collider = hit.collider;
  if (!collider) return;
  SceneObject& target = collider->object();
  const int layer = target.layer();
  // The player's own colliders show no bullet marks: the hurt feedback is the HUD's.
  if (layer != kPlayerPartsLayer && layer != kPlayerLayer) {
    if (WeaponFx* fx = WeaponFxComponent.Get())
      fx->SpawnImpact(collider, hit.point, true, isMeleeAttack, hit.normal);
  }
  damageAmt = damage;
  switch (layer) {
    case kPropLayer:
      if (FallingFruit* fruit = target.GetComponent<FallingFruit>()) fruit->ReceiveDamage(damageAmt);
      if (BreakableProp* breakable = target.GetComponent<BreakableProp>())
        breakable->ReceiveDamage(damageAmt);
      else if (ExplosiveProp* explosive = target.GetComponent<ExplosiveProp>())
        explosive->ReceiveDamage(damageAmt);
      else if (LandMine* mine = target.GetComponent<LandMine>())
        mine->ReceiveDamage(damageAmt);
      break;
    case kPlayerLayer:
    case kPlayerPartsLayer:
      if (PlayerAvatar* avatar = target.GetComponent<PlayerAvatar>())
        avatar->TakeHit(damageAmt, myTransform.Get(), isMeleeAttack);
      if (LeanHitbox* lean = target.GetComponent<LeanHitbox>()) lean->ReceiveDamage(damageAmt);
      break;
    case kCreatureLayer:
      if (AIHealthManager* health = target.GetComponentInParent<AIHealthManager>())
        health->GetDamage(static_cast<int>(damageAmt));  // truncated toward zero: 10.9 deals 10
      break;
    default:
      break;
  }
}

// --- Description ------------------------------------------------------------------------------------

void NPCAttack::Weapon::Describe(Describer<Weapon>& d) {
  d.Field("weaponInHand", &Weapon::weaponInHand);
  d.Field("weaponToDrop", &Weapon::weaponToDrop);
  d.Field("fireSound", &Weapon::fireSound);
  d.Field("fireRate", &Weapon::fireRate);
  d.Field("burstShots", &Weapon::burstShots);
  d.Field("damage", &Weapon::damage);
  d.Field("inAccuracy", &Weapon::inAccuracy);
}

void NPCAttack::Describe(Describer<NPCAttack>& d) {
  d.Field("defaultWeaponIndex", &NPCAttack::defaultWeaponIndex);
  d.Field("weapons", &NPCAttack::weapons);
  d.Field("randomlyDropWeapon", &NPCAttack::randomlyDropWeapon);
  d.Field("dropableWeapons", &NPCAttack::dropableWeapons);
  d.ReadOnly("targetPos", &NPCAttack::targetPos);
  d.Field("range", &NPCAttack::range);
  d.Field("inaccuracy", &NPCAttack::inaccuracy);
  d.Field("fireRate", &NPCAttack::fireRate);
  d.Field("burstShots", &NPCAttack::burstShots);
  d.Field("randomShots", &NPCAttack::randomShots);
  d.Field("force", &NPCAttack::force);
  d.Field("damage", &NPCAttack::damage);
  d.Field("isMeleeAttack", &NPCAttack::isMeleeAttack);
  d.ReadOnly("doneShooting", &NPCAttack::doneShooting);
  d.ReadOnly("shotsFired", &NPCAttack::shotsFired);
  d.ReadOnly("randShotsAmt", &NPCAttack::randShotsAmt);
  d.ReadOnly("shooting", &NPCAttack::shooting);
  d.ReadOnly("hitObject", &NPCAttack::hitObject);
  d.Field("muzzleFlash", &NPCAttack::muzzleFlash);
  d.Field("firesnd", &NPCAttack::firesnd);
  d.Field("fireFxRandPitch", &NPCAttack::fireFxRandPitch);
  d.ReadOnly("shootStartTime", &NPCAttack::shootStartTime);
  d.Operation("Fire", &NPCAttack::Fire);

  // What the shots rely on and would otherwise meet as a missing flash, a missing drop or silence.
  d.Validate([](const NPCAttack& gunner, LoadContext& ctx) {
    const SceneObject& self = gunner.object();
    if (!self.GetComponent<NpcBrain>())
      ctx.Error("NPCAttack needs an NpcBrain on the same object (it aims with it)");
    if (!self.GetComponent<NpcDamage>())
      ctx.Error("NPCAttack needs an NpcDamage on the same object (it sets the gun dropped at death)");
    if (!self.GetComponent<AudioSource>())
      ctx.Error("NPCAttack needs an AudioSource on the same object (it plays the shot sound)");
    if (gunner.randomlyDropWeapon && gunner.dropableWeapons.empty())
      ctx.Error("randomlyDropWeapon is set but dropableWeapons is empty: add a gun template to drop");
    for (size_t i = 0; i < gunner.weapons.size(); ++i) {
      const Weapon& weapon = gunner.weapons[i];
      const std::string at = "weapons[" + std::to_string(i) + "]";
      if (!weapon.weaponInHand) {
        ctx.Error(at + ".weaponInHand is not set: name the weapon model in the NPC's hand");
        continue;
      }
      const SceneObject& model = *weapon.weaponInHand;
      if (model.childCount() == 0 || !model.child(0).GetComponent<MeshRenderer>())
        ctx.Error(at + ".weaponInHand \"" + model.name() +
                  "\" needs a first child with a MeshRenderer (the muzzle flash)");
      if (!(weapon.fireRate > 0))
        ctx.Error(at + ".fireRate must be more than 0 seconds, got " + std::to_string(weapon.fireRate));
      if (weapon.burstShots < 0)
        ctx.Error(at + ".burstShots must be 0 or more, got " + std::to_string(weapon.burstShots));
    }
  });
}

WF_REGISTER_STRUCT(NPCAttack::Weapon)
WF_REGISTER_COMPONENT(NPCAttack, NpcGunner)

}  // namespace wf
