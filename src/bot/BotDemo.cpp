/*
 * Builds a one-scene scenario as JSON text and runs it with a bot through ScenarioRunner. The
 * runner's lines are collected in memory, while errors go straight to err. After the run, the
 * bot's text summary is printed, then the runner's own summary line.
 */
#include "bot/BotDemo.h"

#include <fmt/format.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <string>

#include "bot/BotPlayer.h"
#include "platform/sim/ScenarioRunner.h"

namespace wf {

int RunHeadlessBotDemo(const BotDemoOptions& options, std::ostream& out, std::ostream& err) {
  namespace fs = std::filesystem;
  ScenarioOptions sim;
  sim.bot = true;
  sim.makeBot = MakeBotPlayer;
  sim.mode = options.mode;
  sim.seed = options.seed;
  sim.prefsPath = options.prefsPath;
  sim.assetRoot = options.assetRoot;
  std::error_code ec;
  std::string scene = options.scene.empty() ? std::string("Gameplay") : options.scene;
  // Only an existing file is made absolute; a build-list name passes unchanged. The error_code
  // overloads report failure without throwing.
  if (fs::is_regular_file(scene, ec)) scene = fs::absolute(scene, ec).string();
  nlohmann::json scenario{{"scene", scene}, {"until", options.seconds}, {"bot", true}};

  static const char* kModes[] = {"Easy", "Medium", "Hard"};
  const char* modeName = options.mode >= 0 && options.mode <= 2 ? kModes[options.mode] : "Hard";
  out << fmt::format("wildfront: the bot plays {} on {} for {} seconds of game time.\n", options.scene,
                     modeName, options.seconds);
  out.flush();

  ScenarioRunner runner(sim);
  std::ostringstream lines;  // the runner's lines are for machines: only its summary is shown
  // Preset so that a failed load also reaches the return of 2 below; any other run code, given a
  // bot, ends as 0.
  int code = kScenarioBadInput;
  if (runner.LoadText(scenario.dump(), "bot demo", fs::current_path(ec).string()))
    code = runner.Run(lines, err);
  else
    for (const Diagnostic& d : runner.diagnostics().errors())
      err << d.ToString() << '\n';
  const auto* bot = dynamic_cast<const BotPlayer*>(runner.bot());
  if (code == kScenarioBadInput || !bot) return 2;
  out << bot->Summary().ToText();
  // The runner's last line: {"t":…,"summary":{…,"bot":{…}},"exit":N}.
  std::string text = lines.str(), line, last;
  std::istringstream in(text);
  // Later matches overwrite earlier ones, so the last one is printed.
  while (std::getline(in, line))
    if (line.find("\"summary\"") != std::string::npos) last = line;
  out << last << '\n';
  return 0;
}

}  // namespace wf
