// How a LayerMask field reads from scene JSON: a number (the bits) or a list of layer numbers. A file
// that describes a LayerMask field includes this; the codec itself is in LayerMaskCodec.cpp.
#pragma once

#include <string>

#include "platform/core/TypeRegistry.h"
#include "platform/physics/LayerMask.h"

namespace wf {

template <>
struct CustomValue<LayerMask> {
  static constexpr const char* name = "layer mask";
};

template <>
struct Codec<LayerMask> {
  static std::string Name() { return CustomValue<LayerMask>::name; }
  static bool Read(const Json& j, LayerMask& v, LoadContext& ctx);
  static Json Write(const LayerMask& v);
};

}  // namespace wf
