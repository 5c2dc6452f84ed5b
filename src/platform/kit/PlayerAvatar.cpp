/*
 * Holds the player's life, pause state and use target, and reports changes to the listeners
 * through Notify. TakeHit lowers lifePoints and goes on to Die below 1; Update repeats that test
 * for writes made elsewhere, and LateUpdate sends the resulting health fraction. Buttons come from
 * the PlayerInput that Start looks up on the same object: without one, neither pausing nor taking
 * an item by button works here, though the use ray is still cast. TogglePause decides by the time
 * scale, not by the paused flag.
 */
#include "platform/kit/PlayerAvatar.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/kit/PlayerAvatarListener.h"
#include "platform/kit/PlayerInput.h"
#include "platform/kit/WeaponItem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/LayerMaskCodec.h"
#include "platform/physics/Physics.h"
#include "platform/prefs/Preferences.h"
#include "platform/render/Camera.h"

namespace wf {

// Makes one call on each enabled listener. The world is searched only when the cached list is
// empty or holds a dead Ref; otherwise the cache is reused, which matters because several
// notifications go out every frame.
template <class F>
void PlayerAvatar::Notify(F&& call) {
  bool stale = listeners_.empty();
  for (const Ref<Component>& r : listeners_)
    stale = stale || !r;
  if (stale) {
    listeners_.clear();
    for (PlayerAvatarListener* l : world().FindObjectsOfType<PlayerAvatarListener>())
      if (auto* c = dynamic_cast<Component*>(l)) listeners_.emplace_back(c);
  }
  // Copied: a listener may add or remove listeners while it is called.
  for (const Ref<Component>& r : std::vector<Ref<Component>>(listeners_)) {
    // Resolved again for each call, since an earlier listener in this loop may have destroyed this
    // one. A disabled listener is skipped but stays in the cache.
    Component* c = r.Get();
    if (!c || !c->isActiveAndEnabled()) continue;
    if (auto* l = dynamic_cast<PlayerAvatarListener*>(c)) call(*l);
  }
}

void PlayerAvatar::Start() {
  input_ = GetComponent<PlayerInput>();
  if (!weaponRoot)
    if (Transform* t = transform().Find("WeaponRoot")) weaponRoot = &t->object();
  gameType = PlayerPrefs::GetInt(kGameTypeKey);
  // A scale of 0 at Start would leave nothing to resume to, so 1 stands in for it.
  savedTimeScale = Time::timeScale() > 0 ? Time::timeScale() : 1.0f;
}

void PlayerAvatar::TakeHit(float amount, Transform* attacker, bool melee) {
  (void)melee;  // a melee hit hurts the same; the attacker's own code plays its effects
  // Taken before the subtraction: at 100 of 100, a hit of 30 sends 1.0 here, and the next
  // LateUpdate sends 0.7.
  float fraction = maxLifePoints > 0 ? lifePoints / maxLifePoints : 0.0f;
  Notify([&](PlayerAvatarListener& l) { l.UpdatePlayerHealthBar(fraction); });
  if (dead) return;
  lastAttacker = attacker;
  lastHitTime = Time::time();
  lifePoints -= amount;
  if (hurtSound)
    if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(hurtSound);
  // Must come before the death test. In training a hit of 150 on 100 points gives -50, which is
  // raised to 1, and 1 is not below 1, so Die is not reached.
  if (gameType == kGameTypeTraining) lifePoints = std::max(lifePoints, 1.0f);
  if (lifePoints < 1) Die();
}

void PlayerAvatar::Die() {
  if (dead) return;
  // Set before the listeners are told, so a listener that damages the player again from inside the
  // call cannot start a second death.
  dead = true;
  Notify([](PlayerAvatarListener& l) { l.TriggerGameOverMenu(true); });
  Notify([](PlayerAvatarListener& l) { l.OnGameOver(); });
}

void PlayerAvatar::TogglePause() {
  if (Time::timeScale() > 0) {
    paused = true;
    // Read before the scale is zeroed, so a game running at 0.5 resumes at 0.5.
    savedTimeScale = Time::timeScale();
    Time::SetTimeScale(0);
    Notify([](PlayerAvatarListener& l) { l.SetForceStopAudio(true); });
    Notify([](PlayerAvatarListener& l) { l.TriggerPauseMenu(true); });
  } else {
    paused = false;
    Time::SetTimeScale(savedTimeScale > 0 ? savedTimeScale : 1.0f);
    // The reverse of the order used when pausing: the menu closes first, then the sound is
    // released.
    Notify([](PlayerAvatarListener& l) { l.TriggerPauseMenu(false); });
    Notify([](PlayerAvatarListener& l) { l.SetForceStopAudio(false); });
  }
}

void PlayerAvatar::PickUpFromCollider(Collider& collider) {
  SceneObject& player = object();
  // Gathered first: an item may destroy itself (or its parent) when taken.
  std::vector<Ref<Component>> receivers;
  for (SceneObject* o = &collider.object(); o; o = o->parentObject())
    for (PickUpItemReceiver* r : o->GetComponents<PickUpItemReceiver>())
      if (auto* c = dynamic_cast<Component*>(r)) receivers.emplace_back(c);
  // Each Ref is resolved just before its call, so a receiver destroyed by an earlier one is passed
  // over.
  for (const Ref<Component>& r : receivers)
    if (Component* c = r.Get())
      if (auto* receiver = dynamic_cast<PickUpItemReceiver*>(c)) receiver->PickUpItem(player);
}

void PlayerAvatar::UseCheck() {
  // Used when there is no main camera: a point 1.6 units above the root, looking along the
  // player's forward.
  Vec3 origin = transform().position() + Vectors::up * 1.6f;
  Vec3 direction = transform().Forward();
  if (Camera* camera = Camera::main()) {
    origin = camera->transform().position();
    direction = camera->transform().Forward();
  }
  Collider* nearest = nullptr;
  // Starts at the full reach and shrinks with each closer hit, so the hits may come in any order.
  // A hit exactly at useReach still counts.
  float nearestDistance = useReach;
  for (const RaycastHit& hit :
       Physics::RaycastAll(origin, direction, useReach, useMask, QueryTriggers::Collide)) {
    if (!hit.collider || hit.collider->transform().IsChildOf(transform())) continue;  // our own body
    if (hit.distance <= nearestDistance) {
      nearest = hit.collider;
      nearestDistance = hit.distance;
    }
  }
  useTarget = nearest;
  // The nearest collider of any kind decides, so a wall in front of a "Usable" item hides the
  // button. useTarget is set whatever the tag.
  bool show = nearest && nearest->object().CompareTag("Usable") && !pickupByTrigger;
  Notify([&](PlayerAvatarListener& l) { l.TriggerPickupButton(show); });
  PlayerInput* input = input_.Get();
  if (show && useTakesItem && input && input->usePressed && !dead) PickUpFromCollider(*nearest);
}

void PlayerAvatar::Update() {
  PlayerInput* input = input_.Get();
  if (input) {
    // Returns at once if this frame's input is already computed, so the order of components does
    // not matter.
    input->Refresh();
    if (input->pausePressed && !pauseInputTaken && (pauseAllowed || paused)) TogglePause();
  }
  if (!dead && lifePoints < 1) Die();  // lowered by someone other than TakeHit
  UseCheck();
}

void PlayerAvatar::LateUpdate() {
  // A maximum of 0 or less gives an empty bar instead of a division by zero.
  float fraction = maxLifePoints > 0 ? lifePoints / maxLifePoints : 0.0f;
  Notify([&](PlayerAvatarListener& l) { l.UpdatePlayerHealthBar(fraction); });
}

void PlayerAvatar::Describe(Describer<PlayerAvatar>& d) {
  d.Field("lifePoints", &PlayerAvatar::lifePoints);
  d.Field("maxLifePoints", &PlayerAvatar::maxLifePoints);
  d.Field("weaponRoot", &PlayerAvatar::weaponRoot);
  d.Field("pickupByTrigger", &PlayerAvatar::pickupByTrigger);
  d.Field("useReach", &PlayerAvatar::useReach);
  d.Field("useMask", &PlayerAvatar::useMask);
  d.Field("hurtSound", &PlayerAvatar::hurtSound);
  d.Field("useTakesItem", &PlayerAvatar::useTakesItem);
  d.Field("weaponItem", &PlayerAvatar::weaponItem);
  d.Field("isZoomed", &PlayerAvatar::isZoomed);
  d.ReadOnly("paused", &PlayerAvatar::paused);
  d.Field("pauseAllowed", &PlayerAvatar::pauseAllowed);
  d.Field("pauseInputTaken", &PlayerAvatar::pauseInputTaken);
  d.ReadOnly("dead", &PlayerAvatar::dead);
  d.ReadOnly("gameType", &PlayerAvatar::gameType);
  d.ReadOnly("savedTimeScale", &PlayerAvatar::savedTimeScale);
  d.ReadOnly("lastHitTime", &PlayerAvatar::lastHitTime);
  // Bound to ApplyHit, which takes only the amount and passes no attacker.
  d.Operation("TakeHit", &PlayerAvatar::ApplyHit);
  d.Operation("TogglePause", &PlayerAvatar::TogglePause);
  d.Validate([](const PlayerAvatar& a, LoadContext& ctx) {
    // Written as a negated comparison so that NaN is rejected too.
    if (!(a.maxLifePoints > 0)) ctx.Error("expected maxLifePoints > 0");
    if (!(a.useReach > 0)) ctx.Error("expected useReach > 0");
  });
}

WF_REGISTER_COMPONENT(PlayerAvatar, Component)

}  // namespace wf
