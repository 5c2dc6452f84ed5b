/*
 * Turns JSON into a LayerMask, from either the raw bits or a list of layer numbers, and writes
 * back the plain number; v changes only when the whole value was good.
 */
#include "platform/physics/LayerMaskCodec.h"

#include "platform/core/JsonCodec.h"

namespace wf {

bool Codec<LayerMask>::Read(const Json& j, LayerMask& v, LoadContext& ctx) {
  if (j.is_number_integer() || j.is_number_unsigned()) {
    long long bits = j.get<long long>();
    // Negative numbers down to the signed minimum are taken as bit patterns, so -1 wraps to all 32
    // layers.
    if (bits < -2147483648LL || bits > 0xFFFFFFFFLL)
      return ctx.Error("expected a 32-bit layer mask, got " + DescribeJson(j)), false;
    v = LayerMask(static_cast<uint32_t>(bits));
    return true;
  }
  if (j.is_array()) {
    uint32_t bits = 0;
    for (size_t i = 0; i < j.size(); ++i) {
      auto at = ctx.At(i);
      if (!j[i].is_number_integer() || j[i].get<long long>() < 0 || j[i].get<long long>() > 31)
        return ctx.Error("expected a layer number 0..31, got " + DescribeJson(j[i])), false;
      // [0, 2] gives 5; a repeated layer changes nothing.
      bits |= 1u << j[i].get<int>();
    }
    v = LayerMask(bits);
    return true;
  }
  return ctx.Error("expected a layer mask (a number, or a list of layer numbers), got " + DescribeJson(j)),
         false;
}

Json Codec<LayerMask>::Write(const LayerMask& v) {
  return v.value;
}

WF_REGISTER_CODEC(LayerMask)

}  // namespace wf
