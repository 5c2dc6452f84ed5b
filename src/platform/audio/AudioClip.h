// AudioClip: a sound as mono float PCM samples at a sample rate. Audio sources play clips; the game's
// clips are made by Synth at start and referenced from scene data as "synth:<name>".
#pragma once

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

  const std::string& name() const { return name_; }
  const std::vector<float>& samples() const { return samples_; }
  int sampleRate() const { return sampleRate_; }
  int sampleCount() const { return static_cast<int>(samples_.size()); }
  // Seconds at a pitch of 1.
  float length() const;

  static void Describe(Describer<AudioClip>& d);

 private:
  std::string name_;
  std::vector<float> samples_;
  int sampleRate_ = 44100;
};

}  // namespace wf
