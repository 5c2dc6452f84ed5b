/*
 * Keeps the playback state of one clip and any number of overlapping one-shots. Play and
 * PlayOneShot start sounds, Advance moves their positions and drops the finished ones, and
 * CollectVoices turns what remains into voices for the output. The pause flag, pitch, volume and
 * mute are shared by the clip and the one-shots. Awake registers the source with the audio system.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {
namespace {
// Voice ids only need to be unique within the process, so that an output never mistakes a restart for
// the voice it is already playing.
uint64_t NextVoiceId() {
  static uint64_t next = 0;
  // The first id is 1, so 0, the initial voiceId_, is not issued to a voice.
  return ++next;
}
}  // namespace

void AudioSource::Awake() {
  world().GetSystem<AudioSystem>().Register(*this);
}

AudioSource* AudioSource::PlayClipAtPoint(World& _world, const std::shared_ptr<AudioClip>& _clip,
                                          const Vec3& _position, const ClipAtPoint& _how) {
  if (!_clip) return nullptr;
  SceneObject& sound = _world.CreateObject(_how.objectName);
  sound.SetLayer(_how.layer);
  sound.transform().SetPosition(_position);
  auto& source = sound.AddComponent<AudioSource>();
  source.playOnAwake = false;
  source.spatialBlend = _how.spatialBlend;
  source.PlayOneShot(_clip);
  // A 2 s clip with the default lifetime of -1 gives 2.1 s; a lifetime of 0 or more is used as it
  // is.
  _world.Destroy(sound, _how.lifetime >= 0 ? _how.lifetime : _clip->length() + 0.1f);
  return &source;
}

void AudioSource::OnEnable() {
  // Only the first enabling may start the clip; later ones skip this block even if playOnAwake is
  // still set.
  if (!enabledOnce_) {
    enabledOnce_ = true;
    if (playOnAwake) Play();
  }
}

// A disabled or deactivated source falls silent and does not pick up again when re-enabled.
void AudioSource::OnDisable() {
  Stop();
}

void AudioSource::Play() {
  if (!isActiveAndEnabled()) return;
  // Resuming needs the same clip: if the field was reassigned during the pause, Play falls through
  // and starts the new clip from 0.
  if (paused_ && clipPlaying_ && playingClip_ == clip) {
    UnPause();
    return;
  }
  // Clearing the flag also lets held one-shots continue, even when there is no clip to start.
  paused_ = false;
  if (!clip || clip->sampleCount() == 0) {
    clipPlaying_ = false;
    playingClip_.reset();
    return;
  }
  // Playback works on this copy of the pointer, so reassigning the public field does not disturb a
  // running clip.
  playingClip_ = clip;
  clipPlaying_ = true;
  position_ = 0;
  voiceId_ = NextVoiceId();
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> _clip, float _volumeScale) {
  if (!isActiveAndEnabled() || !_clip || _clip->sampleCount() == 0) return;
  oneShots_.push_back({NextVoiceId(), std::move(_clip), _volumeScale, 0.0f});
}

void AudioSource::Pause() {
  // An idle source does not become paused, so a one-shot started on it afterwards plays at once.
  if (clipPlaying_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() {
  paused_ = false;
}

void AudioSource::Stop() {
  clipPlaying_ = false;
  paused_ = false;
  position_ = 0;
  playingClip_.reset();
  oneShots_.clear();
}

bool AudioSource::isPlaying() const {
  return !paused_ && (clipPlaying_ || !oneShots_.empty());
}

void AudioSource::SetTime(float seconds) {
  // playingClip_ is set exactly while clipPlaying_ is true, so this check also guards the
  // dereference below.
  if (!clipPlaying_) return;
  position_ = std::clamp(seconds, 0.0f, std::max(0.0f, playingClip_->length() - 1e-6f));
  voiceId_ = NextVoiceId();
}

void AudioSource::Advance(float dt) {
  if (paused_) return;
  // One step serves the clip and the one-shots: dt 0.02 at pitch 1.5 moves each by 0.03 s.
  // CollectVoices must clamp pitch the same way, or the output's speed would drift from these
  // positions.
  const float step = dt * std::clamp(pitch, 0.0f, 3.0f);
  if (clipPlaying_) {
    const float length = playingClip_->length();
    position_ += step;
    if (position_ >= length) {
      if (loop) {
        // Keeps the overshoot: a 1 s clip reaching 1.03 continues at 0.03. The voice id stays the
        // same, so a wrap is not reported as a restart.
        position_ = std::fmod(position_, length);
      } else {
        clipPlaying_ = false;
        position_ = 0;
        playingClip_.reset();
      }
    }
  }
  for (OneShot& shot : oneShots_)
    shot.position += step;
  // One-shots end at their clip's length whatever loop says.
  std::erase_if(oneShots_, [](const OneShot& shot) { return shot.position >= shot.clip->length(); });
}

float AudioSource::Gain(float scale) const {
  // The product is clamped, not its factors: volume 0.8 at scale 1.5 gives 1.2, which becomes 1.
  return mute ? 0.0f : std::clamp(volume * scale, 0.0f, 1.0f);
}

void AudioSource::CollectVoices(std::vector<AudioVoice>& out) const {
  AudioVoice base;
  base.pitch = std::clamp(pitch, 0.0f, 3.0f);
  base.paused = paused_;
  base.spatial = spatialBlend > 0;
  base.position = transform().position();
  base.minDistance = std::max(0.0f, minDistance);
  // Raised to the minimum distance if smaller, so the output always gets an ordered pair.
  base.maxDistance = std::max(base.minDistance, maxDistance);
  if (clipPlaying_) {
    AudioVoice v = base;
    v.id = voiceId_;
    v.clip = playingClip_;
    v.offset = position_;
    v.gain = Gain(1);
    v.loop = loop;
    out.push_back(std::move(v));
  }
  for (const OneShot& shot : oneShots_) {
    // The copy keeps the default loop of false; only the clip's voice takes the source's loop
    // setting.
    AudioVoice v = base;
    v.id = shot.id;
    v.clip = shot.clip;
    v.offset = shot.position;
    v.gain = Gain(shot.volumeScale);
    out.push_back(std::move(v));
  }
}

void AudioSource::Describe(Describer<AudioSource>& d) {
  d.Field("clip", &AudioSource::clip);
  d.Field("volume", &AudioSource::volume);
  d.Field("pitch", &AudioSource::pitch);
  d.Field("loop", &AudioSource::loop);
  d.Field("spatialBlend", &AudioSource::spatialBlend);
  d.Field("minDistance", &AudioSource::minDistance);
  d.Field("maxDistance", &AudioSource::maxDistance);
  d.Field("playOnAwake", &AudioSource::playOnAwake);
  d.Field("mute", &AudioSource::mute);
  d.Property<bool>("isPlaying", [](const AudioSource& s) { return s.isPlaying(); }, {});
  d.Property<int>("oneShotCount", [](const AudioSource& s) { return s.oneShotCount(); }, {});
  d.Property<float>(
      "time", [](const AudioSource& s) { return s.time(); },
      [](AudioSource& s, float seconds) { s.SetTime(seconds); });
  d.Operation("Play", &AudioSource::Play);
  d.Operation("Pause", &AudioSource::Pause);
  d.Operation("UnPause", &AudioSource::UnPause);
  d.Operation("Stop", &AudioSource::Stop);
  // Reports out-of-range values instead of correcting them. The fields are public and can still be
  // changed later by code, which is why Advance, Gain and CollectVoices clamp for themselves.
  d.Validate([](const AudioSource& s, LoadContext& ctx) {
    if (s.volume < 0 || s.volume > 1) ctx.Error("volume must be 0..1, got " + std::to_string(s.volume));
    if (s.pitch < 0 || s.pitch > 3) ctx.Error("pitch must be 0..3, got " + std::to_string(s.pitch));
    if (s.spatialBlend < 0 || s.spatialBlend > 1)
      ctx.Error("spatialBlend must be 0..1, got " + std::to_string(s.spatialBlend));
    if (s.minDistance < 0 || s.maxDistance < s.minDistance)
      ctx.Error("need 0 <= minDistance <= maxDistance, got " + std::to_string(s.minDistance) + " and " +
                std::to_string(s.maxDistance));
  });
}

WF_REGISTER_COMPONENT(AudioSource, Component)

}  // namespace wf
