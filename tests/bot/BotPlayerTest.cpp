// The bot plays the fixture arena (tests/fixtures/sim/bot_arena.json: the kit player with a carried
// rifle, the level loop, two attacker kinds and a prey) and the bundled Gameplay level for real frames
// through the scenario runner and the real program; its summary is checked against the coin store, the
// kill rewards of the content's templates and the 15 s removal of dead bodies.
#include "bot/BotPlayer.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include "support/RunProgram.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bot/BotDemo.h"
#include "platform/core/JsonCodec.h"
#include "platform/core/World.h"
#include "platform/sim/ScenarioRunner.h"

namespace wf {
namespace {

const std::string kSimFixtures = WF_SOURCE_DIR "/tests/fixtures/sim";
const std::string kArena = kSimFixtures + "/bot_arena.json";
// killReward of each template of the arena (bot_wolf.json, bot_boar.json, bot_hare.json).
const std::map<std::string, int> kRewards = {{"Wolf", 10}, {"Boar", 25}, {"Hare", 5}};

// NOLINTNEXTLINE(bugprone-exception-escape): clang-tidy counts the Json member's noexcept move as throwing
struct BotRun {
  int code = -1;
  std::string out;
  Json summary;  // the last line's "summary"
  std::map<std::string, Json> reads;
};

// Runs with the program's bot, as `wildfront sim` does, unless the options bring a bot of their own.
ScenarioOptions WithBot(ScenarioOptions options = {}) {
  if (!options.makeBot) options.makeBot = MakeBotPlayer;
  return options;
}

BotRun RunArena(const std::string& scenarioText, ScenarioOptions options = {}) {
  ScenarioRunner runner(WithBot(std::move(options)));
  BotRun run;
  std::ostringstream out, err;
  if (!runner.LoadText(scenarioText, "bot_test.json", kSimFixtures)) {
    run.out = runner.diagnostics().ToString();
    return run;
  }
  run.code = runner.Run(out, err);
  run.out = out.str() + err.str();
  std::istringstream lines(out.str());
  std::string line;
  while (std::getline(lines, line)) {
    Json j = Json::parse(line);
    if (j.contains("summary")) run.summary = j["summary"];
    if (j.contains("path")) run.reads[j["path"].get<std::string>()] = j["value"];
  }
  return run;
}

int RewardOf(const Json& kills, const std::map<std::string, int>& rewards = kRewards) {
  int coins = 0;
  for (auto it = kills.begin(); it != kills.end(); ++it) {
    EXPECT_TRUE(rewards.count(it.key())) << "a kill of a creature the content does not have: " << it.key();
    if (rewards.count(it.key())) coins += rewards.at(it.key()) * it.value().get<int>();
  }
  return coins;
}

// killReward by object name of every object with creature health in the bundled creature templates and
// the Gameplay scene (the boss lives in the scene), read from the files themselves.
std::map<std::string, int> BundledRewards() {
  std::map<std::string, int> rewards;
  auto walk = [&](auto& self, const Json& node) -> void {
    if (node.is_object()) {
      if (node.contains("name") && node.contains("components"))
        for (const Json& c : node["components"])
          if (c.value("type", "") == "AIHealthManager") rewards[node["name"]] = c.value("killReward", 0);
      for (const auto& [key, child] : node.items())
        self(self, child);
    } else if (node.is_array()) {
      for (const Json& child : node)
        self(self, child);
    }
  };
  const std::filesystem::path assets = WF_SOURCE_DIR "/assets";
  std::vector<std::filesystem::path> files{assets / "scenes/Gameplay.json"};
  for (const auto& entry : std::filesystem::directory_iterator(assets / "templates/creatures"))
    files.push_back(entry.path());
  for (const auto& file : files) {
    std::ifstream in(file);
    walk(walk, Json::parse(in));
  }
  return rewards;
}

// Every body the content removes went 15 s after its death, give or take the 0.05 s frame; none
// lingered, and each death is accounted for.
void ExpectBodiesRemovedOnTime(const Json& bodies) {
  const int removed = bodies["removed"];
  ASSERT_GE(removed, 1) << bodies.dump();
  EXPECT_GE(bodies["removalDelay"]["min"].get<double>(), 15.0 - 1e-3) << bodies.dump();
  EXPECT_LE(bodies["removalDelay"]["max"].get<double>(), 15.0 + 0.05 + 1e-3) << bodies.dump();
  EXPECT_EQ(bodies["lateRemovals"], 0) << bodies.dump();
  EXPECT_EQ(removed + bodies["kept"].get<int>() + bodies["waiting"].get<int>(), bodies["died"].get<int>())
      << bodies.dump();
}

TEST(BotPlayer, KillsArenaAttackersAndEarnsExactlyTheirRewards) {
  // --mode writes "Mode" over the scenario's preset; Hard sends the most attackers.
  ScenarioOptions options;
  options.mode = 2;
  BotRun run = RunArena(R"({"scene": "bot_arena.json", "seed": 3, "until": 45, "bot": true,
      "prefs": {"Mode": 1},
      "steps": [{"at": 45, "read": ["prefs.TotalCoins", "prefs.Mode", "LevelManager.currentLevel",
                                    "LevelManager.reward"]}]})",
                        options);
  ASSERT_EQ(run.code, kScenarioPassed) << run.out;
  ASSERT_TRUE(run.summary.contains("bot")) << run.out;
  const Json& bot = run.summary["bot"];
  EXPECT_EQ(run.reads["prefs.Mode"], 2);

  EXPECT_GE(bot["killsTotal"].get<int>(), 1) << bot.dump();
  int attackerKills = 0;
  for (const char* attacker : {"Wolf", "Boar"})
    attackerKills += bot["kills"].value(attacker, 0);
  EXPECT_GE(attackerKills, 1) << "the bot goes for attackers first: " << bot.dump();
  int sum = 0;
  for (auto it = bot["kills"].begin(); it != bot["kills"].end(); ++it)
    sum += it.value().get<int>();
  EXPECT_EQ(sum, bot["killsTotal"].get<int>());

  // Coins: the store's balance grew by exactly the rewards of the counted kills.
  EXPECT_EQ(bot["coinsEarned"].get<int>(), RewardOf(bot["kills"])) << bot.dump();
  EXPECT_EQ(bot["coinsAtEnd"], run.reads["prefs.TotalCoins"]);
  EXPECT_EQ(bot["coinsEarned"], run.reads["LevelManager.reward"]);
  EXPECT_EQ(bot["levelsReached"], run.reads["LevelManager.currentLevel"]);
  // A whole wave of attackers fell: the level loop moved on.
  EXPECT_GE(bot["levelsReached"].get<int>(), 2) << bot.dump();
}

TEST(BotPlayer, PlaysTheGameplayLevelOnHardThroughSeveralLevelsAndEveryBodyGoesAfter15Seconds) {
  // Three game minutes of the real level on Hard, the player mortal; the 10-minute run of the README
  // plays the same loop longer.
  BotRun run = RunArena(R"({"scene": "Gameplay", "seed": 3, "until": 180, "bot": true,
      "prefs": {"Mode": 2, "Game Type": 0},
      "steps": [{"at": 180, "read": ["prefs.TotalCoins", "LevelManager.currentLevel", "LevelManager.reward",
                                     "count:AIHealthManager"]}]})");
  ASSERT_EQ(run.code, kScenarioPassed) << run.out;
  const Json& bot = run.summary["bot"];
  EXPECT_GE(bot["levelsReached"].get<int>(), 4) << "the waves fall and the loop moves on: " << bot.dump();
  EXPECT_EQ(bot["levelsReached"], run.reads["LevelManager.currentLevel"]);

  const Json& bodies = bot["bodies"];
  EXPECT_GE(bodies["died"].get<int>(), 15) << bodies.dump();
  EXPECT_EQ(bodies["died"], bot["killsTotal"]) << "every kill is a death of creature health";
  ExpectBodiesRemovedOnTime(bodies);

  // Coins: the stored balance grew by the kill rewards the content gives the creatures that died.
  const std::map<std::string, int> rewards = BundledRewards();
  ASSERT_GE(rewards.size(), 6u) << "five animals, the mini gorilla and the boss";
  EXPECT_EQ(bot["coinsEarned"].get<int>(), RewardOf(bot["kills"], rewards)) << bot.dump();
  EXPECT_EQ(bot["coinsAtEnd"], run.reads["prefs.TotalCoins"]);
  EXPECT_EQ(bot["coinsEarned"], run.reads["LevelManager.reward"]);
}

// The soak's loop on the bundled level (`wildfront sim --bot --restart`), through the game's own panels:
// after a death the bot clicks the game-over panel's button; a game past its time limit it pauses and
// restarts from the pause panel. Either way the level loads again through the game manager and a new
// game is fought. The death is brought early: the player's life is set to nothing, which kills it in
// its next frame as a fatal bite would.
TEST(BotPlayer, RestartsTheLevelThroughItsPanelsAndFightsANewGame) {
  struct Case {
    const char* name;
    float restartAfter;  // BotSettings::restartAfter
    const char* steps;   // before the reads at the end
    int died, cutShort;
  };
  const Case cases[] = {
      {"after a death", 0, R"({"at": 30, "set": "Player:PlayerAvatar.lifePoints", "value": 0},)", 1, 0},
      {"after the game's time limit", 60, "", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScenarioOptions options;
    const float restartAfter = c.restartAfter;
    options.makeBot = [restartAfter](World& world) -> std::unique_ptr<ScenarioPlayer> {
      BotSettings settings;
      settings.restart = true;
      settings.restartAfter = restartAfter;
      return std::make_unique<BotPlayer>(world, settings);
    };
    BotRun run = RunArena(std::string(R"({"scene": "Gameplay", "seed": 3, "until": 100, "bot": true,
        "prefs": {"Mode": 2, "Game Type": 0}, "steps": [)") +
                              c.steps +
                              R"({"at": 100, "read": ["prefs.TotalCoins", "LevelManager.currentLevel",
                                   "LevelManager.reward", "Player:PlayerAvatar.lifePoints"]}]})",
                          options);
    ASSERT_EQ(run.code, kScenarioPassed) << run.out;
    const Json& bot = run.summary["bot"];
    const Json& games = bot["games"];
    EXPECT_EQ(games["died"], c.died) << bot.dump();
    EXPECT_EQ(games["cutShort"], c.cutShort) << bot.dump();
    EXPECT_EQ(games["played"], 2) << "a new game after the first: " << bot.dump();
    // The level at the end is the new game's: a fresh player, its own reward, a loop that began again.
    EXPECT_GT(run.reads["Player:PlayerAvatar.lifePoints"].get<double>(), 1) << run.out;
    EXPECT_GE(run.reads["LevelManager.currentLevel"].get<int>(), 1) << "the new game's waves came";
    EXPECT_LT(run.reads["LevelManager.reward"].get<int>(), bot["coinsEarned"].get<int>())
        << "the first game's rewards are not the new game's";
    EXPECT_EQ(bot["coinsAtEnd"], run.reads["prefs.TotalCoins"]) << "coins carry over between games";
    // Bodies the restart's unload took are not counted as removals (they would be late or early).
    ExpectBodiesRemovedOnTime(bot["bodies"]);
  }
}

// A soak's summary stays the same size: each restart folds the ended game's gorillas into counts and
// lists only the new game's. The scene's boss is brought out early in each of three games.
TEST(BotPlayer, ARestartFoldsTheEndedGamesGorillasIntoCountsAndListsOnlyTheNewGames) {
  ScenarioOptions options;
  options.makeBot = [](World& world) -> std::unique_ptr<ScenarioPlayer> {
    BotSettings settings;
    settings.restart = true;
    settings.restartAfter = 30;
    return std::make_unique<BotPlayer>(world, settings);
  };
  std::string steps;
  for (int at : {3, 37, 69})
    steps +=
        fmt::format(R"({{"at": {}, "set": "Gorilla Boss:GorillaAI.object.active", "value": true}},)", at);
  BotRun run = RunArena(R"({"scene": "Gameplay", "seed": 3, "until": 80, "bot": true,
      "prefs": {"Mode": 2, "Game Type": 1}, "steps": [)" +
                            steps + R"({"at": 80, "read": ["Gorilla Boss:GorillaAI.leaps"]}]})",
                        options);
  ASSERT_EQ(run.code, kScenarioPassed) << run.out;
  const Json& bot = run.summary["bot"];
  ASSERT_EQ(bot["games"]["played"], 3) << bot.dump();
  const Json& gorillas = bot["gorillas"];
  ASSERT_EQ(gorillas.size(), 1u) << "the game under way's boss alone: " << gorillas.dump();
  EXPECT_EQ(gorillas[0]["name"], "Gorilla Boss");
  EXPECT_EQ(gorillas[0]["leaps"], run.reads["Gorilla Boss:GorillaAI.leaps"]);
  const Json& past = bot["pastGorillas"];
  EXPECT_EQ(past["gorillas"], 2) << past.dump();
  EXPECT_EQ(past["bosses"], 2) << past.dump();
  EXPECT_GE(past["leaps"].get<int>(), 1) << "what the ended games' bosses did is kept: " << past.dump();
}

// The frame-time record is a fixed histogram: the mean and the worst stay exact, the 99th percentile
// within its bin.
TEST(BotPlayer, FrameTimesKeepAnExactMeanAndWorstAndANearP99) {
  World world;
  BotPlayer bot(world);
  for (int i = 1; i <= 1000; ++i)
    bot.AfterStep(i * 0.01);  // 0.01 ms to 10 ms
  bot.AfterStep(-1);          // not measured: not counted
  const BotSummary s = bot.Summary();
  EXPECT_EQ(s.frames, 1000);
  EXPECT_NEAR(s.frameMsMean, 5.005, 1e-9);
  EXPECT_DOUBLE_EQ(s.frameMsMax, 10.0);
  EXPECT_GE(s.frameMsP99, 9.90);  // the 990th of 1000
  EXPECT_LE(s.frameMsP99, 9.90 * 1.02);
}

// bot_hard_boss_fight.json: the full fight on Hard from the start, with the armed allies still about
// (the level loop off). The summary reports what the boss's animations set off, as the boss counts it.
TEST(BotPlayer, TheBossFightsSummaryCountsItsLeapsLandingsGrabsAndThrows) {
  ScenarioRunner runner(WithBot());
  ASSERT_TRUE(runner.LoadFile(kSimFixtures + "/bot_hard_boss_fight.json")) << runner.diagnostics().ToString();
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(out, err), kScenarioPassed) << out.str() << err.str();
  std::map<std::string, Json> reads;
  Json summary;
  std::istringstream lines(out.str());
  for (std::string line; std::getline(lines, line);) {
    Json j = Json::parse(line);
    if (j.contains("path")) reads[j["path"]] = j["value"];
    if (j.contains("summary")) summary = j["summary"];
  }
  const Json& gorillas = summary["bot"]["gorillas"];
  ASSERT_EQ(gorillas.size(), 1u) << gorillas.dump();
  const Json& boss = gorillas[0];
  EXPECT_EQ(boss["name"], "Gorilla Boss");
  EXPECT_TRUE(boss["boss"].get<bool>());
  EXPECT_GE(boss["leaps"].get<int>(), 2) << boss.dump();
  EXPECT_GE(boss["landings"].get<int>(), boss["leaps"].get<int>() - 1)
      << "every leap but one in flight lands";
  EXPECT_GE(boss["grabs"].get<int>(), 1) << "an armed ally seized";
  EXPECT_EQ(boss["throws"], boss["grabs"]) << "and thrown";
  for (const char* count : {"leaps", "landings", "grabs", "throws"})
    EXPECT_EQ(boss[count], reads[std::string("Gorilla Boss:GorillaAI.") + count]) << count;
}

TEST(BotPlayer, OnHardItSwitchesByRangeThrowsBothGrenadeTypesAndTakesWeaponsLyingAbout) {
  // Five game minutes of the real level: the summary counts, per weapon of the inventory, what the
  // bot did with it, and the text lists the weapons it used.
  ScenarioRunner runner(WithBot());
  ASSERT_TRUE(runner.LoadText(R"({"scene": "Gameplay", "seed": 1, "until": 300, "bot": true,
      "prefs": {"Mode": 2, "Game Type": 0}})",
                              "bot_weapons.json", kSimFixtures))
      << runner.diagnostics().ToString();
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(out, err), kScenarioPassed) << out.str() << err.str();
  const BotSummary summary = dynamic_cast<const BotPlayer*>(runner.bot())->Summary();
  int fired = 0, switchedTo = 0, grenadeTypesThrown = 0, pickups = 0;
  for (const auto& [name, use] : summary.weapons) {
    fired += use.shots > use.throws ? 1 : 0;
    switchedTo += use.switches > 0 ? 1 : 0;
    grenadeTypesThrown += use.throws > 0 ? 1 : 0;
    pickups += use.pickups;
    EXPECT_LE(use.throws, use.shots) << name;
  }
  const std::string text = summary.ToText();
  EXPECT_GE(fired, 3) << text;
  EXPECT_GE(switchedTo, 3) << text;
  EXPECT_EQ(grenadeTypesThrown, 2) << "both grenade types\n" << text;
  EXPECT_GE(pickups, 2) << "weapons, grenade crates or ammunition\n" << text;
  ASSERT_TRUE(summary.weapons.count("Shotgun")) << text;
  const BotWeaponUse& shotgun = summary.weapons.at("Shotgun");
  EXPECT_GE(shotgun.pickups, 1) << "the shotgun lying by the camp is taken\n" << text;
  EXPECT_NE(text.find(fmt::format("Shotgun: {} shots, {} switches", shotgun.shots, shotgun.switches)),
            std::string::npos)
      << text;
}

TEST(BotPlayer, AccountsForEachBodyAsRemovedKeptWaitingOrLate) {
  // bot_bodies.json: four hares and nothing else. A dies with its removal asked for; B stays for good;
  // C's removal is never asked for although its flag reads true once it is dead, so it lingers; D dies
  // too near the end to be due.
  BotRun run = RunArena(R"({"scene": "bot_bodies.json", "until": 20, "bot": true, "steps": [
      {"at": 1, "call": "Hares/Hare A:AIHealthManager.GetDamage", "arg": 100},
      {"at": 1, "set": "Hares/Hare B:AIHealthManager.removeBodyOnDie", "value": false},
      {"at": 1, "call": "Hares/Hare B:AIHealthManager.GetDamage", "arg": 100},
      {"at": 2, "set": "Hares/Hare C:AIHealthManager.removeBodyOnDie", "value": false},
      {"at": 2, "call": "Hares/Hare C:AIHealthManager.GetDamage", "arg": 100},
      {"at": 2, "set": "Hares/Hare C:AIHealthManager.removeBodyOnDie", "value": true},
      {"at": 12, "call": "Hares/Hare D:AIHealthManager.GetDamage", "arg": 100},
      {"at": 16.2, "read": "count:AIHealthManager"}]})");
  ASSERT_EQ(run.code, kScenarioPassed) << run.out;
  EXPECT_EQ(run.reads["count:AIHealthManager"], 3) << "A went at 16 s";
  const Json& bodies = run.summary["bot"]["bodies"];
  EXPECT_EQ(bodies, Json::parse(R"({"died": 4, "removed": 1, "kept": 1, "waiting": 1, "lateRemovals": 1,
                                    "removalDelay": {"min": 15.0, "max": 15.0}})"))
      << bodies.dump();
}

TEST(BotPlayer, FetchesAmmunitionFromTheNearestBoxOnlyWhenLow) {
  // bot_ammo.json: the player with the rifle and no creatures, a box 9 units away and one 18 away. The
  // player takes what is under the view with the use button.
  struct Case {
    const char* name;
    int clip, reserve;
    int cartridgesAfter;  // the rifle's clip + reserve at the end (it reloads from what it took)
    int boxesLeft;
    int refills;
  };
  const Case cases[] = {
      {"dry: walks to the near box and takes it", 0, 0, 60, 1, 1},
      {"a full clip but little spare: fetches too", 30, 10, 100, 1, 1},
      {"enough spare: stays put", 30, 90, 120, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BotRun run = RunArena(fmt::format(R"({{"scene": "bot_ammo.json", "until": 12, "bot": true, "steps": [
        {{"at": 0, "set": "Player:PlayerAvatar.useTakesItem", "value": true}},
        {{"at": 0, "set": "Weapons/Rifle:WeaponItem.clipAmmo", "value": {}}},
        {{"at": 0, "set": "Weapons/Rifle:WeaponItem.reserveAmmo", "value": {}}},
        {{"at": 12, "read": ["Weapons/Rifle:WeaponItem.clipAmmo", "Weapons/Rifle:WeaponItem.reserveAmmo", "count:AmmoBox",
                             "Player:PlayerAvatar.transform.position"]}}]}})",
                                      c.clip, c.reserve));
    ASSERT_EQ(run.code, kScenarioPassed) << run.out;
    EXPECT_EQ(run.reads["Weapons/Rifle:WeaponItem.clipAmmo"].get<int>() +
                  run.reads["Weapons/Rifle:WeaponItem.reserveAmmo"].get<int>(),
              c.cartridgesAfter)
        << run.out;
    EXPECT_EQ(run.reads["count:AmmoBox"], c.boxesLeft) << run.out;
    EXPECT_EQ(run.summary["bot"]["refills"], c.refills) << run.summary.dump();
    // The near box is the one taken: the player ends beside it, well away from the far one.
    const Json& at = run.reads["Player:PlayerAvatar.transform.position"];
    const float toNear = std::hypot(at[0].get<float>() + 6, at[2].get<float>() + 7);
    if (c.refills > 0) {
      EXPECT_LT(toNear, 3.0f) << at.dump();
    } else {
      EXPECT_LT(std::hypot(at[0].get<float>(), at[2].get<float>()), 0.5f) << at.dump();
    }
  }
}

TEST(BotPlayer, WithoutTheBotNothingIsKilledAndTheSummaryHasNoBot) {
  BotRun run = RunArena(R"({"scene": "bot_arena.json", "seed": 3, "until": 20, "prefs": {"Mode": 2},
      "steps": [{"at": 20, "read": ["prefs.TotalCoins", "count:AIHealthManager"]}]})");
  ASSERT_EQ(run.code, kScenarioPassed) << run.out;
  EXPECT_FALSE(run.summary.contains("bot"));
  EXPECT_EQ(run.reads["prefs.TotalCoins"], 1000) << "no one fired, no one earned";
  EXPECT_GE(run.reads["count:AIHealthManager"].get<int>(), 4);
}

TEST(BotPlayer, SummaryHasEveryKeyAndReadableLines) {
  ScenarioRunner runner(WithBot());
  ASSERT_TRUE(runner.LoadFile(kSimFixtures + "/bot_run.json")) << runner.diagnostics().ToString();
  std::ostringstream out, err;
  ASSERT_EQ(runner.Run(out, err), kScenarioPassed) << out.str() << err.str();
  std::string last, line;
  std::istringstream lines(out.str());
  while (std::getline(lines, line))
    last = line;
  Json j = Json::parse(last);
  ASSERT_TRUE(j["summary"].contains("bot")) << last;
  const Json& bot = j["summary"]["bot"];
  for (const char* key : {"levelsReached", "kills", "killsTotal", "coinsAtStart", "coinsAtEnd", "coinsEarned",
                          "playerDied", "playerDeathTime", "shots", "refills", "creaturesPeak", "weapons",
                          "frameMs", "bodies", "gorillas", "pastGorillas"})
    EXPECT_TRUE(bot.contains(key)) << key << " missing from " << bot.dump();
  for (const char* key : {"frames", "mean", "p99", "max"})
    EXPECT_TRUE(bot["frameMs"].contains(key)) << key;
  for (const char* key : {"died", "removed", "kept", "waiting", "lateRemovals", "removalDelay"})
    EXPECT_TRUE(bot["bodies"].contains(key)) << key;
  EXPECT_EQ(bot["frameMs"]["frames"], j["summary"]["frames"]);
  const double mean = bot["frameMs"]["mean"], p99 = bot["frameMs"]["p99"], worst = bot["frameMs"]["max"];
  EXPECT_GT(mean, 0);
  EXPECT_LE(p99, worst);
  EXPECT_EQ(bot["playerDied"].get<bool>(), !bot["playerDeathTime"].is_null());

  const auto* player = dynamic_cast<const BotPlayer*>(runner.bot());
  ASSERT_NE(player, nullptr);
  const BotSummary result = player->Summary();
  const BotSummary* summary = &result;
  EXPECT_EQ(summary->kills, bot["killsTotal"].get<int>());
  const std::string text = summary->ToText();
  EXPECT_NE(text.find("kills: " + std::to_string(summary->kills)), std::string::npos) << text;
  EXPECT_NE(text.find("coins earned: " + std::to_string(summary->coinsEarned())), std::string::npos) << text;
  EXPECT_NE(text.find("ms at the 99th percentile"), std::string::npos) << text;
  EXPECT_NE(
      text.find(fmt::format("bodies: {} died, {} removed", summary->bodies.died, summary->bodies.removed)),
      std::string::npos)
      << text;
}

TEST(BotPlayer, BadBotKeyIsRefusedWithItsPlace) {
  BotRun run = RunArena(R"({"scene": "bot_arena.json", "until": 1, "bot": "yes"})");
  EXPECT_EQ(run.code, -1);
  EXPECT_NE(run.out.find("/bot"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("expected true"), std::string::npos) << run.out;
}

TEST(BotPlayer, HeadlessDemoPrintsTheSummary) {
  BotDemoOptions options;
  options.scene = kArena;
  options.seconds = 30;
  std::ostringstream out, err;
  ASSERT_EQ(RunHeadlessBotDemo(options, out, err), 0) << out.str() << err.str();
  const std::string text = out.str();
  EXPECT_NE(text.find("on Medium for 30 seconds"), std::string::npos) << text;
  EXPECT_NE(text.find("levels reached: "), std::string::npos) << text;
  const std::string last = text.substr(text.rfind("{\"t\""));
  Json j = Json::parse(last);
  EXPECT_GE(j["summary"]["bot"]["killsTotal"].get<int>(), 1) << last;

  options.scene = kSimFixtures + "/no_such_scene.json";
  std::ostringstream out2, err2;
  EXPECT_EQ(RunHeadlessBotDemo(options, out2, err2), 2);
  EXPECT_NE(err2.str().find("no_such_scene.json"), std::string::npos) << err2.str();
}

// --- The program ------------------------------------------------------------------------------------

TEST(BotPlayer, ProgramSimBotPlaysTheArenaAndPrintsTheSummary) {
  test::ProgramResult r = test::RunProgram("sim --bot " + kArena + " --until 30 --mode 1 --seed 5");
  ASSERT_EQ(r.code, 0) << r.out;
  Json j = Json::parse(r.out.substr(r.out.rfind("{\"t\"")));
  EXPECT_EQ(j["summary"]["seed"], 5);
  EXPECT_EQ(j["summary"]["frames"], 600) << "30 s at the default 0.05 s step";
  const Json& bot = j["summary"]["bot"];
  EXPECT_GE(bot["killsTotal"].get<int>(), 1) << bot.dump();
  EXPECT_EQ(bot["coinsEarned"].get<int>(), RewardOf(bot["kills"]));

  test::ProgramResult refused = test::RunProgram("sim --bot " + kArena + " --mode 7");
  EXPECT_EQ(refused.code, 2) << refused.out;
  test::ProgramResult nothing = test::RunProgram("sim");
  EXPECT_EQ(nothing.code, 2) << nothing.out;
}

}  // namespace
}  // namespace wf
