// CityActivator: switches the environment object on whenever its own object is enabled (the scene
// keeps the heavy environment off until the gameplay objects come up).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;
class SceneObject;

class CityActivator : public Component {
 public:
  Ref<SceneObject> Enviorment;  // the environment object to activate (the name is the scenes')

  void OnEnable() override;

  static void Describe(Describer<CityActivator>& d);
};

}  // namespace wf
