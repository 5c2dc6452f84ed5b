// ScenarioPlayer: the seam through which a player from the program's top layer (the bot) takes the
// player's place in a scenario run. The runner knows only this interface: the program hands it a
// factory (ScenarioOptions::makeBot) and the runner calls it when the run asks for the bot.
//
// Per frame: BeforeStep after the due steps and before World::Step (the input it writes is latched by
// that frame), AfterStep after it with the frame's wall time. At the end the runner writes
// SummaryJson() as the run summary's "bot" object.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace wf {

class World;

class ScenarioPlayer {
 public:
  virtual ~ScenarioPlayer() = default;
  // Reads the scene and writes the scripted input for the coming frame.
  virtual void BeforeStep() = 0;
  // Counts what the frame did; `frameMs` is its wall time (negative: not measured).
  virtual void AfterStep(double frameMs) = 0;
  // One JSON object, no line break.
  virtual std::string SummaryJson() const = 0;
};

// Makes the player for a run's world; the world outlives it.
using MakeScenarioPlayer = std::function<std::unique_ptr<ScenarioPlayer>(World&)>;

}  // namespace wf
