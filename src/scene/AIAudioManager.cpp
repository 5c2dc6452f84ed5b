#include "scene/AIAudioManager.h"

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

void AIAudioManager::Start() {
  audioSource = GetComponent<AudioSource>();
}

void AIAudioManager::PlayAudio(int _index) {
  const int count = static_cast<int>(audioClips.size());
  if (_index < 0 || _index >= count) {
    // Clip 0 is never a random pick, so a list of one or none has nothing to choose from. Said once:
    // a creature's attack loop would otherwise write a line per blow.
    if (count < 2) {
      if (!toldNoChoice_)
        world().log().Write(
            "AIAudioManager on '" + object().name() +
                "': a clip index out of range, and no clip besides clip 0 to choose from; nothing plays",
            world().time().time);
      toldNoChoice_ = true;
      return;
    }
    _index = world().random().Range(1, count);
  }
  if (AudioSource* source = audioSource.Get()) source->PlayOneShot(audioClips[static_cast<size_t>(_index)]);
}

void AIAudioManager::LateUpdate() {
  AudioSource* source = audioSource.Get();
  if (source && source->volume > volume) source->volume = volume;
}

void AIAudioManager::Describe(Describer<AIAudioManager>& d) {
  d.Field("audioClips", &AIAudioManager::audioClips);
  d.Field("volume", &AIAudioManager::volume);
  d.Operation("PlayAudio", &AIAudioManager::PlayAudio);
  d.Validate([](const AIAudioManager& m, LoadContext& ctx) {
    if (m.volume < 0 || m.volume > 1)
      ctx.Error("volume must be within 0..1 (the creature's highest volume), got " +
                std::to_string(m.volume));
  });
}

WF_REGISTER_COMPONENT(AIAudioManager, Component)

}  // namespace wf
