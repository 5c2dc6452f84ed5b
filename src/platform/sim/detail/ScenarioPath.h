// Field paths of scenario files: how a step names what it reads, writes or calls
// ("Player:PlayerAvatar.lifePoints", "all:AnimalAI.transform.position", "count:AmmoBox",
// "prefs.TotalCoins", "scene.name", "ads.calls.ShowInterstitial"), checked against the type descriptions when
// the file is read, and followed through a live world when the step runs. Internal to the scenario runner
// (ScenarioFile, ScenarioRunner).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/JsonCodec.h"

namespace wf {

class SceneObject;
class World;

namespace scenario {

// A bad step found while running (a path that does not resolve now, a value of the wrong type). It
// stops the run with exit code 2; `where` is the JSON path in the scenario file.
struct StepError : std::runtime_error {
  StepError(std::string where, const std::string& message)
      : std::runtime_error(message), where(std::move(where)) {}
  std::string where;
};

// A path as written in a scenario: which components it starts from, then dotted segments.
struct ScenarioPath {
  // Scene: the active scene ({"name", "buildIndex"}); Ads: the ad SDK's state and call record. Both
  // are read only.
  enum class Root { First, Named, All, Count, Prefs, Scene, Ads };
  Root root = Root::First;
  std::string text;        // as written, echoed in output lines
  std::string where;       // its JSON path in the scenario file
  std::string objectPath;  // Root::Named: "Parent/Child"
  const TypeInfo* type = nullptr;
  std::string prefsKey;  // Root::Prefs
  std::vector<std::string> segments;

  bool readOnly() const { return root == Root::Count || root == Root::Scene || root == Root::Ads; }
};

// Reads a path as written; throws StepError (at `where`) when it is malformed or names an unknown type.
ScenarioPath ParsePath(const std::string& text, const std::string& where);

// Checks what can be known before the run: the first segment is a field (or, for a call with one
// segment, an operation) of the path's type. Later segments depend on what references point at and
// are checked when they are used. For a call, the operation when the path's type has it.
const OperationInfo* CheckPath(const ScenarioPath& path, bool isCall, const std::string& where);

// The argument for `op` from a step's JSON; throws StepError when it is of the wrong kind.
Arg ArgFor(const OperationInfo& op, const std::string& opName, bool present, const Json& j,
           const std::string& where);

// Floats of described fields arrive as doubles with the float's noise (0.1f -> 0.10000000149011612);
// written back at float precision they read as the scene file has them.
void Tidy(Json& j);

// Follows paths through a live world. Every failure is a StepError at `where`.
class PathEvaluator {
 public:
  PathEvaluator(World& world, std::string where) : world_(world), where_(std::move(where)) {}

  // The components the path starts from, in find order.
  std::vector<Object*> Roots(const ScenarioPath& path) const;
  // An object by path ("Parent/Child") or name: an active one first, else an inactive one (so a
  // scenario can reactivate it).
  SceneObject* FindObject(std::string_view path) const;
  Json Read(const ScenarioPath& path) const;
  void Write(const ScenarioPath& path, const Json& value, LoadContext& ctx) const;
  // Invokes the operation named by the last segment on every object the rest of the path reaches.
  void Call(const ScenarioPath& path, bool hasArg, const Json& arg, const std::string& argWhere) const;

 private:
  const FieldInfo* FieldOf(const Object& object, const std::string& segment) const;
  Object* ComponentOn(Object& object, const std::string& typeName) const;
  [[noreturn]] void Unknown(const Object& object, const std::string& segment) const;
  Json ReadObject(Object* object, const std::vector<std::string>& segs, size_t i) const;
  Json ReadList(const std::vector<Object*>& list, const std::vector<std::string>& segs, size_t i) const;
  Json ReadJson(Json value, const std::vector<std::string>& segs, size_t i) const;
  Json ReadAds(const std::vector<std::string>& segs) const;
  void WriteObject(Object* object, const std::vector<std::string>& segs, size_t i, const Json& value,
                   LoadContext& ctx) const;
  void CollectObjects(Object* object, const std::vector<std::string>& segs, size_t i,
                      std::vector<Object*>& out) const;

  World& world_;
  std::string where_;
};

}  // namespace scenario
}  // namespace wf
