#include "frontend/GameWindow.h"

#include <SDL.h>
#include <fmt/format.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "frontend/AdOverlay.h"
#include "frontend/InputMapping.h"
#include "frontend/PngFile.h"
#include "frontend/Renderer.h"
#include "frontend/detail/Gl.h"
#include "platform/ads/AdSdk.h"
#include "platform/app/ApplicationSystem.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/OpenAlAudioOutput.h"
#include "platform/core/FrameDriver.h"
#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/kit/CreatureDamageReceiver.h"
#include "platform/kit/PlayerCamera.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace wf {

namespace {

using Clock = std::chrono::steady_clock;

// An SDL window with a GL context made current; closes both when it goes.
class GlWindow {
 public:
  ~GlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  bool Open(int width, int height, Uint32 flags, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("SDL video did not start: ") + SDL_GetError();
      return false;
    }
    videoStarted_ = true;
    // Core 3.3 first; a device that only has GLES gets ES 3.0 (the shaders keep to their common subset).
    for (bool es : {false, true}) {
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                          es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
      SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
      SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
      SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
      // A full-screen window is made at the desktop's size: without a window manager (Xvfb, a bare X
      // server) X never grows it, and the GL would draw into the small window while SDL reports the
      // screen's size, so the canvas would be laid out for one size and drawn into the other.
      SDL_DisplayMode desktop;
      if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) && SDL_GetDesktopDisplayMode(0, &desktop) == 0 &&
          desktop.w > 0 && desktop.h > 0) {
        width = desktop.w;
        height = desktop.h;
      }
      window_ = SDL_CreateWindow("Wildfront", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                 flags | SDL_WINDOW_OPENGL);
      if (!window_) {
        error = std::string("no window: ") + SDL_GetError();
        return false;
      }
      context_ = SDL_GL_CreateContext(window_);
      if (context_) {
        gles_ = es;
        break;
      }
      error = std::string("no OpenGL context: ") + SDL_GetError();
      SDL_DestroyWindow(window_);
      window_ = nullptr;
    }
    if (!context_) return false;
    auto loader = reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress);
    if (!(gles_ ? gladLoadGLES2(loader) : gladLoadGL(loader))) {
      error = "the OpenGL functions could not be loaded";
      return false;
    }
    return true;
  }

  SDL_Window* window() const { return window_; }
  bool gles() const { return gles_; }
  void DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool gles_ = false;
  bool videoStarted_ = false;
};

// Opens the window and starts the renderer in its GL context; false, with the reason on `err`, when
// either cannot be done.
bool OpenRenderer(GlWindow& window, Renderer& renderer, int width, int height, Uint32 flags,
                  std::ostream& err) {
  std::string error;
  if (!window.Open(width, height, flags, error)) {
    err << "wildfront: " << error << '\n';
    return false;
  }
  if (!renderer.Init(window.gles(), error)) {
    err << "wildfront: the renderer did not start: " << error << '\n';
    return false;
  }
  return true;
}

// The cursor is free while a panel with a button the player can press is up; otherwise the mouse
// looks around (relative mode).
bool PanelOpen(World& world) {
  // A full-screen ad is closed with the cursor.
  if (world.GetSystem<AdSdk>().adOnScreen()) return true;
  UiSystem& ui = world.GetSystem<UiSystem>();
  for (Button* button : world.FindObjectsOfType<Button>()) {
    if (!button->isActiveAndEnabled() || !button->interactable) continue;
    if (Canvas* canvas = ui.CanvasOf(button->object()); canvas && canvas->isActiveAndEnabled()) return true;
  }
  return false;
}

Touch* FindTouch(InputState& state, int fingerId) {
  for (Touch& t : state.touches)
    if (t.fingerId == fingerId) return &t;
  return nullptr;
}

}  // namespace

bool DisplayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return driver && *driver && std::string_view(driver) != "dummy";
}

struct GameWindow::Impl {
  WindowOptions options;
  GlWindow window;
  Renderer renderer;
  int drawableWidth = 0, drawableHeight = 0;
};

GameWindow::GameWindow() : impl_(std::make_unique<Impl>()) {}
GameWindow::~GameWindow() = default;

bool GameWindow::Open(const WindowOptions& options, std::ostream& err) {
  Impl& im = *impl_;
  im.options = options;
  const Uint32 flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (!OpenRenderer(im.window, im.renderer, options.width, options.height, flags, err)) return false;
  if (!im.renderer.warning().empty()) err << "wildfront: " << im.renderer.warning() << '\n';
  im.window.DrawableSize(im.drawableWidth, im.drawableHeight);
  return true;
}

void GameWindow::PrepareWorld(World& world) {
  // The audio system must exist before a scene naming synthesised clips loads.
  world.GetSystem<AudioSystem>().SetOutput(CreateAudioOutput());
  world.GetSystem<ApplicationSystem>().ReportScreenSize(impl_->drawableWidth, impl_->drawableHeight,
                                                        impl_->options.fullscreen);
}

int GameWindow::Run(World& world, FrameDriver* driver, std::ostream& out, std::ostream& err) {
  const WindowOptions& options = impl_->options;
  GlWindow& window = impl_->window;
  Renderer& renderer = impl_->renderer;
  int& drawableWidth = impl_->drawableWidth;
  int& drawableHeight = impl_->drawableHeight;
  AudioSystem& audio = world.GetSystem<AudioSystem>();
  InputSystem& input = world.GetSystem<InputSystem>();
  ApplicationSystem& app = world.GetSystem<ApplicationSystem>();
  // The player closes the ads this window shows, with their close button.
  AdSdk& ads = world.GetSystem<AdSdk>();
  ads.SetPlayerClosesAds(true);
  bool adWasUp = false;
  out << fmt::format("wildfront: {} on {}; audio: {}\n", window.gles() ? "OpenGL ES" : "OpenGL",
                     renderer.description(), audio.output().name());

  int refreshRate = 60;  // Hz, when the display does not say
  if (SDL_DisplayMode mode;
      SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window.window()), &mode) == 0 &&
      mode.refresh_rate > 0)
    refreshRate = mode.refresh_rate;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  int swapInterval = -2;  // unknown
  bool relativeMouse = false;
  bool pointerDown = false;
  Vec2 pointer{Canvas::kReferenceWidth * 0.5f, Canvas::kReferenceHeight * 0.5f};
  bool running = true;
  // The scene of the last frame drawn. Each scene the player reaches is named on `out` (a scripted
  // run prints only its own lines).
  const Scene* shownScene = &world.activeScene();
  while (running) {
    const Clock::time_point frameStart = Clock::now();
    const Vec2 windowSize(drawableWidth, drawableHeight);
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window.window(), &windowWidth, &windowHeight);
    // Mouse events come in window units; on high-density displays the drawable has more pixels.
    const float pixelRatio =
        windowWidth > 0 ? static_cast<float>(drawableWidth) / static_cast<float>(windowWidth) : 1;
    const float canvasScale = UiSystem::ViewportFor(windowSize).scale;

    // 1. SDL events into the next frame's input. While a full-screen ad covers the game, keys and
    // buttons go to the ad alone, and what was held when it opened is let go.
    const bool adUp = ads.adOnScreen() != nullptr;
    if (adUp && !adWasUp) input.ReleaseAll();
    adWasUp = adUp;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT:
          running = false;
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          if (event.key.repeat || adUp) break;
          input.SetKey(KeyForScancode(event.key.keysym.scancode), event.type == SDL_KEYDOWN);
          break;
        case SDL_MOUSEMOTION:
          if (relativeMouse) {
            // Canvas pixels, +Y up.
            input.AddMouseDelta(Vec2(event.motion.xrel, -event.motion.yrel) * pixelRatio / canvasScale);
          } else {
            pointer = UiSystem::WindowToCanvas(Vec2(event.motion.x, event.motion.y) * pixelRatio, windowSize);
            input.SetPointer(pointer, pointerDown);
          }
          break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          const bool down = event.type == SDL_MOUSEBUTTONDOWN;
          const Key key = KeyForMouseButton(event.button.button);
          if (!relativeMouse)
            pointer = UiSystem::WindowToCanvas(Vec2(event.button.x, event.button.y) * pixelRatio, windowSize);
          if (adUp) {
            if (!down && key == Key::Mouse0) AdOverlay::Click(ads, pointer);
            break;
          }
          input.SetKey(key, down);
          if (key != Key::Mouse0) break;
          pointerDown = down;
          input.SetPointer(pointer, down);
          // A UI click lands when the button is let go, as on a phone. Touches arrive here too (SDL
          // turns the first finger into the left button).
          // The banner takes the clicks that land on it.
          if (!down && !relativeMouse && !AdOverlay::Click(ads, pointer))
            world.GetSystem<UiSystem>().Click(pointer);
          break;
        }
        case SDL_MOUSEWHEEL: {
          const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
          input.AddMouseScroll(Vec2(event.wheel.x, event.wheel.y) * flip);
          break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          if (adUp) break;  // SDL also sends the first finger as the left button, which the ad gets
          const int id = static_cast<int>(event.tfinger.fingerId);
          const Vec2 at =
              UiSystem::WindowToCanvas(Vec2(event.tfinger.x, event.tfinger.y) * windowSize, windowSize);
          Touch* touch = FindTouch(input.pending(), id);
          if (event.type == SDL_FINGERDOWN || !touch) {
            input.pending().touches.push_back({id, at, {0, 0}, TouchPhase::Began});
            break;
          }
          touch->deltaPosition += at - touch->position;
          touch->position = at;
          if (event.type == SDL_FINGERUP)
            touch->phase = TouchPhase::Ended;
          else if (touch->phase != TouchPhase::Began)
            touch->phase = TouchPhase::Moved;
          break;
        }
        case SDL_WINDOWEVENT:
          switch (event.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
              window.DrawableSize(drawableWidth, drawableHeight);
              app.ReportScreenSize(drawableWidth, drawableHeight,
                                   (SDL_GetWindowFlags(window.window()) & SDL_WINDOW_FULLSCREEN) != 0);
              break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
              input.ReleaseAll();
              break;
            case SDL_WINDOWEVENT_MINIMIZED:
              app.SetPaused(true);
              break;
            case SDL_WINDOWEVENT_RESTORED:
              app.SetPaused(false);
              break;
            default:
              break;
          }
          break;
        default:
          break;
      }
    }
    if (!running) {
      if (driver)
        return driver->End(fmt::format("the window closed at {:.2f} s of game time, before the run's end",
                                       world.time().time));
      break;
    }

    // The game asks for its rendering resolution (960 x 540, full screen) as a phone app does. On the
    // desktop that size is the UI canvas, which is scaled to the window with its layout kept; the window's
    // size and full screen stay the player's (--windowed, --fullscreen, resizing). The request is taken
    // and the window's own size reported back.
    int wantWidth = 0, wantHeight = 0;
    bool wantFullScreen = false;
    if (app.TakeResolutionRequest(wantWidth, wantHeight, wantFullScreen)) {
      window.DrawableSize(drawableWidth, drawableHeight);
      app.ReportScreenSize(drawableWidth, drawableHeight,
                           (SDL_GetWindowFlags(window.window()) & SDL_WINDOW_FULLSCREEN) != 0);
    }

    // 2-3. The frame, at the real time since the last one (a stall counts as a tenth of a second).
    const Clock::time_point now = Clock::now();
    const float dt = std::clamp(std::chrono::duration<float>(now - last).count(), 0.0f, 0.1f);
    last = now;
    if (driver) {
      const int code = driver->BeforeFrame();
      if (code != FrameDriver::kRunning) {
        if (!options.screenshotPath.empty())
          err << fmt::format(
              "wildfront: no screenshot: the run ended at {:.2f} s of game time, before --after {}\n",
              world.time().time, options.screenshotAfter);
        return code;
      }
      out.flush();  // a watcher (a test driving the window) reads the lines as they come
    }
    world.Step(dt);
    if (driver) driver->AfterFrame(std::chrono::duration<double, std::milli>(Clock::now() - now).count());
    // A scene that arrived at the end of this frame has not started yet, so whatever its Start hides
    // (the level's pause, end and help panels) would be drawn for a frame, and left on screen while
    // that first long frame runs. The last picture (the full loading bar) stays up instead.
    bool sceneArrived = false;
    if (const Scene& scene = world.activeScene(); &scene != shownScene) {
      shownScene = &scene;
      sceneArrived = true;
      if (!driver) {
        out << fmt::format("wildfront: scene '{}' (build index {}) at {:.2f} s\n", scene.name(),
                           scene.buildIndex(), world.time().time);
        out.flush();
      }
    }
    if (app.quitRequested()) {
      if (driver) return driver->End({});
      break;
    }

    // The mouse looks around unless a panel wants the cursor.
    const bool wantRelative = !PanelOpen(world);
    if (wantRelative != relativeMouse) {
      relativeMouse = wantRelative;
      SDL_SetRelativeMouseMode(relativeMouse ? SDL_TRUE : SDL_FALSE);
      if (relativeMouse) {
        pointer = {Canvas::kReferenceWidth * 0.5f, Canvas::kReferenceHeight * 0.5f};
        input.SetPointer(pointer, pointerDown);
      }
    }

    if (sceneArrived) continue;

    // 4. Render.
    std::optional<UiPointer> cursor;
    if (!relativeMouse) cursor = UiPointer{pointer, pointerDown};
    renderer.Render(world, drawableWidth, drawableHeight, cursor);
    // A driven run's screenshot waits for game time, so it shows the state the script's reads describe
    // however slowly the frames come (a sanitizer build, a software GL).
    const double shownAfter =
        driver ? world.time().time : std::chrono::duration<double>(Clock::now() - start).count();
    if (!options.screenshotPath.empty() && shownAfter >= options.screenshotAfter) {
      const std::vector<unsigned char> pixels = renderer.ReadPixels(drawableWidth, drawableHeight);
      std::string error;
      if (!WritePng(options.screenshotPath, drawableWidth, drawableHeight, pixels, error)) {
        err << "wildfront: " << error << '\n';
        return 2;
      }
      out << fmt::format("wildfront: screenshot {} ({} x {}) after {:.2f} s, {} frames\n",
                         options.screenshotPath, drawableWidth, drawableHeight,
                         std::chrono::duration<float>(Clock::now() - start).count(), world.time().frameCount);
      return driver ? driver->End({}) : 0;
    }

    // 5. Swap, paced: --fps, else the game's target frame rate, else the display's refresh. Vsync
    // alone is not enough: offscreen and virtual displays do not wait, and a software GL then queues
    // frames without end.
    const int target = options.fps > 0 ? options.fps : app.targetFrameRate();
    const int wantInterval = target > 0 ? 0 : 1;
    if (wantInterval != swapInterval) {
      SDL_GL_SetSwapInterval(wantInterval);
      swapInterval = wantInterval;
    }
    SDL_GL_SwapWindow(window.window());
    const int fps = target > 0 ? target : refreshRate;
    std::this_thread::sleep_until(frameStart + std::chrono::duration<double>(1.0 / fps));
  }
  return 0;
}

namespace {

// The process's processor time so far, all threads.
double ProcessorMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The cores this process may run on (taskset narrows them).
int CoresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

// "within" or "over by X ms" of the frame target.
std::string AgainstTarget(double ms) {
  return ms <= kFrameTargetMs ? "within" : fmt::format("over by {:.2f} ms", ms - kFrameTargetMs);
}

}  // namespace

int RunRenderBench(World& world, const RenderBenchOptions& options, std::ostream& out, std::ostream& err) {
  // With no display the offscreen driver renders through EGL, so the benchmark runs anywhere.
  if (!DisplayAvailable()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  GlWindow window;
  Renderer renderer;
  if (!OpenRenderer(window, renderer, 64, 64, SDL_WINDOW_HIDDEN, err)) return kNoWindow;
  if (!renderer.BindOffscreen(options.width, options.height)) {
    err << "wildfront: no offscreen target of " << options.width << " x " << options.height << '\n';
    return 2;
  }

  // The frame that costs most is a wave closing in on the player: step until creatures are near
  // (game seconds capped, so a scene without creatures still gets timed), then keep the view turned
  // to them as a player fighting them would.
  constexpr float kNear = 20;          // units from the camera
  constexpr float kMaxApproach = 120;  // game seconds
  const float aspect = static_cast<float>(options.width) / static_cast<float>(options.height);
  struct Crowd {
    int alive = 0, near = 0, inView = 0;
    std::vector<Vec3> nearby;  // live creatures within twice kNear
  };
  auto countCreatures = [&]() {
    Crowd crowd;
    Camera* camera = Camera::main();
    if (!camera) return crowd;
    const Transform& eye = camera->transform();
    const float tanY = std::tan(glm::radians(camera->fieldOfView * 0.5f)), tanX = tanY * aspect;
    for (CreatureDamageReceiver* creature : world.FindObjectsOfType<CreatureDamageReceiver>()) {
      if (!creature->isActiveAndEnabled() || !creature->IsAlive()) continue;
      ++crowd.alive;
      const Vec3 at = creature->transform().position() + Vec3{0, 0.5f, 0};
      const Vec3 to = at - eye.position();
      if (glm::length(to) < kNear) ++crowd.near;
      if (glm::length(to) < 2 * kNear) crowd.nearby.push_back(to);
      const float z = glm::dot(to, eye.Forward());
      if (z > camera->nearClipPlane && z < camera->farClipPlane &&
          std::abs(glm::dot(to, eye.Right())) <= z * tanX && std::abs(glm::dot(to, eye.Up())) <= z * tanY)
        ++crowd.inView;
    }
    return crowd;
  };
  // Turns the player towards the heading that keeps the most nearby creatures inside the view.
  auto faceCrowd = [&](const Crowd& crowd) {
    Camera* camera = Camera::main();
    PlayerCamera* look = world.FindObjectOfType<PlayerCamera>();
    if (!camera || !look || crowd.nearby.empty()) return;
    const float halfWidth =
        std::atan(std::tan(glm::radians(camera->fieldOfView * 0.5f)) * aspect) * 0.8f;  // radians
    float bestHeading = 0;
    int bestCount = -1;
    for (const Vec3& candidate : crowd.nearby) {
      const float heading = std::atan2(candidate.x, candidate.z);
      int count = 0;
      for (const Vec3& other : crowd.nearby)
        count += std::abs(std::remainder(std::atan2(other.x, other.z) - heading, 2 * kPi)) <= halfWidth;
      if (count > bestCount) bestCount = count, bestHeading = heading;
    }
    const Vec3 forward = camera->transform().Forward();
    look->Look(glm::degrees(std::remainder(bestHeading - std::atan2(forward.x, forward.z), 2 * kPi)), 0);
  };
  while (world.time().time < kMaxApproach) {
    world.Step(1.0f / 60.0f);
    const Crowd crowd = countCreatures();
    if (crowd.near >= std::min(crowd.alive, 4) && crowd.near > 0) break;
  }

  std::vector<double> times;
  RenderStats stats;
  Crowd crowd;
  double inViewSum = 0;
  // Time spent in Render before waiting for the GL: gathering, and on a software GL the vertex work
  // and triangle binning too (the pixels are shaded by its worker threads, which Finish waits for).
  double submitSum = 0;
  // Processor time of every thread (this one and the GL's workers) over Render and Finish: on a
  // machine with fewer cores the frame cannot take less than this shared among them.
  double processorSum = 0;
  for (int i = 0; i < options.warmup + options.frames; ++i) {
    if (!options.still || i < options.warmup) {
      world.Step(1.0f / 60.0f);
      crowd = countCreatures();
      faceCrowd(crowd);
    }
    if (i >= options.warmup) inViewSum += crowd.inView;
    const Clock::time_point t0 = Clock::now();
    const double processor0 = ProcessorMilliseconds();
    stats = renderer.Render(world, options.width, options.height);
    const Clock::time_point submitted = Clock::now();
    renderer.Finish();
    if (i >= options.warmup) {
      processorSum += ProcessorMilliseconds() - processor0;
      times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      submitSum += std::chrono::duration<double, std::milli>(submitted - t0).count();
    }
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());
  double sum = 0;
  for (double t : times)
    sum += t;
  const size_t p99 =
      std::min(sorted.size() - 1, static_cast<size_t>(static_cast<double>(sorted.size()) * 0.99));
  out << fmt::format("render: {} frames of '{}' at {} x {} on {}\n", times.size(), world.activeScene().name(),
                     options.width, options.height, renderer.description());
  out << fmt::format("render: {} meshes, {} draw calls, {} UI triangles per frame\n", stats.meshes,
                     stats.drawCalls, stats.uiTriangles);
  out << fmt::format("render: {} primitives drawn, {} primitives and terrain chunks outside the view\n",
                     stats.instances, stats.culled);
  out << fmt::format("render: {} terrain triangles drawn\n", stats.terrainTriangles);
  out << fmt::format("render: {} creatures alive, {} of them in view ({:.1f} in view on average), Hard\n",
                     crowd.alive, crowd.inView, inViewSum / static_cast<double>(times.size()));
  out << fmt::format("render: mean {:.2f} ms, median {:.2f} ms, p99 {:.2f} ms, max {:.2f} ms\n",
                     sum / static_cast<double>(times.size()), sorted[sorted.size() / 2], sorted[p99],
                     sorted.back());
  out << fmt::format("render: mean {:.2f} ms of it before waiting for the GL\n",
                     submitSum / static_cast<double>(times.size()));
  const double processor = processorSum / static_cast<double>(times.size());
  out << fmt::format("render: {:.2f} ms of processor time per frame, all threads\n", processor);
  // The processor time shared among the cores is the shortest the frame could be: on a busy machine
  // it is the steadier of the two figures, the wall times the one a player sees.
  const int cores = CoresAvailable();
  const double median = sorted[sorted.size() / 2], perCore = processor / cores;
  out << fmt::format(
      "render: target {:.0f} ms a frame on {} cores: median {:.2f} ms {}, p99 {:.2f} ms {}, "
      "processor time per core {:.2f} ms {}\n",
      kFrameTargetMs, cores, median, AgainstTarget(median), sorted[p99], AgainstTarget(sorted[p99]), perCore,
      AgainstTarget(perCore));
  if (!options.screenshotPath.empty()) {
    std::string error;
    if (!WritePng(options.screenshotPath, options.width, options.height,
                  renderer.ReadPixels(options.width, options.height), error)) {
      err << "wildfront: " << error << '\n';
      return 2;
    }
    out << fmt::format("render: the last frame written to {}\n", options.screenshotPath);
  }
  return 0;
}

}  // namespace wf
