// AIAudioManager: a creature's one-shot sounds (attacks, hurts, deaths), on the audio source of the
// creature's own object. Its animation events and health event lists call PlayAudio with a fixed clip
// index; an index outside the list plays a random clip other than clip 0, which is kept for the
// bindings that ask for it by index. After every frame it caps the source's volume at `volume`, after
// the game manager's volume pass, so the creature is heard at its own level and silent with sound off.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class AudioClip;
class AudioSource;

class AIAudioManager : public Component {
 public:
  std::vector<std::shared_ptr<AudioClip>> audioClips;  // the creature's sounds
  float volume = 1;                                    // the creature's highest volume, 0..1
  Ref<AudioSource> audioSource;                        // the one on this object, taken at start

  void Start() override;
  void LateUpdate() override;

  // Plays the clip at `_index` once, over whatever else plays. Out of range: a random clip from 1 on;
  // with fewer than two clips there is none to choose and nothing plays.
  void PlayAudio(int _index);

  static void Describe(Describer<AIAudioManager>& d);

 private:
  bool toldNoChoice_ = false;
};

}  // namespace wf
