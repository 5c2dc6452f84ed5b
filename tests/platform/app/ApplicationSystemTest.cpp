// Application and device: opening addresses, pause broadcasts, quitting, reachability, screen requests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/app/Application.h"
#include "platform/core/SceneObject.h"
#include "platform/core/World.h"

namespace wf {
namespace {

namespace fs = std::filesystem;

// Records the argument vectors the launcher would start.
struct LaunchRecorder {
  // One entry per launcher call, in call order, each holding the full argument vector. The
  // launcher returns true and leaves its error string alone, so the caller sees a successful start
  // although no process runs.
  std::vector<std::vector<std::string>> launches;
  // The returned launcher keeps a pointer to this recorder, so the recorder must stay at the same
  // address for as long as the launcher can be called.
  UrlLauncher Launcher() {
    return [this](const std::vector<std::string>& argv, std::string&) {
      launches.push_back(argv);
      return true;
    };
  }
};

TEST(OpenURL, RefusesAnythingButPlainHttpAndHttpsAndSpawnsNothing) {
  World world;
  LaunchRecorder recorder;
  ApplicationSystem& app = world.GetSystem<ApplicationSystem>();
  app.SetUrlLauncher(recorder.Launcher());
  // Besides foreign schemes, the list holds near misses: a space, newline or tab inside an https
  // address, an upper-case scheme, missing slashes, a missing host, and a scheme that merely
  // begins with "http".
  const char* refused[] = {
      "ftp://example.com/file.zip",    "file:///etc/passwd",
      "javascript:alert(1)",           "https://example.com/privacy policy",
      "https://example.com/\nprivacy", "https://example.com/\tx",
      "HTTPS://example.com/",          "https:example.com",
      "https:///path-without-host",    "httpx://example.com",
      "mailto:someone@example.com",    "",
  };
  for (const char* url : refused) {
    SCOPED_TRACE(url);
    // All cases share one world and one log, so the count is taken anew for each address.
    // Requiring exactly one more line also guarantees that back() below exists and belongs to this
    // refusal.
    const int linesBefore = static_cast<int>(world.log().lines().size());
    EXPECT_FALSE(Application::OpenURL(url));
    ASSERT_EQ(static_cast<int>(world.log().lines().size()), linesBefore + 1);
    EXPECT_NE(world.log().lines().back().text.find("OpenURL refused"), std::string::npos);
  }
  EXPECT_TRUE(recorder.launches.empty());
  EXPECT_TRUE(app.openedUrls().empty());
}

TEST(OpenURL, AnHttpsAddressStartsTheOpenerWithExactlyItsNameAndTheAddress) {
  World world;
  LaunchRecorder recorder;
  ApplicationSystem& app = world.GetSystem<ApplicationSystem>();
  app.SetUrlLauncher(recorder.Launcher());
  // The query and fragment characters ?, =, & and # must come through unchanged, since the launch
  // is compared with this same string.
  const std::string url = "https://wildfront.example/privacy?lang=en&v=2#top";
  EXPECT_TRUE(Application::OpenURL(url));
  EXPECT_TRUE(Application::OpenURL("http://example.com"));
  ASSERT_EQ(recorder.launches.size(), 2u);
  // Two elements exactly: the program name, then the whole address as a single argument, with
  // nothing split off or added.
  EXPECT_EQ(recorder.launches[0], (std::vector<std::string>{"xdg-open", url}));
  EXPECT_EQ(recorder.launches[1], (std::vector<std::string>{"xdg-open", "http://example.com"}));
  EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{url, "http://example.com"}));
}

// Test binaries run with WF_TEST set: a game test that presses a link button must not start a
// browser, but the address still counts as handed on.
TEST(OpenURL, UnderTestTheDefaultOpenerIsNotStarted) {
  const char* before = std::getenv("WF_TEST");
  // Copied before setenv, which may invalidate the pointer getenv returned. After that, the
  // pointer serves only to tell whether the variable was set at all.
  const std::string saved = before ? before : "";
  setenv("WF_TEST", "1", 1);
  World world;
  ApplicationSystem& app = world.GetSystem<ApplicationSystem>();
  EXPECT_TRUE(app.OpenURL("https://example.com/privacy"));
  EXPECT_TRUE(world.log().Contains("not starting xdg-open under test for https://example.com/privacy"));
  EXPECT_EQ(app.openedUrls(), (std::vector<std::string>{"https://example.com/privacy"}));
  // An unset variable and an empty one are different states, so the variable is removed again if
  // it did not exist before.
  if (before)
    setenv("WF_TEST", saved.c_str(), 1);
  else
    unsetenv("WF_TEST");
}

// The real launcher, with a recording program in place of xdg-open: the address arrives as one
// argument, byte for byte, and shell syntax in it is never run.
TEST(OpenURL, TheRealSpawnPassesTheAddressVerbatimWithoutAShell) {
  // The process id keeps test binaries running at the same time out of each other's directory.
  // Clearing it first matters because a leftover args.txt would end the wait below at once with an
  // old record.
  const fs::path dir = fs::temp_directory_path() / ("wf_openurl_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path script = dir / "opener.sh";
  const fs::path out = dir / "args.txt";
  {
    // The inner scope closes the stream before the script is started. Otherwise its text might not
    // be flushed yet, and Linux refuses to execute a file that is still open for writing.
    std::ofstream s(script);
    // The script writes the argument count and then each argument on its own line to args.tmp, and
    // renames that to args.txt. The rename within one directory is atomic, so the polling loop
    // can't see a half-written record.
    s << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << (dir / "args.tmp").string() << "'\nmv '"
      << (dir / "args.tmp").string() << "' '" << out.string() << "'\n";
  }
  fs::permissions(script, fs::perms::owner_all);

  World world;
  ApplicationSystem& app = world.GetSystem<ApplicationSystem>();
  app.SetUrlOpenerProgram(script.string());
  // ${IFS} stands in for a space, because OpenURL refuses an address that contains a real one. If
  // a shell did expand this text, touch would create the file "pwned", whose absence is checked
  // below.
  const std::string url = "https://example.com/?q=$(touch${IFS}" + (dir / "pwned").string() + ")&x=`id`;y|z";
  ASSERT_TRUE(app.OpenURL(url));

  // Wait for the child to write its record (it runs on its own; this is not a speed check).
  for (int i = 0; i < 500 && !fs::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The loop above gives up after 500 waits of 10 ms, about 5 s, so a child that wrote nothing
  // ends the test here instead of hanging it.
  ASSERT_TRUE(fs::exists(out));
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // The leading 1 is the argument count: the address arrived whole, not split at & or ;.
  EXPECT_EQ(text.str(), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir / "pwned"));

  // A program that cannot be started is a logged failure, not a crash.
  app.SetUrlOpenerProgram((dir / "missing-opener").string());
  EXPECT_FALSE(app.OpenURL("https://example.com/"));
  EXPECT_TRUE(world.log().Contains("OpenURL failed"));
  fs::remove_all(dir);
}

// Counts the pause messages it gets; optionally hides another object when paused.
class PauseProbe : public Component {
 public:
  // One entry per message in order of arrival: true for a pause, false for a resume.
  std::vector<bool> received;
  SceneObject* hideOnPause = nullptr;
  bool quitOnPause = false;
  // The message is recorded before the side effects, which run while the broadcast is still under
  // way. They test that hiding an object or asking to quit in the middle of it is handled.
  void OnApplicationPause(bool paused) override {
    received.push_back(paused);
    if (paused && hideOnPause) hideOnPause->SetActive(false);
    if (paused && quitOnPause) Application::Quit();
  }
};

TEST(ApplicationPause, ReachesLiveComponentsOnlyAndOncePerChange) {
  World world;
  PauseProbe& live = world.CreateObject("Live").AddComponent<PauseProbe>();
  PauseProbe& disabled = world.CreateObject("Disabled").AddComponent<PauseProbe>();
  disabled.SetEnabled(false);
  SceneObject& inactive = world.CreateObject("Inactive");
  PauseProbe& onInactive = inactive.AddComponent<PauseProbe>();
  // This object is itself active and is switched off only through its parent, so the broadcast has
  // to respect the state of the whole parent chain.
  PauseProbe& underInactive = world.CreateObject("Child", inactive).AddComponent<PauseProbe>();
  inactive.SetActive(false);
  SceneObject& doomed = world.CreateObject("Doomed");
  // No reference to this probe is kept, because it would dangle once the object is destroyed.
  doomed.AddComponent<PauseProbe>();
  world.Destroy(doomed);
  // Created after the first probe, hidden by it before its turn comes.
  SceneObject& hiddenByFirst = world.CreateObject("HiddenByFirst");
  PauseProbe& hiddenProbe = hiddenByFirst.AddComponent<PauseProbe>();
  live.hideOnPause = &hiddenByFirst;
  live.quitOnPause = true;  // as the start-up scene does
  world.Step(0.05f);

  ApplicationSystem& app = world.GetSystem<ApplicationSystem>();
  EXPECT_TRUE(Application::isFocused());
  EXPECT_FALSE(app.quitRequested());
  app.SetPaused(true);
  app.SetPaused(true);  // no change, no message
  EXPECT_FALSE(Application::isFocused());
  // Quitting from inside the handler only raises a request: the world goes on working, and the
  // resume below is still delivered.
  EXPECT_TRUE(app.quitRequested());
  app.SetPaused(false);

  EXPECT_EQ(live.received, (std::vector<bool>{true, false}));
  EXPECT_TRUE(disabled.received.empty());
  EXPECT_TRUE(onInactive.received.empty());
  EXPECT_TRUE(underInactive.received.empty());
  // Empty after both changes: the object was hidden before its turn in the pause, and was still
  // hidden at the resume. Activity must therefore be checked at each delivery, not once when the
  // broadcast begins.
  EXPECT_TRUE(hiddenProbe.received.empty());
}

TEST(Reachability, OverrideWinsOverTheOsReportUntilCleared) {
  World world;
  ApplicationSystem& app = world.GetSystem<ApplicationSystem>();
  app.SetReachabilityOverride(NetworkReachability::NotReachable);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::NotReachable);
  app.SetReachabilityOverride(NetworkReachability::ReachableViaCarrierDataNetwork);
  EXPECT_EQ(Application::internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
  app.SetReachabilityOverride(std::nullopt);
  // The real answer depends on the machine running the test, so it is compared with a fresh query
  // instead of a fixed value.
  EXPECT_EQ(Application::internetReachability(), detail::QueryOsReachability());
}

TEST(Reachability, EnvironmentForcesAValueForARealRun) {
  // Set before the World is created, so that its application system finds the value when it
  // starts.
  setenv("WF_REACHABILITY", "NotReachable", 1);
  World world;
  EXPECT_EQ(world.GetSystem<ApplicationSystem>().internetReachability(), NetworkReachability::NotReachable);
  unsetenv("WF_REACHABILITY");
  setenv("WF_REACHABILITY", "sometimes", 1);
  World other;
  // Called for its effect alone: once the system has been asked for, the warning about the unknown
  // value must be in the log.
  other.GetSystem<ApplicationSystem>();
  EXPECT_TRUE(other.log().Contains("WF_REACHABILITY: unknown value 'sometimes'"));
  EXPECT_FALSE(other.GetSystem<ApplicationSystem>().reachabilityOverride().has_value());
  unsetenv("WF_REACHABILITY");
}

TEST(Reachability, TheDefaultRouteNamesTheWayOut) {
  const std::string header =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
  struct Case {
    const char* what;
    std::string table;
    std::string_view iface;
  } cases[] = {
      {"ethernet default route", header + "eth0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       "eth0"},
      {"only a local subnet", header + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n", ""},
      {"default route not up", header + "wlan0\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", ""},
      {"second line is the default",
       header + "eth0\t0001A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n" +
           "rmnet_data0\t00000000\t01000A0A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n",
       "rmnet_data0"},
      {"header only", header, ""},
      {"garbage", "not a route table", ""},
  };
  // A row counts as the way out when its destination is 00000000 and the low bit of its flags is
  // set. Thus eth0 with flags 0003 is found, while wlan0 with 0002 gives an empty name.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(detail::DefaultRouteInterface(c.table), c.iface);
  }

  // A mobile data interface as the way out reads as carrier data.
  const fs::path file = fs::temp_directory_path() / ("wf_route_" + std::to_string(getpid()));
  // The temporary stream closes at the end of the statement, so the table is complete on disk
  // before the query reads it. The second write truncates the file, leaving wlan0 as its only
  // route.
  std::ofstream(file) << header << "rmnet_data0\t00000000\t01000A0A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  EXPECT_EQ(detail::QueryOsReachability(file.c_str()), NetworkReachability::ReachableViaCarrierDataNetwork);
  std::ofstream(file) << header << "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
  EXPECT_EQ(detail::QueryOsReachability(file.c_str()), NetworkReachability::ReachableViaLocalAreaNetwork);
  fs::remove(file);
}

TEST(Screen, TheGamesResolutionRequestReachesTheFrontEndOnce) {
  World world;
  ApplicationSystem& app = world.GetSystem<ApplicationSystem>();
  Screen::SetResolution(960, 540, true);
  Application::SetTargetFrameRate(20);
  Screen::SetSleepTimeout(SleepTimeout::NeverSleep);
  int w = 0, h = 0;
  bool full = false;
  // Taking the request also clears it, which is why the second call below returns false.
  ASSERT_TRUE(app.TakeResolutionRequest(w, h, full));
  EXPECT_EQ(w, 960);
  EXPECT_EQ(h, 540);
  EXPECT_TRUE(full);
  EXPECT_FALSE(app.TakeResolutionRequest(w, h, full));
  // The reported size deliberately differs from the requested 960 by 540 full screen, to show that
  // Screen answers with what the front end reports, not with what the game asked for.
  app.ReportScreenSize(1280, 720, false);
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
  EXPECT_FALSE(Screen::fullScreen());
  EXPECT_EQ(Application::targetFrameRate(), 20);
  EXPECT_EQ(Screen::sleepTimeout(), SleepTimeout::NeverSleep);
}

}  // namespace
}  // namespace wf
