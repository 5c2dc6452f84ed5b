// BotPlayer: a simple player for headless runs. Before each frame it writes the player's scripted
// input (the same values a scenario's "input" step sets): it turns the view to the nearest living
// creature, walks into range, fires when the view is on it, reloads an empty clip and backs off when
// hurt. When its spare cartridges run low and no attacker is near (or it has none left at all), it walks
// to the nearest ammunition box (kit AmmoBox) for the held weapon, looks at it and presses use.
// With the player's inventory (PlayerWeapons) it also picks its weapon by range (a scope far off, a
// spread of pellets close in, else the hardest-hitting automatic), switches instead of reloading when an
// empty clip meets a near attacker, drops a weapon with no cartridges left, throws an off-hand grenade at
// a pack of attackers (alternating the grenade types), and walks to weapons and grenade crates lying in
// the world when nothing is near. After each frame it counts
// what happened: creatures that died (by template), the player's death, the highest level reached, the
// coin balance, refills, the frame cost, and when each dead body left the scene: a creature whose
// AIHealthManager.removeBodyOnDie is true at its death should be gone `bodyRemovalDelay` seconds later.
// With `restart` it plays on after a death or a win: it clicks the end panel's button that loads the
// level again (GameManager.LoadScene, as a player would), so a long run keeps fighting; a game still
// going after `restartAfter` seconds is restarted the same way from the pause panel (the pause key,
// then RESTART), so the soak loads the level often even when the bot neither dies nor wins; the summary
// counts the games and samples the process's memory at every hour of game time. What it keeps stays
// bounded however long it runs: frame times go into a fixed histogram, and a game's bodies, creatures
// and gorillas are folded into counts when the game ends.
//
// Creatures are the components behind the kit's CreatureDamageReceiver seam. One is alive while its
// AIHealthManager.isAlive is true (its death is the frame that turns false, the frame of the fatal hit,
// whatever its object's active state); it is prey when the AnimalAI on its root has escapeFromPlayer;
// the level is LevelManager.currentLevel.
//
// Used by the scenario runner through its ScenarioPlayer seam (`wildfront sim --bot`, a scenario's
// "bot": true; the program hands it MakeBotPlayer), the headless play (BotDemo.h) and the gameplay
// benchmark.
//
//   BotPlayer bot(world);
//   bot.BeforeStep(); auto t0 = clock(); world.Step(dt); bot.AfterStep(ms since t0);
//   BotSummary s = bot.Summary();
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "creatures/AIHealthManager.h"
#include "platform/sim/ScenarioPlayer.h"

namespace wf {

class World;

struct BotSettings {
  float engageRange = 16;     // units: walks toward a target farther than this, > 0
  float closeRange = 3.5f;    // units: backs away from a target nearer than this, >= 0
  float hurtFraction = 0.4f;  // lifePoints / maxLifePoints below which it backs off from near targets
  float hurtRange = 12;       // units: how near a target must be to back off from it when hurt
  float fireRange = 80;       // units: fires only at targets nearer than this, > 0
  float fireAngle = 3;        // degrees between the view and the target under which it fires, > 0
  float turnSpeed = 540;      // degrees per second of view turn at most, > 0
  int lowReserve = 30;        // spare cartridges below which it fetches ammunition from the nearest box
  float ammoSafeRange = 18;   // units: an attacker nearer than this is fought before fetching (unless dry)
  std::string coinsKey = "TotalCoins";
  // game seconds from a creature's death to its body's removal, > 0
  float bodyRemovalDelay = AIHealthManager::kBodyRemovalDelay;
  // After a death or a win, click the end panel's button that plays the level again.
  bool restart = false;
  // game seconds a game may last before, with `restart`, the bot pauses and restarts it; 0: no limit
  float restartAfter = 1200;
};

// What became of the creatures that died during the run. A body is removable when its
// removeBodyOnDie read true at its death; it is late once it is still there more than
// bodyRemovalDelay + one frame after the death (it counts as late whether or not it goes afterwards).
struct BotBodies {
  int died = 0;
  int removed = 0;              // bodies whose object was destroyed during the run (removable or not)
  int kept = 0;                 // not removable and still there: they stay for good
  int waiting = 0;              // removable, still there, not yet late
  int lateRemovals = 0;         // removable bodies seen still there after the delay and a frame
  double removalDelayMin = -1;  // game seconds from death to removal over the removed bodies; -1: none
  double removalDelayMax = -1;
};

// What one gorilla's animations set off during the run, as the gorilla counts them (GorillaAI's
// leaps, landings, bounds, grabs and throws), for every gorilla that came out.
struct BotGorilla {
  std::string name;  // the scene object's name
  bool boss = false;
  int leaps = 0;  // take-offs of air attacks and hops
  int landings = 0;
  int bounds = 0;  // take-offs while fleeing
  int grabs = 0;   // NPCs seized
  int throws = 0;
};

// The gorillas of the games that ended, folded into counts when their game's scene went, so a soak's
// summary stays the same size however many games it plays.
struct BotGorillaTotals {
  int gorillas = 0;  // every gorilla that came out in those games, the bosses included
  int bosses = 0;
  int leaps = 0;
  int landings = 0;
  int bounds = 0;
  int grabs = 0;
  int throws = 0;
};

// What the run did with one weapon of the player's inventory (by its model's name).
struct BotWeaponUse {
  int shots = 0;     // shots, strikes and throws (WeaponItem.shotsFired)
  int switches = 0;  // times it became the held weapon
  int throws = 0;    // grenades thrown (grenade types only)
  int pickups = 0;   // times it was taken up or its reserve grew (pick-ups, ammunition boxes)
  int drops = 0;     // times it was let go of
};

// The games of a run: one begins each time a level (its LevelManager) comes up.
struct BotGames {
  int played = 0;    // begun, the one under way included
  int won = 0;       // LevelManager.playerWon
  int died = 0;      // the player's death
  int cutShort = 0;  // restarted from the pause panel after `restartAfter`
};

// The process's memory at a moment of the run (kB; -1 where the OS does not say).
struct BotMemorySample {
  double gameTime = 0;  // game seconds
  int64_t residentKb = -1;
  int64_t peakResidentKb = -1;
};

struct BotSummary {
  int levelsReached = 0;                       // highest level of the level loop seen
  std::map<std::string, int> killsByTemplate;  // creatures that went from alive to dead, by root name
  int kills = 0;
  int coinsAtStart = 0;  // the balance after the first frame (a fresh store's starting coins included)
  int coinsAtEnd = 0;
  bool playerDied = false;      // in any game
  double playerDeathTime = -1;  // game seconds of the first death, -1 while alive
  BotGames games;
  int shots = 0;          // frames the bot held fire
  int refills = 0;        // frames the held weapon's reserve grew (an ammunition box taken)
  int creaturesPeak = 0;  // most living creatures seen at once
  std::map<std::string, BotWeaponUse> weapons;  // by weapon, when the player has an inventory
  int64_t frames = 0;                           // frames measured
  double frameMsMean = 0;                       // wall milliseconds of World::Step
  double frameMsP99 = 0;  // the upper edge of the histogram bin that holds it (within 2%), at most the max
  double frameMsMax = 0;
  std::vector<BotMemorySample> memoryByHour;  // after each whole hour of game time
  BotMemorySample memoryAtEnd;                // when the summary was made
  BotBodies bodies;
  std::vector<BotGorilla> gorillas;  // the game under way's, in the order they came out
  BotGorillaTotals pastGorillas;     // those of the games before it

  int coinsEarned() const { return coinsAtEnd - coinsAtStart; }
  // One JSON object (no line break): every key above plus "coinsEarned"; "games" holds played, won and
  // died and cutShort; "memory" holds "byHour" (a list of {"gameTime", "rssKb", "peakRssKb"}) and "end" (one
  // such object); "weapons" maps each weapon to its shots, switches, throws, pickups and drops; "bodies"
  // holds died, removed, kept, waiting, lateRemovals and "removalDelay": {"min", "max"} (null when none was
  // removed); "gorillas" is a list of {"name", "boss", "leaps", "landings", "bounds", "grabs", "throws"};
  // "pastGorillas" holds the totals: gorillas, bosses, leaps, landings, bounds, grabs and throws.
  std::string ToJson() const;
  // Readable lines for a person, each ending in a line break.
  std::string ToText() const;
};

class BotPlayer : public ScenarioPlayer {
 public:
  explicit BotPlayer(World& world, BotSettings settings = {});
  ~BotPlayer() override;
  BotPlayer(const BotPlayer&) = delete;
  BotPlayer& operator=(const BotPlayer&) = delete;

  // Reads the scene and writes the scripted input for the coming frame.
  void BeforeStep() override;
  // Counts the frame's deaths, level and coins; `frameMs` is the frame's wall time (negative: not
  // measured).
  void AfterStep(double frameMs = -1) override;

  BotSummary Summary() const;
  // Summary().ToJson(), for the scenario runner's summary line.
  std::string SummaryJson() const override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The bot for a scenario run (ScenarioOptions::makeBot).
std::unique_ptr<ScenarioPlayer> MakeBotPlayer(World& world);

}  // namespace wf
