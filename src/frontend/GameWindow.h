// GameWindow: the program's play path with a display. Opens an SDL2 window with an OpenGL 3.3 core
// context (OpenGL ES 3 when core is refused), gives a world what it needs from the window before its
// scene loads (the OpenAL audio output, the screen size) and plays it in a fixed order: SDL events ->
// the InputSystem's pending input -> World::Step (real frame time, clamped to 0.1 s) -> render ->
// swap, paced to the game's target frame rate or --fps. A frame driver (a scenario run) may drive the
// loop: it is called before and after each frame and ends the run. The window makes no world of its
// own: src/main makes it (RunSetup) and composes the two. Also the render benchmark (offscreen frames
// of a loaded scene, timed).
//
//   GameWindow window;
//   if (!window.Open(options, err)) ...;                   // no window: the caller falls back
//   setup.beforeScene = [&](World& w) { window.PrepareWorld(w); };
//   ... make the world with `setup` ...
//   return window.Run(*world, driverOrNull, out, err);
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

namespace wf {

class FrameDriver;
class World;

struct WindowOptions {
  int fps = 0;  // frames per second, > 0 overrides the game's target frame rate
  bool fullscreen = false;
  int width = 960, height = 540;  // window pixels
  std::string screenshotPath;     // non-empty: write the frame shown after `screenshotAfter` and exit
  float screenshotAfter = 3;      // real seconds (game seconds in a driven run), >= 0
};

class GameWindow {
 public:
  GameWindow();
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Opens the window and starts the renderer in it; false, with the reason on `err`, when either cannot
  // be done.
  bool Open(const WindowOptions& options, std::ostream& err);
  // What a world needs from the window before its scene loads: the audio output and the screen size.
  void PrepareWorld(World& world);
  // Plays `world` until the player quits or closes the window, the screenshot is written or `driver`
  // (may be null) ends the run. Returns the program's exit code: 0, 2 when the screenshot file failed;
  // with a driver, its exit code (End's when the loop stops first).
  int Run(World& world, FrameDriver* driver, std::ostream& out, std::ostream& err);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The exit code RunRenderBench returns when no window could be opened at all.
inline constexpr int kNoWindow = -1;

struct RenderBenchOptions {
  int frames = 300;    // timed frames, > 0
  int warmup = 30;     // untimed frames first
  bool still = false;  // after the warm-up the world stands still: every timed frame draws the same
  int width = 960, height = 540;
  std::string screenshotPath;  // non-empty: the last timed frame is written there as a PNG
};

// The window's frame budget on the 2-core machine the game is judged on: the bench prints its figures
// against it.
inline constexpr double kFrameTargetMs = 8.0;

// Renders frames of the world's scene into an offscreen target (the world stepped 1/60 s between
// them, unless `still`) and prints the mean, median, 99th percentile and worst frame time in ms, the
// processor time per frame, and both against kFrameTargetMs. Exit code 0, 2 when the offscreen target
// or the screenshot fails, kNoWindow without a window.
int RunRenderBench(World& world, const RenderBenchOptions& options, std::ostream& out, std::ostream& err);

// Whether a window can be tried: an X or Wayland display, or an SDL video driver named in the
// environment (SDL_VIDEODRIVER=offscreen renders through EGL with no display at all).
bool DisplayAvailable();

}  // namespace wf
