#include "creatures/AIHealthManager.h"

#include "app/PreferenceManager.h"
#include "creatures/KillRewardReceiver.h"
#include "platform/anim/Animator.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

void AIHealthManager::Start() {
  animator = GetComponent<Animator>();
  isAlive = true;
  preferenceManager = FindObjectOfType<PreferenceManager>();
  health = maxHealth;
}

void AIHealthManager::GetDamage(int _damage) {
  if (!isAlive) return;
  // Handlers read the health from before this hit (the boss bar, the hurt reaction).
  OnGetDamage.Invoke();
  health -= _damage;
  if (health > 0) return;

  // Dead before anything else runs, so a hit dealt by an OnDie handler cannot kill twice.
  isAlive = false;
  if (Animator* anim = animator.Get()) anim->Play(deathAnimName);
  OnDie.Invoke();
  PayKillReward();
  if (removeBodyOnDie) world().Destroy(object(), kBodyRemovalDelay);
}

void AIHealthManager::PayKillReward() {
  // The gameplay scene holds both; a creature in a scene without them (a test range) pays nothing there.
  if (PreferenceManager* prefs = preferenceManager.Get()) {
    const int coins = prefs->GetPref(prefs->coinsString);
    prefs->SetPref(prefs->coinsString, PreferenceManager::AddCoins(coins, killReward));
  }
  if (KillRewardReceiver* level = FindObjectOfType<KillRewardReceiver>()) level->AddKillReward(killReward);
}

float AIHealthManager::GetCurrentHealthPercentage() {
  return static_cast<float>(health) / static_cast<float>(maxHealth);
}

void AIHealthManager::InitHealth() {
  health = maxHealth;
}

void AIHealthManager::Describe(Describer<AIHealthManager>& d) {
  d.Field("OnGetDamage", &AIHealthManager::OnGetDamage);
  d.Field("OnDie", &AIHealthManager::OnDie);
  d.Field("isAlive", &AIHealthManager::isAlive);
  d.Field("maxHealth", &AIHealthManager::maxHealth);
  d.Field("health", &AIHealthManager::health);
  d.Field("removeBodyOnDie", &AIHealthManager::removeBodyOnDie);
  d.Field("deathAnimName", &AIHealthManager::deathAnimName);
  d.Field("killReward", &AIHealthManager::killReward);
  d.Operation("GetDamage", &AIHealthManager::GetDamage);
  d.Operation("GetCurrentHealthPercentage", &AIHealthManager::GetCurrentHealthPercentage);
  d.Operation("InitHealth", &AIHealthManager::InitHealth);
  // The health fraction divides by maxHealth: zero or less would feed the boss bar a non-finite value.
  d.Validate([](const AIHealthManager& h, LoadContext& ctx) {
    if (h.maxHealth <= 0)
      ctx.Error("maxHealth must be more than 0 (the health fraction divides by it), got " +
                std::to_string(h.maxHealth));
  });
}

WF_REGISTER_COMPONENT(AIHealthManager, Component)

}  // namespace wf
