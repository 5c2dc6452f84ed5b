// Camera: a view into the world. The front end renders from the main camera (the first live Camera on
// an object tagged "MainCamera", else the first live Camera), and audio listens from it.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace wf {

template <class T>
class Describer;

class Camera : public Component {
 public:
  float fieldOfView = 60;      // vertical, degrees, 1..179
  float nearClipPlane = 0.1f;  // units, > 0
  float farClipPlane = 600;    // units, > near
  Color backgroundColor{0.55f, 0.70f, 0.90f, 1};
  // The weapon held before the eye: everything under this object is drawn after the world, over it, so
  // a wall or a creature up close never cuts into it. None: nothing is drawn so.
  Ref<SceneObject> viewModel;
  bool showViewModel = true;  // false hides it (a third-person view shows the body's weapon instead)

  // The camera the game is seen through, or null when there is none.
  static Camera* main();

  bool UsesFrameHooks() const override { return false; }
  static void Describe(Describer<Camera>& d);
};

}  // namespace wf
