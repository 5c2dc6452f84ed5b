// OpenAlAudioOutput: plays the audio system's voices through OpenAL Soft: sources with gain, pitch and
// looping; 3D placement (inverse-distance fall-off between minDistance and maxDistance) for voices with
// a spatial blend above 0; the listener at the scene's AudioListener. Voices are spread over a pool of
// OpenAL sources that grows on demand and is reused. The front end installs it; headless runs keep the
// null output.
//
// Opening: the default device. On a machine with no sound card and no sound server, OpenAL Soft's null
// driver is chosen before OpenAL first starts (it reads its configuration once per process). When the
// default device still fails, OpenAL Soft's loopback device mixes into a buffer that is thrown away:
// the game runs silent but complete.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/AudioOutput.h"

namespace wf {

class OpenAlAudioOutput final : public AudioOutput {
 public:
  // Null when no OpenAL device can be opened at all.
  static std::unique_ptr<OpenAlAudioOutput> Open();
  ~OpenAlAudioOutput() override;

  // "openal: <driver>".
  std::string name() const override;
  // The device OpenAL opened: "OpenAL Soft" (whichever driver runs it) or "loopback".
  const std::string& deviceName() const;
  // What plays: the drivers OpenAL Soft was started with ("null", "wave", ...; "default" when left to
  // it), or "loopback".
  const std::string& driver() const;
  // Mixing into nothing: the loopback fallback.
  bool loopback() const;
  // Loopback only: the loudest sample of the last frame's mix, 0..1 (0 otherwise), of both channels or
  // of one (0 left, 1 right).
  float lastMixPeak(int channel = -1) const;
  // OpenAL sources created so far (free and busy).
  int sourcePoolSize() const;
  // Voices bound to an OpenAL source after the last Mix.
  int boundVoiceCount() const;

  void Mix(const AudioListenerState& listener, const std::vector<AudioVoice>& voices, float dt) override;

 private:
  struct Impl;
  explicit OpenAlAudioOutput(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The best output this machine has: OpenAL (speakers, or silent when no device opens), else
// NullAudioOutput. Never fails.
std::unique_ptr<AudioOutput> CreateAudioOutput();

}  // namespace wf
