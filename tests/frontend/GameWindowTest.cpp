// The real program in a real window: `wildfront --screenshot` on a small fixture scene (a known
// camera, boxes in front of it, a terrain ground, UI widgets at known rects), with the PNG decoded and
// its pixels checked against what the scene holds. Runs under SDL's offscreen driver (EGL, no X) and
// falls back to Xvfb; skips only when neither can make a GL window (in CI that fails instead).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/Screenshot.h"
#include "support/Windows.h"

namespace {

const std::string kBinary = WF_BINARY_DIR "/src/main/wildfront";
const std::string kFixture = WF_SOURCE_DIR "/tests/fixtures/frontend";

struct ProgramRun {
  int exitCode = -1;
  std::string output;
};

ProgramRun Execute(const std::string& command) {
  ProgramRun run;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return run;
  std::array<char, 512> buffer;
  while (fgets(buffer.data(), buffer.size(), pipe.get()))
    run.output += buffer.data();
  const int status = pclose(pipe.release());
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class GameWindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = std::filesystem::temp_directory_path() / ("wf_frontend_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    const std::string png = (dir_ / "front.png").string();
    const std::string args = " --prefs " + (dir_ / "prefs.db").string() + " --assets " + kFixture +
                             " --scene Front --screenshot " + png + " --after 0.3";
    // The offscreen driver first (no X needed), then a virtual X display. Mesa's software driver
    // leaves a few allocations in code it unloads at exit, which a sanitizer build would report as the
    // program's leaks: leak checking is off for these runs (address errors are still caught).
    for (const std::string& prefix :
         {std::string(
              "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 "),
          std::string("xvfb-run -a -s \"-screen 0 1280x720x24\" env -u SDL_VIDEODRIVER "
                      "ASAN_OPTIONS=detect_leaks=0 ")}) {
      std::filesystem::remove(png);
      const std::string command = std::string(prefix).append(kBinary).append(args);
      log_ += "$ " + command + "\n";
      const ProgramRun run = Execute(command);
      log_ += run.output;
      if (run.exitCode != 0 || !std::filesystem::exists(png)) continue;
      if (!shot_.Load(png)) continue;
      return;
    }
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  void SetUp() override {
    if (shot_.rgba.empty())
      WF_SKIP_WITHOUT_WINDOW("no GL window could be opened, offscreen or under Xvfb:\n" << log_);
  }

  static inline std::filesystem::path dir_;
  static inline wf::test::Screenshot shot_;
  static inline std::string log_;
};

TEST_F(GameWindowTest, ScreenshotShowsTheSceneAsTheCameraSeesIt) {
  ASSERT_EQ(shot_.width, 960);
  ASSERT_EQ(shot_.height, 540);
  // Window pixels (top-left origin). The camera stands 1.5 up at z = -5 looking along +Z with a 60
  // degree vertical field of view: things 5 ahead and 2.5 to a side land about 234 px off the centre.
  struct Case {
    const char* what;
    int x, y;
    bool (*matches)(int r, int g, int b);
  };
  const Case cases[] = {
      {"sky above the horizon", 480, 30, [](int r, int g, int b) { return b > 180 && b > r + 40 && b > g; }},
      {"terrain ground below it", 480, 500, [](int r, int g, int b) { return g > r + 20 && g > b + 30; }},
      {"the lit red box in the middle", 480, 270,
       [](int r, int g, int b) { return r > 120 && r > 2 * g && r > 2 * b; }},
      {"+X on the right: the emissive blue sphere", 714, 270,
       [](int r, int g, int b) { return b >= 250 && r <= 5 && g <= 5; }},
      {"-X on the left: the emissive yellow cylinder", 246, 270,
       [](int r, int g, int b) { return r >= 250 && g >= 250 && b <= 5; }},
      {"an inactive object draws nothing (sky where its green box would be)", 480, 130,
       [](int r, int g, int b) { return b > r + 40 && !(g > 200 && r < 60 && b < 60); }},
      // Canvas rect (40, 40)-(240, 100) from the bottom-left is window rows 440..500.
      {"the UI image at its rect in its colour", 140, 470,
       [](int r, int g, int b) { return r >= 250 && g <= 5 && b >= 250; }},
      {"nothing magenta just outside the image's rect", 250, 470,
       [](int r, int g, int b) { return !(r > 200 && g < 50 && b > 200); }},
      {"the hidden UI panel draws nothing", 90, 90,
       [](int r, int g, int b) { return !(g > 200 && r < 60 && b < 60); }},
  };
  for (const Case& c : cases) {
    const auto [r, g, b] = shot_.At(c.x, c.y);
    EXPECT_TRUE(c.matches(r, g, b)) << c.what << ": pixel (" << c.x << ", " << c.y << ") is " << r << ", "
                                    << g << ", " << b;
  }
}

TEST_F(GameWindowTest, TextIsDrawnWithARealFontInsideItsRect) {
  // The label's panel: 300 x 60 at the top-right corner, 20 px in, black, with white text centred.
  int white = 0, black = 0, other = 0;
  for (int y = 20; y < 80; ++y) {
    for (int x = 640; x < 940; ++x) {
      const auto [r, g, b] = shot_.At(x, y);
      if (r > 200 && g > 200 && b > 200)
        ++white;
      else if (r < 30 && g < 30 && b < 30)
        ++black;
      else
        ++other;
    }
  }
  const int total = 300 * 60;
  // Glyphs cover a part of the panel, antialiased edges give grey pixels, and most stays black.
  EXPECT_GT(white, total / 40);
  EXPECT_LT(white, total / 3);
  EXPECT_GT(other, 100);
  EXPECT_GT(black, total / 2);
  // Centred: the glyphs' left and right margins are about equal.
  int left = 940, right = 640;
  for (int y = 20; y < 80; ++y)
    for (int x = 640; x < 940; ++x)
      if (shot_.At(x, y)[0] > 200) left = std::min(left, x), right = std::max(right, x);
  EXPECT_NEAR(left - 640, 940 - right, 6);
}

// A scene loaded during a frame arrives at that frame's end, before its components have started:
// drawn then, it would show what its Start hides (a loading screen, a level's pause and end panels).
// The fixture switches scenes at 0.2 s of game time, when the screenshot is due; the new scene's game
// manager hides a red cover over a green backdrop as it starts. The picture must be of the started
// scene.
TEST(GameWindowProgram, ASceneIsFirstDrawnAfterItsComponentsHaveStarted) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wf_frontend_switch_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "switch.json";
  const std::filesystem::path png = dir / "switched.png";
  std::ofstream(script) << R"({"scene": "scenes/SwitchFrom.json", "until": 5, "steps": []})";
  const ProgramRun run =
      Execute("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ASAN_OPTIONS=detect_leaks=0 " +
              kBinary + " --assets " + kFixture + " --script " + script.string() + " --screenshot " +
              png.string() + " --after 0.2");
  wf::test::Screenshot shot;
  const bool shown = shot.Load(png.string());
  std::filesystem::remove_all(dir);
  if (!shown) WF_SKIP_WITHOUT_WINDOW("no offscreen GL window:\n" << run.output);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const auto [r, g, b] = shot.At(shot.width / 2, shot.height / 2);
  EXPECT_TRUE(g > 150 && r < 80 && b < 80)
      << "the backdrop, not the cover its start hides: " << r << ", " << g << ", " << b << "\n"
      << run.output;
}

// In the window a full-screen ad stays until the player closes it, and game time stands still
// meanwhile. A script on the game clock whose screenshot comes after such an ad, with nobody there to
// close it, must still end: with an error line and exit 1 once time has stood still for the limit,
// and no picture. The bundled main menu's WATCH AN AD, with a short video so the wait is the limit's.
TEST(GameWindowProgram, AScriptWhoseGameTimeAnAdStopsEndsWithAnErrorInsteadOfWaitingForTheScreenshot) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("wf_frontend_ad_stops_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "ad.json";
  const std::filesystem::path png = dir / "never.png";
  std::ofstream(script) << R"({"scene": "MainMenu", "until": 8, "ads": {"rewardedSeconds": 0.5}, "steps": [
      {"at": 1.5, "press": "Coins For An Ad"},
      {"at": 1.5, "expect": {"ads.onScreen": "rewarded video"}}]})";
  // The timeout only keeps a run that never ends from hanging the suite: it gives exit code 124.
  const ProgramRun run = Execute(
      "timeout 150 env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "
      "ASAN_OPTIONS=detect_leaks=0 " +
      kBinary + " --prefs " + (dir / "prefs.db").string() + " --script " + script.string() +
      " --screenshot " + png.string() + " --after 3");
  const bool pictured = std::filesystem::exists(png);
  std::filesystem::remove_all(dir);
  if (run.output.find("wildfront: OpenGL") == std::string::npos)
    WF_SKIP_WITHOUT_WINDOW("no offscreen GL window:\n" << run.output);
  EXPECT_EQ(run.exitCode, 1) << run.output;
  EXPECT_NE(run.output.find("and stood still for 30 s of real time (a rewarded video nobody closed)"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\"failed\":1"), std::string::npos) << "the expectation held; the stop failed\n"
                                                                << run.output;
  EXPECT_NE(run.output.find("wildfront: no screenshot: the run ended at "), std::string::npos) << run.output;
  EXPECT_FALSE(pictured) << "a picture of a game time the run never reached";
}

TEST(GameWindowProgram, WithoutADisplayItSaysSoInOneLineAndTheBotPlays) {
  const std::string prefs =
      (std::filesystem::temp_directory_path() / ("wf_frontend_nodisplay_" + std::to_string(getpid()) + ".db"))
          .string();
  const ProgramRun run =
      Execute("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + kBinary + " --prefs " + prefs);
  std::filesystem::remove(prefs);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.rfind("wildfront: no display; the bot plays a minute on Medium instead.\n", 0), 0u)
      << run.output;
  // The run's summary: a readable report, then one JSON line.
  EXPECT_NE(run.output.find("levels reached: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\"summary\":{\"bot\":"), std::string::npos) << run.output;
}

// The render benchmark needs no display: it draws offscreen frames of the Gameplay level on Hard and
// reports their times, and each against the frame target. With --still every timed frame draws the
// same picture; --screenshot writes the last one.
TEST(GameWindowProgram, TheRenderBenchReportsFramesOfTheGameplayLevelAgainstTheTarget) {
  const std::string png =
      (std::filesystem::temp_directory_path() / ("wf_bench_" + std::to_string(getpid()) + ".png")).string();
  const ProgramRun run =
      Execute("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 " + kBinary +
              " bench --render --still --frames 4 --screenshot " + png);
  // Exit code 2 with no report: no GL context could be made offscreen.
  if (run.exitCode == 2 && run.output.find("render: ") == std::string::npos)
    WF_SKIP_WITHOUT_WINDOW("no offscreen GL context:\n" << run.output);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("render: 4 frames of 'Gameplay' at 960 x 540"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find(", Hard\n"), std::string::npos) << run.output;
  double mean = 0, median = 0, p99 = 0, worst = 0;
  const size_t at = run.output.find("render: mean ");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "render: mean %lf ms, median %lf ms, p99 %lf ms, max %lf ms",
                        &mean, &median, &p99, &worst),
            4)
      << run.output;
  EXPECT_GT(mean, 0);
  EXPECT_GT(median, 0);
  EXPECT_LE(median, worst);
  EXPECT_LE(mean, worst);
  EXPECT_LE(p99, worst);

  // The target line repeats the median and says how it stands against the 8 ms.
  const size_t targetAt = run.output.find("render: target 8 ms a frame on ");
  ASSERT_NE(targetAt, std::string::npos) << run.output;
  int cores = 0;
  double targetMedian = 0;
  char verdict[16] = {};
  ASSERT_EQ(std::sscanf(run.output.c_str() + targetAt,
                        "render: target 8 ms a frame on %d cores: median %lf ms %15s", &cores, &targetMedian,
                        verdict),
            3)
      << run.output;
  EXPECT_GE(cores, 1);
  EXPECT_NEAR(targetMedian, median, 0.006);
  EXPECT_EQ(std::string(verdict), median <= 8 ? "within," : "over") << run.output;

  wf::test::Screenshot shot;
  ASSERT_TRUE(shot.Load(png)) << run.output;
  std::filesystem::remove(png);
  EXPECT_EQ(shot.width, 960);
  EXPECT_EQ(shot.height, 540);
}

}  // namespace
