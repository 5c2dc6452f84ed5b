#include "scene/BGMPlayer.h"

#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/SceneObject.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

void BGMPlayer::Start() {
  audioSource = GetComponent<AudioSource>();
  if (AudioSource* source = audioSource.Get()) source->loop = true;
  if (playOnAwake && !IsEmpty()) Play(world().random().Range(0, static_cast<int>(bgmList.size())));
}

void BGMPlayer::PlayAtIndex(int _index) {
  if (IsEmpty()) return;
  if (_index < 0 || _index > static_cast<int>(bgmList.size()) - 1) _index = 0;
  Play(_index);
}

void BGMPlayer::Play(int index) {
  AudioSource* source = audioSource.Get();
  if (!source) return;
  source->clip = bgmList[static_cast<size_t>(index)];
  source->Play();
}

bool BGMPlayer::IsEmpty() {
  if (!bgmList.empty()) return false;
  // A scene that plays no music is allowed; one line tells a designer why it is quiet.
  if (!toldEmpty_)
    world().log().Write("BGMPlayer on '" + object().name() + "': bgmList is empty; no music plays",
                        world().time().time);
  toldEmpty_ = true;
  return true;
}

void BGMPlayer::LateUpdate() {
  // Runs after the game manager's volume pass: lowers its 1 to the music's level, leaves its 0 alone.
  AudioSource* source = audioSource.Get();
  if (source && source->volume > volume) source->volume = volume;
}

void BGMPlayer::Describe(Describer<BGMPlayer>& d) {
  d.Field("playOnAwake", &BGMPlayer::playOnAwake);
  d.Field("bgmList", &BGMPlayer::bgmList);
  d.Field("volume", &BGMPlayer::volume);
  d.Operation("PlayAtIndex", &BGMPlayer::PlayAtIndex);
  d.Validate([](const BGMPlayer& p, LoadContext& ctx) {
    if (p.volume < 0 || p.volume > 1)
      ctx.Error("volume must be within 0..1 (the music's highest volume), got " + std::to_string(p.volume));
  });
}

WF_REGISTER_COMPONENT(BGMPlayer, Component)

}  // namespace wf
