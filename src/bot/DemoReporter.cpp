/*
 * Start launches one endless coroutine that alternates a wait with a pass over watch; the load
 * check on interval keeps that wait above zero.
 */
#include "bot/DemoReporter.h"

#include <fmt/format.h>

#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"

namespace wf {

void DemoReporter::Start() {
  StartRoutine(Report(), "Report");
}

Routine DemoReporter::Report() {
  while (true) {
    // Built anew on each pass, so a changed interval applies from the next wait; the first report
    // also comes after a wait.
    Wait wait{interval};
    co_await wait;
    for (const Ref<SceneObject>& ref : watch) {
      SceneObject* object = ref.Get();
      if (!object) continue;
      const Vec3 p = object->transform().position();
      Debug::Log(fmt::format("{} at ({:.1f}, {:.1f}, {:.1f})", object->name(), p.x, p.y, p.z));
      ++reportsWritten;
    }
  }
}

void DemoReporter::Describe(Describer<DemoReporter>& d) {
  d.Field("interval", &DemoReporter::interval);
  d.Field("watch", &DemoReporter::watch);
  d.ReadOnly("reportsWritten", &DemoReporter::reportsWritten);
  d.Validate([](const DemoReporter& r, LoadContext& ctx) {
    // Written as a negation so that NaN, which fails every comparison, is rejected too.
    if (!(r.interval > 0)) {
      auto at = ctx.At("interval");
      ctx.Error("expected an interval above 0 seconds");
    }
  });
}

WF_REGISTER_COMPONENT(DemoReporter, Component)

}  // namespace wf
