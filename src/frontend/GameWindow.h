// GameWindow: the program's play path with a display. Opens an SDL2 window with an OpenGL 3.3 core
// context (OpenGL ES 3 when core is refused), installs the OpenAL audio output, loads the scene to
// play and runs the loop in a fixed order: SDL events -> the InputSystem's pending input -> World::Step
// (real frame time, clamped to 0.1 s) -> render -> swap, paced to the game's target frame rate or
// --fps. A scenario file can drive the run (its steps before each frame, at the world's game time).
// Also the render benchmark (offscreen frames of a loaded scene, timed).
//
// Used by src/main; the headless demo stays the path without a display.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "platform/sim/ScenarioPlayer.h"

namespace wf {

struct PlayOptions {
  std::string prefsPath;  // empty: the player's store
  uint64_t seed = 1;
  std::string assetRoot;  // empty: the bundled assets
  std::string scene;      // a scene name or path; empty: chosen from the build list (PlayScene)
  int fps = 0;            // frames per second, > 0 overrides the game's target frame rate
  bool fullscreen = false;
  int width = 960, height = 540;  // window pixels
  std::string screenshotPath;     // non-empty: write the frame shown after `screenshotAfter` and exit
  float screenshotAfter = 3;      // real seconds (game seconds with a script), >= 0
  // Non-empty: a scenario file (docs/scenarios.md) run against the window's world at real frame times.
  // Its scene, seed and presets replace the play path's; without --prefs its store is in memory.
  std::string scriptPath;
  bool seedGiven = false;      // --seed was given: it replaces the script's seed
  MakeScenarioPlayer makeBot;  // the bot, for a script that asks for it
};

// The exit code RunWindowed returns when no window could be opened at all (the caller falls back to
// the headless demo).
inline constexpr int kNoWindow = -1;

// Returns the program's exit code: 0 after the player quit (or the screenshot was written), 2 when the
// scene, the store or the screenshot file failed (the message names it), kNoWindow without a window.
// With a script: the scenario's exit code (0, 1 for a failed expectation or a window closed before
// `until`, 2 for a bad scenario).
int RunWindowed(const PlayOptions& options, std::ostream& out, std::ostream& err);

struct RenderBenchOptions {
  std::string assetRoot;
  std::string scene;   // empty: as PlayScene chooses
  int frames = 300;    // timed frames, > 0
  int warmup = 30;     // untimed frames first
  bool still = false;  // after the warm-up the world stands still: every timed frame draws the same
  int width = 960, height = 540;
  uint64_t seed = 1;
};

// Renders frames of the scene into an offscreen target (the world stepped 1/60 s between them, unless
// `still`) and prints the mean, median, 99th percentile and worst frame time in ms. Exit code as
// RunWindowed.
int RunRenderBench(const RenderBenchOptions& options, std::ostream& out, std::ostream& err);

// Whether a window can be tried: an X or Wayland display, or an SDL video driver named in the
// environment (SDL_VIDEODRIVER=offscreen renders through EGL with no display at all).
bool DisplayAvailable();

// The scene `wildfront` plays: the build list's first scene once the menus exist (a MainMenu in the
// list), else Gameplay, else Demo, else build index 0. Empty when the list is empty.
std::string PlayScene(const class SceneManager& scenes);

}  // namespace wf
