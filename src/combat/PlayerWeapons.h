// PlayerWeapons: the player's weapon inventory, on the weapon holder (the object that carries every
// weapon model of the player as a child and follows the camera). It is the game's WeaponHolder: the
// kit's pick-ups, KitMenu and WeaponItem reach it through that seam.
//
// It owns the slots (weaponOrder: slot 0 is empty hands, then the shop's weapons in shop order, then
// the grenade types, which grenadeOrder lists again), knows what is carried and what is held, and runs
// every change of the held weapon through the timed routine SelectWeapon (put the old model away,
// bring the new one in with the weapons' animation triggers). Every frame it turns the player's
// buttons (PlayerInput) into cycling, slot keys, holstering, dropping, the grenade display and the
// off-hand throw; after all updates it follows the camera and takes the nearest "Usable" pick-up.
//
// Sections: scene data, state, the WeaponHolder seam, operations, engine hooks, internals.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/kit/WeaponHolder.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <class T>
class Describer;
class Animator;
class AudioClip;
class AudioSource;
class Transform;
class WeaponItem;
class PlayerInput;
class PlayerMotor;
class PlayerAvatar;
class AimSights;
class PlayerCamera;
class PreferenceManager;
class LoadContext;

class PlayerWeapons : public WeaponHolder {
 public:
  // --- Timing and drop constants -------------------------------------------------------------------
  static constexpr float kInputDelay = 2.0f;         // level seconds before any weapon input
  static constexpr float kSwitchLock = 0.87f;        // seconds after switchTime: input ignored
  static constexpr float kSprintSwitchLock = 0.44f;  // seconds after sprintSwitchTime: no drop/cycle/keys
  static constexpr float kGrenadeDisplay = 2.0f;     // seconds after grenDisplayTime: display over
  static constexpr float kPutAwayWait = 0.2f;        // seconds the old weapon takes to go away
  static constexpr float kDropSpin = 7.0f;           // torque impulse about each of two axes

  // --- Pick-up (scene data) ------------------------------------------------------------------------
  bool detectWeaponByEnteringTrigger = true;  // copied into PlayerAvatar.pickupByTrigger at start
  bool autoPickupWhenTrigger = false;         // take an item in the sphere without the use button
  float detectionRadius = 1.5f;               // metres, > 0: the pick-up sphere
  Vec3 positionOffset{0};                     // sphere centre from the holder, world axes
  LayerMask detectableLayers = LayerMask(~0u);

  // --- Collaborators (found at start) --------------------------------------------------------------
  Ref<SceneObject> playerObj;
  Ref<SceneObject> cameraObj;  // parent of the main camera; kept for other readers

 private:
  Ref<PlayerInput> InputComponent;
  Ref<PlayerMotor> PlayerMotorComponent;

 public:
  Ref<PlayerAvatar> PlayerAvatarComponent;
  Ref<WeaponItem> CurrentWeaponItem;

 private:
  Ref<AimSights> AimSightsComponent;

 public:
  Ref<PlayerCamera> PlayerCameraComponent;

 private:
  Ref<Animator> WeaponObjAnimComponent;  // the old weapon's controller at the latest switch

 public:
  Ref<Animator> CurWeaponObjAnimComponent;  // the model last handled by a switch

 private:
  Ref<Animator> CameraAnimComponent;

 public:
  // --- Slots (scene data) --------------------------------------------------------------------------
  int firstWeapon = 0;     // slot made active at start when carried
  int maxWeapons = 10;     // most counted weapons carried; read by ArmsPickup
  int backupWeapon = 1;    // never dropped by choice, never counted; the fallback after the last drop
  int grenadeWeapon = 0;   // slot of the chosen grenade type
  int totalWeapons = 0;    // carried counted weapons in slots 1 and up
  int currentWeapon = 0;   // slot of the held weapon
  int currentGrenade = 0;  // position of the chosen grenade type in grenadeOrder
  std::vector<Ref<SceneObject>> weaponOrder;  // the weapon models in slot order

 private:
  std::vector<Ref<WeaponItem>> weaponItems;  // every item below the holder, inactive ones included

 public:
  std::vector<Ref<SceneObject>> grenadeOrder;  // the grenade models in grenade order

 private:
  Ref<Transform> myTransform;
  Ref<Transform> mainCamTransform;

 public:
  Color waterMuzzleFlashColor{1, 1, 1, 1};

  // --- Switch state --------------------------------------------------------------------------------
  float switchTime = 0;        // game seconds: start of the latest switch
  float sprintSwitchTime = 0;  // game seconds: the player last broke into a sprint
  bool switching = false;      // less than kSwitchLock since switchTime
  bool displayingGrenade = false;

 private:
  float grenDisplayTime = 0;
  bool sprintSwitching = false;

 public:
  bool cameraToggleState = false;  // re-centre request (CameraRig through RecentreWeapon)
  float cameraToggleTime = 0;

 private:
  bool dropWeapon = false;   // a drop waits for the automatic switch to the next weapon
  bool deadDropped = false;  // the weapon was dropped at death

 public:
  std::shared_ptr<AudioClip> changesnd;  // the switch sound

 private:
  bool audioPaused = false;
  std::vector<Ref<AudioSource>> aSources;  // on the holder; [1] is the weapon audio
  Ref<AudioSource> aSource;                // on the player; plays the switch sound

 public:
  Ref<Transform> sunLightObj;
  Color shadeColor{1, 1, 1, 1};

 private:
  int prevWepToGrenIndex = 0;  // slot to take back after a grenade display or off-hand throw

 public:
  bool pullGrenadeState = false;    // an off-hand throw is under way
  bool grenadeThrownState = false;  // the off-hand grenade has left the hand
  bool offhandThrowActive = false;  // the current switch belongs to an off-hand throw

 private:
  Ref<WeaponItem> GrenadeWeaponItem;

 public:
  float shellParentTime = 0.5f;
  float shellDzParentTime = 0.1f;
  float shellBtParentTime = 0.2f;

 private:
  Ref<PreferenceManager> preferenceManager;

 public:
  // --- Operations ----------------------------------------------------------------------------------
  void UpdateTotalWeapons() override;
  void GiveSpecificWeapon(int _index);
  void GiveAllWeaponsAndAmmo() override;
  // The switch to slot `index`, not yet running: start it as a timed routine (its first step runs
  // inside the start).
  Routine SelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow);
  void DropWeapon(int weapon) override;

  // --- WeaponHolder ---------------------------------------------------------------------------------
  int WeaponSlotCount() const override { return static_cast<int>(weaponOrder.size()); }
  WeaponItem* WeaponInSlot(int slot) const override;
  int ActiveWeaponSlot() const override { return currentWeapon; }
  int TotalWeapons() const override { return totalWeapons; }
  int MaxWeapons() const override { return maxWeapons; }
  void StartSelectWeapon(int index, bool isOffhandThrow, bool endOffhandThrow) override;
  bool OffhandThrowPulled() const override { return pullGrenadeState; }
  void OffhandGrenadeThrown() override;
  void CancelOffhandThrow() override;
  void RecentreWeapon() override { cameraToggleState = true; }

  // --- Counters for runs and tests (not scene data) -------------------------------------------------
  int switchesStarted = 0;  // SelectWeapon routines that passed their refusals
  int switchesRefused = 0;
  int offhandThrows = 0;  // off-hand grenades that left the hand
  int weaponsDropped = 0;

  // --- Engine hooks ---------------------------------------------------------------------------------
  void Start() override;
  void Update() override;
  void LateUpdate() override;

  static void Describe(Describer<PlayerWeapons>& d);
  static void Validate(const PlayerWeapons& weapons, LoadContext& ctx);

 private:
  Routine DisplayGrenadeSwitch();
  void PickupWeaponByEnteringTrigger();
  void SelectGrenade();
  void StartOffhandThrow();
  void CycleWeapons();
  void SlotKeys();
  bool InputGateOpen() const;
  bool Running() const;
  bool Qualifies(int slot, bool passOverBackup) const;
  Animator* AnimatorOfSlot(int slot) const;
  void Select(int slot) { StartSelectWeapon(slot, false, false); }
  float LevelTime() const;
  float Now() const;

  bool wasSprinting_ = false;
  bool lastSwitchRefused_ = false;
};

}  // namespace wf
