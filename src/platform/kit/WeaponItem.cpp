// WeaponItem: firing, reloading, melee and grenade throws of one weapon.
//
// Sections: collaborators, the per-frame pass, shots and strikes, the reload routine, grenades,
// description and validation.
#include "platform/kit/WeaponItem.h"

#include <algorithm>

#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/AimSights.h"
#include "platform/kit/Grenade.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/kit/WeaponFx.h"
#include "platform/kit/WeaponHits.h"
#include "platform/kit/WeaponHolder.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

// --- Collaborators ----------------------------------------------------------------------------------

void WeaponItem::FindCollaborators() {
  // Each lookup runs only while its reference is empty, so this can be called again at any time to
  // fill gaps without replacing what was found.
  if (!holder_) holder_ = FindObjectOfType<WeaponHolder>();
  if (!input_) input_ = FindObjectOfType<PlayerInput>();
  if (input_) {
    SceneObject& player = input_->object();
    // These three are taken from the object that carries the PlayerInput. Without an input they
    // stay empty, and the code that uses them skips their part.
    if (!avatar_) avatar_ = player.GetComponent<PlayerAvatar>();
    if (!motor_) motor_ = player.GetComponent<PlayerMotor>();
    if (!aimSights_) aimSights_ = player.GetComponent<AimSights>();
  }
  // The effects on the player's weapon root are preferred; any WeaponFx in the scene is the
  // fallback.
  if (!fx_ && avatar_ && avatar_->weaponRoot) fx_ = avatar_->weaponRoot->GetComponent<WeaponFx>();
  if (!fx_) fx_ = FindObjectOfType<WeaponFx>();
  if (!audio_) {
    audio_ = GetComponent<AudioSource>();
    if (!audio_) {
      auto& source = object().AddComponent<AudioSource>();
      source.playOnAwake = false;
      source.spatialBlend = 0;  // the player's own gun sounds at the ears
      audio_ = source;
    }
  }
}

void WeaponItem::Start() {
  FindCollaborators();
}

// Before Start has run, the lookup is left to Start. Later activations repeat it for references
// that have become empty.
void WeaponItem::OnEnable() {
  if (started()) FindCollaborators();
}

// Cartridges already loaded stay in the clip, and a pulled grenade is not lost, because
// reserveAmmo goes down only when ThrowGrenade runs.
void WeaponItem::OnDisable() {
  // Deactivation ends the routines; a disabled component keeps its object's, so stop the reload here.
  StopRoutine("Reload");
  reloading = false;
  isFiring = false;
  pulling = false;
  meleeActive = false;
}

// With a holder, the weapon must also be the item in its active slot. Without one, being carried
// and active is enough.
bool WeaponItem::IsHeld() const {
  if (!isCarried || !isActiveAndEnabled()) return false;
  if (WeaponHolder* holder = holder_.Get()) return holder->WeaponInSlot(holder->ActiveWeaponSlot()) == this;
  return true;
}

// A missing avatar or motor passes its check, so a weapon without a full player around it can
// still act. A time scale of 0 blocks everything.
bool WeaponItem::PlayerCanAct() const {
  if (Time::timeScale() <= 0) return false;
  if (avatar_ && avatar_->lifePoints < 1) return false;
  if (motor_ && (motor_->weaponHidden || motor_->isHoldingObject)) return false;
  return true;
}

bool WeaponItem::InputFire() const {
  return input_ && input_->fire;
}
bool WeaponItem::InputFirePressed() const {
  return input_ && input_->firePressed;
}
bool WeaponItem::InputReloadPressed() const {
  return input_ && input_->reloadPressed;
}

void WeaponItem::PlayClip(const std::shared_ptr<AudioClip>& clip) {
  if (clip && audio_) audio_->PlayOneShot(clip);
}

// The trigger is dropped silently when no animator is assigned, so a weapon without a model
// controller works the same.
void WeaponItem::Trigger(const char* name) {
  if (Animator* animator = weaponAnimControl.Get()) animator->SetTrigger(name);
}

// --- The per-frame pass -----------------------------------------------------------------------------

void WeaponItem::Update() {
  double now = world().time().time;
  // A switch stops the "Reload" routine by name; notice it here so the weapon does not stay locked.
  if (reloading && !reloadRoutine_.IsRunning()) reloading = false;
  // isFiring is a time window, not a button state: a shot or strike sets firingUntil_ and the flag
  // falls here once that time is reached.
  isFiring = now < firingUntil_;
  // Tried again each frame until a PlayerInput exists, so a player created after this weapon is
  // still found.
  if (!input_) FindCollaborators();

  bool throwHeld = input_ && input_->throwHeld;
  // Done before the held check, so releasing the button clears the mode even on a weapon that is
  // not in hand.
  if (offhandThrowMode && !throwHeld) offhandThrowMode = false;

  if (!IsHeld()) {
    // The button is tracked while the weapon is away too, so fire held since then is not taken for
    // a new press when it becomes active.
    fireWasHeld_ = InputFire();
    return;
  }
  WeaponHolder* holder = holder_.Get();
  // A hidden weapon ends an off-hand throw that was under way.
  if (motor_ && motor_->weaponHidden && holder && holder->OffhandThrowPulled()) holder->CancelOffhandThrow();
  if (motor_) {
    // The held weapon follows the player's running in its own pose. Only a change of pace triggers it:
    // a switch sets its own triggers and flags, and the bring-in it started must not be cut short.
    bool running = motor_->isRunning || motor_->isCrawling;
    // Running and crawling share one pose, so going straight from one to the other sends no
    // trigger.
    if (running != wasRunning_) {
      Trigger(running ? "SprintBack" : "IdleForward");
      sprintAnimFlag = running;
      wasRunning_ = running;
    }
    sprintFlag = false;
  }
  if (!PlayerCanAct()) {
    // Tracked here as well: fire held through a pause or while carrying an object does not count
    // as a press afterwards.
    fireWasHeld_ = InputFire();
    return;
  }

  bool fire = InputFire();
  // A press is either the input's own flag or fire being down now and up last frame, so it is
  // caught even when only one of the two shows it.
  bool pressed = InputFirePressed() || (fire && !fireWasHeld_);
  fireWasHeld_ = fire;

  // The melee button strikes with the off hand whatever the weapon (not mid-reload, not with a grenade
  // in hand), at most once per meleeRate.
  if (input_ && input_->meleePressed && !isGrenade && !reloading && now >= nextMeleeTime_) {
    // The strike takes the whole frame: the return below skips reload and gun fire until the next
    // Update.
    MeleeStrike();
    nextMeleeTime_ = now + meleeRate;
    return;
  }

  // A grenade leaves on release, not on press. This branch returns on each path, so the clip and
  // reload code below never runs for one.
  if (isGrenade) {
    if (holder && holder->OffhandThrowPulled()) {
      // Off-hand throw: the grenade came in while the throw button is held; it leaves on release.
      pulling = true;
      if (!throwHeld) {
        ThrowGrenade();
        pulling = false;
        // Called even when ThrowGrenade returned null for lack of reserve, so the holder can end
        // the throw and does not wait for a grenade that will not come.
        holder->OffhandGrenadeThrown();
      }
      return;
    }
    // The press only arms the throw. A tap that is already released in the same frame passes both
    // tests and throws at once.
    if (pressed && reserveAmmo >= 1 && now >= nextShotTime_) pulling = true;
    if (pulling && !fire) {
      pulling = false;
      ThrowGrenade();
      // The wait starts at the throw, not at the pull, so holding a grenade for long does not use
      // it up.
      nextShotTime_ = now + fireRate;
    }
    return;
  }

  if (isMelee) {
    // An automatic melee weapon repeats while fire is held, and any other needs a new press per
    // strike. Both share nextMeleeTime_ with the melee button, so the two cannot be alternated to
    // strike faster.
    if (fire && (automatic || pressed) && now >= nextMeleeTime_) {
      MeleeStrike();
      nextMeleeTime_ = now + meleeRate;
    }
    return;
  }

  // StartReload does its own checks, so pressing reload with a full clip, no reserve or a reload
  // under way does nothing.
  if (InputReloadPressed()) StartReload();

  // A step smaller than the clip means loading piece by piece: 1 of 8 is stepwise, 30 of 30 swaps
  // the whole clip in one go.
  bool stepwise = cartridgesPerReloadStep < clipSize;
  // Only a new press breaks the reload off. Fire held since before it, or an empty clip, lets the
  // loading go on.
  if (reloading && stepwise && pressed && clipAmmo > 0) {
    // Loading one cartridge at a time can be broken off to shoot what is already loaded.
    StopRoutine("Reload");
    // The stopped routine never reaches its own last lines, so its closing resets are repeated
    // here. With reloading false, the same press can fire just below.
    reloading = false;
    cartridgesReloaded = 0;
    if (aimSights_) aimSights_->reloadInProgress = false;
  }

  if (fire && !reloading && (automatic || pressed) && now >= nextShotTime_) {
    if (clipAmmo > 0) {
      FireOneShot();
      // The next time is counted from this frame, not from when the shot was due. With a fireRate
      // of 0.1 and frames of 0.03 seconds, held automatic fire shoots every 0.12 seconds.
      nextShotTime_ = now + fireRate;
    } else if (pressed || reserveAmmo <= 0 || !autoReload) {
      // An empty clip only clicks; held fire clicks at a slow pace, not every frame.
      PlayClip(emptySound);
      ++emptyClicks;
      // A fireRate of 0.1 still gives 0.3 seconds between clicks, while a rate of 0.8 keeps its
      // 0.8.
      nextShotTime_ = now + std::max(fireRate, 0.3f);
    }
  }
  // Runs after the shot, so the shot that empties the clip starts the reload in the same frame.
  if (autoReload && !reloading && clipAmmo <= 0 && reserveAmmo > 0) StartReload();
}

// --- Shots and strikes ------------------------------------------------------------------------------

namespace {
// A direction inside a cone of `spreadDegrees` around `forward`.
Vec3 Spread(const Vec3& forward, const Vec3& up, const Vec3& right, float spreadDegrees) {
  // Yaw and pitch are drawn separately, each within the limit. With a spread of 10, both at their
  // extreme put the ray about 14 degrees off the axis.
  if (spreadDegrees <= 0) return forward;
  float yaw = Random::Range(-spreadDegrees, spreadDegrees);
  float pitch = Random::Range(-spreadDegrees, spreadDegrees);
  return Normalized(AngleAxis(yaw, up) * (AngleAxis(pitch, right) * forward));
}
}  // namespace

void WeaponItem::CastRay(const Vec3& origin, const Vec3& direction, float distance, float amount,
                         bool melee) {
  // All hits are fetched because the nearest may be the player's own collider. The loop below
  // stops at the first foreign one, so it depends on the hits being ordered by distance.
  std::vector<RaycastHit> hits =
      Physics::RaycastAllByDistance(origin, direction, distance, rayMask, QueryTriggers::Ignore);
  // The shot starts inside the player's own body: its colliders (and the weapon's) are passed over.
  Transform* playerRoot = input_ ? &input_->transform().root() : nullptr;
  Transform* ownRoot = &transform().root();
  // Points into the hits vector, which must stay alive and unchanged until the last use below.
  const RaycastHit* first = nullptr;
  for (const RaycastHit& hit : hits) {
    Transform& t = hit.collider->transform();
    if ((playerRoot && t.IsChildOf(*playerRoot)) || t.IsChildOf(*ownRoot)) continue;
    first = &hit;
    break;
  }
  WeaponFx* fx = fx_.Get();
  // Drawn before the miss check, so a shot into the air shows a tracer too. It starts at the
  // muzzle but runs parallel to the ray, which starts at the view.
  if (fx && !melee) {
    Vec3 muzzle = muzzleFlashPoint ? muzzleFlashPoint->position() : origin;
    fx->SpawnTracer(direction, muzzle, 0, 0, true);
  }
  if (!first) return;
  // Applying the hit can destroy the collider. The Ref then turns empty and no impact is spawned
  // on it.
  Ref<Collider> collider(first->collider);
  WeaponHit hit;
  hit.collider = first->collider;
  hit.point = first->point;
  hit.direction = Normalized(direction);
  // The origin of the ray, so for a shot this is the view position and not the muzzle.
  hit.attackerPosition = origin;
  hit.attacker = playerRoot;
  hit.damage = amount;
  hit.bodyForce = bodyForce;
  hit.fromPlayer = true;
  hit.melee = melee;
  Vec3 point = first->point;
  Vec3 normal = first->normal;
  WeaponHits::Apply(hit);
  if (fx && collider) fx->SpawnImpact(collider.Get(), point, false, melee, normal);
}

// Checks only the clip. Fire rate, reload state and whether the weapon is held are tested in
// Update, so a direct call goes past them.
void WeaponItem::FireOneShot() {
  if (clipAmmo <= 0) return;
  --clipAmmo;
  ++shotsFired;
  double now = world().time().time;
  // At least 0.1 seconds, so a very fast weapon still shows as firing. At slower rates the window
  // lasts until the next shot is due, which keeps isFiring steady through automatic fire.
  firingUntil_ = now + std::max(fireRate, 0.1f);
  isFiring = true;
  Camera* camera = Camera::main();
  // Shots go where the main camera looks. Without one, the weapon's own transform gives origin and
  // direction.
  Transform& view = camera ? camera->transform() : transform();
  Vec3 origin = view.position();
  Vec3 forward = view.Forward();
  // One cartridge pays for all rays, and each carries the full damage: 8 rays at damage 10 can
  // deal up to 80 to one target. At least one ray is cast even if raysPerShot was set below 1.
  int rays = std::max(1, raysPerShot);
  for (int i = 0; i < rays; ++i)
    CastRay(origin, Spread(forward, view.Up(), view.Right(), spread), range, static_cast<float>(damage),
            false);
  // One flash per shot, however many rays (tracers) it has.
  if (WeaponFx* fx = fx_.Get())
    fx->SpawnMuzzleFlash(muzzleFlashPoint ? muzzleFlashPoint->position() : origin, forward, true);
  PlayClip(fireSound);
  Trigger("Fire");
}

// Uses no ammunition but does count in shotsFired. The caller keeps the pace through
// nextMeleeTime_, as nothing here checks it.
void WeaponItem::MeleeStrike() {
  ++shotsFired;
  firingUntil_ = world().time().time + std::max(meleeRate, 0.1f);
  isFiring = true;
  Camera* camera = Camera::main();
  Transform& view = camera ? camera->transform() : transform();
  // While the strike is dealt its hits carry the melee damage, not the gun's.
  meleeActive = true;
  // A single ray without spread that reaches only meleeRange. The true at the end also leaves out
  // the tracer.
  CastRay(view.position(), view.Forward(), meleeRange, meleeDamage, true);
  meleeActive = false;
  Trigger("Melee");
}

// Clears what was left over from the last time in hand. nextShotTime_ and nextMeleeTime_ are kept,
// so switching away and back does not shorten the wait between shots.
void WeaponItem::PrepareWeapon() {
  FindCollaborators();
  isFiring = false;
  firingUntil_ = 0;
  pulling = false;
  meleeActive = false;
  if (!reloadRoutine_.IsRunning()) reloading = false;
  // Fire held through the switch keeps an automatic weapon firing but does not count as a new press.
  fireWasHeld_ = InputFire();
  // The present pace becomes the starting point, so the first Update sees no change and sends no
  // trigger over the bring-in animation.
  wasRunning_ = motor_ && (motor_->isRunning || motor_->isCrawling);
  if (hasFlashlight) {
    if (flashlightCone) flashlightCone->SetEnabled(true);
    if (flashlightSpot) flashlightSpot->SetEnabled(true);
    if (flashlightGlow) flashlightGlow->SetEnabled(true);
  }
}

// No grenade is spent. Fire still being held does not arm the throw again, since Update needs a
// new press for that.
void WeaponItem::CancelPull(bool playNeutral) {
  pulling = false;
  meleeActive = false;
  if (playNeutral) Trigger("Neutral");
}

// --- The reload routine -----------------------------------------------------------------------------

bool WeaponItem::StartReload() {
  // Returns false and changes nothing when there is no reload to make: one is running, the weapon
  // has no clip to fill, the clip is full or the reserve is empty.
  if (reloading || isGrenade || isMelee || clipAmmo >= clipSize || reserveAmmo <= 0) return false;
  reloading = true;
  // The name lets StopRoutine end the reload from elsewhere, and the handle lets Update notice
  // that it ended.
  reloadRoutine_ = StartRoutine(Reload(), "Reload");
  return true;
}

// Runs across frames, waiting reloadTime before each load. It can be stopped at the wait, and then
// none of the lines after it run.
Routine WeaponItem::Reload() {
  reloading = true;
  if (aimSights_) aimSights_->reloadInProgress = true;
  Trigger("Reload");
  PlayClip(reloadSound);
  bool stepwise = cartridgesPerReloadStep < clipSize;
  cartridgesReloaded = 0;
  const int toLoad = std::min(clipSize - clipAmmo, reserveAmmo);
  // Rounded up, so a partly filled last step counts in full: 5 cartridges to load at 2 per step
  // give (5 + 2 - 1) / 2 = 3 steps.
  const int steps = stepwise ? (toLoad + cartridgesPerReloadStep - 1) / cartridgesPerReloadStep : 1;
  reloadStartTime_ = world().time().time;
  // Serves ReloadProgress only; the waits below set the real pace. It is an estimate from the
  // ammunition at the start: 3 steps of 0.5 seconds make 1.5.
  reloadDuration_ = reloadTime * static_cast<float>(std::max(steps, 1));
  while (clipAmmo < clipSize && reserveAmmo > 0) {
    // The wait comes before the cartridges move, so breaking off loses only the step under way and
    // keeps those already loaded.
    Wait step{reloadTime};
    co_await step;
    // Worked out anew after the wait, because clip and reserve may have changed meanwhile.
    int room = clipSize - clipAmmo;
    // The smallest of step, room and reserve, so the clip cannot overfill nor the reserve go below
    // 0. A whole-clip reload with 12 of 30 loaded and 10 in reserve has room for 18, loads 10 and
    // ends at 22.
    int loaded = std::min({stepwise ? cartridgesPerReloadStep : room, room, reserveAmmo});
    clipAmmo += loaded;
    reserveAmmo -= loaded;
    // A whole-clip reload ends after one wait, even when the reserve did not fill the clip.
    if (!stepwise) break;
    cartridgesReloaded += loaded;
    // The first sound was played before the loop, so this one belongs to the next step and is left
    // out after the last.
    if (clipAmmo < clipSize && reserveAmmo > 0) PlayClip(reloadSound);
  }
  cartridgesReloaded = 0;
  reloading = false;
  if (aimSights_) aimSights_->reloadInProgress = false;
}

float WeaponItem::ReloadProgress() const {
  if (!reloading) return 0;
  // A reload without duration counts as complete, which also avoids dividing by 0.
  if (reloadDuration_ <= 0) return 1;
  const double elapsed = world().time().time - reloadStartTime_;
  // With a duration of 1.5 seconds, 0.6 elapsed gives 0.4. The clamp holds the value at 1 if the
  // routine resumes a little late.
  return std::clamp(static_cast<float>(elapsed / reloadDuration_), 0.0f, 1.0f);
}

// --- Grenades ---------------------------------------------------------------------------------------

Grenade* WeaponItem::ThrowGrenade() {
  // Grenades are counted in reserveAmmo alone; the clip plays no part in a throw.
  if (!isGrenade || reserveAmmo < 1) return nullptr;
  --reserveAmmo;
  ++shotsFired;
  // A fixed window of 0.3 seconds, independent of fireRate.
  firingUntil_ = world().time().time + 0.3;
  isFiring = true;
  Camera* camera = Camera::main();
  Transform& view = camera ? camera->transform() : transform();
  Vec3 forward = view.Forward();
  // Far enough ahead to clear the player's capsule.
  Vec3 start = view.position() + forward * 0.7f;

  SceneObject& thrown = world().CreateObject("Grenade");
  thrown.SetLayer(2);  // the ignore-ray-cast layer: a grenade in flight blocks no shot and no sight
  thrown.transform().SetPositionAndRotation(start, view.rotation());
  auto& sphere = thrown.AddComponent<SphereCollider>();
  sphere.radius = grenadeRadius;
  auto& renderer = thrown.AddComponent<MeshRenderer>();
  renderer.shape = MeshShape::Sphere;
  // The collider takes a radius but the renderer a full width, hence the doubling: a radius of 0.1
  // draws a ball 0.2 across.
  renderer.size = Vec3(grenadeRadius * 2);
  renderer.color = Color{0.25f, 0.35f, 0.2f, 1};
  auto& body = thrown.AddComponent<Rigidbody>();
  body.mass = grenadeMass;
  body.angularDrag = 0.5f;
  // The extra 2 units per second upward make a level throw rise a little before it falls.
  body.SetVelocity(forward * throwSpeed + Vectors::up * 2.0f);
  auto& grenade = thrown.AddComponent<Grenade>();
  // The settings are copied to the grenade, so one in flight keeps its values if the weapon's are
  // changed.
  grenade.fuseTime = fuseTime;
  grenade.blastRadius = blastRadius;
  grenade.blastDamage = blastDamage;
  grenade.blastForce = blastForce;
  grenade.fromPlayer = true;
  // For a grenade weapon, fireSound is handed over as the explosion sound and is not played at the
  // throw.
  grenade.explosionSound = fireSound;
  grenade.thrower = input_ ? &input_->transform().root() : nullptr;
  grenade.fx = fx_;
  Trigger("Fire");
  // The component belongs to the object just created in the world, so the caller must not delete
  // it.
  return &grenade;
}

// --- Description and validation ---------------------------------------------------------------------

void WeaponItem::Validate(const WeaponItem& w, LoadContext& ctx) {
  // Reports and carries on, so one load lists all the mistakes of a weapon instead of stopping at
  // the first.
  auto error = [&](const std::string& text) { ctx.Error("WeaponItem " + text); };
  // Grenades are exempt because their throw casts no ray and does not read rayMask.
  if (!w.isGrenade && w.rayMask.value == 0)
    error("rayMask names no layer: a weapon without a ray mask hits nothing (give the layers its shots hit)");
  if (w.clipSize < 1) error("clipSize must be 1 or more, got " + std::to_string(w.clipSize));
  if (w.clipAmmo < 0 || w.clipAmmo > w.clipSize)
    error("clipAmmo must be 0..clipSize (" + std::to_string(w.clipSize) + "), got " +
          std::to_string(w.clipAmmo));
  if (w.reserveAmmoMax < 0)
    error("reserveAmmoMax must be 0 or more, got " + std::to_string(w.reserveAmmoMax));
  if (w.reserveAmmo < 0 || w.reserveAmmo > w.reserveAmmoMax)
    error("reserveAmmo must be 0..reserveAmmoMax (" + std::to_string(w.reserveAmmoMax) + "), got " +
          std::to_string(w.reserveAmmo));
  // Reload divides by this value, so 0 must not get through. Equal to clipSize it selects the
  // whole-clip reload.
  if (w.cartridgesPerReloadStep < 1 || w.cartridgesPerReloadStep > w.clipSize)
    error("cartridgesPerReloadStep must be 1..clipSize (" + std::to_string(w.clipSize) + "), got " +
          std::to_string(w.cartridgesPerReloadStep));
  if (w.damage < 0) error("damage must be 0 or more, got " + std::to_string(w.damage));
  // Written as a negated comparison so that a NaN, which fails every comparison, is reported too.
  // The other float checks of this form do the same.
  if (!(w.fireRate > 0))
    error("fireRate must be above 0 seconds between shots, got " + std::to_string(w.fireRate));
  if (w.raysPerShot < 1) error("raysPerShot must be 1 or more, got " + std::to_string(w.raysPerShot));
  if (!(w.spread >= 0 && w.spread <= 45))
    error("spread must be 0..45 degrees, got " + std::to_string(w.spread));
  if (!(w.aimFieldOfView == 0 || (w.aimFieldOfView >= 1 && w.aimFieldOfView <= 179)))
    error("aimFieldOfView must be 0 (keep the player's) or 1..179 degrees, got " +
          std::to_string(w.aimFieldOfView));
  if (!(w.range > 0)) error("range must be above 0, got " + std::to_string(w.range));
  if (!(w.bodyForce >= 0)) error("bodyForce must be 0 or more, got " + std::to_string(w.bodyForce));
  if (!(w.reloadTime >= 0))
    error("reloadTime must be 0 or more seconds, got " + std::to_string(w.reloadTime));
  if (!(w.meleeDamage >= 0)) error("meleeDamage must be 0 or more, got " + std::to_string(w.meleeDamage));
  if (!(w.meleeRange > 0)) error("meleeRange must be above 0, got " + std::to_string(w.meleeRange));
  if (!(w.meleeRate > 0)) error("meleeRate must be above 0 seconds, got " + std::to_string(w.meleeRate));
  // Checked for grenades only, so a gun may leave these fields at any value.
  if (w.isGrenade) {
    if (!(w.throwSpeed > 0)) error("throwSpeed must be above 0, got " + std::to_string(w.throwSpeed));
    if (!(w.fuseTime >= 0)) error("fuseTime must be 0 or more seconds, got " + std::to_string(w.fuseTime));
    if (!(w.blastRadius > 0)) error("blastRadius must be above 0, got " + std::to_string(w.blastRadius));
    if (!(w.blastForce >= 0)) error("blastForce must be 0 or more, got " + std::to_string(w.blastForce));
    if (!(w.grenadeRadius > 0))
      error("grenadeRadius must be above 0, got " + std::to_string(w.grenadeRadius));
    if (!(w.grenadeMass > 0)) error("grenadeMass must be above 0, got " + std::to_string(w.grenadeMass));
  }
}

void WeaponItem::Describe(Describer<WeaponItem>& d) {
  using W = WeaponItem;
  // Its own triggers, and the switch triggers its holder sets on the same controller through
  // weaponAnimControl: the weapon controller's contract with the game's weapon switching.
  d.SetsAnimatorParameters(std::vector<std::string>{"Fire", "Melee", "Neutral", "Reload", "SprintBack",
                                                    "IdleForward", "Switch", "SwitchReverse"});
  // These strings are the names under which the fields are described, separate from the C++
  // members: renaming a member does not rename its entry.
  d.Field("isCarried", &W::isCarried);
  d.Field("inSelectionCycle", &W::inSelectionCycle);
  d.Field("canBeDropped", &W::canBeDropped);
  d.Field("countsTowardTotal", &W::countsTowardTotal);
  d.Field("slotIndex", &W::slotIndex);
  d.Field("dropTemplate", &W::dropTemplate);
  d.Field("dropWouldDuplicate", &W::dropWouldDuplicate);
  d.Field("clipSize", &W::clipSize);
  d.Field("clipAmmo", &W::clipAmmo);
  d.Field("reserveAmmo", &W::reserveAmmo);
  d.Field("reserveAmmoMax", &W::reserveAmmoMax);
  d.Field("cartridgesPerReloadStep", &W::cartridgesPerReloadStep);
  d.Field("cartridgesReloaded", &W::cartridgesReloaded);
  d.Field("reloadTime", &W::reloadTime);
  d.Field("autoReload", &W::autoReload);
  d.Field("damage", &W::damage);
  d.Field("fireRate", &W::fireRate);
  d.Field("automatic", &W::automatic);
  d.Field("raysPerShot", &W::raysPerShot);
  d.Field("spread", &W::spread);
  d.Field("range", &W::range);
  d.Field("rayMask", &W::rayMask);
  d.Field("aimFieldOfView", &W::aimFieldOfView);
  d.Field("bodyForce", &W::bodyForce);
  d.Field("muzzleFlashPoint", &W::muzzleFlashPoint);
  d.Field("isMelee", &W::isMelee);
  d.Field("meleeDamage", &W::meleeDamage);
  d.Field("meleeRange", &W::meleeRange);
  d.Field("meleeRate", &W::meleeRate);
  d.Field("isGrenade", &W::isGrenade);
  d.Field("throwSpeed", &W::throwSpeed);
  d.Field("fuseTime", &W::fuseTime);
  d.Field("blastRadius", &W::blastRadius);
  d.Field("blastDamage", &W::blastDamage);
  d.Field("blastForce", &W::blastForce);
  d.Field("grenadeRadius", &W::grenadeRadius);
  d.Field("grenadeMass", &W::grenadeMass);
  d.Field("fireSound", &W::fireSound);
  d.Field("emptySound", &W::emptySound);
  d.Field("reloadSound", &W::reloadSound);
  d.Field("hasFlashlight", &W::hasFlashlight);
  d.Field("flashlightCone", &W::flashlightCone);
  d.Field("flashlightSpot", &W::flashlightSpot);
  d.Field("flashlightGlow", &W::flashlightGlow);
  d.Field("weaponAnimControl", &W::weaponAnimControl);
  d.Field("cameraAnimControl", &W::cameraAnimControl);
  d.Field("sprintAnimFlag", &W::sprintAnimFlag);
  d.Field("sprintFlag", &W::sprintFlag);
  d.Field("holdsVertically", &W::holdsVertically);
  d.Field("offhandThrowMode", &W::offhandThrowMode);
  d.Field("aimAnglesTarget", &W::aimAnglesTarget);
  // Run-time state that the weapon's own code keeps up to date, so it is exposed for reading only.
  d.ReadOnly("isFiring", &W::isFiring);
  d.ReadOnly("reloading", &W::reloading);
  d.ReadOnly("meleeActive", &W::meleeActive);
  d.ReadOnly("pulling", &W::pulling);
  d.ReadOnly("shotsFired", &W::shotsFired);
  d.ReadOnly("emptyClicks", &W::emptyClicks);
  // Operations called by name run without Update's checks on pace, pause and being held; only the
  // guards inside each method apply.
  d.Operation("PrepareWeapon", &W::PrepareWeapon);
  d.Operation("CancelPull", &W::CancelPull);
  d.Operation("StartReload", &W::StartReload);
  d.Operation("FireOneShot", &W::FireOneShot);
  d.Operation("MeleeStrike", &W::MeleeStrike);
  d.Operation("ThrowGrenade", &W::ThrowGrenade);
  d.Validate(&WeaponItem::Validate);
}

WF_REGISTER_COMPONENT(WeaponItem, Component)

}  // namespace wf
