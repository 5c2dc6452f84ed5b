/*
 * Holds a sound's samples, either given up front or made by a stored function on first use. The
 * count and rate are known from construction in both cases, so the length can be asked for without
 * rendering anything.
 */
#include "platform/audio/AudioClip.h"

#include "platform/core/Assert.h"
#include "platform/core/TypeRegistry.h"

namespace wf {

// The count reads the member samples_, which is declared before sampleCount_ and so already holds
// the moved data.
AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)),
      samples_(std::move(samples)),
      sampleCount_(static_cast<int>(samples_.size())),
      sampleRate_(sampleRate) {
  WF_ASSERT(sampleRate_ > 0, "an audio clip needs a positive sample rate");
}

AudioClip::AudioClip(std::string name, int sampleCount, int sampleRate,
                     std::function<std::vector<float>()> render)
    : name_(std::move(name)), render_(std::move(render)), sampleCount_(sampleCount), sampleRate_(sampleRate) {
  WF_ASSERT(sampleRate_ > 0, "an audio clip needs a positive sample rate");
  WF_ASSERT(sampleCount_ >= 0, "an audio clip cannot have fewer than no samples");
  WF_ASSERT(static_cast<bool>(render_), "a deferred audio clip needs something to make its samples");
}

const std::vector<float>& AudioClip::samples() const {
  if (render_) {
    samples_ = render_();
    // An empty function marks the clip as rendered, so later calls return the stored samples; it
    // also releases whatever the function captured.
    render_ = nullptr;
    WF_ASSERT(static_cast<int>(samples_.size()) == sampleCount_,
              "a deferred audio clip made another number of samples than it was made for");
  }
  return samples_;
}

float AudioClip::length() const {
  // For example, 22050 samples at 44100 Hz last 0.5 s.
  return sampleRate_ > 0 ? static_cast<float>(sampleCount_) / static_cast<float>(sampleRate_) : 0.0f;
}

void AudioClip::Describe(Describer<AudioClip>& d) {
  d.ReadOnly("name", &AudioClip::name_);
  d.ReadOnly("sampleRate", &AudioClip::sampleRate_);
  d.Property<float>("length", [](const AudioClip& c) { return c.length(); }, {});
}

WF_REGISTER_TYPE(AudioClip, void)

}  // namespace wf
