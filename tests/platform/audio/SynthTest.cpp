// The synthesised clips: every one audible, of a length that fits its use, told apart from every other
// by simple signatures, percussive where it should be, and the music loop seamless.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Synth.h"
#include "platform/core/Asset.h"
#include "platform/core/Diagnostics.h"
#include "platform/core/World.h"

namespace wf {
namespace {

struct Signature {
  float length;  // s
  float rms;
  float peak;
  float crossingsPerS;  // zero crossings per second
  float loudestAt;      // s: start of the loudest 10 ms window
};

Signature Measure(const AudioClip& clip) {
  const auto& s = clip.samples();
  const float rate = static_cast<float>(clip.sampleRate());
  Signature sig{clip.length(), 0, 0, 0, 0};
  double energy = 0;
  int crossings = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    energy += double(s[i]) * s[i];
    sig.peak = std::max(sig.peak, std::abs(s[i]));
    if (i > 0 && (s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  }
  sig.rms = static_cast<float>(std::sqrt(energy / static_cast<double>(s.size())));
  sig.crossingsPerS = static_cast<float>(crossings) / sig.length;
  const size_t window = static_cast<size_t>(rate / 100);
  double best = -1;
  for (size_t start = 0; start + window <= s.size(); start += window / 2) {
    double e = 0;
    for (size_t i = start; i < start + window; ++i)
      e += double(s[i]) * s[i];
    if (e > best) best = e, sig.loudestAt = static_cast<float>(start) / rate;
  }
  return sig;
}

struct ClipCase {
  const char* name;
  float minLength, maxLength;                   // s
  enum Onset { kHit, kBuilds, kEither } onset;  // loudest in the first 100 ms, or after 15 ms
};

// What each sound is for decides its length: clicks are short, the explosion and roar long, the music a
// few seconds.
const ClipCase kClips[] = {
    {"shot_pistol", 0.15f, 0.6f, ClipCase::kHit},   {"shot_rifle", 0.2f, 0.8f, ClipCase::kHit},
    {"shot_shotgun", 0.3f, 1.2f, ClipCase::kHit},   {"reload", 0.3f, 1.5f, ClipCase::kEither},
    {"empty_click", 0.02f, 0.15f, ClipCase::kHit},  {"explosion", 1.0f, 3.0f, ClipCase::kHit},
    {"growl", 0.6f, 2.0f, ClipCase::kBuilds},       {"roar", 1.0f, 3.0f, ClipCase::kBuilds},
    {"bite", 0.1f, 0.5f, ClipCase::kHit},           {"hurt", 0.2f, 0.8f, ClipCase::kBuilds},
    {"death_cry", 0.6f, 1.5f, ClipCase::kBuilds},   {"footstep", 0.05f, 0.3f, ClipCase::kHit},
    {"ui_click", 0.02f, 0.12f, ClipCase::kHit},     {"coin", 0.2f, 1.0f, ClipCase::kHit},
    {"music_loop", 2.0f, 10.0f, ClipCase::kEither}, {"music_hunt", 2.0f, 10.0f, ClipCase::kEither},
};

TEST(Synth, EveryClipIsAudibleCleanAndSensiblyLong) {
  ASSERT_EQ(Synth::Names().size(), std::size(kClips)) << "a clip without a case below";
  for (const ClipCase& c : kClips) {
    SCOPED_TRACE(c.name);
    auto clip = Synth::Make(c.name);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->sampleRate(), Synth::sampleRate);
    const Signature sig = Measure(*clip);
    EXPECT_GE(sig.length, c.minLength);
    EXPECT_LE(sig.length, c.maxLength);
    EXPECT_GT(sig.rms, 0.03f) << "silent or nearly so";
    EXPECT_GT(sig.peak, 0.5f);
    EXPECT_LE(sig.peak, 1.0f) << "would clip";
    EXPECT_TRUE(std::all_of(clip->samples().begin(), clip->samples().end(),
                            [](float v) { return std::isfinite(v); }));
    if (c.onset == ClipCase::kHit) {
      EXPECT_LT(sig.loudestAt, 0.1f) << "a hit should start loud";
    } else if (c.onset == ClipCase::kBuilds) {
      EXPECT_GT(sig.loudestAt, 0.015f) << "a voice should build up";
    }
    if (std::string(c.name).rfind("music_", 0) != 0) {
      EXPECT_LT(std::abs(clip->samples().back()), 0.01f) << "a one-off sound ends in silence";
    }
  }
}

// Two clips count as the same sound unless length, loudness or brightness differ clearly.
TEST(Synth, EveryClipSoundsDifferentFromEveryOther) {
  std::map<std::string, Signature> signatures;
  for (const std::string& name : Synth::Names())
    signatures[name] = Measure(*Synth::Make(name));
  for (auto a = signatures.begin(); a != signatures.end(); ++a) {
    for (auto b = std::next(a); b != signatures.end(); ++b) {
      const float distance = std::abs(std::log(a->second.length / b->second.length)) +
                             std::abs(std::log(a->second.rms / b->second.rms)) +
                             std::abs(std::log(a->second.crossingsPerS / b->second.crossingsPerS));
      EXPECT_GT(distance, 0.2f) << a->first << " and " << b->first << " are too alike";
    }
  }
  // Brightness matches the sound: mechanical clicks are bright, the creatures and the blast are dark.
  EXPECT_GT(signatures["ui_click"].crossingsPerS, 2.5f * signatures["growl"].crossingsPerS);
  EXPECT_GT(signatures["empty_click"].crossingsPerS, 2.5f * signatures["explosion"].crossingsPerS);
  EXPECT_GT(signatures["shot_rifle"].crossingsPerS, signatures["shot_shotgun"].crossingsPerS);
}

TEST(Synth, SameNameSameSamplesAndUnknownNamesMakeNothing) {
  EXPECT_EQ(Synth::Make("roar")->samples(), Synth::Make("roar")->samples());
  EXPECT_EQ(Synth::Make("no_such_sound"), nullptr);
  EXPECT_EQ(Synth::Make("no_such_sound", true), nullptr);
}

// A deferred clip has its length before it is made, and when read it holds what an eager one does.
TEST(Synth, ADeferredClipKnowsItsLengthAndIsMadeTheSameWhenFirstRead) {
  for (const std::string& name : Synth::Names()) {
    SCOPED_TRACE(name);
    auto deferred = Synth::Make(name, true);
    auto eager = Synth::Make(name);
    ASSERT_NE(deferred, nullptr);
    EXPECT_FALSE(deferred->rendered());
    EXPECT_TRUE(eager->rendered());
    EXPECT_EQ(deferred->sampleCount(), eager->sampleCount());
    EXPECT_EQ(deferred->length(), eager->length());
    EXPECT_EQ(deferred->samples(), eager->samples());
    EXPECT_TRUE(deferred->rendered());
  }
}

// Played on a loop, the last sample must lead into the first no harder than the tune moves anywhere.
TEST(Synth, EveryMusicTrackJoinsItsEndsWithoutAJump) {
  for (const char* track : {"music_loop", "music_hunt"}) {
    SCOPED_TRACE(track);
    auto clip = Synth::Make(track);
    const auto& s = clip->samples();
    std::vector<float> steps;
    for (size_t i = 1; i < s.size(); ++i)
      steps.push_back(std::abs(s[i] - s[i - 1]));
    std::sort(steps.begin(), steps.end());
    const float typicalLargeStep = steps[steps.size() * 999 / 1000];
    const float wrap = std::abs(s.front() - s.back());
    EXPECT_LE(wrap, typicalLargeStep) << "a click where the loop wraps";
    // Not trivially silent at the seam: the pad keeps sounding through it.
    float around = 0;
    for (size_t i = 0; i < 441; ++i)
      around = std::max({around, std::abs(s[i]), std::abs(s[s.size() - 1 - i])});
    EXPECT_GT(around, 0.05f);
  }
}

TEST(Synth, AssetDatabaseMakesSynthPathsOnceTheAudioSystemExists) {
  World world;
  world.GetSystem<AudioSystem>();
  Diagnostics diagnostics;
  auto rifle = world.assets().Load<AudioClip>("synth:shot_rifle", diagnostics);
  ASSERT_NE(rifle, nullptr) << diagnostics.ToString();
  EXPECT_EQ(rifle->name(), "shot_rifle");
  EXPECT_EQ(rifle->path(), "synth:shot_rifle");
  EXPECT_EQ(world.assets().Load<AudioClip>("synth:shot_rifle", diagnostics), rifle) << "made once";
  EXPECT_EQ(world.GetSystem<AudioSystem>().Clip("shot_rifle"), rifle);
  EXPECT_EQ(world.assets().Load<AudioClip>("synth:whistle", diagnostics), nullptr);
  EXPECT_FALSE(diagnostics.ok());
}

}  // namespace
}  // namespace wf
