// AudioSource: plays a clip from its scene object, and one-shots on top of it. Game components drive
// it (weapons, music, creature sounds, the game manager's click and volume setting); the audio system
// advances every source once per frame and hands the audible voices to the output.
//
// Playback runs on real time: pausing the game (time scale 0) does not pause a source; code that wants
// silence while paused pauses its sources or sets their volume. A position advances by dt * pitch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"

namespace wf {

class AudioClip;
struct AudioVoice;
template <class T>
class Describer;
class World;

// How AudioSource::PlayClipAtPoint places its sound.
struct ClipAtPoint {
  std::string objectName = "OneShotSound";
  int layer = 0;           // of the sound's object, 0..31
  float spatialBlend = 0;  // as AudioSource::spatialBlend
  float lifetime = -1;     // s the sound's object lives; below 0: the clip's length and 0.1 s more
};

class AudioSource final : public Component {
 public:
  std::shared_ptr<AudioClip> clip;  // what Play() plays
  float volume = 1;                 // 0..1 (values outside are clamped when mixed)
  float pitch = 1;                  // playback speed, 0..3; 0 holds the position
  bool loop = false;
  float spatialBlend = 0;   // 0 = 2D (straight to the ears), above 0 = placed at the object
  float minDistance = 1;    // m, full volume inside it
  float maxDistance = 500;  // m, no further fall-off beyond it
  bool playOnAwake = true;  // Play() the first time the source is enabled
  bool mute = false;        // silent, positions still advance

  // Starts `clip` from the beginning; a paused source with the same clip resumes where it was.
  void Play();
  // Plays `_clip` once at volume * `_volumeScale`, over whatever else plays; one-shots do not stop each
  // other. Ignored when the source is not active and enabled; on a paused source it waits for UnPause.
  void PlayOneShot(std::shared_ptr<AudioClip> _clip, float _volumeScale = 1);
  // Pauses the clip and every one-shot, keeping their positions.
  void Pause();
  void UnPause();
  // Ends the clip and every one-shot; the position goes back to 0.
  void Stop();

  // The clip or a one-shot is playing (not paused).
  bool isPlaying() const;
  bool isPaused() const { return paused_; }
  // Position of the clip in seconds (0 when it is not playing or paused).
  float time() const { return clipPlaying_ ? position_ : 0.0f; }
  // Moves the clip's position (clamped to the clip); the output restarts the voice there.
  void SetTime(float seconds);
  int oneShotCount() const { return static_cast<int>(oneShots_.size()); }

  // Plays `_clip` once from an object of its own at `_position`, so that the sound outlives whatever
  // made it (a pick-up taken, a barrel blown up); the object destroys itself after `_how.lifetime`.
  // Returns the source, or null when there is no clip.
  static AudioSource* PlayClipAtPoint(World& _world, const std::shared_ptr<AudioClip>& _clip,
                                      const Vec3& _position, const ClipAtPoint& _how = {});

  // --- For the audio system ------------------------------------------------------------------------
  // Advances positions by `dt` real seconds; ends what ran out.
  void Advance(float dt);
  // Appends this source's voices (paused ones included) to `out`.
  void CollectVoices(std::vector<AudioVoice>& out) const;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  static void Describe(Describer<AudioSource>& d);

 private:
  struct OneShot {
    uint64_t id;
    std::shared_ptr<AudioClip> clip;
    float volumeScale;
    float position;  // s
  };
  float Gain(float scale) const;

  bool clipPlaying_ = false;  // started and not yet ended or stopped (paused counts)
  bool paused_ = false;
  bool enabledOnce_ = false;
  float position_ = 0;  // s into playingClip_
  uint64_t voiceId_ = 0;
  std::shared_ptr<AudioClip> playingClip_;  // the clip as it was when Play() ran
  std::vector<OneShot> oneShots_;
};

}  // namespace wf
