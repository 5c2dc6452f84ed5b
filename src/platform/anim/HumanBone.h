// HumanBone: the named bones of a humanoid skeleton. An Animator maps them to transforms under its
// object (see Animator::GetBoneTransform); the gorilla's grabber follows its right hand and a seized
// NPC is held by its left lower leg.
#pragma once

#include <optional>
#include <string_view>

namespace wf {

enum class HumanBone {
  Hips,
  Spine,
  Chest,
  Neck,
  Head,
  LeftShoulder,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightShoulder,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
};

inline constexpr int kHumanBoneCount = static_cast<int>(HumanBone::RightFoot) + 1;

// "RightHand" for HumanBone::RightHand: the name used in scene data and the default child name.
std::string_view ToString(HumanBone bone);
std::optional<HumanBone> HumanBoneFromName(std::string_view name);

}  // namespace wf
