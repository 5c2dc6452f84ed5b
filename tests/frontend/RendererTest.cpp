// The renderer in a real GL context (SDL's offscreen driver: Mesa through EGL) on a small scene built
// in a real World: what lies outside the view is culled, what only pokes into it at an edge or the far
// plane is still drawn, the instances of one instanced draw each keep their own place and colour,
// round shapes keep their outline at whatever level of detail their size on screen picks, and OpenGL ES
// draws what desktop GL draws.
// The GL part runs in a child process: Mesa leaves allocations behind at exit that a sanitizer build
// would otherwise count as this binary's leaks.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frontend/Renderer.h"
#include "frontend/detail/Gl.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiRect.h"
#include "support/Windows.h"

namespace wf {
namespace {

constexpr int kWidth = 320, kHeight = 180;

struct Frame {
  bool rendered = false;
  RenderStats stats;
  std::vector<unsigned char> rgba;  // top row first
  std::string error;

  std::array<int, 3> At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
};

// The main camera at the origin looking along +Z with a 60 degree vertical view.
SceneObject& AddMainCamera(World& world, float farClip) {
  SceneObject& eye = world.CreateObject("Main Camera");
  eye.SetTag("MainCamera");
  Camera& camera = eye.AddComponent<Camera>();
  camera.fieldOfView = 60;
  camera.farClipPlane = farClip;
  return eye;
}

// A square height field of `samples` x `samples`, its first sample at `corner`, rolling gently:
// amplitude * sin(x * alongX) * cos(z * alongZ) at sample (x, z).
void AddRollingGround(World& world, Vec3 corner, int samples, float cellSize, float amplitude, float alongX,
                      float alongZ) {
  SceneObject& ground = world.CreateObject("Ground");
  ground.transform().SetPosition(corner);
  TerrainCollider& terrain = ground.AddComponent<TerrainCollider>();
  std::vector<float> heights;
  for (int z = 0; z < samples; ++z)
    for (int x = 0; x < samples; ++x)
      heights.push_back(amplitude * std::sin(static_cast<float>(x) * alongX) *
                        std::cos(static_cast<float>(z) * alongZ));
  terrain.cellSize = cellSize;
  terrain.SetHeights(samples, samples, heights);
}

// The camera at 16:9 with its far plane at 50: at z = 10 the view spans x -10.26..10.26 and
// y -5.77..5.77.
void BuildScene(World& world) {
  AddMainCamera(world, 50);
  auto add = [&](const char* name, MeshShape shape, Vec3 position, float size, Color color) {
    SceneObject& object = world.CreateObject(name);
    object.transform().SetPosition(position);
    MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
    renderer.shape = shape;
    renderer.size = Vec3(size);
    renderer.color = color;
    renderer.emissive = true;
  };
  // One row of boxes: one instanced draw.
  add("Red Box", MeshShape::Box, {-4, -3, 10}, 1.5f, {1, 0, 0, 1});
  add("Green Box", MeshShape::Box, {0, -3, 10}, 1.5f, {0, 1, 0, 1});
  add("Blue Box", MeshShape::Box, {4, -3, 10}, 1.5f, {0, 0, 1, 1});
  // Centres just outside the view, edges inside it.
  add("Right Edge", MeshShape::Sphere, {10.86f, 0, 10}, 2, {1, 0, 1, 1});
  add("Left Edge", MeshShape::Sphere, {-10.86f, 0, 10}, 2, {1, 0, 0, 1});
  add("Top Edge", MeshShape::Sphere, {0, 6.27f, 10}, 2, {1, 1, 0, 1});
  add("Across The Far Plane", MeshShape::Sphere, {0, 0, 50.5f}, 2, {1, 1, 1, 1});
  // Wholly outside.
  add("Off To The Right", MeshShape::Sphere, {20, 0, 10}, 2, {1, 1, 1, 1});
  add("Behind", MeshShape::Box, {0, 0, -10}, 2, {1, 1, 1, 1});
  add("Beyond The Far Plane", MeshShape::Sphere, {0, 0, 60}, 2, {1, 1, 1, 1});
}

// Which GL the frame is drawn through: desktop OpenGL 3.3 core, or OpenGL ES 3.0 as on phones.
enum class Api { kCore, kEs };

// In the child: one frame of the scene `build` makes, into `out`.
void RenderFrame(Frame& out, const std::function<void(World&)>& build, Api api) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    out.error = std::string("SDL video: ") + SDL_GetError();
    return;
  }
  const bool es = api == Api::kEs;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                      es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_Window* window = SDL_CreateWindow("test", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
  const auto loader = reinterpret_cast<GLADloadfunc>(SDL_GL_GetProcAddress);
  if (!context || !(es ? gladLoadGLES2(loader) : gladLoadGL(loader))) {
    out.error = std::string(es ? "no GL ES 3.0 context: " : "no GL 3.3 context: ") + SDL_GetError();
    return;
  }
  Renderer renderer;
  if (!renderer.Init(es, out.error) || !renderer.BindOffscreen(kWidth, kHeight)) {
    out.error = "renderer: " + out.error;
    return;
  }
  World world;
  build(world);
  world.Step(1.0f / 60);
  out.stats = renderer.Render(world, kWidth, kHeight);
  out.rgba = renderer.ReadPixels(kWidth, kHeight);
  out.rendered = true;
}

// Runs RenderFrame in a child process and reads its result back through a pipe.
Frame RenderInChild(const std::function<void(World&)>& build = BuildScene, Api api = Api::kCore) {
  Frame frame;
  int fds[2];
  if (pipe(fds) != 0) return frame;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    Frame result;
    RenderFrame(result, build, api);
    auto put = [&](const void* data, size_t size) {
      const char* p = static_cast<const char*>(data);
      while (size > 0) {
        const ssize_t n = write(fds[1], p, size);
        if (n <= 0) _exit(3);
        p += n;
        size -= static_cast<size_t>(n);
      }
    };
    const size_t errorSize = result.error.size();
    put(&result.rendered, sizeof result.rendered);
    put(&result.stats, sizeof result.stats);
    put(&errorSize, sizeof errorSize);
    put(result.error.data(), errorSize);
    put(result.rgba.data(), result.rgba.size());
    close(fds[1]);
    _exit(0);  // no exit handlers: Mesa's left-overs are not this test's leaks
  }
  close(fds[1]);
  std::vector<char> bytes;
  char buffer[65536];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
    bytes.insert(bytes.end(), buffer, buffer + n);
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  size_t at = 0;
  auto get = [&](void* data, size_t size) {
    if (at + size > bytes.size()) return false;
    std::copy_n(bytes.data() + at, size, static_cast<char*>(data));
    at += size;
    return true;
  };
  size_t errorSize = 0;
  if (!get(&frame.rendered, sizeof frame.rendered) || !get(&frame.stats, sizeof frame.stats) ||
      !get(&errorSize, sizeof errorSize) || at + errorSize > bytes.size()) {
    frame.rendered = false;
    frame.error = "the child process sent nothing back (exit status " + std::to_string(status) + ")";
    return frame;
  }
  frame.error.assign(bytes.data() + at, errorSize);
  at += errorSize;
  frame.rgba.assign(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.end());
  if (frame.rendered && frame.rgba.size() != static_cast<size_t>(kWidth) * kHeight * 4) {
    frame.rendered = false;
    frame.error = "the frame's pixels came back short";
  }
  return frame;
}

TEST(Renderer, CullsWhatLiesOutsideTheViewAndStillDrawsWhatPokesIntoItsEdges) {
  const Frame frame = RenderInChild();
  if (!frame.rendered && frame.error.find("no GL") != std::string::npos) WF_SKIP_WITHOUT_WINDOW(frame.error);
  ASSERT_TRUE(frame.rendered) << frame.error;

  EXPECT_EQ(frame.stats.meshes, 10);
  EXPECT_EQ(frame.stats.culled, 3) << "off to the right, behind and beyond the far plane";
  EXPECT_EQ(frame.stats.instances, 7) << "three boxes, three edge spheres and the one across the far plane";

  struct Case {
    const char* what;
    int x, y;
    bool (*matches)(int r, int g, int b);
  };
  const Case cases[] = {
      {"the red box, first instance of the row", 98, 137,
       [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }},
      {"the green box, second instance", 160, 137,
       [](int r, int g, int b) { return g > 200 && r < 60 && b < 60; }},
      {"the blue box, third instance", 222, 137,
       [](int r, int g, int b) { return b > 200 && r < 60 && g < 60; }},
      {"the sphere across the right edge", kWidth - 2, 90,
       [](int r, int g, int b) { return r > 200 && b > 200 && g < 60; }},
      {"the sphere across the left edge", 1, 90,
       [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }},
      {"the sphere across the top edge", 160, 2,
       [](int r, int g, int b) { return r > 200 && g > 200 && b < 60; }},
      {"sky between them", 60, 40, [](int r, int g, int b) { return b > r + 30 && b > g && b > 150; }},
  };
  for (const Case& c : cases) {
    const auto [r, g, b] = frame.At(c.x, c.y);
    EXPECT_TRUE(c.matches(r, g, b)) << c.what << ": pixel (" << c.x << ", " << c.y << ") is " << r << ", "
                                    << g << ", " << b;
  }
}

// One round shape straight ahead of the camera, red and unlit on the sky; the camera as in BuildScene
// but with the far plane at 200, so fog barely tints it.
struct RoundCase {
  const char* what;
  MeshShape shape;
  float pixels;    // the round part's radius on screen, as the renderer reckons it for the level of detail
  float height;    // of a cylinder, in units (a sphere is round all over)
  float distance;  // from the eye to the shape's centre
  float yaw;       // degrees about +Y: turns a coarse ring's corners away from the sides
};

constexpr float kFocalPixels = (kHeight * 0.5f) / 0.57735027f;  // over tan(30 degrees)

// The outline's half-width on the middle row: the tangents from the eye to the circle of radius r
// at distance d, projected.
float IdealHalfWidth(float radius, float distance) {
  return kFocalPixels * radius / std::sqrt(distance * distance - radius * radius);
}

// Phones have only OpenGL ES 3: the same scene, terrain, small shapes' outlines and sky included, draws
// the same picture through it.
TEST(Renderer, OpenGlEsDrawsThePictureDesktopGlDraws) {
  const auto build = [](World& world) {
    BuildScene(world);
    AddRollingGround(world, {-20, -5, 0}, 33, 1.25f, 0.5f, 0.5f, 0.4f);
    // Far and small: drawn as outlines.
    for (int i = 0; i < 5; ++i) {
      SceneObject& pebble = world.CreateObject("Pebble");
      pebble.transform().SetPosition({-6.0f + 3.0f * static_cast<float>(i), 2, 40});
      MeshRenderer& renderer = pebble.AddComponent<MeshRenderer>();
      renderer.shape = i % 2 ? MeshShape::Cone : MeshShape::Sphere;
      renderer.size = Vec3(0.6f);
      renderer.color = {1, 0.5f, 0, 1};
    }
  };
  const Frame core = RenderInChild(build, Api::kCore);
  if (!core.rendered && core.error.find("no GL") != std::string::npos) WF_SKIP_WITHOUT_WINDOW(core.error);
  ASSERT_TRUE(core.rendered) << core.error;
  const Frame es = RenderInChild(build, Api::kEs);
  if (!es.rendered && es.error.find("no GL ES") != std::string::npos) WF_SKIP_WITHOUT_WINDOW(es.error);
  ASSERT_TRUE(es.rendered) << es.error;
  EXPECT_GT(es.stats.terrainTriangles, 0);
  EXPECT_EQ(es.stats.instances, core.stats.instances);
  int differing = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const auto a = core.At(x, y), b = es.At(x, y);
      for (int c = 0; c < 3; ++c)
        if (std::abs(a[static_cast<size_t>(c)] - b[static_cast<size_t>(c)]) > 8) {
          ++differing;
          break;
        }
    }
  EXPECT_LT(differing, kWidth * kHeight / 200) << differing << " pixels differ";
}

TEST(Renderer, RoundShapesKeepTheirOutlineAtEveryLevelOfDetail) {
  // Each level at the top of its band (a radius just under 52 px picks fine, under 30 px medium, under
  // 13 px coarse, under 10 px low, under 8 px the outline turned to the eye), where its facets stray
  // furthest, and amid the band below; the trunk is the trap, its bounding sphere large but its curve
  // small.
  const RoundCase cases[] = {
      {"a big sphere (full detail)", MeshShape::Sphere, 70, 0, 20, 0},
      {"a sphere at the top of fine detail", MeshShape::Sphere, 51.5f, 0, 20, 0},
      {"a sphere at the top of medium detail", MeshShape::Sphere, 29.5f, 0, 20, 0},
      {"a sphere amid medium detail", MeshShape::Sphere, 20, 0, 20, 30},
      {"a sphere at the top of coarse detail", MeshShape::Sphere, 12.8f, 0, 20, 0},
      {"a sphere amid coarse detail", MeshShape::Sphere, 11.5f, 0, 20, 20},
      {"a sphere at the top of low detail", MeshShape::Sphere, 9.8f, 0, 20, 0},
      {"a sphere at the top of the outline level", MeshShape::Sphere, 7.9f, 0, 40, 0},
      {"a small far sphere's outline", MeshShape::Sphere, 4, 0, 40, 30},
      {"a wide drum (full detail)", MeshShape::Cylinder, 70, 4, 20, 0},
      {"a drum at the top of fine detail", MeshShape::Cylinder, 51.5f, 4, 20, 0},
      {"a drum at the top of medium detail", MeshShape::Cylinder, 29.5f, 3, 20, 0},
      {"a drum amid medium detail", MeshShape::Cylinder, 20, 3, 20, 30},
      {"a drum at the top of coarse detail", MeshShape::Cylinder, 12.8f, 3, 20, 0},
      {"a trunk at the top of low detail", MeshShape::Cylinder, 9.8f, 6, 12, 30},
      {"a far trunk's outline, turned to the eye", MeshShape::Cylinder, 7.9f, 6, 40, 30},
  };
  for (const RoundCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Frame frame = RenderInChild([&](World& world) {
      AddMainCamera(world, 200);
      SceneObject& object = world.CreateObject("Shape");
      object.transform().SetPosition({0, 0, c.distance});
      object.transform().SetRotation(glm::angleAxis(glm::radians(c.yaw), Vec3{0, 1, 0}));
      MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
      renderer.shape = c.shape;
      const float diameter = 2 * c.pixels * c.distance / kFocalPixels;
      renderer.size = Vec3(diameter, c.shape == MeshShape::Sphere ? diameter : c.height, diameter);
      renderer.color = {1, 0, 0, 1};
      renderer.emissive = true;
    });
    if (!frame.rendered && frame.error.find("no GL") != std::string::npos)
      WF_SKIP_WITHOUT_WINDOW(frame.error);
    ASSERT_TRUE(frame.rendered) << frame.error;
    ASSERT_EQ(frame.stats.instances, 1);
    auto red = [&](int x, int y) {
      const auto [r, g, b] = frame.At(x, y);
      return r > 200 && g < 80 && b < 80;
    };
    // The middle row and column of the picture cross the shape's centre.
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    for (int x = 0; x < kWidth; ++x)
      if (red(x, kHeight / 2)) left = std::min(left, x), right = std::max(right, x);
    for (int y = 0; y < kHeight; ++y)
      if (red(kWidth / 2, y)) top = std::min(top, y), bottom = std::max(bottom, y);
    ASSERT_GE(right, left) << "the shape is not on the middle row";
    // A pixel and a half each side: the facets of the level picked may cut about a pixel into the
    // curve, and the outline lands on whole pixels.
    const float radius = c.pixels * c.distance / kFocalPixels;
    const float halfWidth = 0.5f * static_cast<float>(right - left + 1);
    EXPECT_NEAR(halfWidth, IdealHalfWidth(radius, c.distance), 1.5f);
    EXPECT_NEAR(0.5f * static_cast<float>(left + right + 1), kWidth * 0.5f, 1.0f) << "lopsided outline";
    if (c.shape == MeshShape::Sphere) {
      ASSERT_GE(bottom, top);
      EXPECT_NEAR(0.5f * static_cast<float>(bottom - top + 1), IdealHalfWidth(radius, c.distance), 1.5f)
          << "height on the middle column";
    }
  }
}

TEST(Renderer, AHeightFieldIsSolidSeenFromAboveAndFromBelow) {
  // Seen from above its back faces are culled; from below (or from outside it) both sides are drawn.
  struct Case {
    const char* what;
    Vec3 eye;
    float pitch;  // degrees, down positive
  };
  const Case cases[] = {
      {"from above, looking down", {0, 6, 0}, 60},
      {"from below, looking up", {0, -6, 0}, -60},
      {"from outside its edge, below it, looking up", {40, -6, 0}, -10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Frame frame = RenderInChild([&](World& world) {
      SceneObject& eye = AddMainCamera(world, 200);
      eye.transform().SetPosition(c.eye);
      const float yaw = c.eye.x > 20 ? -90.0f : 0.0f;  // from outside, face the field
      eye.transform().SetRotation(glm::angleAxis(glm::radians(yaw), Vec3{0, 1, 0}) *
                                  glm::angleAxis(glm::radians(c.pitch), Vec3{1, 0, 0}));
      // 40 x 40 units of gently rolling ground around the origin, 64 chunks' worth of cells.
      AddRollingGround(world, {-20, 0, -20}, 41, 1, 0.3f, 0.4f, 0.3f);
    });
    if (!frame.rendered && frame.error.find("no GL") != std::string::npos)
      WF_SKIP_WITHOUT_WINDOW(frame.error);
    ASSERT_TRUE(frame.rendered) << frame.error;
    EXPECT_GT(frame.stats.terrainTriangles, 0);
    // Ground, not sky, in the middle of the view: the ground is shaded green or earth, the sky blue.
    const auto [r, g, b] = frame.At(kWidth / 2, kHeight / 2);
    EXPECT_GT(g, b) << "pixel " << r << ", " << g << ", " << b << " looks like sky";
  }
}

// A held weapon up against a creature: the view model's box lies inside a red wall before the eye. It
// is drawn over the world, so the middle of the picture is its green; hidden, the wall shows there.
TEST(Renderer, TheViewModelIsDrawnOverWhatItReachesIntoAndNotAtAllWhileHidden) {
  struct Case {
    const char* what;
    bool shown;
    bool green;  // the middle pixel: the view model's green, else the wall's red
  };
  const Case cases[] = {{"shown", true, true}, {"hidden in third person", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool shown = c.shown;
    const Frame frame = RenderInChild([shown](World& world) {
      SceneObject& eye = AddMainCamera(world, 50);
      auto box = [&](const char* name, SceneObject* parent, Vec3 position, float size, Color color) {
        SceneObject& object = parent ? world.CreateObject(name, *parent) : world.CreateObject(name);
        object.transform().SetLocalPosition(position);
        MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
        renderer.size = Vec3(size);
        renderer.color = color;
        renderer.emissive = true;
      };
      box("Wall", nullptr, {0, 0, 1.2f}, 1, {1, 0, 0, 1});
      SceneObject& weaponRoot = world.CreateObject("Weapon Root", eye);
      box("Gun", &weaponRoot, {0, 0, 1.5f}, 0.2f, {0, 1, 0, 1});
      Camera& camera = *eye.GetComponent<Camera>();
      camera.viewModel = &weaponRoot;
      camera.showViewModel = shown;
    });
    if (!frame.rendered && frame.error.find("no GL") != std::string::npos)
      WF_SKIP_WITHOUT_WINDOW(frame.error);
    ASSERT_TRUE(frame.rendered) << frame.error;
    const auto [r, g, b] = frame.At(kWidth / 2, kHeight / 2);
    if (c.green)
      EXPECT_TRUE(g > 200 && r < 60) << "the middle is " << r << ", " << g << ", " << b;
    else
      EXPECT_TRUE(r > 200 && g < 60) << "the middle is " << r << ", " << g << ", " << b;
    const auto [er, eg, eb] = frame.At(kWidth / 2 + 60, kHeight / 2);
    EXPECT_TRUE(er > 200 && eg < 60) << "beside the gun the wall shows: " << er << ", " << eg << ", " << eb;
  }
}

// The sun straight ahead with a red box over the left of its disc, and a half see-through green box
// against the open sky: the sky and the sun show only where nothing solid stands, and what is
// see-through is blended over the sky, not covered by it.
TEST(Renderer, TheSkyAndSunShowOnlyWhereNothingSolidStandsAndSeeThroughThingsGoOverThem) {
  const Frame frame = RenderInChild([](World& world) {
    AddMainCamera(world, 50);
    SceneObject& sun = world.CreateObject("Sun");
    sun.transform().SetEulerAngles({0, 180, 0});  // shining towards the camera: the disc mid-screen
    sun.AddComponent<Light>().type = LightType::Directional;
    auto box = [&](const char* name, Vec3 position, float size, Color color) {
      SceneObject& object = world.CreateObject(name);
      object.transform().SetPosition(position);
      MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
      renderer.size = Vec3(size);
      renderer.color = color;
      renderer.emissive = true;
    };
    box("Over The Sun", {-0.5f, 0, 10}, 1, {1, 0, 0, 1});
    box("See Through", {3, 2, 10}, 1.5f, {0, 1, 0, 0.5f});
  });
  if (!frame.rendered && frame.error.find("no GL") != std::string::npos) WF_SKIP_WITHOUT_WINDOW(frame.error);
  ASSERT_TRUE(frame.rendered) << frame.error;
  struct Case {
    const char* what;
    int x, y;
    bool (*matches)(int r, int g, int b);
  };
  const Case cases[] = {
      {"the sun's disc beside the box", 163, 90,
       [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; }},
      {"the box over the disc, not lit by it", 156, 90,
       [](int r, int g, int b) { return r > 200 && g < 60 && b < 60; }},
      {"the see-through box, green over the sky's blue", 207, 59,
       [](int r, int g, int b) { return g > b + 30 && b > 60 && r < 120; }},
      {"open sky", 40, 30, [](int r, int g, int b) { return b > r + 30 && b > g && b > 150; }},
  };
  for (const Case& c : cases) {
    const auto [r, g, b] = frame.At(c.x, c.y);
    EXPECT_TRUE(c.matches(r, g, b)) << c.what << ": pixel (" << c.x << ", " << c.y << ") is " << r << ", "
                                    << g << ", " << b;
  }
}

// Flat shapes and texts are drawn by different programs, in runs: the canvas still paints in its own
// order. On the left a text lies under an opaque box painted after it; on the right a text is painted
// over an opaque box. The sky-blue background shows the picture behind the canvas.
TEST(Renderer, UiShapesAndTextsKeepTheirPaintingOrder) {
  const Frame frame = RenderInChild([](World& world) {
    AddMainCamera(world, 50);
    SceneObject& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    auto widget = [&](const char* name, Vec2 position) -> SceneObject& {
      SceneObject& object = world.CreateObject(name, canvas);
      UiRect& rect = object.AddComponent<UiRect>();
      rect.anchorMin = rect.anchorMax = {0, 0};
      rect.pivot = {0, 0};
      rect.anchoredPosition = position;
      rect.sizeDelta = {300, 200};  // canvas pixels: 100 x 67 of the 320 x 180 picture
      return object;
    };
    auto text = [&](const char* name, Vec2 position) {
      Text& t = widget(name, position).AddComponent<Text>();
      t.text = "MMM\nMMM";
      t.fontSize = 90;
      t.color = {1, 1, 1, 1};
    };
    auto box = [&](const char* name, Vec2 position, Color color) {
      widget(name, position).AddComponent<Image>().color = color;
    };
    text("Hidden Text", {60, 170});
    box("Cover", {60, 170}, {0, 0, 1, 1});
    box("Backing", {600, 170}, {0, 0.6f, 0, 1});
    text("Shown Text", {600, 170});
  });
  if (!frame.rendered && frame.error.find("no GL") != std::string::npos) WF_SKIP_WITHOUT_WINDOW(frame.error);
  ASSERT_TRUE(frame.rendered) << frame.error;
  ASSERT_GT(frame.stats.uiTriangles, 4) << "the texts' glyphs are drawn";
  // Counts over each box's rect, in picture pixels (the canvas is scaled by a third, +Y up).
  auto count = [&](int left, bool (*matches)(int r, int g, int b)) {
    int n = 0;
    for (int y = kHeight - 1 - 56 - 66; y < kHeight - 1 - 57; ++y)
      for (int x = left + 1; x < left + 99; ++x) {
        const auto [r, g, b] = frame.At(x, y);
        n += matches(r, g, b);
      }
    return n;
  };
  auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
  auto blue = [](int r, int g, int b) { return b > 200 && r < 40 && g < 40; };
  auto green = [](int r, int g, int b) { return g > 120 && r < 60 && b < 60; };
  EXPECT_EQ(count(20, white), 0) << "the text under the box shows through it";
  EXPECT_GT(count(20, blue), 98 * 60) << "the covering box is not whole";
  EXPECT_GT(count(200, white), 100) << "the text over the box is not drawn over it";
  EXPECT_GT(count(200, green), 98 * 30) << "the backing box is not drawn";
}

// A flat colour laid over the whole canvas (a hit's red flash) looks as if it were blended over
// everything painted before it: the sky, the sun's disc, lit, lamp-lit and see-through shapes and the
// UI under it; what the UI paints after it stays as it is.
TEST(Renderer, AFlashOverTheWholeCanvasLooksBlendedOverAllThatLiesUnderIt) {
  constexpr float kAlpha = 0.35f;
  const Color flashColor{0.9f, 0.1f, 0.1f, kAlpha};
  auto build = [&](bool flash) {
    return [=](World& world) {
      AddMainCamera(world, 50);
      SceneObject& sun = world.CreateObject("Sun");
      sun.AddComponent<Light>();
      sun.transform().SetRotation(LookRotation(-glm::normalize(Vec3{0.25f, 0.3f, 1})));  // ahead, up right
      auto shape = [&](const char* name, MeshShape kind, Vec3 position, Color color) {
        SceneObject& object = world.CreateObject(name);
        object.transform().SetPosition(position);
        MeshRenderer& renderer = object.AddComponent<MeshRenderer>();
        renderer.shape = kind;
        renderer.size = Vec3(3);
        renderer.color = color;
      };
      shape("Lit Box", MeshShape::Box, {-4, -2, 12}, {0.8f, 0.7f, 0.2f, 1});
      shape("Lamp-Lit Sphere", MeshShape::Sphere, {3, -2.5f, 10}, {0.3f, 0.5f, 0.9f, 1});
      shape("See-Through Box", MeshShape::Box, {0, -3.5f, 8}, {0.1f, 0.9f, 0.3f, 0.5f});
      SceneObject& lamp = world.CreateObject("Lamp");
      lamp.transform().SetPosition({4, 0, 8});
      Light& point = lamp.AddComponent<Light>();
      point.type = LightType::Point;
      point.range = 6;
      point.intensity = 2;
      SceneObject& canvas = world.CreateObject("Canvas");
      canvas.AddComponent<Canvas>();
      auto widget = [&](const char* name) -> UiRect& {
        return world.CreateObject(name, canvas).AddComponent<UiRect>();
      };
      UiRect& under = widget("Text Under");
      under.anchorMin = under.anchorMax = under.pivot = {0, 0};
      under.anchoredPosition = {60, 60};
      under.sizeDelta = {400, 150};
      Text& text = under.object().AddComponent<Text>();
      text.text = "MMM";
      text.fontSize = 90;
      text.color = {1, 1, 1, 1};
      UiRect& whole = widget("Flash");
      whole.anchorMin = {0, 0};
      whole.anchorMax = {1, 1};
      whole.sizeDelta = {0, 0};
      whole.object().AddComponent<Image>().color = flashColor;
      whole.object().SetActive(flash);
      UiRect& over = widget("Box Over");
      over.anchorMin = over.anchorMax = over.pivot = {0, 0};
      over.anchoredPosition = {600, 300};  // picture pixels 200..266 across, 13..79 down
      over.sizeDelta = {200, 200};
      over.object().AddComponent<Image>().color = {0.2f, 0.2f, 1, 1};
    };
  };
  const Frame plain = RenderInChild(build(false));
  if (!plain.rendered && plain.error.find("no GL") != std::string::npos) WF_SKIP_WITHOUT_WINDOW(plain.error);
  ASSERT_TRUE(plain.rendered) << plain.error;
  const Frame flashed = RenderInChild(build(true));
  ASSERT_TRUE(flashed.rendered) << flashed.error;
  auto insideBoxOver = [](int x, int y) { return x >= 201 && x <= 265 && y >= 14 && y <= 78; };
  auto nearBoxOver = [](int x, int y) { return x >= 199 && x <= 267 && y >= 12 && y <= 80; };
  int tinted = 0, offByMore = 0, boxChanged = 0, sunPixels = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const auto before = plain.At(x, y), after = flashed.At(x, y);
      if (insideBoxOver(x, y)) {
        for (int c = 0; c < 3; ++c)
          boxChanged += std::abs(after[c] - before[c]) > 1;
        continue;
      }
      if (nearBoxOver(x, y)) continue;  // the box's rim is blended with what lies under it
      sunPixels += before[0] > 250 && before[1] > 250 && before[2] > 240;
      const float flash[3] = {flashColor.r, flashColor.g, flashColor.b};
      bool off = false;
      for (int c = 0; c < 3; ++c) {
        const float expected = static_cast<float>(before[c]) * (1 - kAlpha) + 255 * flash[c] * kAlpha;
        off = off || std::abs(static_cast<float>(after[c]) - expected) > 2.5f;
      }
      offByMore += off;
      tinted += !off;
    }
  EXPECT_EQ(offByMore, 0) << "pixels that do not look blended with the flash";
  EXPECT_GT(tinted, kWidth * kHeight * 9 / 10);
  EXPECT_EQ(boxChanged, 0) << "the box painted over the flash was tinted";
  EXPECT_GT(sunPixels, 3) << "the fixture has no sun disc in view";
  EXPECT_EQ(flashed.stats.uiTriangles, plain.stats.uiTriangles)
      << "the flash was blended over every pixel instead of tinting what lies under it";
}

}  // namespace
}  // namespace wf
