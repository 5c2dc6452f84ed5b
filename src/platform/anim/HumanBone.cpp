/*
 * Converts humanoid bones to and from their text names, and registers the same names with the type
 * registry. Both conversions share one table indexed by the enumerator's value, so a name found by
 * the reverse lookup gives back the bone that prints it.
 */
#include "platform/anim/HumanBone.h"

#include <array>

#include "platform/core/TypeRegistry.h"

namespace wf {

namespace {
// Must stay in HumanBone order, since the position is the bone's value: entry 12 is "RightHand". A
// missing entry would still compile and leave an empty name at the end.
constexpr std::array<std::string_view, kHumanBoneCount> kNames = {
    "Hips",          "Spine",         "Chest",         "Neck",         "Head",
    "LeftShoulder",  "LeftUpperArm",  "LeftLowerArm",  "LeftHand",     "RightShoulder",
    "RightUpperArm", "RightLowerArm", "RightHand",     "LeftUpperLeg", "LeftLowerLeg",
    "LeftFoot",      "RightUpperLeg", "RightLowerLeg", "RightFoot",
};
}  // namespace

std::string_view ToString(HumanBone bone) {
  int index = static_cast<int>(bone);
  // The range check covers values cast from outside the enum: -1 or 19 gives "?" instead of
  // reading past the table.
  return index >= 0 && index < kHumanBoneCount ? kNames[index] : std::string_view("?");
}

std::optional<HumanBone> HumanBoneFromName(std::string_view name) {
  // The match is exact and case-sensitive, so "hips" finds nothing.
  for (int i = 0; i < kHumanBoneCount; ++i)
    if (kNames[i] == name) return static_cast<HumanBone>(i);
  return std::nullopt;
}

// These numbers are written out by hand, so inserting or moving a bone means updating them along
// with kNames.
WF_REGISTER_ENUM(HumanBone, {{"Hips", 0},
                             {"Spine", 1},
                             {"Chest", 2},
                             {"Neck", 3},
                             {"Head", 4},
                             {"LeftShoulder", 5},
                             {"LeftUpperArm", 6},
                             {"LeftLowerArm", 7},
                             {"LeftHand", 8},
                             {"RightShoulder", 9},
                             {"RightUpperArm", 10},
                             {"RightLowerArm", 11},
                             {"RightHand", 12},
                             {"LeftUpperLeg", 13},
                             {"LeftLowerLeg", 14},
                             {"LeftFoot", 15},
                             {"RightUpperLeg", 16},
                             {"RightLowerLeg", 17},
                             {"RightFoot", 18}})

}  // namespace wf
