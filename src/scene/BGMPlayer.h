// BGMPlayer: the scene's background music, on the audio source of its own object. It starts a random
// track from bgmList when it starts (unless playOnAwake is cleared) and loops it; PlayAtIndex, bound
// to buttons or event lists, switches to a chosen track. After every frame it caps the source's
// volume at `volume`: the game manager sets every source to 1 or 0 during the frame's updates, so the
// music plays at its own level with sound on and stays silent with sound off.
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

class BGMPlayer : public Component {
 public:
  bool playOnAwake = true;                          // start a random track at start
  std::vector<std::shared_ptr<AudioClip>> bgmList;  // the tracks
  float volume = 1;                                 // the music's highest volume, 0..1
  Ref<AudioSource> audioSource;                     // the one on this object, taken at start

  void Start() override;
  void LateUpdate() override;

  // Plays the track at `_index`, looped, in place of the current one; an index outside the list plays
  // track 0. With no tracks nothing plays.
  void PlayAtIndex(int _index);

  static void Describe(Describer<BGMPlayer>& d);

 private:
  void Play(int index);
  bool IsEmpty();  // true with no tracks, saying so once

  bool toldEmpty_ = false;
};

}  // namespace wf
