// Components that describe fields of every kind with the describer header alone, as the game's
// components do: this file must build without the JSON library. JsonCodecTest reads and writes them.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Asset.h"
#include "platform/core/TypeRegistry.h"

#ifdef INCLUDE_NLOHMANN_JSON_HPP_
#error "the describer header brings in the JSON library"
#endif

namespace wf {
namespace {

// Declares two components and the small types their fields use, and registers them by name. The
// classes sit in an unnamed namespace, so other sources reach them through the type registry. Each
// Describe ties keys to member pointers, and the macros at the end put those descriptions under
// the type's name. EveryKindOfField covers the field kinds that can be read, while UncodedField
// holds a value that has no codec.
enum class Gait { Walk = 0, Trot = 1, Gallop = 2 };

struct Stride {
  float length = 1;  // m
  static void Describe(Describer<Stride>& d) { d.Field("length", &Stride::length); }
};

// A value with a JSON form of its own whose codec nobody registered.
struct Mark {
  int value = 0;
};

}  // namespace

// Has to stand in wf itself, because a template cannot be specialised from inside the unnamed
// namespace, and before UncodedField::Describe, which uses Mark as a field type.
template <>
struct CustomValue<Mark> {
  static constexpr const char* name = "mark";
};

namespace {

class EveryKindOfField : public Component {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  Vec2 flat{0};
  Vec3 point{0};
  Vec4 quad{0};
  Quat turn = IdentityRotation();
  Color tint;
  Gait gait = Gait::Walk;
  Ref<SceneObject> target;
  Ref<EveryKindOfField> buddy;
  std::shared_ptr<Template> spawn;
  EventList onDone;
  Stride stride;
  std::vector<int> counts;
  std::vector<Ref<SceneObject>> waypoints;
  // Described as read-only; it goes up through Ping, which an event list can bind by name.
  int pings = 0;

  void Ping() { ++pings; }

  // The keys given here are the ones the JSON uses, so renaming one changes the format. halfSpeed
  // has no member of its own: both its lambdas work on speed.
  static void Describe(Describer<EveryKindOfField>& d) {
    d.Field("flag", &EveryKindOfField::flag)
        .Field("count", &EveryKindOfField::count)
        .Field("speed", &EveryKindOfField::speed)
        .Field("label", &EveryKindOfField::label)
        .Field("flat", &EveryKindOfField::flat)
        .Field("point", &EveryKindOfField::point)
        .Field("quad", &EveryKindOfField::quad)
        .Field("turn", &EveryKindOfField::turn)
        .Field("tint", &EveryKindOfField::tint)
        .Field("gait", &EveryKindOfField::gait)
        .Field("target", &EveryKindOfField::target)
        .Field("buddy", &EveryKindOfField::buddy)
        .Field("spawn", &EveryKindOfField::spawn)
        .Field("onDone", &EveryKindOfField::onDone)
        .Field("stride", &EveryKindOfField::stride)
        .Field("counts", &EveryKindOfField::counts)
        .Field("waypoints", &EveryKindOfField::waypoints)
        .ReadOnly("pings", &EveryKindOfField::pings)
        .Property<float>(
            "halfSpeed", [](const EveryKindOfField& c) { return c.speed / 2; },
            [](EveryKindOfField& c, float half) { c.speed = half * 2; })
        .Operation("Ping", &EveryKindOfField::Ping);
  }
};

class UncodedField : public Component {
 public:
  Mark mark;
  static void Describe(Describer<UncodedField>& d) { d.Field("mark", &UncodedField::mark); }
};

}  // namespace

// The Gait names and numbers further down repeat the enumerators by hand, so a new gait has to be
// added in both places.
WF_REGISTER_COMPONENT(EveryKindOfField, Component)
WF_REGISTER_COMPONENT(UncodedField, Component)
WF_REGISTER_STRUCT(Stride)
WF_REGISTER_ENUM(Gait, {{"Walk", 0}, {"Trot", 1}, {"Gallop", 2}})

}  // namespace wf
