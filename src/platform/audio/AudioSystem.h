// AudioSystem: the audio layer's part of the frame. In EndFrame it advances every audio source by the
// frame's real (unscaled) time, places the listener at the scene's AudioListener and hands the audible
// voices to the output. Game code uses it to set the volume of every active source (the sound on/off
// setting) and the master volume. Created on first use (World::GetSystem); creating it also lets the
// asset database make "synth:<name>" clips, so it must exist before a scene naming such clips loads.
//
// The output is NullAudioOutput (silent, for headless runs and tests) until the front end installs
// OpenAL with SetOutput(CreateAudioOutput()).
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio/AudioOutput.h"
#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace wf {

class AudioSource;
class AudioListener;
class AudioClip;

class AudioSystem final : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::Audio;
  explicit AudioSystem(World& world);
  ~AudioSystem() override;

  // Takes over playback; null puts back the silent output.
  void SetOutput(std::unique_ptr<AudioOutput> output);
  AudioOutput& output() { return *output_; }

  // Sets `volume` on every source that is enabled on an active object; others keep theirs. Returns how
  // many were set.
  int SetVolumeOfAllActiveSources(float volume);
  // Sources enabled on active objects, in creation order.
  std::vector<AudioSource*> ActiveSources() const;

  // Master volume over every source, 0..1.
  float listenerVolume() const { return listenerVolume_; }
  void SetListenerVolume(float volume);
  // The listener the frame used: the first active one, or null.
  AudioListener* listener() const;

  // A synthesised clip by name ("shot_rifle") through the asset database, or null.
  std::shared_ptr<AudioClip> Clip(std::string_view name);

  // The voices handed to the output at the end of the last frame.
  const std::vector<AudioVoice>& voices() const { return voices_; }

  // Sources register when they first wake.
  void Register(AudioSource& source);

  void EndFrame(float dt) override;

 private:
  // True while the output plays nothing aloud: no one reads the clips' samples then.
  bool DefersSamples() const;

  World& world_;
  std::unique_ptr<AudioOutput> output_;
  std::vector<Ref<AudioSource>> sources_;
  std::vector<AudioVoice> voices_;
  float listenerVolume_ = 1;
};

}  // namespace wf
