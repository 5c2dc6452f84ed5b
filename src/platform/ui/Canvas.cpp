/*
 * Describes only the draw order; the reference size is a constant, not data.
 */
#include "platform/ui/Canvas.h"

#include "platform/core/TypeRegistry.h"

namespace wf {

void Canvas::Describe(Describer<Canvas>& d) {
  d.Field("sortingOrder", &Canvas::sortingOrder);
}

WF_REGISTER_COMPONENT(Canvas, Component)

}  // namespace wf
