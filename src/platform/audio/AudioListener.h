// AudioListener: the ears of the scene, normally on the main camera. The audio system places the
// output's listener at this object's transform each frame; with none in the scene the ears stay at the
// origin looking along +Z. One per scene: with several, the first active one found is used.
#pragma once

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

class AudioListener final : public Component {
 public:
  static void Describe(Describer<AudioListener>& d);
};

}  // namespace wf
