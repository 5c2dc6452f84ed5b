#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/Synth.h"
#include "platform/core/Asset.h"
#include "platform/core/Transform.h"

namespace wf {

AudioSystem::AudioSystem(World& world) : world_(world), output_(std::make_unique<NullAudioOutput>()) {
  Synth::Install(world.assets(), DefersSamples());
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::SetOutput(std::unique_ptr<AudioOutput> output) {
  output_ = output ? std::move(output) : std::make_unique<NullAudioOutput>();
  // An output that plays aloud gets its clips made at load, where today's load already waits, not
  // in the middle of play when a track is first switched to or a sound first plays.
  Synth::Install(world_.assets(), DefersSamples());
}

bool AudioSystem::DefersSamples() const {
  return dynamic_cast<const NullAudioOutput*>(output_.get()) != nullptr;
}

void AudioSystem::Register(AudioSource& source) {
  sources_.emplace_back(source);
}

std::vector<AudioSource*> AudioSystem::ActiveSources() const {
  std::vector<AudioSource*> out;
  for (const Ref<AudioSource>& ref : sources_)
    if (AudioSource* s = ref.Get(); s && s->isActiveAndEnabled()) out.push_back(s);
  return out;
}

int AudioSystem::SetVolumeOfAllActiveSources(float volume) {
  int count = 0;
  for (AudioSource* s : ActiveSources()) {
    s->volume = volume;
    ++count;
  }
  return count;
}

void AudioSystem::SetListenerVolume(float volume) {
  listenerVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

AudioListener* AudioSystem::listener() const {
  for (AudioListener* l : world_.FindObjectsOfType<AudioListener>())
    if (l->isActiveAndEnabled()) return l;
  return nullptr;
}

std::shared_ptr<AudioClip> AudioSystem::Clip(std::string_view name) {
  // Shares the cache the scene loader fills, so a clip named in scene data and one asked for here are
  // the same object.
  const std::string path = "synth:" + std::string(name);
  if (auto found = world_.assets().FindLoaded(path)) return std::dynamic_pointer_cast<AudioClip>(found);
  std::shared_ptr<AudioClip> clip = Synth::Make(name, DefersSamples());
  if (clip) world_.assets().Add(path, clip);
  return clip;
}

void AudioSystem::EndFrame(float) {
  // Audio keeps real time: a paused game (time scale 0) still lets menus click and music play.
  const float dt = world_.time().unscaledDeltaTime;
  std::erase_if(sources_, [](const Ref<AudioSource>& ref) { return !ref; });
  voices_.clear();
  for (const Ref<AudioSource>& ref : sources_) {
    AudioSource& source = *ref;
    if (!source.isActiveAndEnabled()) continue;
    source.Advance(dt);
    source.CollectVoices(voices_);
  }
  AudioListenerState ears;
  ears.volume = listenerVolume_;
  if (AudioListener* l = listener()) {
    ears.position = l->transform().position();
    ears.forward = l->transform().Forward();
    ears.up = l->transform().Up();
  }
  output_->Mix(ears, voices_, dt);
}

}  // namespace wf
