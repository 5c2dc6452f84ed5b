// WeaponItem: one weapon model of the player (a gun, a melee weapon or a grenade type). It carries the
// ammunition (clip and reserve), fires hitscan shots from the main camera while it is the held weapon
// and the fire button is down, reloads through the timed routine named "Reload" (a whole clip at once,
// or a few cartridges per step), strikes with the off-hand melee, and throws grenades as physics bodies.
//
// The game's inventory (PlayerWeapons, through WeaponHolder) numbers, carries, switches and drops the
// items and reads their members; the HUD reads the clip and reserve of the first active item.
//
// Sections: scene data (inventory, ammunition, shooting, melee, grenade, sound, view/animation),
// state the inventory reads and writes, operations, engine hooks.
#pragma once

#include <memory>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <class T>
class Describer;
class Template;
class Transform;
class Animator;
class MeshRenderer;
class Light;
class AudioClip;
class AudioSource;
class WeaponFx;
class WeaponHolder;
class PlayerInput;
class PlayerAvatar;
class PlayerMotor;
class AimSights;
class Grenade;
class LoadContext;

class WeaponItem : public Component {
 public:
  // --- Inventory ----------------------------------------------------------------------------------
  bool isCarried = false;                  // the player carries this weapon
  bool inSelectionCycle = true;            // may be chosen by cycling, slot keys and ordinary switches
  bool canBeDropped = true;                // the drop key may drop it
  bool countsTowardTotal = true;           // counted in the inventory's total
  int slotIndex = 0;                       // written by the inventory at start
  std::shared_ptr<Template> dropTemplate;  // spawned as a physics object when dropped, or null
  bool dropWouldDuplicate = false;         // a drop now would duplicate a pick-up; blocks the drop key

  // --- Ammunition ---------------------------------------------------------------------------------
  int clipSize = 30;                 // cartridges per clip, >= 1
  int clipAmmo = 30;                 // cartridges in the clip, 0..clipSize
  int reserveAmmo = 90;              // spare cartridges (grenades: grenades left), 0..reserveAmmoMax
  int reserveAmmoMax = 180;          // >= 0
  int cartridgesPerReloadStep = 30;  // loaded per reload step, 1..clipSize; clipSize = whole clip at once
  int cartridgesReloaded = 0;        // loaded so far in a step-by-step reload
  float reloadTime = 1.5f;           // seconds of game time per reload step, >= 0
  bool autoReload = true;            // reload by itself when the clip runs dry and the reserve is not

  // --- Shooting -----------------------------------------------------------------------------------
  int damage = 20;           // hit points per ray hit
  float fireRate = 0.1f;     // seconds between shots, > 0
  bool automatic = true;     // keeps firing while the button is held; else one shot per press
  int raysPerShot = 1;       // > 1 for a shotgun: every ray takes `damage`, one cartridge per shot
  float spread = 1.0f;       // degrees, half-angle of the cone a ray may leave in, 0..45
  float range = 200.0f;      // units, > 0
  LayerMask rayMask;         // layers the rays hit; must not be empty
  float aimFieldOfView = 0;  // degrees while aiming with this weapon (a scope), 1..179; 0 keeps AimSights'

  float bodyForce = 2.0f;           // impulse on a hit physics body, kg*m/s, >= 0
  Ref<Transform> muzzleFlashPoint;  // tracers start here; its renderer is switched off at a death drop

  // --- Off-hand melee -----------------------------------------------------------------------------
  bool isMelee = false;       // the fire button strikes (knives, fists) instead of shooting
  float meleeDamage = 50.0f;  // off-hand melee damage, hit points (creatures get it truncated)
  float meleeRange = 1.8f;    // units, > 0
  float meleeRate = 0.8f;     // seconds between strikes, > 0

  // --- Grenade ------------------------------------------------------------------------------------
  bool isGrenade = false;       // throws grenades (reserveAmmo is the grenade count) instead of shooting
  float throwSpeed = 14.0f;     // m/s along the camera's forward, > 0
  float fuseTime = 2.5f;        // seconds from the throw to the blast, >= 0
  float blastRadius = 6.0f;     // units, > 0
  float blastDamage = 120.0f;   // hit points at the centre, falling off to half at the edge
  float blastForce = 20.0f;     // explosion impulse on bodies at the centre, kg*m/s, >= 0
  float grenadeRadius = 0.08f;  // the thrown body's sphere collider, units, > 0
  float grenadeMass = 0.4f;     // kg, > 0

  // --- Sound --------------------------------------------------------------------------------------
  std::shared_ptr<AudioClip> fireSound;  // the shot (grenade types: the blast)
  std::shared_ptr<AudioClip> emptySound;
  std::shared_ptr<AudioClip> reloadSound;

  // --- View, light and animation ------------------------------------------------------------------
  bool hasFlashlight = false;
  Ref<MeshRenderer> flashlightCone;  // each may be missing
  Ref<Light> flashlightSpot;
  Ref<Light> flashlightGlow;
  Ref<Animator> weaponAnimControl;  // the weapon model's controller ("Fire", "Reload", "Neutral"...)
  Ref<Animator> cameraAnimControl;  // the main camera's controller
  bool sprintAnimFlag = false;      // sprint animation bookkeeping, set by switches
  bool sprintFlag = false;
  bool holdsVertically = false;   // held upright: deeper dip when switching
  bool offhandThrowMode = false;  // set on the weapon taken back after an off-hand throw
  Vec3 aimAnglesTarget{0};        // target angles of the weapon model, degrees

  // --- State --------------------------------------------------------------------------------------
  bool isFiring = false;  // a shot, strike or throw happened within the last fireRate seconds
  bool reloading = false;
  bool meleeActive = false;  // a melee strike is being dealt (its hits use meleeDamage)
  bool pulling = false;      // a grenade is held ready to throw
  int shotsFired = 0;        // since start: shots, strikes and throws
  int emptyClicks = 0;

  // --- Operations ---------------------------------------------------------------------------------
  // Readies the weapon when it becomes the held one: clears firing, pulls and an unfinished reload.
  void PrepareWeapon();
  // Cancels a charged attack (a pulled grenade, a melee wind-up); `playNeutral` also sets "Neutral" on
  // the weapon's controller.
  void CancelPull(bool playNeutral);
  // Starts the reload routine ("Reload") when the clip is not full and the reserve is not empty;
  // false when nothing was started.
  bool StartReload();
  // The reload routine itself (started under the name "Reload").
  Routine Reload();
  // How far the reload under way has come, 0 at its start to 1 when the clip is loaded, over all its
  // steps (a shell-by-shell reload counts the shells it set out to load); 0 when not reloading.
  float ReloadProgress() const;
  // One shot now if the clip allows it (ignores the fire rate): rays, hits, effects, sound.
  void FireOneShot();
  // One off-hand melee strike now (melee weapons strike with the fire button; any held weapon on
  // PlayerInput.meleePressed; an animation event may call it too).
  void MeleeStrike();
  // Throws one grenade now (grenade types with reserveAmmo >= 1); the thrown body, or null.
  Grenade* ThrowGrenade();
  // The held weapon: carried, active, and the inventory's active slot when there is an inventory.
  bool IsHeld() const;

  // --- Engine hooks -------------------------------------------------------------------------------
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  static void Describe(Describer<WeaponItem>& d);
  // The checks the loader runs on weapon data (exposed for the other kit loaders' messages).
  static void Validate(const WeaponItem& item, LoadContext& ctx);

 private:
  void FindCollaborators();
  void CastRay(const Vec3& origin, const Vec3& direction, float distance, float amount, bool melee);
  void PlayClip(const std::shared_ptr<AudioClip>& clip);
  void Trigger(const char* name);
  bool InputFire() const;
  bool InputFirePressed() const;
  bool InputReloadPressed() const;
  bool PlayerCanAct() const;

  Ref<WeaponHolder> holder_;
  Ref<PlayerInput> input_;
  Ref<PlayerAvatar> avatar_;
  Ref<PlayerMotor> motor_;
  Ref<AimSights> aimSights_;
  Ref<WeaponFx> fx_;
  Ref<AudioSource> audio_;
  double nextShotTime_ = 0;
  double nextMeleeTime_ = 0;
  double firingUntil_ = 0;
  bool fireWasHeld_ = false;
  bool wasRunning_ = false;  // the pace the pose last followed
  RoutineHandle reloadRoutine_;
  double reloadStartTime_ = 0;  // game seconds
  float reloadDuration_ = 0;    // game seconds the whole reload takes
};

}  // namespace wf
