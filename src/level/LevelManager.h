// LevelManager: the level controller of the gameplay scene (one per scene). It counts levels and makes
// each one an animal wave, a mini gorilla fight or the full fight against the boss, by two scene
// numbers: levels that are multiples of miniFightAtEveryNthLevel (N) are gorilla levels; the first
// fullFightAfterNthMiniFights (M) of them are mini fights, later ones the full fight. The mode
// ("Mode" preference) sets how many creatures come.
//
// Levels advance through UpdateLevel: the spawner calls it when a wave's last attacker is disabled,
// the boss's OnEscape list when the boss gets away, and the scene makes the first call. The scene
// binds OnPlayerWon (normally to the boss's OnDie). With N < 2 or M < 1 the level loop refuses to run.
#pragma once

#include <memory>

#include "creatures/KillRewardReceiver.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class StatesData;
class AnimalSpawnManager;
class GorillaAI;
class GorillaStateManager;
class PlayerAvatar;
class GameplayUI;
class PreferenceManager;
class Text;

class LevelManager : public KillRewardReceiver {
  // Fields in their documented order; access changes along the way.
 public:
  bool playerWon = false;  // set by OnPlayerWon; from then on no level advances
  int currentLevel = 0;    // set to 0 at start

 private:
  int miniFightsDone = 0;  // mini fights set up so far; stops growing once the full fight is reached

 public:
  int reward = 0;                       // coins earned by kills in this run, shown on the win screen
  int miniFightAtEveryNthLevel = 0;     // N, >= 2: levels that are multiples of N are gorilla levels
  int fullFightAfterNthMiniFights = 0;  // M, >= 1: mini fights before the full fight
  std::shared_ptr<StatesData> gorillaMiniFightStateData;  // not read here
  std::shared_ptr<StatesData> gorillaFullFightStateData;  // the boss's schedule for the full fight

 private:
  int numberOfGorillaSpawned = 0;  // mini gorillas spawned in this run (the boss is not counted)
  int numberOfAnimalsSpawned = 0;  // attackers of the most recent wave (replaced, not added up)
  int mode = 0;                    // 0 Easy, 1 Medium, 2 Hard; anything else plays as Hard
  Ref<AnimalSpawnManager> animalSpawnManager;
  Ref<GorillaAI> gorillaAI;  // the boss
  Ref<GorillaStateManager> gorillaStateManager;
  Ref<PlayerAvatar> player;
  Ref<GameplayUI> gameplayUI;
  Ref<PreferenceManager> preferenceManager;

 public:
  Ref<Text> text;  // level display: the level, five spaces, the attackers left in the wave

  void Start() override;
  void Update() override;

  void UpdateLevel();
  void SetupLevel();
  void SpawnAnimals();
  void SetupMiniGorillaFight();
  void SetupGorillaFight(std::shared_ptr<StatesData> _data);
  void OnPlayerWon();
  // The creatures' health pays each kill's coins here.
  void AddKillReward(int _reward) override;

  // The level rule needs N >= 2 (with N = 1 a mini fight nests the next one without end) and M >= 1.
  bool HasValidLevelRule() const { return miniFightAtEveryNthLevel >= 2 && fullFightAfterNthMiniFights >= 1; }
  bool refused() const { return refused_; }

  static void Describe(Describer<LevelManager>& d);

 private:
  bool refused_ = false;  // the level rule was bad at start: the level loop never runs
};

}  // namespace wf
