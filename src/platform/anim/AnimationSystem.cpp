#include "platform/anim/AnimationSystem.h"

#include <algorithm>

#include "platform/anim/Animator.h"

namespace wf {

void AnimationSystem::AnimationUpdate(float dt) {
  // A copy: event callbacks may enable, disable or create animators while we walk the list. Those
  // enabled now start advancing next frame.
  std::vector<Ref<Animator>> current = animators_;
  for (const Ref<Animator>& ref : current) {
    Animator* animator = ref.Get();
    if (!animator || !animator->isActiveAndEnabled()) continue;
    animator->Advance(animator->unscaledTime ? world_.time().unscaledDeltaTime : dt);
  }
  std::erase_if(animators_, [](const Ref<Animator>& ref) { return !ref; });
}

void AnimationSystem::Register(Animator& animator) {
  for (const Ref<Animator>& ref : animators_)
    if (ref.Get() == &animator) return;
  animators_.emplace_back(animator);
}

void AnimationSystem::Unregister(Animator& animator) {
  std::erase_if(animators_, [&](const Ref<Animator>& ref) { return ref.Get() == &animator || !ref; });
}

size_t AnimationSystem::animatorCount() const {
  return static_cast<size_t>(std::count_if(animators_.begin(), animators_.end(),
                                           [](const Ref<Animator>& ref) { return static_cast<bool>(ref); }));
}

}  // namespace wf
