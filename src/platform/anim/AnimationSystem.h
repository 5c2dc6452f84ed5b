// AnimationSystem: the animation layer's part in the frame. Every enabled Animator on an active object
// registers here; after the routines of each frame the World calls AnimationUpdate with the frame's
// game time, which advances them in registration order and fires their animation events.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/core/Object.h"
#include "platform/core/World.h"

namespace wf {

class Animator;

class AnimationSystem final : public WorldSystem {
 public:
  static constexpr SystemOrder kFrameOrder = SystemOrder::Animation;
  explicit AnimationSystem(World& world) : world_(world) {}

  void AnimationUpdate(float dt) override;

  void Register(Animator& animator);
  void Unregister(Animator& animator);
  size_t animatorCount() const;

 private:
  World& world_;
  std::vector<Ref<Animator>> animators_;
};

}  // namespace wf
