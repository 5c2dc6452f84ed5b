#include "platform/audio/AudioClip.h"

#include "platform/core/Assert.h"
#include "platform/core/TypeRegistry.h"

namespace wf {

AudioClip::AudioClip(std::string name, std::vector<float> samples, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), sampleRate_(sampleRate) {
  WF_ASSERT(sampleRate_ > 0, "an audio clip needs a positive sample rate");
}

float AudioClip::length() const {
  return sampleRate_ > 0 ? static_cast<float>(samples_.size()) / static_cast<float>(sampleRate_) : 0.0f;
}

void AudioClip::Describe(Describer<AudioClip>& d) {
  d.ReadOnly("name", &AudioClip::name_);
  d.ReadOnly("sampleRate", &AudioClip::sampleRate_);
  d.Property<float>("length", [](const AudioClip& c) { return c.length(); }, {});
}

WF_REGISTER_TYPE(AudioClip, void)

}  // namespace wf
