#include "platform/kit/NpcDeathHook.h"

#include <utility>
#include <vector>

namespace wf {

namespace {
struct Registry {
  std::vector<std::pair<int, NpcDeathHook>> hooks;
  int nextId = 1;
};
Registry& registry() {
  static Registry instance;
  return instance;
}
}  // namespace

namespace NpcDeathHooks {

int Add(NpcDeathHook hook) {
  Registry& r = registry();
  int id = r.nextId++;
  r.hooks.emplace_back(id, std::move(hook));
  return id;
}

void Remove(int id) {
  auto& hooks = registry().hooks;
  for (auto it = hooks.begin(); it != hooks.end(); ++it)
    if (it->first == id) {
      hooks.erase(it);
      return;
    }
}

void Run(NpcDamage& dying) {
  // A copy: a hook may add or remove hooks while the list runs.
  std::vector<std::pair<int, NpcDeathHook>> hooks = registry().hooks;
  for (auto& [id, hook] : hooks)
    if (hook) hook(dying);
}

int count() {
  return static_cast<int>(registry().hooks.size());
}

}  // namespace NpcDeathHooks
}  // namespace wf
