// The "physics" section of a scene file's settings:
//   "physics": { "gravity": [0, -9.81, 0], "ignore": [[11, 13], [2, 2]], "queriesHitTriggers": true }
// A section replaces the whole layer matrix: pairs not listed under "ignore" collide.
#include <string>

#include "platform/core/SceneSettings.h"
#include "platform/physics/PhysicsWorld.h"

namespace wf {
namespace {

// Reads the whole section into locals and touches the world only at the end, so a section with an
// error leaves the earlier settings in force.
void ApplyPhysicsSettings(World& world, const Json& section, LoadContext& ctx) {
  if (!section.is_object()) {
    ctx.Error(
        "the physics settings must be an object with \"gravity\", \"ignore\" or \"queriesHitTriggers\", "
        "got " +
        DescribeJson(section));
    return;
  }
  // These stand for keys the section leaves out: an empty object sets this gravity, lets queries
  // hit triggers and ignores no pair.
  Vec3 gravity{0, -9.81f, 0};
  std::vector<std::pair<int, int>> ignored;
  bool hitTriggers = true;
  bool ok = true;
  for (const auto& [key, value] : section.items()) {
    auto at = ctx.At(key);
    if (key == "gravity") {
      // The read comes before `&& ok` so that it still runs after an earlier failure, and one load
      // reports the errors of later keys too.
      ok = Codec<Vec3>::Read(value, gravity, ctx) && ok;
    } else if (key == "queriesHitTriggers") {
      ok = Codec<bool>::Read(value, hitTriggers, ctx) && ok;
    } else if (key == "ignore") {
      if (!value.is_array()) {
        ctx.Error("expected a list of layer pairs such as [[11, 13]], got " + DescribeJson(value));
        ok = false;
        continue;
      }
      for (size_t i = 0; i < value.size(); ++i) {
        auto item = ctx.At(i);
        const Json& pair = value[i];
        auto isLayer = [](const Json& j) {
          return j.is_number_integer() && j.get<int>() >= 0 && j.get<int>() <= 31;
        };
        // The array and size tests must come first, since the later ones index elements 0 and 1.
        if (!pair.is_array() || pair.size() != 2 || !isLayer(pair[0]) || !isLayer(pair[1])) {
          ctx.Error("expected a pair of layer numbers 0..31 such as [11, 13], got " + DescribeJson(pair));
          ok = false;
          continue;
        }
        ignored.emplace_back(pair[0].get<int>(), pair[1].get<int>());
      }
    } else {
      ctx.Error("unknown physics setting \"" + key + "\" (known: gravity, ignore, queriesHitTriggers)");
      ok = false;
    }
  }
  if (!ok) return;
  PhysicsWorld& physics = world.GetSystem<PhysicsWorld>();
  physics.SetGravity(gravity);
  physics.queriesHitTriggers = hitTriggers;
  // The reset must precede the loop, or it would wipe the pairs just ignored. Both only mark the
  // filters changed; Bullet's objects are re-added at the next step or query.
  physics.ResetLayerCollisions();
  for (auto [a, b] : ignored)
    physics.IgnoreLayerCollision(a, b, true);
}

}  // namespace

WF_REGISTER_SCENE_SETTINGS("physics", ApplyPhysicsSettings)

}  // namespace wf
