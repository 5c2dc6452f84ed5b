// The OpenAL output on a machine without a sound card. OpenAL Soft reads its driver settings once per
// process, so each case runs in a forked child with its own environment and reports back in a file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/OpenAlAudioOutput.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace wf {
namespace {

namespace fs = std::filesystem;
using Report = std::map<std::string, std::string>;

fs::path TempPath(const std::string& name) {
  return fs::temp_directory_path() / ("wf_audio_" + std::to_string(getpid()) + "_" + name);
}

// Runs `body` in a child process with `env` set; `body` fills the report the parent reads back.
Report RunInChild(const std::map<std::string, std::string>& env, const std::function<void(Report&)>& body) {
  const fs::path reportFile = TempPath("report.txt");
  fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    for (const char* name : {"ALSOFT_DRIVERS", "ALSOFT_CONF"})
      unsetenv(name);
    for (const auto& [name, value] : env)
      setenv(name.c_str(), value.c_str(), 1);
    Report report;
    body(report);
    std::ofstream out(reportFile);
    for (const auto& [key, value] : report)
      out << key << '=' << value << '\n';
    out.close();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Report report;
  report["exited"] = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "yes" : "no";
  std::ifstream in(reportFile);
  for (std::string line; std::getline(in, line);)
    if (auto eq = line.find('='); eq != std::string::npos) report[line.substr(0, eq)] = line.substr(eq + 1);
  fs::remove(reportFile);
  return report;
}

float Number(const Report& report, const std::string& key) {
  auto it = report.find(key);
  return it == report.end() ? -1.0f : std::stof(it->second);
}

// Opens the output, plays the rifle shot once from a source `distance` m in front of the listener for
// `seconds` of frames (in real time when `realTime`, for drivers that mix on their own clock).
void PlayShot(Report& report, float seconds, bool realTime,
              const std::vector<std::pair<Vec3, float>>& placements) {
  std::unique_ptr<OpenAlAudioOutput> output = OpenAlAudioOutput::Open();
  report["opened"] = output ? "yes" : "no";
  if (!output) return;
  report["device"] = output->deviceName();
  report["driver"] = output->driver();
  report["loopback"] = output->loopback() ? "yes" : "no";
  OpenAlAudioOutput* openal = output.get();
  World world;
  AudioSystem& audio = world.GetSystem<AudioSystem>();
  audio.SetOutput(std::move(output));
  world.CreateObject("Camera").AddComponent<AudioListener>();
  AudioSource& source = world.CreateObject("Gun").AddComponent<AudioSource>();
  int bound = 0;
  for (size_t i = 0; i < placements.size(); ++i) {
    const auto [position, blend] = placements[i];
    source.transform().SetPosition(position);
    source.spatialBlend = blend;
    source.PlayOneShot(audio.Clip("shot_rifle"));
    float peak = 0, left = 0, right = 0;
    const float dt = 0.02f;
    for (float t = 0; t < seconds; t += dt) {
      world.Step(dt);
      peak = std::max(peak, openal->lastMixPeak());
      left = std::max(left, openal->lastMixPeak(0));
      right = std::max(right, openal->lastMixPeak(1));
      bound = std::max(bound, openal->boundVoiceCount());
      if (realTime) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    source.Stop();
    world.Step(dt);
    report["peak" + std::to_string(i)] = std::to_string(peak);
    report["left" + std::to_string(i)] = std::to_string(left);
    report["right" + std::to_string(i)] = std::to_string(right);
    report["boundAfterStop" + std::to_string(i)] = std::to_string(openal->boundVoiceCount());
  }
  report["maxBound"] = std::to_string(bound);
  report["pool"] = std::to_string(openal->sourcePoolSize());
}

TEST(OpenAlAudioOutput, OpensOpenAlSoftsNullDriverAndPlaysVoicesOnPooledSources) {
  Report r = RunInChild({{"ALSOFT_DRIVERS", "null"}}, [](Report& report) {
    PlayShot(report, 0.2f, false, {{{0, 0, 2}, 1.0f}, {{0, 0, 2}, 0.0f}, {{0, 0, 5}, 1.0f}});
  });
  EXPECT_EQ(r["exited"], "yes");
  ASSERT_EQ(r["opened"], "yes");
  EXPECT_EQ(r["driver"], "null");
  EXPECT_EQ(r["loopback"], "no");
  EXPECT_EQ(Number(r, "maxBound"), 1.0f);
  EXPECT_EQ(Number(r, "boundAfterStop2"), 0.0f) << "a stopped voice gives its source back";
  EXPECT_EQ(Number(r, "pool"), 1.0f) << "three shots in turn share one OpenAL source";
}

// The wave-file driver writes what OpenAL mixed: after playing a shot the file must hold sound.
TEST(OpenAlAudioOutput, WaveFileDriverRecordsAnAudibleShot) {
  const fs::path wave = TempPath("out.wav");
  const fs::path conf = TempPath("alsoft.conf");
  std::ofstream(conf) << "[general]\ndrivers=wave\n[wave]\nfile=" << wave.string() << "\n";
  Report r = RunInChild({{"ALSOFT_CONF", conf.string()}}, [](Report& report) {
    PlayShot(report, 0.6f, true, {{{0, 0, 1}, 0.0f}});
  });
  fs::remove(conf);
  EXPECT_EQ(r["exited"], "yes");
  ASSERT_EQ(r["opened"], "yes");
  EXPECT_EQ(r["loopback"], "no");

  std::ifstream in(wave, std::ios::binary);
  ASSERT_TRUE(in) << "no wave file at " << wave;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(wave);
  ASSERT_GT(bytes.size(), 44u);
  ASSERT_EQ(bytes.substr(0, 4), "RIFF");
  auto u16 = [&](size_t at) {
    return static_cast<uint16_t>(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | uint32_t(u16(at + 2)) << 16); };
  int bits = 0;
  size_t data = 0, dataSize = 0;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    if (id == "fmt ") bits = u16(at + 22);
    if (id == "data") {
      data = at + 8;
      dataSize = std::min(size, bytes.size() - data);
      break;
    }
    at += 8 + size;
  }
  ASSERT_EQ(bits, 32) << "OpenAL Soft writes float samples";
  ASSERT_GT(dataSize, 0u);
  float peak = 0;
  for (size_t at = data; at + 4 <= data + dataSize; at += 4) {
    float v;
    std::memcpy(&v, bytes.data() + at, 4);
    peak = std::max(peak, std::abs(v));
  }
  EXPECT_GT(peak, 0.1f) << "the wave file is silent";
}

// With a default device that cannot open, the game still mixes (into nothing): near 3D sounds are loud,
// far ones fall off, 2D ones ignore distance, and a sound to the right is heard on the right.
TEST(OpenAlAudioOutput, FallsBackToTheLoopbackDeviceWhenTheDefaultDeviceFails) {
  const fs::path conf = TempPath("alsoft-broken.conf");
  std::ofstream(conf) << "[general]\ndrivers=alsa\n[alsa]\ndevice=wildfront-no-such-device\n";
  Report r = RunInChild({{"ALSOFT_CONF", conf.string()}}, [](Report& report) {
    PlayShot(report, 0.2f, false,
             {{{0, 0, 1}, 1.0f}, {{0, 0, 60}, 1.0f}, {{0, 0, 60}, 0.0f}, {{3, 0, 0}, 1.0f}});
  });
  fs::remove(conf);
  EXPECT_EQ(r["exited"], "yes");
  ASSERT_EQ(r["opened"], "yes");
  EXPECT_EQ(r["loopback"], "yes");
  const float near = Number(r, "peak0"), far = Number(r, "peak1"), flat = Number(r, "peak2");
  EXPECT_GT(near, 0.1f) << "the shot was not mixed";
  EXPECT_LT(far, near * 0.1f) << "distance does not attenuate a 3D voice";
  EXPECT_NEAR(flat, near, near * 0.25f) << "a 2D voice should not fall off";
  EXPECT_GT(Number(r, "right3"), 2 * Number(r, "left3"))
      << "a sound on the listener's right (+X) is heard on the left";
}

// CreateAudioOutput never fails: with no sound hardware it lands on OpenAL Soft's null driver.
TEST(OpenAlAudioOutput, WithoutSoundHardwareTheDefaultChoiceIsTheNullDriver) {
  std::error_code ec;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (fs::exists("/dev/snd", ec) || std::getenv("PULSE_SERVER") ||
      (runtime && fs::exists(fs::path(runtime) / "pulse" / "native", ec)))
    GTEST_SKIP() << "this machine has sound hardware or a sound server";
  Report r = RunInChild({}, [](Report& report) { report["name"] = CreateAudioOutput()->name(); });
  EXPECT_EQ(r["exited"], "yes");
  EXPECT_EQ(r["name"], "openal: null") << "a default device that fails would have left only the loopback";
}

}  // namespace
}  // namespace wf
