// MeshRenderer: what an object looks like. A simple shape in a colour, sized by `size` and the object's
// scale, drawn by the front end while the renderer is enabled and its object active. Creatures, trees
// and weapons are built from several of these on child objects.
#pragma once

#include <string>

#include "platform/core/Component.h"

namespace wf {

template <class T>
class Describer;

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Cone, Plane };

class MeshRenderer : public Component {
 public:
  MeshShape shape = MeshShape::Box;
  Vec3 size{1, 1, 1};    // local extents before the object's scale: box edges, sphere/capsule diameter
  Vec3 offset{0, 0, 0};  // local centre
  Color color{0.8f, 0.8f, 0.8f, 1};
  bool emissive = false;  // drawn unlit at full brightness (muzzle flashes, tracers)
  std::string material;   // optional look hint for the renderer ("bark", "fur", "metal")

  bool UsesFrameHooks() const override { return false; }
  static void Describe(Describer<MeshRenderer>& d);
};

}  // namespace wf
