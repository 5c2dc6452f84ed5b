// AudioClip: a sound as mono float PCM samples at a sample rate. Audio sources play clips; the game's
// clips are made by Synth at start and referenced from scene data as "synth:<name>".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Asset.h"

namespace wf {

template <class T>
class Describer;

class AudioClip final : public Asset {
 public:
  AudioClip() = default;
  // `samples` in -1..1; `sampleRate` in Hz, > 0.
  AudioClip(std::string name, std::vector<float> samples, int sampleRate);
  // A clip whose samples are made the first time they are asked for: a long synthesised track costs a
  // world that plays nothing aloud (a headless run) nothing. `render` must give `sampleCount` samples.
  AudioClip(std::string name, int sampleCount, int sampleRate, std::function<std::vector<float>()> render);

  const std::string& name() const { return name_; }
  const std::vector<float>& samples() const;
  int sampleRate() const { return sampleRate_; }
  int sampleCount() const { return sampleCount_; }
  // Whether the samples are made yet (a deferred clip before its first samples()).
  bool rendered() const { return !render_; }
  // Seconds at a pitch of 1.
  float length() const;

  static void Describe(Describer<AudioClip>& d);

 private:
  std::string name_;
  mutable std::vector<float> samples_;
  mutable std::function<std::vector<float>()> render_;  // empty once the samples are made
  int sampleCount_ = 0;
  int sampleRate_ = 44100;
};

}  // namespace wf
