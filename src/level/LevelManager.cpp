/*
 * Picks what each level brings and sets it up in the scene. Start looks up the collaborators,
 * checks the level rule and subscribes to the boss's escape; after that each UpdateLevel raises
 * the number and SetupLevel branches on it to an animal wave, a mini gorilla fight with the next
 * level's wave nested in it, or the boss. miniFightsDone, raised only by mini fights, decides
 * between the two gorilla branches and also how many mini gorillas come. OnPlayerWon stops the
 * advance and hands the run's figures to the win screen.
 */
#include "level/LevelManager.h"

#include <algorithm>
#include <string>

#include "app/GameManager.h"
#include "app/PreferenceManager.h"
#include "creatures/GorillaAI.h"
#include "creatures/GorillaStateManager.h"
#include "creatures/StatesData.h"
#include "level/AnimalSpawnManager.h"
#include "level/GameplayUI.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/kit/PlayerAvatar.h"
#include "platform/ui/Text.h"

namespace wf {

namespace {
// Names each bound that is broken, so N = 1 with M = 0 gives both parts in one line. Call it only
// after HasValidLevelRule has failed; otherwise the message ends at the colon.
std::string RuleError(const LevelManager& level) {
  std::string message = "LevelManager: the level loop does not start:";
  if (level.miniFightAtEveryNthLevel < 2)
    message += " miniFightAtEveryNthLevel must be at least 2 (got " +
               std::to_string(level.miniFightAtEveryNthLevel) + ")";
  if (level.fullFightAfterNthMiniFights < 1)
    message += " fullFightAfterNthMiniFights must be at least 1 (got " +
               std::to_string(level.fullFightAfterNthMiniFights) + ")";
  return message;
}
}  // namespace

// Replaces the run's total with what AddCoins makes of it and the new coins, so the rule for
// adding lives there.
void LevelManager::AddKillReward(int _reward) {
  reward = PreferenceManager::AddCoins(reward, _reward);
}

void LevelManager::Start() {
  animalSpawnManager = FindObjectOfType<AnimalSpawnManager>();
  player = FindObjectOfType<PlayerAvatar>();
  gameplayUI = FindObjectOfType<GameplayUI>();
  preferenceManager = FindObjectOfType<PreferenceManager>();
  gorillaStateManager = FindObjectOfType<GorillaStateManager>();
  // The boss is the one gorilla present at start; a scene that keeps it switched off until the full
  // fight still has it found.
  GorillaAI* boss = FindObjectOfType<GorillaAI>();
  if (!boss) boss = world().FindObjectOfType<GorillaAI>(true);
  gorillaAI = boss;
  // The boss's own scheduler, which the search above misses while the boss is switched off.
  if (boss)
    if (GorillaStateManager* own = boss->GetComponent<GorillaStateManager>()) gorillaStateManager = own;

  if (!HasValidLevelRule()) {
    // Nothing here clears this flag, so UpdateLevel stays without effect even if the two numbers
    // are corrected later. The return below also leaves the escape listener unadded and the mode
    // unread.
    refused_ = true;
    world().log().Write(RuleError(*this), world().time().time);
    return;
  }
  if (boss) {
    // The listener holds a Ref instead of a bare this, and tests it on each escape, because the
    // boss's list may outlive this object.
    Ref<LevelManager> self(this);
    boss->OnEscape.AddListener([self] {
      if (LevelManager* level = self.Get()) level->UpdateLevel();
    });
  }
  // Drops whatever number the field held before, so the first UpdateLevel sets up level 1.
  currentLevel = 0;
  if (PreferenceManager* prefs = preferenceManager.Get()) mode = prefs->GetPref(prefs->modePrefString);
}

void LevelManager::Update() {
  Text* label = text.Get();
  if (!label) return;
  const AnimalSpawnManager* spawner = animalSpawnManager.Get();
  const size_t left = spawner ? spawner->attackersOfCurrentWave.size() : 0;
  label->text = std::to_string(currentLevel) + "     " + std::to_string(left);
}

void LevelManager::UpdateLevel() {
  if (refused_ || playerWon) return;
  currentLevel += 1;
  SetupLevel();
}

// With N = 3 and M = 2, levels 1 and 2 are waves, 3 is a mini fight that moves on to wave 4 at
// once, 5 is a wave, 6 nests 7, 8 is a wave and 9 is the full fight. The count then stays at 2, so
// 12 is a full fight again.
void LevelManager::SetupLevel() {
  // Also guards a direct call: the rule's remainders are undefined for N or M of 0.
  if (!HasValidLevelRule()) {
    world().log().Write(RuleError(*this), world().time().time);
    return;
  }
  const int n = miniFightAtEveryNthLevel;
  const int m = fullFightAfterNthMiniFights;
  if (currentLevel % n != 0) {
    SpawnAnimals();
    return;
  }
  // The first test matters while the count is 0: 0 % m is 0, so the remainder alone would send the
  // very first gorilla level to the boss.
  if (miniFightsDone >= m && miniFightsDone % m == 0) {
    SetupGorillaFight(gorillaFullFightStateData);
    return;
  }
  SetupMiniGorillaFight();
  if (!playerWon) {
    // The mini gorillas fight alongside the next level's wave, which alone decides when it ends.
    currentLevel += 1;
    // Nests one step only: with N of at least 2, the number after a multiple of N is not a
    // multiple itself, so this call ends in SpawnAnimals.
    SetupLevel();
  }
  // Counted after the nested step, so that step still sees the old count.
  miniFightsDone += 1;
}

void LevelManager::SpawnAnimals() {
  RandomSource& random = world().random();
  // The mode moves only this upper bound; the lower bound and the range for the other animals stay
  // the same.
  const int attackersEnd = mode == 0 ? 4 : mode == 1 ? 6 : 8;
  const int attackers = random.Range(2, attackersEnd);
  const int others = random.Range(2, 6);
  numberOfAnimalsSpawned = attackers;
  if (AnimalSpawnManager* spawner = animalSpawnManager.Get()) spawner->SpawnAnimals(attackers, others);
}

void LevelManager::SetupMiniGorillaFight() {
  RandomSource& random = world().random();
  const int base = mode == 0 ? 2 : mode == 1 ? 3 : 4;
  // On Medium the base of 3 holds for the first three mini fights; the fourth, with 3 done, brings
  // 4. This relies on SetupLevel raising the count only after this call.
  const int count = std::max(base, miniFightsDone + 1);
  numberOfGorillaSpawned += count;
  for (int i = 1; i <= count; ++i) {
    const int b = random.Range(3, 7);
    const int c = random.Range(3, 7);
    const int d = random.Range(20, 30);
    AnimalSpawnManager* spawner = animalSpawnManager.Get();
    SceneObject* gorilla = spawner ? spawner->SpawnMiniGorilla() : nullptr;
    GorillaAI* ai = gorilla ? gorilla->GetComponent<GorillaAI>() : nullptr;
    if (!ai) continue;
    PlayerAvatar* avatar = player.Get();
    ai->SetPositionAndRotation(avatar ? &avatar->transform() : nullptr);
    // The factor i stretches the offset for later gorillas: i = 2 with b = 4, d = 25 and c = 5
    // gives (8, 50, 10).
    ai->SetPositionalOffset(
        Vec3(static_cast<float>(i * b), static_cast<float>(i * d), static_cast<float>(i * c)));
  }
}

// SetupLevel's pointer is copied into _data and only that copy is moved on, so the level keeps its
// schedule for the next full fight. A missing boss does not stop the scheduler from being set.
void LevelManager::SetupGorillaFight(std::shared_ptr<StatesData> _data) {
  GorillaAI* boss = gorillaAI.Get();
  if (boss) {
    boss->object().SetActive(true);
    PlayerAvatar* avatar = player.Get();
    boss->SetPositionAndRotation(avatar ? &avatar->transform() : nullptr);
    boss->SetPositionalOffset(Vec3(0, 30, 3));
  }
  if (GorillaStateManager* scheduler = gorillaStateManager.Get()) {
    scheduler->attackPlayer = true;
    scheduler->data = std::move(_data);
    // Comes last, so that the update runs with the attack flag and the new schedule already in
    // place.
    scheduler->UpdateState();
  }
}

void LevelManager::OnPlayerWon() {
  // Set before the calls below, so an UpdateLevel made while they run already returns at once.
  playerWon = true;
  if (GameplayUI* ui = gameplayUI.Get()) {
    ui->TriggerGameWinMenu();
    ui->UpdateGameWinInfo(mode, numberOfAnimalsSpawned, numberOfGorillaSpawned, reward);
  }
  // A scene without a game manager (a test range) has nothing to tell.
  if (GameManager* manager = GameManager::Instance()) manager->OnGameWin();
}

void LevelManager::Describe(Describer<LevelManager>& d) {
  d.Field("playerWon", &LevelManager::playerWon);
  d.Field("currentLevel", &LevelManager::currentLevel);
  d.ReadOnly("miniFightsDone", &LevelManager::miniFightsDone);
  d.Field("reward", &LevelManager::reward);
  d.Field("miniFightAtEveryNthLevel", &LevelManager::miniFightAtEveryNthLevel);
  d.Field("fullFightAfterNthMiniFights", &LevelManager::fullFightAfterNthMiniFights);
  d.Field("gorillaMiniFightStateData", &LevelManager::gorillaMiniFightStateData);
  d.Field("gorillaFullFightStateData", &LevelManager::gorillaFullFightStateData);
  d.ReadOnly("numberOfGorillaSpawned", &LevelManager::numberOfGorillaSpawned);
  d.ReadOnly("numberOfAnimalsSpawned", &LevelManager::numberOfAnimalsSpawned);
  d.ReadOnly("mode", &LevelManager::mode);
  d.ReadOnly("animalSpawnManager", &LevelManager::animalSpawnManager);
  d.ReadOnly("gorillaAI", &LevelManager::gorillaAI);
  d.ReadOnly("gorillaStateManager", &LevelManager::gorillaStateManager);
  d.ReadOnly("player", &LevelManager::player);
  d.ReadOnly("gameplayUI", &LevelManager::gameplayUI);
  d.ReadOnly("preferenceManager", &LevelManager::preferenceManager);
  d.Field("text", &LevelManager::text);
  d.Operation("UpdateLevel", &LevelManager::UpdateLevel);
  d.Operation("SetupLevel", &LevelManager::SetupLevel);
  d.Operation("SpawnAnimals", &LevelManager::SpawnAnimals);
  d.Operation("SetupMiniGorillaFight", &LevelManager::SetupMiniGorillaFight);
  d.Operation("OnPlayerWon", &LevelManager::OnPlayerWon);
  // These bounds repeat those of HasValidLevelRule and RuleError; change all three together.
  d.Validate([](const LevelManager& level, LoadContext& ctx) {
    if (level.miniFightAtEveryNthLevel < 2)
      ctx.Error(
          "miniFightAtEveryNthLevel must be at least 2 (with 1 every mini fight nests the next without end), "
          "got " +
          std::to_string(level.miniFightAtEveryNthLevel));
    if (level.fullFightAfterNthMiniFights < 1)
      ctx.Error("fullFightAfterNthMiniFights must be at least 1, got " +
                std::to_string(level.fullFightAfterNthMiniFights));
  });
}

WF_REGISTER_COMPONENT(LevelManager, Component)

}  // namespace wf
