// Renderer: draws a World as the player sees it, with OpenGL 3.3 core (kept to the GLES 3.0 subset):
// a sky gradient with the sun, every live MeshRenderer in view as a lit primitive in its colour
// (emissive ones unlit; all of one shape in one instanced draw; creatures posed by CreaturePoser),
// TerrainCollider surfaces as a shaded height field, lights (the first directional Light is the sun; a
// default sun when there is none; spot and point lights add to it), distance fog into the sky's
// horizon, weapon tracers and impacts, then the UI canvas scaled into the window (letterboxed).
// Seen from Camera::main(), or from a default camera looking at the origin when the scene has none.
//
// Needs a current GL context; owns every GL object it makes. Used by the game window, the screenshot
// path and the render benchmark.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frontend/UiPainter.h"

namespace wf {

class World;

struct RenderStats {
  int drawCalls = 0;
  int meshes = 0;            // live MeshRenderers gathered
  int instances = 0;         // primitives drawn (a capsule is up to three), in `drawCalls` draws
  int culled = 0;            // primitives and terrain chunks not drawn: their bounds lie outside the view
  int uiTriangles = 0;       // canvas triangles
  int terrainTriangles = 0;  // drawn, skirts included
};

class Renderer {
 public:
  Renderer();
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Compiles the shaders and builds the meshes and the font atlas. `gles`: the context is OpenGL ES 3
  // (shaders get the ES header). Returns false with `error` set when the GL cannot do it.
  bool Init(bool gles, std::string& error);
  // A warning from Init that did not stop it (no font: texts are not drawn), or empty.
  const std::string& warning() const { return warning_; }

  // Draws one frame into the bound framebuffer of `width` x `height` pixels. `pointer`: a free cursor
  // on the canvas (buttons under it light up), or none while the mouse looks around.
  RenderStats Render(World& world, int width, int height, std::optional<UiPointer> pointer = std::nullopt);

  // An offscreen target of this size is bound (created or resized); Render then draws into it.
  bool BindOffscreen(int width, int height);
  void BindWindow();
  // The bound framebuffer's pixels, RGBA, top row first.
  std::vector<unsigned char> ReadPixels(int width, int height) const;
  // Waits until the GPU finished the frame (for timing).
  void Finish() const;
  // "vendor renderer version" of the context.
  std::string description() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string warning_;
};

}  // namespace wf
