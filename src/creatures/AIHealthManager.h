// AIHealthManager: the health of every creature (each animal, each mini gorilla and the boss), on the
// creature's root object. The kit's weapon hits reach it through CreatureDamageReceiver (layer 13: the
// hit object or an ancestor; layer 23: the hit object only); hostile gunners call GetDamage directly.
// Behaviours run while isAlive; the spawner drops dead creatures from its wave lists by the same flag.
//
// The fatal hit plays the death animation, invokes OnDie, pays killReward into the stored coin balance
// and into the run's reward (the level's KillRewardReceiver), and with removeBodyOnDie destroys the object 15
// seconds later.
#pragma once

#include <string>

#include "platform/core/EventList.h"
#include "platform/core/Object.h"
#include "platform/kit/CreatureDamageReceiver.h"

namespace wf {

template <class T>
class Describer;
class Animator;
class PreferenceManager;

class AIHealthManager : public CreatureDamageReceiver {
 public:
  static constexpr float kBodyRemovalDelay = 15;  // game seconds from death to the body's removal

  EventList OnGetDamage;  // every accepted hit, before the damage is subtracted
  EventList OnDie;        // once, on the fatal hit
  bool isAlive = false;   // true from Start until the fatal hit; never set back
  int maxHealth = 0;      // health at start and after InitHealth, > 0 (checked when the data loads)
  int health = 0;         // not clamped: the fatal hit leaves it at 0 or below
  bool removeBodyOnDie = false;
  std::string deathAnimName;  // animation state played at death
  int killReward = 0;         // coins paid for the kill

  void Start() override;
  // One hit: ignored once dead; 0 still counts as a hit, a negative value heals past maxHealth.
  void GetDamage(int _damage) override;
  bool IsAlive() const override { return isAlive; }
  // health / maxHealth as a fraction (1 at full health); negative after an overkill.
  float GetCurrentHealthPercentage();
  // Refills health; a dead creature stays dead.
  void InitHealth();

  static void Describe(Describer<AIHealthManager>& d);

 private:
  void PayKillReward();

  Ref<Animator> animator;
  Ref<PreferenceManager> preferenceManager;
};

}  // namespace wf
