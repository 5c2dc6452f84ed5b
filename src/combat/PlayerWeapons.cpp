// PlayerWeapons: start-up, the inventory operations, the switch routine, the per-frame pass and the
// drop.
//
// Sections: start-up, inventory, switching, grenades, the per-frame pass, dropping, after all updates,
// description and validation.
#include "combat/PlayerWeapons.h"

#include <algorithm>
#include <string>

#include "app/PreferenceManager.h"
#include "platform/anim/Animator.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/AimSights.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/PlayerMotor.h"
#include "platform/kit/WeaponItem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"

namespace wf {

// Counts from level load, unlike Now. SelectWeapon uses it to tell level start from play: up to 1
// second a switch is silent, and up to 2 seconds it has no put-away wait.
float PlayerWeapons::LevelTime() const {
  return world().time().timeSinceLevelLoad();
}

// The clock behind switchTime, sprintSwitchTime and grenDisplayTime. Update compares those stamps
// with this same value, so a stamp taken from LevelTime would break the locks.
float PlayerWeapons::Now() const {
  return static_cast<float>(world().time().time);
}

// Gives null for a slot out of range, an empty entry or a model without a WeaponItem. Callers pass
// unchecked numbers such as firstWeapon and test only the result.
WeaponItem* PlayerWeapons::WeaponInSlot(int slot) const {
  if (slot < 0 || slot >= WeaponSlotCount()) return nullptr;
  SceneObject* model = weaponOrder[slot].Get();
  return model ? model->GetComponent<WeaponItem>() : nullptr;
}

Animator* PlayerWeapons::AnimatorOfSlot(int slot) const {
  if (slot < 0 || slot >= WeaponSlotCount()) return nullptr;
  SceneObject* model = weaponOrder[slot].Get();
  return model ? model->GetComponent<Animator>() : nullptr;
}

// Picks the sprint triggers over the plain switch triggers in SelectWeapon. It reads isRunning and
// isCrawling; isSprinting is a separate flag that the input gate and the drop check use.
bool PlayerWeapons::Running() const {
  PlayerMotor* motor = PlayerMotorComponent.Get();
  return motor && (motor->isRunning || motor->isCrawling);
}

// --- Start-up ---------------------------------------------------------------------------------------

void PlayerWeapons::Start() {
  preferenceManager = FindObjectOfType<PreferenceManager>();

  myTransform = &transform();
  Camera* camera = Camera::main();
  PlayerCamera* playerCamera = camera ? camera->GetComponent<PlayerCamera>() : nullptr;
  SceneObject* player = playerCamera ? playerCamera->playerObject.Get() : nullptr;
  if (!player) {
    // Nothing to wire the weapons to: stand still rather than act on a player that is not there.
    Debug::Log("PlayerWeapons on '" + object().Path() +
               "': no main camera with a PlayerCamera whose playerObject is set; weapons disabled");
    SetEnabled(false);
    return;
  }
  mainCamTransform = &camera->transform();
  PlayerCameraComponent = playerCamera;
  playerObj = player;
  // Without a parent above the camera, cameraObj keeps whatever value it already had.
  if (Transform* parent = playerCamera->transform().parent()) cameraObj = &parent->object();

  InputComponent = player->GetComponent<PlayerInput>();
  PlayerMotorComponent = player->GetComponent<PlayerMotor>();
  PlayerAvatarComponent = player->GetComponent<PlayerAvatar>();
  AimSightsComponent = player->GetComponent<AimSights>();

  // Set before the first switch, because SelectWeapon treats CurrentWeaponItem as the weapon being
  // put away.
  CurrentWeaponItem = WeaponInSlot(firstWeapon);
  WeaponItem* backup = WeaponInSlot(backupWeapon);

  // Gathered from the child hierarchy rather than from weaponOrder, so GiveAllWeaponsAndAmmo also
  // reaches items that have no slot.
  weaponItems.clear();
  for (WeaponItem* item : object().GetComponentsInChildren<WeaponItem>(true))
    weaponItems.emplace_back(item);

  // The position in this list matters: entry 1 is the weapon audio that Update pauses and
  // DropWeapon stops. The list is filled before the switch source is added, so that source cannot
  // end up in it.
  aSources.clear();
  for (AudioSource* source : GetComponents<AudioSource>())
    aSources.emplace_back(source);
  // The change sound gets a source of its own on the player, so setting its clip does not disturb
  // the weapon audio.
  auto& switchSource = player->AddComponent<AudioSource>();
  switchSource.spatialBlend = 0;
  switchSource.playOnAwake = false;
  aSource = switchSource;

  if (PlayerAvatar* avatar = PlayerAvatarComponent.Get())
    avatar->pickupByTrigger = detectWeaponByEnteringTrigger;

  // Must run before anything reads slotIndex: the grenade slot just below and the re-centring in
  // Update both depend on it. A model listed in two slots keeps the higher number.
  for (int i = 0; i < WeaponSlotCount(); ++i)
    if (WeaponItem* item = WeaponInSlot(i)) item->slotIndex = i;

  currentGrenade = 0;
  // With an empty grenadeOrder there is no grenade item, and grenadeWeapon keeps its configured
  // value.
  SceneObject* firstGrenade = grenadeOrder.empty() ? nullptr : grenadeOrder[0].Get();
  GrenadeWeaponItem = firstGrenade ? firstGrenade->GetComponent<WeaponItem>() : nullptr;
  if (WeaponItem* grenade = GrenadeWeaponItem.Get()) grenadeWeapon = grenade->slotIndex;

  // At level start this switch neither waits nor plays a sound: the weapon is in hand right away.
  WeaponItem* first = WeaponInSlot(firstWeapon);
  // Falls back to slot 0 if the first weapon is not carried, since SelectWeapon would refuse it.
  // Slot 0 is exempt from the carried test.
  StartSelectWeapon(first && first->isCarried ? firstWeapon : 0, false, false);

  if (backup) {
    // The backup stays out of the count, so totalWeapons == 0 can mean "nothing left but the
    // backup", which DropWeapon relies on. Both flags are set before the count is taken.
    backup->canBeDropped = false;
    backup->countsTowardTotal = false;
  }
  UpdateTotalWeapons();

  // A sun set beforehand is kept. Otherwise the first active directional light found is used, and
  // with none the reference stays empty.
  if (!sunLightObj)
    for (Light* light : FindObjectsOfType<Light>())
      if (light->type == LightType::Directional && light->object().activeInHierarchy()) {
        sunLightObj = &light->transform();
        break;
      }

  // 0 stands for no choice: GiveSpecificWeapon ignores any index below 1, so without a
  // PreferenceManager nothing is given.
  int chosen = 0;
  if (PreferenceManager* prefs = preferenceManager.Get())
    chosen = prefs->GetPref(prefs->selectedWeaponString);
  GiveSpecificWeapon(chosen);
}

// --- Inventory --------------------------------------------------------------------------------------

void PlayerWeapons::UpdateTotalWeapons() {
  // Recounted from zero each time, so calling it again is harmless. Slot 0, the empty hands, is
  // left out. With the backup and two ordinary guns carried, the result is 2.
  totalWeapons = 0;
  for (int i = 1; i < WeaponSlotCount(); ++i)
    if (WeaponItem* item = WeaponInSlot(i); item && item->isCarried && item->countsTowardTotal)
      ++totalWeapons;
}

// Slot 0 and numbers past the last slot are ignored. The reserve is set to its maximum, not added
// to, so giving the same weapon twice does not stack ammunition.
void PlayerWeapons::GiveSpecificWeapon(int _index) {
  if (_index < 1 || _index >= WeaponSlotCount()) return;
  if (WeaponItem* item = WeaponInSlot(_index)) {
    item->isCarried = true;
    item->reserveAmmo = item->reserveAmmoMax;
  }
}

void PlayerWeapons::GiveAllWeaponsAndAmmo() {
  for (const Ref<WeaponItem>& entry : weaponItems)
    if (WeaponItem* item = entry.Get()) {
      item->isCarried = true;
      item->reserveAmmo = item->reserveAmmoMax;
    }
}

// --- Switching --------------------------------------------------------------------------------------

void PlayerWeapons::StartSelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
  // The routine's first step runs before this call returns, up to its wait or its refusal.
  // StartOffhandThrow depends on that when it reads lastSwitchRefused_ straight afterwards.
  StartRoutine(SelectWeapon(index, isOffhandThrow, endOffhandThrow), "SelectWeapon");
}

// Works in two steps with a wait between them. The first checks the request and puts the old
// weapon's state in order; the second activates the new model and hides the rest. currentWeapon
// changes only in the second, so during the wait the old slot still counts as current. In the
// first 2 seconds of a level there is no wait and both steps run in one go.
Routine PlayerWeapons::SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) {
  // First step: put the old weapon away.
  Camera* camera = Camera::main();
  CameraAnimComponent = camera ? camera->GetComponent<Animator>() : nullptr;
  WeaponObjAnimComponent = AnimatorOfSlot(currentWeapon);
  // Cleared before the refusal test, so a drop's request for a next weapon ends with the next
  // switch attempt, even a refused one.
  dropWeapon = false;

  WeaponItem* target = WeaponInSlot(index);
  PlayerMotor* motor = PlayerMotorComponent.Get();
  // Slot 0 may be chosen without being carried, but it still needs a WeaponItem. An item outside
  // the selection cycle comes to hand only with isOffhandThrow. A running grenade pull refuses
  // every switch, so whoever raises pullGrenadeState must start the grenade switch first.
  bool refused = !target || (!target->isCarried && index != 0) ||
                 (!target->inSelectionCycle && !isOffhandThrow) || (motor && motor->weaponHidden) ||
                 pullGrenadeState;
  // Stored before the early return, so the caller learns of a refusal as well as of a start.
  lastSwitchRefused_ = refused;
  if (refused) {
    ++switchesRefused;
    co_return;
  }
  ++switchesStarted;

  // Once another slot is chosen, the empty hands stop being carried. Qualifies then passes over
  // slot 0 when cycling, while a direct request for slot 0 still succeeds.
  if (index != 0)
    if (WeaponItem* hands = WeaponInSlot(0)) hands->isCarried = false;
  if (PlayerAvatar* avatar = PlayerAvatarComponent.Get()) avatar->isZoomed = false;

  AimSights* sights = AimSightsComponent.Get();
  if (WeaponItem* old = CurrentWeaponItem.Get()) {
    if (old->hasFlashlight) {
      if (MeshRenderer* cone = old->flashlightCone.Get()) cone->SetEnabled(false);
      if (Light* spot = old->flashlightSpot.Get()) spot->SetEnabled(false);
      if (Light* glow = old->flashlightGlow.Get()) glow->SetEnabled(false);
    }
    // Applies to weapons that load only part of the clip per step. With a clip of 8 and a step of
    // 1, a broken-off reload gets its animator reset and its running count cleared; with a clip of
    // 30 and a step of 30 there is no partial count to undo.
    if (old->clipSize != old->cartridgesPerReloadStep && sights && sights->reloadInProgress) {
      if (Animator* anim = old->weaponAnimControl.Get()) anim->SetTrigger("Neutral");
      old->cartridgesReloaded = 0;
    }
    if (sights) sights->reloadInProgress = false;
    // Stopped on the outgoing item itself, so its reload does not carry on after the weapon is put
    // away.
    old->StopRoutine("Reload");
  } else if (sights) {
    sights->reloadInProgress = false;
  }

  // Starts the switch lock. Update derives switching from this stamp, and the input gate stays
  // shut while it holds.
  switchTime = Now();
  if (LevelTime() > 1.0f) {
    // Grenade switches are silent. SelectGrenade and StartOffhandThrow therefore raise their flags
    // before they start the switch.
    if (!offhandThrowActive && !displayingGrenade)
      if (AudioSource* source = aSource.Get()) {
        source->clip = changesnd;
        source->volume = 1;
        source->Play();
      }
    if (Animator* cameraAnim = CameraAnimComponent.Get()) {
      cameraAnim->speed = 1;
      cameraAnim->SetTrigger("CamSwitch");
    }
  }

  // Only a model that is still active gets the put-away trigger.
  if (Animator* oldAnim = WeaponObjAnimComponent.Get(); oldAnim && oldAnim->object().activeSelf()) {
    if (Running()) {
      oldAnim->SetTrigger("SprintBack");
      if (WeaponItem* old = CurrentWeaponItem.Get()) old->sprintAnimFlag = true;
    } else {
      oldAnim->SetTrigger("Switch");
    }
  }

  if (LevelTime() > 2.0f) {
    WeaponItem* old = CurrentWeaponItem.Get();
    // The deeper dip of -1.2 is for a weapon held vertically, except when making way for an
    // offhand throw; everything else dips by -0.4. The second step sets it back to 0.
    if (sights) sights->switchDip = old && old->holdsVertically && !isOffhandThrow ? -1.2f : -0.4f;
    Wait putAway{kPutAwayWait};
    co_await putAway;
    // Fetched again because the component may have gone away during the wait, and the raw pointer
    // from before would not show it.
    sights = AimSightsComponent.Get();
  }

  // Second step: bring the new weapon in, put every other model away.
  for (int i = 0; i < WeaponSlotCount(); ++i) {
    SceneObject* model = weaponOrder[i].Get();
    // This field serves as the loop's working value and is rewritten for each slot.
    CurWeaponObjAnimComponent = AnimatorOfSlot(i);
    if (!model) continue;
    if (i == index) {
      WeaponItem* item = WeaponInSlot(i);
      // Sights, avatar and camera are all pointed at the new model here, so that none of them
      // still refers to the weapon being hidden. This and the activation come before
      // PrepareWeapon.
      if (sights) {
        sights->gunTransform = &model->transform();
        sights->gunObject = model;
        sights->weaponItem = item;
      }
      if (PlayerAvatar* avatar = PlayerAvatarComponent.Get()) avatar->weaponItem = item;
      if (PlayerCamera* view = PlayerCameraComponent.Get()) view->gunObject = model;
      CurrentWeaponItem = item;
      model->SetActive(true);
      if (endOffhandThrow) {
        item->offhandThrowMode = true;
        switchTime = Now() - 0.5f;  // the switch lock ends half a second sooner
      }
      item->PrepareWeapon();
      // From here on the new slot is the current one for cycling, slot keys and drops.
      currentWeapon = index;
      Vec3 local = model->transform().localPosition();
      // Doubles the height's distance from 0.3 before the raise animation: a local y of 0.1
      // becomes 0.1 + (0.1 - 0.3) = -0.1, while 0.3 stays where it is.
      model->transform().SetLocalPosition(Vec3(local.x, local.y + (local.y - 0.3f), local.z));
      Animator* anim = CurWeaponObjAnimComponent.Get();
      // The same 2-second limit as for the wait. Before it there was no put-away to reverse, so
      // the weapon goes straight to its idle pose.
      if (LevelTime() > 2.0f) {
        if (sights) sights->switchDip = 0;
        if (Running()) {
          if (anim) anim->SetTrigger("SprintBack");
          item->sprintAnimFlag = true;
        } else if (anim) {
          anim->SetTrigger("SwitchReverse");
        }
      } else if (anim) {
        anim->SetTrigger("IdleForward");
      }
    } else {
      // Hidden models are brought to this object's position, which LateUpdate keeps at the camera.
      if (myTransform) model->transform().SetPosition(myTransform->position());
      if (model->activeSelf()) {
        // The trigger has to be set while the model is still active, so this comes before
        // SetActive(false).
        if (Animator* anim = CurWeaponObjAnimComponent.Get()) anim->SetTrigger("SprintBack");
        if (WeaponItem* held = CurrentWeaponItem.Get()) held->sprintAnimFlag = true;
      }
      if (WeaponItem* item = WeaponInSlot(i)) item->sprintFlag = true;
      model->SetActive(false);
    }
  }
}

// --- Grenades ---------------------------------------------------------------------------------------

Routine PlayerWeapons::DisplayGrenadeSwitch() {
  // Shows the chosen grenade for a second, then returns to the earlier weapon. The second counts
  // from the start of the switch, so it includes the put-away wait. The return slot is read after
  // the wait, not when the routine starts.
  Wait shown{1.0f};
  co_await shown;
  StartSelectWeapon(prevWepToGrenIndex, false, true);
}

// Moves the choice on by at most one type, then shows the chosen one briefly if there is any left
// to throw.
void PlayerWeapons::SelectGrenade() {
  int last = static_cast<int>(grenadeOrder.size()) - 1;
  auto usable = [&](int position) {
    SceneObject* model = grenadeOrder[position].Get();
    WeaponItem* item = model ? model->GetComponent<WeaponItem>() : nullptr;
    return item && item->isCarried && item->reserveAmmo >= 1;
  };
  // A type that cannot be used is not stepped over: the choice stays where it is.
  int next = currentGrenade + 1;
  // Past the end the choice wraps to the first type. With three types and currentGrenade 2, next
  // is 3, so type 0 is tried. With a single type the choice stays at 0 and is simply shown again.
  if (next > last) {
    if (last >= 0 && usable(0)) currentGrenade = 0;
  } else if (usable(next)) {
    currentGrenade = next;
  }
  // With an empty grenadeOrder last is -1, so this returns before the list is indexed.
  if (currentGrenade < 0 || currentGrenade > last) return;
  SceneObject* model = grenadeOrder[currentGrenade].Get();
  GrenadeWeaponItem = model ? model->GetComponent<WeaponItem>() : nullptr;
  WeaponItem* grenade = GrenadeWeaponItem.Get();
  if (grenade && grenade->isCarried && grenade->reserveAmmo > 0) {
    grenadeWeapon = grenade->slotIndex;
    // The way back is noted before the switch starts, because the switch overwrites currentWeapon.
    // displayingGrenade is also raised first, which keeps the change sound quiet.
    prevWepToGrenIndex = currentWeapon;
    displayingGrenade = true;
    grenDisplayTime = Now();
    StartSelectWeapon(grenadeWeapon, true, false);
    StartRoutine(DisplayGrenadeSwitch(), "DisplayGrenadeSwitch");
  }
}

void PlayerWeapons::StartOffhandThrow() {
  if (WeaponItem* held = CurrentWeaponItem.Get()) held->CancelPull(false);
  // Raised ahead of the switch to mute the change sound, and taken back below if the switch is
  // refused.
  offhandThrowActive = true;
  prevWepToGrenIndex = currentWeapon;
  // The switch comes first, so it is not refused by the pull it starts.
  StartSelectWeapon(grenadeWeapon, true, false);
  if (lastSwitchRefused_) {
    // No grenade came to hand (not carried, weapon hidden): pulling now would refuse every later
    // switch with nothing to throw that could end it.
    offhandThrowActive = false;
    return;
  }
  // From here SelectWeapon refuses every request until OffhandGrenadeThrown or CancelOffhandThrow
  // lowers this flag.
  pullGrenadeState = true;
  grenadeThrownState = false;
}

void PlayerWeapons::OffhandGrenadeThrown() {
  // The grenade has left the hand: the pull is over, so the throw return is not refused by it.
  ++offhandThrows;
  pullGrenadeState = false;
  // Does not switch by itself: Update sees this flag in its next pass, starts the return to the
  // earlier weapon and clears it.
  grenadeThrownState = true;
}

// Ends the pull without starting a return switch. Clearing grenadeThrownState also withdraws a
// return that Update has not yet begun.
void PlayerWeapons::CancelOffhandThrow() {
  pullGrenadeState = false;
  offhandThrowActive = false;
  grenadeThrownState = false;
}

// --- The per-frame pass -----------------------------------------------------------------------------

bool PlayerWeapons::InputGateOpen() const {
  PlayerMotor* motor = PlayerMotorComponent.Get();
  PlayerInput* input = InputComponent.Get();
  PlayerAvatar* avatar = PlayerAvatarComponent.Get();
  WeaponItem* held = CurrentWeaponItem.Get();
  // Each test closes the gate on its own. A missing motor, input, avatar or weapon skips its test
  // rather than closing the gate.
  if (LevelTime() <= kInputDelay) return false;
  if (world().time().timeScale <= 0) return false;
  if (motor && !motor->onGround && motor->isSprinting) return false;
  // Update refreshes switching at its end, so this is the value left by the previous frame.
  if (switching) return false;
  if (input && input->viewToggleHeld) return false;
  // Firing closes the gate only for a living player. Without the exception, a player who dies
  // while firing would not reach the death drop behind the gate.
  if (held && held->isFiring && !(avatar && avatar->lifePoints < 1)) return false;
  if (motor && motor->isHoldingObject) return false;
  return true;
}

// The current slot never qualifies, so a search that covers the whole range cannot pick the weapon
// already in hand.
bool PlayerWeapons::Qualifies(int slot, bool passOverBackup) const {
  WeaponItem* item = WeaponInSlot(slot);
  if (!item || !item->isCarried || !item->inSelectionCycle || slot == currentWeapon) return false;
  return !(passOverBackup && slot == backupWeapon);
}

// Turns wheel, keys and pad into one step through the carried weapons. Previous wins if both
// directions are asked for in a frame. While the camera orbits only the wheel is ignored. A drop
// counts as a request for the next weapon as long as counted weapons remain.
void PlayerWeapons::CycleWeapons() {
  PlayerInput* input = InputComponent.Get();
  PlayerCamera* view = PlayerCameraComponent.Get();
  bool orbiting = view && view->isOrbiting;
  int last = WeaponSlotCount() - 1;
  bool previous =
      input && ((input->wheelDelta < 0 && !orbiting) || input->previousPressed || input->padLeftPressed);
  bool next =
      (input && ((input->wheelDelta > 0 && !orbiting) || input->nextPressed || input->padRightPressed)) ||
      (dropWeapon && totalWeapons != 0);
  auto search = [&](int from, int to, int step, bool passOverBackup) {
    // The sign of step decides which end test applies, so one loop serves both directions. -1
    // means that no slot qualified.
    for (int slot = from; step > 0 ? slot <= to : slot >= to; slot += step)
      if (Qualifies(slot, passOverBackup)) return slot;
    return -1;
  };
  int found = -1;
  if (previous) {
    if (currentWeapon == 0) {
      found = search(last, 0, -1, false);
    } else {
      // Searches down from the current slot, then once more from the top. With last = 4 and slot 2
      // in hand, the order is 1, 0, then 4, 3 and onwards down.
      found = search(currentWeapon - 1, 0, -1, false);
      if (found < 0) found = search(last, 0, -1, false);
    }
  } else if (next) {
    // The wrap-around stops short of the last slot.
    if (currentWeapon < last) {
      // After a drop the backup is passed over, since another counted weapon is still carried.
      // With last = 4 and slot 2 in hand, slots 3 and 4 are tried first, then 0 to 3.
      found = search(currentWeapon + 1, last, 1, dropWeapon);
      if (found < 0) found = search(0, last - 1, 1, dropWeapon);
    } else {
      found = search(0, last - 1, 1, dropWeapon);
    }
  }
  // If nothing qualifies no switch starts and dropWeapon stays raised, so the search is repeated
  // in the next frame that gets this far.
  if (found >= 0) Select(found);
}

// The holster key goes before the number keys, and of several number keys the lowest wins. Keys
// beyond the last slot are skipped: with 6 slots only 1 to 5 count. Whether the weapon is carried
// is left to SelectWeapon, which refuses it if not.
void PlayerWeapons::SlotKeys() {
  PlayerInput* input = InputComponent.Get();
  if (!input) return;
  int given = -1;
  if (input->holsterPressed) {
    given = 0;
  } else {
    for (int n = 1; n <= 9; ++n)
      if (input->slotKeyPressed[n] && n <= WeaponSlotCount() - 1) {
        given = n;
        break;
      }
  }
  if (given >= 0 && given != currentWeapon) Select(given);
}

void PlayerWeapons::Update() {
  PlayerInput* input = InputComponent.Get();
  PlayerMotor* motor = PlayerMotorComponent.Get();
  PlayerAvatar* avatar = PlayerAvatarComponent.Get();
  // Refreshed first, so that everything below reads this frame's input.
  if (input) input->Refresh();

  // Breaking into a sprint swings the weapon into its sprint pose: no drop, cycling or slot key while
  // it does.
  bool sprinting = motor && motor->isSprinting;
  // Stamped only on the frame in which the sprint begins. Stamping it throughout the sprint would
  // keep sprintSwitching raised for as long as the sprint lasts.
  if (sprinting && !wasSprinting_) sprintSwitchTime = Now();
  wasSprinting_ = sprinting;

  // 1. Re-centre after the view changed under the weapon.
  if (cameraToggleState) {
    if (WeaponItem* held = CurrentWeaponItem.Get()) {
      // Selects the slot already in hand. SelectWeapon does not turn that away, so the weapon goes
      // through the full switch and is set up again.
      Select(held->slotIndex);
      // Read anew for the held slot, because SelectWeapon reuses this field while looping over all
      // slots.
      CurWeaponObjAnimComponent = AnimatorOfSlot(held->slotIndex);
      if (Animator* anim = CurWeaponObjAnimComponent.Get()) anim->SetTrigger("IdleForward");
      held->aimAnglesTarget = Vec3(0);
      if (PlayerCamera* view = PlayerCameraComponent.Get()) view->animAngles = Vec3(0);
      if (held->cartridgesPerReloadStep <= 1 && held->slotIndex != 0)
        if (Animator* anim = held->weaponAnimControl.Get()) anim->SetTrigger("Neutral");
      if (Animator* cameraAnim = held->cameraAnimControl.Get()) {
        cameraAnim->speed = 1;
        cameraAnim->SetTrigger("CamIdle");
      }
    }
    // Cleared even with no weapon in hand, so each request is handled once.
    cameraToggleState = false;
  }

  // 2. Throw return: the routine's first step runs before the flags are cleared.
  if (grenadeThrownState) {
    // offhandThrowActive is still raised during the first step, which keeps the return switch
    // silent. The pull was already lowered by OffhandGrenadeThrown; otherwise this switch would be
    // refused.
    StartSelectWeapon(prevWepToGrenIndex, false, true);
    offhandThrowActive = false;
    pullGrenadeState = false;
    grenadeThrownState = false;
  }

  // 3. The input gate, 4 to 7 behind it.
  if (InputGateOpen()) {
    if (input && input->grenadeSelectPressed && !displayingGrenade) SelectGrenade();
    WeaponItem* grenade = GrenadeWeaponItem.Get();
    PlayerCamera* view = PlayerCameraComponent.Get();
    // An offhand throw needs a grenade in reserve that is not already the weapon in hand, and no
    // display or pull under way. Holding the key therefore does not start a second throw on top of
    // the first.
    if (currentWeapon != grenadeWeapon && grenade && grenade->reserveAmmo > 0 && !displayingGrenade &&
        input && input->throwHeld && !pullGrenadeState && !(view && view->isOrbiting))
      StartOffhandThrow();

    if (!sprintSwitching) {
      WeaponItem* held = CurrentWeaponItem.Get();
      // Empty hands cannot be dropped, and the backup is protected by canBeDropped until death
      // lifts that.
      if (input && (input->dropPressed || input->padDownPressed) && currentWeapon != 0 && !pullGrenadeState &&
          !(motor && motor->isSprinting) && held && held->canBeDropped && !held->dropWouldDuplicate)
        DropWeapon(currentWeapon);
      // Read again because the drop may already have changed the weapon: in the first 2 seconds of
      // a level a switch completes within the call.
      held = CurrentWeaponItem.Get();
      if (avatar && avatar->lifePoints < 1 && !deadDropped) {
        if (held) {
          held->canBeDropped = true;
          if (Transform* muzzle = held->muzzleFlashPoint.Get())
            if (auto* flash = muzzle->object().GetComponent<MeshRenderer>()) flash->SetEnabled(false);
        }
        // Raised before the drop, which reads it to choose the weaker impulse and to end with
        // empty hands. It also keeps the death drop from happening twice.
        deadDropped = true;
        DropWeapon(currentWeapon);
      }
      // Comes after the drops, so a dropWeapon request raised above is answered in the same frame.
      CycleWeapons();
      SlotKeys();
    }
  }

  // 8. Timers.
  float now = Now();
  // Worked out after the input steps, so a switch begun in this frame shuts the gate from the next
  // frame on.
  switching = switchTime + kSwitchLock > now;
  if (grenDisplayTime + kGrenadeDisplay < now) displayingGrenade = false;
  sprintSwitching = sprintSwitchTime + kSprintSwitchLock > now;

  // 9. The weapon audio pauses with the game.
  if (aSources.size() > 1)
    if (AudioSource* weaponAudio = aSources[1].Get()) {
      float scale = world().time().timeScale;
      // audioPaused records that the pause was made here. A source that was silent when the game
      // paused is therefore not started when time runs again.
      if (scale > 0 && audioPaused) {
        weaponAudio->Play();
        audioPaused = false;
      } else if (scale <= 0 && !audioPaused && weaponAudio->isPlaying()) {
        weaponAudio->Pause();
        audioPaused = true;
      }
    }
}

// --- Dropping ---------------------------------------------------------------------------------------

void PlayerWeapons::DropWeapon(int weapon) {
  WeaponItem* item = WeaponInSlot(weapon);
  // A slot that is not carried ends the drop here: no object, no count, no switch.
  if (!item || !item->isCarried) return;
  // Cleared before the recount and any new selection, so neither still includes the dropped
  // weapon.
  item->isCarried = false;
  ++weaponsDropped;
  if (aSources.size() > 1)
    if (AudioSource* weaponAudio = aSources[1].Get()) weaponAudio->Stop();

  PlayerMotor* motor = PlayerMotorComponent.Get();
  float forward = motor ? motor->forwardInput : 0.0f;
  float impulse;
  if (!deadDropped)
    impulse = forward > 0 ? 8.0f : forward < 0 ? 2.0f : 4.0f;
  else
    impulse = forward > 0 ? 4.0f : 2.0f;

  // The active slot decides, not the dropped one.
  if (currentWeapon != 0 && (currentWeapon != backupWeapon || deadDropped)) dropWeapon = true;
  UpdateTotalWeapons();

  SceneObject* player = playerObj.Get();
  // Without a template or a player the weapon still leaves the inventory, but no object appears in
  // the world.
  if (item->dropTemplate && player) {
    PlayerCamera* view = PlayerCameraComponent.Get();
    Transform* camera = mainCamTransform.Get();
    // In first person the weapon starts from the camera; in third person, or without a camera,
    // from the player's position. It then appears a quarter unit ahead and a quarter unit lower.
    Vec3 base =
        (view && view->thirdPersonView) || !camera ? player->transform().position() : camera->position();
    Vec3 ahead = player->transform().Forward();
    Vec3 spawn = base + ahead * 0.25f - Vectors::up * 0.25f;
    Quat rotation = camera ? camera->rotation() : player->transform().rotation();
    SceneObject& dropped = Instantiate(*item->dropTemplate, spawn, rotation);
    if (Rigidbody* body = dropped.GetComponent<Rigidbody>()) {
      body->AddForce(ahead * impulse, ForceMode::Impulse);
      // The two spin signs are drawn separately, so a dropped weapon can tumble in four different
      // ways.
      float spinUp = Random::value() > 0.5f ? kDropSpin : -kDropSpin;
      body->AddRelativeTorque(Vec3(0, spinUp, 0), ForceMode::Impulse);
      float spinRight = Random::value() > 0.5f ? kDropSpin : -kDropSpin;
      body->AddRelativeTorque(Vec3(spinRight, 0, 0), ForceMode::Impulse);
    }
  }

  PlayerAvatar* avatar = PlayerAvatarComponent.Get();
  if (deadDropped) {
    Select(0);
  } else if (totalWeapons == 0 && currentWeapon != 0 && currentWeapon != backupWeapon) {
    // Reached when the last counted weapon is gone. The backup comes to hand if it is carried and
    // the player has more than 1 life point, otherwise the empty hands. If counted weapons remain
    // nothing is selected here; dropWeapon makes CycleWeapons find the next one.
    WeaponItem* backup = WeaponInSlot(backupWeapon);
    Select(backup && backup->isCarried && avatar && avatar->lifePoints > 1 ? backupWeapon : 0);
  }
}

// --- After all updates ------------------------------------------------------------------------------

void PlayerWeapons::LateUpdate() {
  // Follows the camera after the frame's updates and before the pickup search, which takes its
  // centre from this position.
  if (Transform* camera = mainCamTransform.Get()) transform().SetPosition(camera->position());
  PickupWeaponByEnteringTrigger();
}

void PlayerWeapons::PickupWeaponByEnteringTrigger() {
  PlayerInput* input = InputComponent.Get();
  PlayerAvatar* avatar = PlayerAvatarComponent.Get();
  // With autoPickupWhenTrigger the search runs every frame; otherwise only in a frame in which the
  // use key is pressed.
  if (!avatar || !(autoPickupWhenTrigger || (input && input->usePressed))) return;
  Vec3 centre = transform().position() + positionOffset;
  // In the order the query returns them; one item a frame.
  for (Collider* collider : Physics::OverlapSphere(centre, detectionRadius, detectableLayers.value))
    if (collider->object().tag() == "Usable") {
      // The avatar does the actual pickup. Returning at once keeps several items within reach from
      // being taken together.
      avatar->PickUpFromCollider(*collider);
      return;
    }
}

// --- Description and validation ---------------------------------------------------------------------

void PlayerWeapons::Validate(const PlayerWeapons& w, LoadContext& ctx) {
  // Checks one model list. The location objects are kept in named locals so that they last for the
  // block in which errors are reported.
  auto entries = [&](const char* field, const std::vector<Ref<SceneObject>>& list) {
    auto at = ctx.At(field);
    if (list.empty()) {
      ctx.Error(std::string("PlayerWeapons ") + field +
                " is empty: list the weapon models (slot 0 is empty hands)");
      return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
      auto item = ctx.At(i);
      SceneObject* model = list[i].Get();
      if (!model)
        ctx.Error(std::string("PlayerWeapons ") + field + " entry names no object");
      else if (!model->GetComponent<WeaponItem>())
        ctx.Error(std::string("PlayerWeapons ") + field + " entry '" + model->Path() +
                  "' carries no WeaponItem");
    }
  };
  entries("weaponOrder", w.weaponOrder);
  entries("grenadeOrder", w.grenadeOrder);
  // A grenade needs a weapon slot too: it comes to hand through SelectWeapon, and its slotIndex is
  // assigned only from weaponOrder. Empty entries are skipped because the check above has already
  // reported them.
  for (size_t i = 0; i < w.grenadeOrder.size(); ++i) {
    const Ref<SceneObject>& grenade = w.grenadeOrder[i];
    if (grenade && std::find(w.weaponOrder.begin(), w.weaponOrder.end(), grenade) == w.weaponOrder.end()) {
      auto at = ctx.At("grenadeOrder");
      auto item = ctx.At(i);
      ctx.Error("PlayerWeapons grenadeOrder entry '" + grenade->Path() + "' has no slot in weaponOrder");
    }
  }
  int slots = static_cast<int>(w.weaponOrder.size());
  // Both are indices into weaponOrder, so with 6 slots the accepted values are 0 to 5.
  for (auto [field, value] :
       {std::pair{"firstWeapon", w.firstWeapon}, std::pair{"backupWeapon", w.backupWeapon}})
    if (value < 0 || value >= slots) {
      auto at = ctx.At(field);
      ctx.Error(std::string("PlayerWeapons ") + field + " must be a slot of weaponOrder, 0.." +
                std::to_string(slots - 1) + ", got " + std::to_string(value));
    }
  // Two are needed because the weapon audio is taken by position, as entry 1 of aSources.
  size_t sources = w.object().GetComponents<AudioSource>().size();
  if (sources < 2)
    ctx.Error("PlayerWeapons needs two AudioSources on its own object '" + w.object().Path() +
              "' (the second is the weapon audio), found " + std::to_string(sources));
  // Written as a negated comparison so that NaN is rejected too; a test for <= 0 would let it
  // pass.
  if (!(w.detectionRadius > 0)) {
    auto at = ctx.At("detectionRadius");
    ctx.Error("PlayerWeapons detectionRadius must be above 0 metres, got " +
              std::to_string(w.detectionRadius));
  }
}

// The trigger names listed here repeat the strings that SelectWeapon and Update pass to
// SetTrigger, so a trigger added or renamed there has to be changed here as well.
void PlayerWeapons::Describe(Describer<PlayerWeapons>& d) {
  using P = PlayerWeapons;
  // The triggers the switch sets on the weapon models' and the camera's controllers.
  d.SetsAnimatorParameters(std::vector<std::string>{"Neutral", "CamSwitch", "CamIdle", "Switch",
                                                    "SwitchReverse", "SprintBack", "IdleForward"});
  d.Field("detectWeaponByEnteringTrigger", &P::detectWeaponByEnteringTrigger);
  d.Field("autoPickupWhenTrigger", &P::autoPickupWhenTrigger);
  d.Field("detectionRadius", &P::detectionRadius);
  d.Field("positionOffset", &P::positionOffset);
  d.Field("detectableLayers", &P::detectableLayers);
  d.Field("playerObj", &P::playerObj);
  d.Field("cameraObj", &P::cameraObj);
  d.ReadOnly("InputComponent", &P::InputComponent);
  d.ReadOnly("PlayerMotorComponent", &P::PlayerMotorComponent);
  d.Field("PlayerAvatarComponent", &P::PlayerAvatarComponent);
  d.Field("CurrentWeaponItem", &P::CurrentWeaponItem);
  d.ReadOnly("AimSightsComponent", &P::AimSightsComponent);
  d.Field("PlayerCameraComponent", &P::PlayerCameraComponent);
  d.ReadOnly("WeaponObjAnimComponent", &P::WeaponObjAnimComponent);
  d.Field("CurWeaponObjAnimComponent", &P::CurWeaponObjAnimComponent);
  d.ReadOnly("CameraAnimComponent", &P::CameraAnimComponent);
  d.Field("firstWeapon", &P::firstWeapon);
  d.Field("maxWeapons", &P::maxWeapons);
  d.Field("backupWeapon", &P::backupWeapon);
  d.Field("grenadeWeapon", &P::grenadeWeapon);
  d.Field("totalWeapons", &P::totalWeapons);
  d.Field("currentWeapon", &P::currentWeapon);
  d.Field("currentGrenade", &P::currentGrenade);
  d.Field("weaponOrder", &P::weaponOrder);
  d.ReadOnly("weaponItems", &P::weaponItems);
  d.Field("grenadeOrder", &P::grenadeOrder);
  d.ReadOnly("myTransform", &P::myTransform);
  d.ReadOnly("mainCamTransform", &P::mainCamTransform);
  d.Field("waterMuzzleFlashColor", &P::waterMuzzleFlashColor);
  d.Field("switchTime", &P::switchTime);
  d.Field("sprintSwitchTime", &P::sprintSwitchTime);
  d.Field("switching", &P::switching);
  d.Field("displayingGrenade", &P::displayingGrenade);
  d.ReadOnly("grenDisplayTime", &P::grenDisplayTime);
  d.ReadOnly("sprintSwitching", &P::sprintSwitching);
  d.Field("cameraToggleState", &P::cameraToggleState);
  d.Field("cameraToggleTime", &P::cameraToggleTime);
  d.ReadOnly("dropWeapon", &P::dropWeapon);
  d.ReadOnly("deadDropped", &P::deadDropped);
  d.Field("changesnd", &P::changesnd);
  d.ReadOnly("audioPaused", &P::audioPaused);
  d.ReadOnly("aSources", &P::aSources);
  d.ReadOnly("aSource", &P::aSource);
  d.Field("sunLightObj", &P::sunLightObj);
  d.Field("shadeColor", &P::shadeColor);
  d.ReadOnly("prevWepToGrenIndex", &P::prevWepToGrenIndex);
  d.Field("pullGrenadeState", &P::pullGrenadeState);
  d.Field("grenadeThrownState", &P::grenadeThrownState);
  d.Field("offhandThrowActive", &P::offhandThrowActive);
  d.ReadOnly("GrenadeWeaponItem", &P::GrenadeWeaponItem);
  d.Field("shellParentTime", &P::shellParentTime);
  d.Field("shellDzParentTime", &P::shellDzParentTime);
  d.Field("shellBtParentTime", &P::shellBtParentTime);
  d.ReadOnly("preferenceManager", &P::preferenceManager);
  d.ReadOnly("switchesStarted", &P::switchesStarted);
  d.ReadOnly("switchesRefused", &P::switchesRefused);
  d.ReadOnly("offhandThrows", &P::offhandThrows);
  d.ReadOnly("weaponsDropped", &P::weaponsDropped);
  d.Operation("UpdateTotalWeapons", &P::UpdateTotalWeapons);
  d.Operation("GiveSpecificWeapon", &P::GiveSpecificWeapon);
  d.Operation("GiveAllWeaponsAndAmmo", &P::GiveAllWeaponsAndAmmo);
  d.Operation("DropWeapon", &P::DropWeapon);
  // The operation is bound to Select, which takes just a slot, and not to the routine of the same
  // name with its two throw flags.
  d.Operation("SelectWeapon", &P::Select);
  d.Validate(&PlayerWeapons::Validate);
}

// The kit finds the inventory through its seam by C++ type; described as a plain component.
WF_REGISTER_COMPONENT(PlayerWeapons, Component)

}  // namespace wf
