/*
 * Describes the label's fields for loading, reports a fontSize of 0 or less to the LoadContext,
 * and registers the component together with the names of its alignments.
 */
#include "platform/ui/Text.h"

#include <fmt/format.h>

#include "platform/core/TypeRegistry.h"

namespace wf {

void Text::Describe(Describer<Text>& d) {
  d.Field("text", &Text::text);
  d.Field("fontSize", &Text::fontSize);
  d.Field("color", &Text::color);
  d.Field("alignment", &Text::alignment);
  d.Field("raycastTarget", &Text::raycastTarget);
  d.Validate([](const Text& t, LoadContext& ctx) {
    if (t.fontSize <= 0) ctx.Error(fmt::format("Text fontSize must be above 0 pixels, got {}", t.fontSize));
  });
}

// The numbers follow the order of TextAlignment's enumerators, 0 to 8, so reordering the enum
// without changing this table would give names the wrong alignment.
WF_REGISTER_ENUM(TextAlignment, {{"UpperLeft", 0},
                                 {"UpperCenter", 1},
                                 {"UpperRight", 2},
                                 {"MiddleLeft", 3},
                                 {"MiddleCenter", 4},
                                 {"MiddleRight", 5},
                                 {"LowerLeft", 6},
                                 {"LowerCenter", 7},
                                 {"LowerRight", 8}})
WF_REGISTER_COMPONENT(Text, Component)

}  // namespace wf
