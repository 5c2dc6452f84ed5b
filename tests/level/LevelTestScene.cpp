// The stand-in animal of the level tests: reports its disabling to the spawner, as the animals do.
#include "level/AnimalSpawnManager.h"
#include "platform/core/Component.h"
#include "platform/core/TypeRegistry.h"

namespace wf::test {

class LevelTestCreature : public Component {
 public:
  bool prey = false;

  void OnDisable() override {
    AnimalSpawnManager* spawner = FindObjectOfType<AnimalSpawnManager>();
    if (!spawner) return;
    if (prey)
      spawner->UpdateOthersList();
    else
      spawner->UpdateAttackersListOfCurrentWave();
  }

  static void Describe(Describer<LevelTestCreature>& d) { d.Field("prey", &LevelTestCreature::prey); }
};

}  // namespace wf::test

namespace wf {
using test::LevelTestCreature;
WF_REGISTER_COMPONENT(LevelTestCreature, Component)
}  // namespace wf
