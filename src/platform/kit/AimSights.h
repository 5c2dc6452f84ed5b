// AimSights: aiming and the weapon's place in view, on the player's root object. While aim is held
// (and the player is alive, not sprinting, not reloading) the main camera's field of view narrows to
// aimFieldOfView (or the held weapon's own, for a scope) and the held weapon model moves from its hip offset
// to its sights offset; PlayerAvatar::isZoomed tells the others. switchDip lowers the model during a weapon
// switch (the game's switch routine writes it). The game's weapon switch sets gunObject, gunTransform and
// weaponItem, and clears reloadInProgress; the kit's WeaponItem sets reloadInProgress while its
// "Reload" routine runs. With placeWeaponModel the held model is posed in front of the main camera in
// LateUpdate: hip or sights offset (camera axes) lowered by the eased switchDip, turned by the weapon's
// aimAnglesTarget. A reload lowers the model by reloadDip and brings it back, over the held weapon's
// own reload time (WeaponItem::ReloadProgress), so the player sees the weapon is out of play.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class Transform;
class WeaponItem;
class PlayerInput;
class PlayerMotor;
class PlayerAvatar;
class Camera;

class AimSights final : public Component {
 public:
  // --- Scene data --------------------------------------------------------------------------------
  float defaultFieldOfView = 65.0f;     // degrees, 1..179
  float aimFieldOfView = 40.0f;         // degrees while aiming, 1..defaultFieldOfView
  float zoomSpeed = 8.0f;               // 1/s: how fast the view and the model ease in and out, > 0
  Vec3 hipOffset{0.25f, -0.25f, 0.5f};  // the model's local position at the hip, units
  Vec3 aimOffset{0.0f, -0.15f, 0.4f};   // the model's local position at the sights, units
  bool placeWeaponModel = true;         // AimSights poses gunTransform in front of the camera every frame
  float reloadDip = -0.22f;             // units the model drops during a reload, <= 0
  float reloadDipShare = 0.25f;         // share of the reload spent going down (and again coming up), 0..0.5

  // --- State (written by the game's weapon switch and the kit's weapons) ------------------------------
  bool reloadInProgress = false;
  float switchDip = 0;  // units: negative while the old weapon goes away, 0 when the new one comes in
  Ref<Transform> gunTransform;
  Ref<SceneObject> gunObject;
  Ref<WeaponItem> weaponItem;
  float zoomAmount = 0;  // 0 hip .. 1 fully at the sights

  void Start() override;
  void Update() override;
  void LateUpdate() override;

  static void Describe(Describer<AimSights>& d);

 private:
  Ref<PlayerInput> input_;
  Ref<PlayerMotor> motor_;
  Ref<PlayerAvatar> avatar_;
  float dip_ = 0;  // eased switchDip plus the reload's lowering
};

}  // namespace wf
