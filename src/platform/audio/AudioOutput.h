// AudioOutput: where the audio system sends what is audible each frame. The system keeps every
// playback position itself; an output only turns the frame's voices into sound. NullAudioOutput (the
// default: headless runs and tests) plays nothing; OpenAlAudioOutput plays through OpenAL Soft.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace wf {

class AudioClip;

// One sound being played: a source's clip or one of its one-shots.
struct AudioVoice {
  uint64_t id = 0;  // a new id for every start or seek, so the output knows when to (re)start
  std::shared_ptr<const AudioClip> clip;
  float offset = 0;  // s into the clip at the end of this frame
  float gain = 1;    // source volume (times the one-shot scale), 0 when muted; 0..1
  float pitch = 1;   // playback speed
  bool loop = false;
  bool paused = false;
  bool spatial = false;  // played at `position` (spatial blend above 0), else straight to the ears
  Vec3 position{0};
  float minDistance = 1;    // m: full volume inside it
  float maxDistance = 500;  // m: no further attenuation beyond it
};

struct AudioListenerState {
  Vec3 position{0};
  Vec3 forward = Vectors::forward;
  Vec3 up = Vectors::up;
  float volume = 1;  // master gain, 0..1
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // For logs: "null", "openal: OpenAL Soft".
  virtual std::string name() const = 0;
  // The voices that exist after this frame. A voice missing from the list has ended: stop it.
  // `dt`: real seconds since the last call.
  virtual void Mix(const AudioListenerState& listener, const std::vector<AudioVoice>& voices, float dt) = 0;
};

class NullAudioOutput final : public AudioOutput {
 public:
  std::string name() const override { return "null"; }
  void Mix(const AudioListenerState& listener, const std::vector<AudioVoice>& voices, float) override {
    lastListener_ = listener;
    lastVoiceCount_ = voices.size();
  }
  const AudioListenerState& lastListener() const { return lastListener_; }
  size_t lastVoiceCount() const { return lastVoiceCount_; }

 private:
  AudioListenerState lastListener_;
  size_t lastVoiceCount_ = 0;
};

}  // namespace wf
