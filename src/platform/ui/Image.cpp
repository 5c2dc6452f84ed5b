/*
 * Describes an image's fields and registers its type and fill methods.
 */
#include "platform/ui/Image.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

void Image::Describe(Describer<Image>& d) {
  d.Field("color", &Image::color);
  d.Field("sprite", &Image::sprite);
  d.Field("fillMethod", &Image::fillMethod);
  d.Field("raycastTarget", &Image::raycastTarget);
  // Writes go through SetFillAmount, so 1.5 is stored as 1; a plain field would skip the clamp.
  d.Property<float>(
      "fillAmount", [](const Image& i) { return i.fillAmount(); },
      [](Image& i, float v) { i.SetFillAmount(v); });
}

WF_REGISTER_ENUM(FillMethod, {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}})
WF_REGISTER_COMPONENT(Image, Component)

}  // namespace wf
