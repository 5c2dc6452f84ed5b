// Renderer sections: shaders | GL meshes and instances | scene gathering (camera, lights, fog, culling,
// levels of detail) | the 3D pass | terrain cache (in chunks) | the UI pass | offscreen target and
// read-back.
#include "frontend/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <string_view>
#include <unordered_map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "frontend/CreaturePoser.h"
#include "frontend/FontAtlas.h"
#include "frontend/Primitives.h"
#include "frontend/SkyGrid.h"
#include "frontend/TerrainMesh.h"
#include "frontend/detail/Gl.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/kit/WeaponFx.h"
#include "platform/physics/TerrainCollider.h"
#include "platform/render/Camera.h"
#include "platform/render/Light.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace wf {

namespace {

// --- Shaders -------------------------------------------------------------------------------------------
// Written in the common subset of GLSL 330 core and GLSL ES 300; the version line is prepended.

constexpr int kMaxLights = 8;

// The kinds of mesh program (see the mesh shader's MESH_KIND).
enum MeshKind { kInstanced, kInWorld, kTerrain, kMeshKinds };

// The mesh shader comes in three kinds (MESH_KIND): primitives drawn instanced, each instance bringing
// its model matrix, normal matrix, colour and look as attributes; vertices already in the world that
// bring their colour and look themselves (the outlines of small shapes); and the terrain, in the world
// and coloured by its slope. Each kind reads only what it needs: a software GL fetches every attribute
// for every vertex, a constant one too, and runs both sides of a branch.
//
// Sun, sky/ground ambient and fog are worked out per vertex and only interpolated per pixel: on a
// software GL the pixels are most of the frame, and on these smooth low-frequency shapes the
// difference does not show. Local lights (lamps, muzzle flashes) fall off quickly, so they stay per
// pixel, only in the programs for things they reach. No discard and no depth writes in the fragment
// shader: early depth rejection must stay on.
const char* kMeshVertex = R"(
#define INSTANCED 0
#define IN_WORLD 1
#define TERRAIN 2
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;  // unit length unless INSTANCED
#if MESH_KIND == INSTANCED
layout(location = 2) in mat4 aModel;         // 2..5
layout(location = 6) in mat3 aNormalMatrix;  // 6..8
#endif
#if MESH_KIND != TERRAIN
layout(location = 9) in vec4 aColor;
layout(location = 10) in float aMode;  // 0 lit, 1 emissive
#endif
uniform mat4 uViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec3 vColor;       // lit by the sun and the sky, fogged
flat out float vAlpha;  // one per instance: flat costs no interpolation per pixel
#if LIGHT_COUNT > 0
out vec3 vWorldPosition;
out vec3 vNormal;
out vec3 vBase;  // what local light multiplies: the base colour, faded by the fog (zero when emissive)
#endif
void main() {
#if MESH_KIND == INSTANCED
  vec4 world = aModel * vec4(aPosition, 1.0);
  vec3 n = normalize(aNormalMatrix * aNormal);
#else
  vec4 world = vec4(aPosition, 1.0);
  vec3 n = aNormal;
#endif
#if MESH_KIND == TERRAIN
  // Grass on the flats, earth and rock on slopes, a gentle large-scale variation against tiling.
  float wave = sin(world.x * 0.13) * sin(world.z * 0.11) * 0.5 + 0.5;
  vec3 grass = mix(vec3(0.30, 0.47, 0.19), vec3(0.42, 0.53, 0.24), wave);
  vec3 rock = vec3(0.45, 0.40, 0.34);
  vec3 base = mix(rock, grass, smoothstep(0.70, 0.90, n.y));
  bool emissive = false;
  vAlpha = 1.0;
#else
  vec3 base = aColor.rgb;
  bool emissive = aMode > 0.5;
  vAlpha = aColor.a;
#endif
  vec3 color = base;
  if (!emissive) {
    vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5) * 0.55;
    color = base * (ambient + uSunColor * max(dot(n, uToSun), 0.0));
  }
  float dist = length(world.xyz - uCameraPosition);
  float fog = 1.0 - exp(-(dist * uFogDensity) * (dist * uFogDensity));
  vColor = mix(color, uFogColor, fog);
#if LIGHT_COUNT > 0
  vWorldPosition = world.xyz;
  vNormal = n;
  vBase = emissive ? vec3(0.0) : base * (1.0 - fog);
#endif
  gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(
in vec3 vColor;
flat in float vAlpha;
out vec4 fragColor;
#if LIGHT_COUNT > 0
in vec3 vWorldPosition;
in vec3 vNormal;
in vec3 vBase;
uniform vec4 uLightPosition[8];   // xyz, w range
uniform vec4 uLightColor[8];      // rgb * intensity, w: 0 point, 1 spot
uniform vec4 uLightDirection[8];  // xyz forward, w cos of the half cone
#endif
void main() {
  vec3 color = vColor;
#if LIGHT_COUNT > 0
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 light = vec3(0.0);
  for (int i = 0; i < LIGHT_COUNT; ++i) {
    vec3 toLight = uLightPosition[i].xyz - vWorldPosition;
    float dist = length(toLight);
    vec3 l = toLight / max(dist, 1e-4);
    float fall = clamp(1.0 - dist / uLightPosition[i].w, 0.0, 1.0);
    fall *= fall;
    if (uLightColor[i].w > 0.5) {
      float cosAngle = dot(-l, uLightDirection[i].xyz);
      fall *= smoothstep(uLightDirection[i].w, mix(uLightDirection[i].w, 1.0, 0.2), cosAngle);
    }
    light += uLightColor[i].rgb * max(dot(n, l), 0.0) * fall;
  }
  color += vBase * light;
#endif
  fragColor = vec4(color, vAlpha);
}
)";

// The sky's colours come from SkyGrid per corner; the GL only interpolates them.
const char* kSkyVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec3 aColor;
out vec3 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4(aPosition, 1.0, 1.0);  // on the far plane
}
)";

const char* kSkyFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() {
  fragColor = vec4(vColor, 1.0);
}
)";

// The sun's disc, added over the sky inside its quad. The view ray is worked out per corner: points of
// the far plane are an affine function of the screen position, so the interpolated ray is exact.
const char* kSunVertex = R"(
layout(location = 0) in vec2 aPosition;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
out vec3 vRay;
void main() {
  vec4 far = uInverseViewProjection * vec4(aPosition, 1.0, 1.0);
  vRay = far.xyz / far.w - uCameraPosition;
  gl_Position = vec4(aPosition, 1.0, 1.0);
}
)";

const char* kSunFragment = R"(
in vec3 vRay;
out vec4 fragColor;
uniform vec3 uToSun;
uniform vec3 uSunColor;
void main() {
  float sun = max(dot(normalize(vRay), uToSun), 0.0);
  // sun^900 by squaring: cheaper than pow's exp and log on a software GL.
  float s4 = sun * sun;
  s4 *= s4;
  float s8 = s4 * s4, s16 = s8 * s8, s32 = s16 * s16, s64 = s32 * s32, s128 = s64 * s64;
  float s256 = s128 * s128, s512 = s256 * s256;
  fragColor = vec4(uSunColor * (s512 * s256 * s128 * s4 * 1.2), 1.0);
}
)";

const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uCanvasSize;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uCanvasSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
uniform sampler2D uAtlas;
void main() {
  fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

GLuint Compile(GLenum type, const std::string& source, std::string& error) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    error = std::string("shader did not compile: ") + log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(const std::string& header, const char* vertex, const char* fragment, std::string& error) {
  GLuint vs = Compile(GL_VERTEX_SHADER, header + vertex, error);
  if (!vs) return 0;
  GLuint fs = Compile(GL_FRAGMENT_SHADER, header + fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    error = std::string("shader program did not link: ") + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// --- GL meshes -----------------------------------------------------------------------------------------

// Turns on attribute `index` of the bound vertex array: `floats` floats at byte `offset` of each
// `stride`-byte vertex (or instance) of the bound GL_ARRAY_BUFFER.
void FloatAttribute(GLuint index, GLint floats, GLsizei stride, size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, floats, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

// Makes a vertex array with a vertex buffer of its own (and an index buffer, given `ibo`), and leaves
// both bound for its attributes to be set up.
void MakeVertexArray(GLuint& vao, GLuint& vbo, GLuint* ibo = nullptr) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  if (ibo) {
    glGenBuffers(1, ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *ibo);
  }
}

struct GlMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;

  void Upload(const std::vector<Vec3>& positions, const std::vector<Vec3>& normals,
              const std::vector<uint32_t>& indices) {
    if (!vao) {
      glGenVertexArrays(1, &vao);
      glGenBuffers(1, &vbo);
      glGenBuffers(1, &ibo);
    }
    std::vector<float> interleaved;
    interleaved.reserve(positions.size() * 6);
    for (size_t i = 0; i < positions.size(); ++i) {
      interleaved.insert(interleaved.end(), {positions[i].x, positions[i].y, positions[i].z, normals[i].x,
                                             normals[i].y, normals[i].z});
    }
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
                 interleaved.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    FloatAttribute(0, 3, 6 * sizeof(float), 0);
    FloatAttribute(1, 3, 6 * sizeof(float), 3 * sizeof(float));
    glBindVertexArray(0);
    indexCount = static_cast<GLsizei>(indices.size());
  }
  void Upload(const MeshData& mesh) { Upload(mesh.positions, mesh.normals, mesh.indices); }
  // One draw of the whole mesh; instance attributes, when off, read their constant values.
  void Draw() const {
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
  }
  // `count` instances from the bound GL_ARRAY_BUFFER, starting at instance `first` (GL 3.3 and GLES 3.0
  // have no base instance: the attributes are pointed at it instead).
  void DrawInstances(size_t first, GLsizei count) const;
  void Release() {
    if (!vao) return;
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    vao = vbo = ibo = 0;
  }
};

// What each instance of a primitive brings (see the vertex shader's attribute locations).
struct Instance {
  float model[16];
  float normalMatrix[9];
  float color[4];
  float mode;  // 0 lit, 1 emissive
};
static_assert(sizeof(Instance) == 30 * sizeof(float));

constexpr GLuint kModelAttribute = 2, kNormalMatrixAttribute = 6, kColorAttribute = 9, kModeAttribute = 10;

void GlMesh::DrawInstances(size_t first, GLsizei count) const {
  glBindVertexArray(vao);
  const auto at = [&](size_t floats) { return first * sizeof(Instance) + floats * sizeof(float); };
  const GLsizei stride = sizeof(Instance);
  for (GLuint c = 0; c < 4; ++c) {
    FloatAttribute(kModelAttribute + c, 4, stride, at(c * 4));
    glVertexAttribDivisor(kModelAttribute + c, 1);
  }
  for (GLuint c = 0; c < 3; ++c) {
    FloatAttribute(kNormalMatrixAttribute + c, 3, stride, at(16 + c * 3));
    glVertexAttribDivisor(kNormalMatrixAttribute + c, 1);
  }
  FloatAttribute(kColorAttribute, 4, stride, at(25));
  glVertexAttribDivisor(kColorAttribute, 1);
  FloatAttribute(kModeAttribute, 1, stride, at(29));
  glVertexAttribDivisor(kModeAttribute, 1);
  glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr, count);
}

// --- Scene gathering ---------------------------------------------------------------------------------

struct View {
  Vec3 position{0, 6, -14};
  Vec3 forward{0, 0, 1};
  Vec3 up{0, 1, 0};
  float fieldOfView = 60, nearClip = 0.1f, farClip = 600;
  Color background{0.55f, 0.70f, 0.90f, 1};
};

View ViewOf(World& world) {
  View view;
  if (Camera* camera = Camera::main()) {
    const Transform& t = camera->transform();
    view.position = t.position();
    view.forward = t.Forward();
    view.up = t.Up();
    view.fieldOfView = camera->fieldOfView;
    view.nearClip = camera->nearClipPlane;
    view.farClip = camera->farClipPlane;
    view.background = camera->backgroundColor;
  } else {
    // No camera: look at the origin from behind and above it.
    view.forward = glm::normalize(-view.position);
    view.up = glm::normalize(glm::cross(view.forward, glm::cross(Vectors::up, view.forward)));
  }
  (void)world;
  return view;
}

Vec3 Rgb(const Color& c) {
  return {c.r, c.g, c.b};
}

// A draw of one primitive: the model matrix, colour and look.
struct MeshDraw {
  int mesh;  // index into Impl::meshes, after the level of detail is chosen
  Mat4 model;
  Color color;
  bool emissive;
  float distance;  // to the camera, for sorting
  int lights;      // local lights that reach it: 0 or all of them
};

// Each shape has a full mesh and cheaper ones for when it covers few pixels: on a sphere 60 px across
// the 12-slice outline strays from the circle by about a pixel, on one 20 px across the 6-slice one
// by about as much. Below 8 pixels a shape is drawn as its outline turned to the eye, one to six
// triangles shaded as the shape would be (a hexagon strays from a circle that size by about a pixel):
// small things are most of a landscape's triangles, and on a software GL each costs about the same
// however few pixels it covers. The outlines are written out on the CPU, all in one draw: a software
// GL spends more on each instance of an instanced draw than on an outline's few vertices. Sphere
// stacks stay even, so a ring lies on the equator and the outline keeps its full width.
enum MeshIndex {
  kBox,
  kSphere,
  kSphereMedium,
  kSphereLow,
  kSphereTiny,
  kCylinder,
  kCylinderMedium,
  kCylinderLow,
  kCylinderTiny,
  kCone,
  kConeMedium,
  kConeLow,
  kConeTiny,
  kPlane,
  kMeshCount
};
// Projected round radius in pixels below which the medium mesh is used, the low one, the tiny one.
constexpr float kMediumDetailPixels = 30, kLowDetailPixels = 10, kTinyDetailPixels = 8;

// The mesh for a round shape by how big its curve looks: the facets' error is a share of the radius
// of the round part (a sphere's largest half-axis, a cylinder's or cone's cross-section), not of the
// whole bounding sphere, which a tall thin trunk makes far too large.
int DetailedMesh(int shape, const Mat4& model, float distance, float pixelsPerUnitAtOne) {
  if (shape != kSphere && shape != kCylinder && shape != kCone) return shape;
  const float x = glm::length(Vec3(model[0])), z = glm::length(Vec3(model[2]));
  float round = std::max(x, z);
  if (shape == kSphere) round = std::max(round, glm::length(Vec3(model[1])));
  const float pixels = 0.5f * round * pixelsPerUnitAtOne / std::max(distance, 1e-3f);
  if (pixels < kTinyDetailPixels) return shape + 3;
  if (pixels < kLowDetailPixels) return shape + 2;
  if (pixels < kMediumDetailPixels) return shape + 1;
  return shape;
}

bool IsSilhouette(int mesh) {
  return mesh == kSphereTiny || mesh == kCylinderTiny || mesh == kConeTiny;
}

// The six planes of a view-projection (each (n, d) with n pointing inside, n unit length), from the
// rows of the matrix (Gribb and Hartmann).
struct Frustum {
  Vec4 planes[6];

  explicit Frustum(const Mat4& viewProjection) {
    const Mat4 t = glm::transpose(viewProjection);  // t[i] is row i
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];  // the far plane: what lies beyond the far clip is not drawn either
    for (Vec4& p : planes)
      p /= glm::length(Vec3(p));
  }
  bool Touches(const Vec3& centre, float radius) const {
    for (const Vec4& p : planes)
      if (glm::dot(Vec3(p), centre) + p.w < -radius) return false;
    return true;
  }
};

// Everything a draw needs to know about the view: where it is, what it sees, how big a unit looks.
struct DrawView {
  Vec3 eye;
  Frustum frustum;
  float pixelsPerUnitAtOne;      // projected size of one unit at one unit's distance, in pixels
  std::vector<Vec4> lightReach;  // each local light's position and range

  // How many local lights a sphere needs: all of them when one reaches it, else none.
  int LightsFor(const Vec3& centre, float radius) const {
    for (const Vec4& light : lightReach)
      if (glm::length(Vec3(light) - centre) < light.w + radius) return static_cast<int>(lightReach.size());
    return 0;
  }
};

// Gathers one primitive: culled when its bounding sphere is outside the view, else given the level of
// detail its size on screen needs. Returns whether it is drawn.
bool AddDraw(int shape, const Mat4& model, const Color& color, bool emissive, const DrawView& view,
             std::vector<MeshDraw>& out) {
  // Every primitive fits the unit box around its origin, so the box's corners bound it: the longest
  // half-diagonal under the model matrix is the sphere's radius.
  const Vec3 x(model[0]), y(model[1]), z(model[2]);
  const float radius =
      0.5f * std::sqrt(std::max(std::max(glm::dot(x + y + z, x + y + z), glm::dot(x + y - z, x + y - z)),
                                std::max(glm::dot(x - y + z, x - y + z), glm::dot(x - y - z, x - y - z))));
  const Vec3 centre(model[3]);
  if (!view.frustum.Touches(centre, radius)) return false;
  const float distance = glm::length(centre - view.eye);
  int mesh = DetailedMesh(shape, model, distance, view.pixelsPerUnitAtOne);
  // The outlines share one opaque draw; a see-through one would lose its place in the back-to-front
  // order, so it takes the low mesh.
  if (color.a < 1 && IsSilhouette(mesh)) --mesh;
  out.push_back({mesh, model, color, emissive, distance, emissive ? 0 : view.LightsFor(centre, radius)});
  return true;
}

// Returns how many of the renderer's primitives were culled.
int AddRendererDraws(const MeshRenderer& renderer, const Mat4& objectToWorld, const DrawView& view,
                     std::vector<MeshDraw>& out) {
  const Vec3 size = renderer.size;
  int culled = 0;
  auto push = [&](int mesh, const Vec3& centre, const Vec3& scale) {
    const Mat4 model = glm::scale(glm::translate(objectToWorld, centre), scale);
    if (!AddDraw(mesh, model, renderer.color, renderer.emissive, view, out)) ++culled;
  };
  switch (renderer.shape) {
    case MeshShape::Box:
      push(kBox, renderer.offset, size);
      break;
    case MeshShape::Sphere:
      push(kSphere, renderer.offset, size);
      break;
    case MeshShape::Cylinder:
      push(kCylinder, renderer.offset, size);
      break;
    case MeshShape::Cone:
      push(kCone, renderer.offset, size);
      break;
    case MeshShape::Plane:
      push(kPlane, renderer.offset, {size.x, 1, size.z});
      break;
    case MeshShape::Capsule: {
      // A cylinder between two half-spheres: size.x/z the diameter, size.y the whole height.
      const float diameter = std::max(size.x, size.z);
      const float body = std::max(0.0f, size.y - diameter);
      if (body > 0) push(kCylinder, renderer.offset, {size.x, body, size.z});
      const float capHeight = std::min(size.y, diameter);
      push(kSphere, renderer.offset + Vec3{0, body * 0.5f, 0}, {size.x, capHeight, size.z});
      if (body > 0) push(kSphere, renderer.offset - Vec3{0, body * 0.5f, 0}, {size.x, capHeight, size.z});
      break;
    }
  }
  return culled;
}

Instance InstanceOf(const MeshDraw& d) {
  Instance instance;
  std::copy_n(glm::value_ptr(d.model), 16, instance.model);
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(d.model));
  std::copy_n(glm::value_ptr(normalMatrix), 9, instance.normalMatrix);
  instance.color[0] = d.color.r;
  instance.color[1] = d.color.g;
  instance.color[2] = d.color.b;
  instance.color[3] = d.color.a;
  instance.mode = d.emissive ? 1.0f : 0.0f;
  return instance;
}

// A vertex of the outlines' shared mesh: already in the world, with its shape's colour and look.
struct OutlineVertex {
  Vec3 position;
  Vec3 normal;
  Vec4 color;
  float mode;  // 0 lit, 1 emissive
};
static_assert(sizeof(OutlineVertex) == 11 * sizeof(float));

// A terrain is drawn chunk by chunk (see TerrainMesh), so the chunks out of view are skipped, far ones
// are drawn coarser, and only those a local light reaches pay for it.
constexpr int kTerrainChunkCells = 16;
// The largest error a coarser level of a terrain chunk may show, in pixels: on these smooth fields that
// is about where the switch between levels stops being visible.
constexpr float kTerrainErrorPixels = 2.0f;

struct TerrainEntry {
  GlMesh mesh;
  TerrainMesh layout;      // its chunks and levels; the vertices live in `mesh`
  std::vector<Vec3> grid;  // the world-space samples
  int width = 0, length = 0;
  uint64_t transformVersion = 0;
  size_t signature = 0;
  bool seen = false;
  bool eyeAbove = false;  // this frame's eye is above the field
};

size_t TerrainSignature(const TerrainCollider& terrain) {
  size_t h = std::hash<int>()(terrain.width) * 31 + std::hash<int>()(terrain.length);
  h = h * 31 + std::hash<float>()(terrain.cellSize);
  // The heights' bytes in one go: hashing each value on its own costs more than the frame can spare.
  h = h * 31 +
      std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(terrain.heights.data()),
                                                     terrain.heights.size() * sizeof(float)));
  h = h * 31 + std::hash<float>()(terrain.center.x + terrain.center.y * 3 + terrain.center.z * 7);
  return h;
}

}  // namespace

struct Renderer::Impl {
  bool gles = false;
  std::string shaderHeader;
  // The mesh shader comes in one program per kind and count of local lights, made when first needed: a
  // loop of a known length over constant indices is several times cheaper on a software GL than one
  // bounded by a uniform, and what no local light reaches runs the program without the loop.
  struct MeshProgram {
    GLuint program = 0;
    bool tried = false;
    // Uniform locations, looked up once after linking.
    GLint viewProjection = -1, cameraPosition = -1, toSun = -1, sunColor = -1, skyColor = -1,
          groundColor = -1, fogColor = -1, fogDensity = -1, lightPosition = -1, lightColor = -1,
          lightDirection = -1;
    uint64_t frame = 0;  // the frame its uniforms were last set for
  };
  MeshProgram meshPrograms[kMeshKinds][kMaxLights + 1];
  GLuint skyProgram = 0, sunProgram = 0, uiProgram = 0;
  struct {
    GLint inverseViewProjection, cameraPosition, toSun, sunColor;
  } sunUniforms{};
  GLuint skyVao = 0, skyVbo = 0, skyIbo = 0, sunVao = 0, sunVbo = 0;
  SkyGrid skyGrid;
  float skyHiddenBelow = -1;  // see BuildSkyGrid; set by UpdateTerrains
  struct {
    GLint canvasSize, atlas;
  } uiUniforms{};
  GlMesh meshes[kMeshCount];  // the outline levels stay empty: DrawOutlines writes those out
  GLuint instanceVbo = 0;
  // The small shapes' outlines (see MeshIndex): their shapes, and this frame's mesh of all of them.
  MeshData sphereOutline, cylinderOutline, coneOutline;
  MeshData outlines;
  std::vector<OutlineVertex> outlineVertices;
  GLuint outlineVao = 0, outlineVbo = 0, outlineIbo = 0;
  std::unordered_map<const TerrainCollider*, TerrainEntry> terrains;
  std::vector<TerrainEntry*> liveTerrains;  // this frame's, in the world's order
  std::vector<float> terrainDistances;      // per chunk of the terrain being drawn
  std::vector<int> terrainLevels;
  FontAtlas font;
  GLuint atlasTexture = 0;
  GLuint uiVao = 0, uiVbo = 0;
  GLuint offscreenFbo = 0, offscreenColor = 0, offscreenDepth = 0;
  int offscreenWidth = 0, offscreenHeight = 0;
  CreaturePoser poser;
  std::vector<MeshDraw> draws;
  std::vector<Instance> instances;
  struct Batch {
    int mesh;
    int lights;
    size_t first;  // instance
    GLsizei count;
    float nearest;  // its first draw's distance
  };
  std::vector<Batch> opaqueBatches, transparentBatches;

  // This frame's uniforms of the mesh programs (set on each program the first time it is used).
  struct MeshFrame {
    Mat4 viewProjection;
    Vec3 cameraPosition, toSun, sunColor, skyColor, groundColor, fogColor;
    float fogDensity;
    int lightCount;
    Vec4 lightPosition[kMaxLights], lightColor[kMaxLights], lightDirection[kMaxLights];
  } frame{};
  uint64_t frameNumber = 0;
  MeshProgram* bound = nullptr;

  bool MakeMeshProgram(MeshKind kind, int lights, std::string& error);
  // Binds the program of this kind for this many local lights (falls back to none when it cannot be
  // made).
  void UseMeshProgram(MeshKind kind, int lights);
  void LookUpUniforms();
  void DrawScene(World& world, int width, int height, RenderStats& stats);
  void DrawUi(World& world, int width, int height, std::optional<UiPointer> pointer, RenderStats& stats);
  // Brings the terrains' meshes up to date with the world's terrains and finds, from `eye`, how far
  // down they hide the sky (skyHiddenBelow).
  void UpdateTerrains(World& world, const Vec3& eye);
  void DrawTerrains(const DrawView& view, RenderStats& stats);
  void DrawSky(const SkyLook& look, const Mat4& viewProjection, const Vec3& eye, RenderStats& stats);
  // Draws the opaque outlines in [begin, end), sorted by lights and then distance, in one mesh.
  void DrawOutlines(std::vector<MeshDraw>::const_iterator begin, std::vector<MeshDraw>::const_iterator end,
                    RenderStats& stats);
};

bool Renderer::Impl::MakeMeshProgram(MeshKind kind, int lights, std::string& error) {
  MeshProgram& m = meshPrograms[kind][lights];
  m.tried = true;
  m.program = Link(shaderHeader + "#define MESH_KIND " + std::to_string(kind) + "\n#define LIGHT_COUNT " +
                       std::to_string(lights) + "\n",
                   kMeshVertex, kMeshFragment, error);
  if (!m.program) return false;
  auto at = [&](const char* name) { return glGetUniformLocation(m.program, name); };
  m.viewProjection = at("uViewProjection");
  m.cameraPosition = at("uCameraPosition");
  m.toSun = at("uToSun");
  m.sunColor = at("uSunColor");
  m.skyColor = at("uSkyColor");
  m.groundColor = at("uGroundColor");
  m.fogColor = at("uFogColor");
  m.fogDensity = at("uFogDensity");
  m.lightPosition = at("uLightPosition");
  m.lightColor = at("uLightColor");
  m.lightDirection = at("uLightDirection");
  return true;
}

void Renderer::Impl::UseMeshProgram(MeshKind kind, int lights) {
  MeshProgram* m = &meshPrograms[kind][lights];
  if (!m->tried) {
    std::string error;
    MakeMeshProgram(kind, lights, error);
  }
  if (!m->program) m = &meshPrograms[kind][0];
  if (m != bound) glUseProgram(m->program);
  bound = m;
  if (m->frame == frameNumber) return;
  m->frame = frameNumber;
  glUniformMatrix4fv(m->viewProjection, 1, GL_FALSE, glm::value_ptr(frame.viewProjection));
  glUniform3fv(m->cameraPosition, 1, glm::value_ptr(frame.cameraPosition));
  glUniform3fv(m->toSun, 1, glm::value_ptr(frame.toSun));
  glUniform3fv(m->sunColor, 1, glm::value_ptr(frame.sunColor));
  glUniform3fv(m->skyColor, 1, glm::value_ptr(frame.skyColor));
  glUniform3fv(m->groundColor, 1, glm::value_ptr(frame.groundColor));
  glUniform3fv(m->fogColor, 1, glm::value_ptr(frame.fogColor));
  glUniform1f(m->fogDensity, frame.fogDensity);
  if (frame.lightCount > 0) {
    glUniform4fv(m->lightPosition, frame.lightCount, glm::value_ptr(frame.lightPosition[0]));
    glUniform4fv(m->lightColor, frame.lightCount, glm::value_ptr(frame.lightColor[0]));
    glUniform4fv(m->lightDirection, frame.lightCount, glm::value_ptr(frame.lightDirection[0]));
  }
}

void Renderer::Impl::LookUpUniforms() {
  auto at = [](GLuint program, const char* name) { return glGetUniformLocation(program, name); };
  sunUniforms = {at(sunProgram, "uInverseViewProjection"), at(sunProgram, "uCameraPosition"),
                 at(sunProgram, "uToSun"), at(sunProgram, "uSunColor")};
  uiUniforms = {at(uiProgram, "uCanvasSize"), at(uiProgram, "uAtlas")};
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
  if (!impl_->meshPrograms[kInstanced][0].program) return;  // never initialised: no GL objects to free
  for (GlMesh& mesh : impl_->meshes)
    mesh.Release();
  glDeleteBuffers(1, &impl_->instanceVbo);
  glDeleteVertexArrays(1, &impl_->outlineVao);
  glDeleteBuffers(1, &impl_->outlineVbo);
  glDeleteBuffers(1, &impl_->outlineIbo);
  for (auto& [terrain, entry] : impl_->terrains)
    entry.mesh.Release();
  for (const auto& kind : impl_->meshPrograms)
    for (const Impl::MeshProgram& program : kind)
      if (program.program) glDeleteProgram(program.program);
  glDeleteProgram(impl_->skyProgram);
  glDeleteProgram(impl_->sunProgram);
  glDeleteVertexArrays(1, &impl_->skyVao);
  glDeleteVertexArrays(1, &impl_->sunVao);
  for (GLuint buffer : {impl_->skyVbo, impl_->skyIbo, impl_->sunVbo})
    glDeleteBuffers(1, &buffer);
  glDeleteProgram(impl_->uiProgram);
  glDeleteVertexArrays(1, &impl_->uiVao);
  glDeleteBuffers(1, &impl_->uiVbo);
  glDeleteTextures(1, &impl_->atlasTexture);
  if (impl_->offscreenFbo) {
    glDeleteFramebuffers(1, &impl_->offscreenFbo);
    glDeleteRenderbuffers(1, &impl_->offscreenColor);
    glDeleteRenderbuffers(1, &impl_->offscreenDepth);
  }
}

bool Renderer::Init(bool gles, std::string& error) {
  Impl& m = *impl_;
  m.gles = gles;
  const std::string header =
      gles ? "#version 300 es\nprecision highp float;\nprecision highp int;\n" : "#version 330 core\n";
  m.shaderHeader = header;
  if (m.MakeMeshProgram(kInstanced, 0, error) && m.MakeMeshProgram(kInWorld, 0, error) &&
      m.MakeMeshProgram(kTerrain, 0, error))
    m.skyProgram = Link(header, kSkyVertex, kSkyFragment, error);
  if (m.skyProgram) m.sunProgram = Link(header, kSunVertex, kSunFragment, error);
  if (m.sunProgram) m.uiProgram = Link(header, kUiVertex, kUiFragment, error);
  if (!m.uiProgram) return false;

  m.LookUpUniforms();

  m.meshes[kBox].Upload(MakeBoxMesh());
  m.meshes[kSphere].Upload(MakeSphereMesh());
  m.meshes[kSphereMedium].Upload(MakeSphereMesh(12, 6));
  m.meshes[kSphereLow].Upload(MakeSphereMesh(6, 4));
  m.sphereOutline = MakeSilhouetteMesh(6);
  m.meshes[kCylinder].Upload(MakeCylinderMesh());
  m.meshes[kCylinderMedium].Upload(MakeCylinderMesh(12));
  m.meshes[kCylinderLow].Upload(MakeCylinderMesh(6));
  m.cylinderOutline = MakeSilhouetteMesh(4);
  m.meshes[kCone].Upload(MakeConeMesh());
  m.meshes[kConeMedium].Upload(MakeConeMesh(12));
  m.meshes[kConeLow].Upload(MakeConeMesh(6));
  m.coneOutline = MakeSilhouetteMesh(3);
  m.meshes[kPlane].Upload(MakePlaneMesh());
  glGenBuffers(1, &m.instanceVbo);
  MakeVertexArray(m.outlineVao, m.outlineVbo, &m.outlineIbo);
  FloatAttribute(0, 3, sizeof(OutlineVertex), 0);
  FloatAttribute(1, 3, sizeof(OutlineVertex), offsetof(OutlineVertex, normal));
  FloatAttribute(kColorAttribute, 4, sizeof(OutlineVertex), offsetof(OutlineVertex, color));
  FloatAttribute(kModeAttribute, 1, sizeof(OutlineVertex), offsetof(OutlineVertex, mode));
  MakeVertexArray(m.skyVao, m.skyVbo, &m.skyIbo);
  FloatAttribute(0, 2, sizeof(SkyVertex), 0);
  FloatAttribute(1, 3, sizeof(SkyVertex), offsetof(SkyVertex, color));
  MakeVertexArray(m.sunVao, m.sunVbo);
  FloatAttribute(0, 2, sizeof(Vec2), 0);
  glBindVertexArray(0);

  std::string fontError;
  if (!m.font.Load(FontAtlas::DefaultPath(), fontError)) warning_ = "texts are not drawn: " + fontError;
  glGenTextures(1, &m.atlasTexture);
  glBindTexture(GL_TEXTURE_2D, m.atlasTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED,
               GL_UNSIGNED_BYTE, m.font.pixels().data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

  MakeVertexArray(m.uiVao, m.uiVbo);
  static_assert(sizeof(UiVertex) == 8 * sizeof(float));
  FloatAttribute(0, 2, sizeof(UiVertex), 0);
  FloatAttribute(1, 2, sizeof(UiVertex), 2 * sizeof(float));
  FloatAttribute(2, 4, sizeof(UiVertex), 4 * sizeof(float));
  glBindVertexArray(0);
  if (GLenum e = glGetError(); e != GL_NO_ERROR) {
    char code[32];
    std::snprintf(code, sizeof code, "0x%04x", e);
    error = std::string("GL error while setting up the renderer: ") + code;
    return false;
  }
  return true;
}

RenderStats Renderer::Render(World& world, int width, int height, std::optional<UiPointer> pointer) {
  RenderStats stats;
  if (width <= 0 || height <= 0 || !impl_->meshPrograms[kInstanced][0].program) return stats;
  world.MakeCurrent();
  impl_->DrawScene(world, width, height, stats);
  impl_->DrawUi(world, width, height, pointer, stats);
  return stats;
}

// --- The 3D pass ---------------------------------------------------------------------------------------

constexpr size_t kEarlyBatches = 4;  // opaque batches handed to the GL before the rest

void Renderer::Impl::DrawScene(World& world, int width, int height, RenderStats& stats) {
  poser.Update(world);
  const View view = ViewOf(world);
  const float aspect = static_cast<float>(width) / static_cast<float>(height);
  // +Z is forward and +X right: a left-handed view, so the LH forms keep +X on the screen's right.
  const Mat4 viewMatrix = glm::lookAtLH(view.position, view.position + view.forward, view.up);
  const Mat4 projection =
      glm::perspectiveLH_NO(glm::radians(view.fieldOfView), aspect, view.nearClip, view.farClip);
  const Mat4 viewProjection = projection * viewMatrix;

  // Sun: the first live directional light (it shines along its forward); other lights add locally.
  Vec3 toSun = glm::normalize(Vec3{-0.35f, 0.75f, -0.45f});
  Vec3 sunColor{1.0f, 0.95f, 0.85f};
  bool haveSun = false;
  std::vector<Light*> locals;
  for (Light* light : world.FindObjectsOfType<Light>()) {
    if (!light->isActiveAndEnabled()) continue;
    if (light->type == LightType::Directional) {
      if (haveSun) continue;
      haveSun = true;
      toSun = -light->transform().Forward();
      sunColor = Rgb(light->color) * light->intensity;
    } else if (static_cast<int>(locals.size()) < kMaxLights) {
      locals.push_back(light);
    }
  }
  const Vec3 sky = Rgb(view.background);
  const Vec3 fogColor = glm::mix(sky, Vec3{0.93f, 0.94f, 0.95f}, 0.45f);
  const SkyLook skyLook{sky * Vec3{0.72f, 0.82f, 0.97f}, fogColor, toSun, sunColor};
  const Vec3 groundBounce{0.36f, 0.34f, 0.28f};
  const float fogDensity = 1.6f / view.farClip;  // haze thickens to near-full at the far plane

  // The sky first, before anything is gathered: a software GL shades it on its worker threads while
  // this thread gathers the scene, and what is drawn over it later simply covers it.
  glViewport(0, 0, width, height);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  // Depth clears to the GL's default of 1 (OpenGL ES has no glClearDepth to set it with). The sky
  // leaves out what shows only the haze below the horizon: that is the clear colour.
  const Vec3 haze = SkyHaze(skyLook);
  glClearColor(haze.r, haze.g, haze.b, 1);
  glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  UpdateTerrains(world, view.position);
  DrawSky(skyLook, viewProjection, view.position, stats);
  glFlush();

  // Gathering: every live primitive whose bounding sphere touches the view.
  DrawView drawView{view.position,
                    Frustum(viewProjection),
                    static_cast<float>(height) * 0.5f / std::tan(glm::radians(view.fieldOfView) * 0.5f),
                    {}};
  for (const Light* light : locals)
    drawView.lightReach.emplace_back(light->transform().position(), light->range);
  draws.clear();
  for (MeshRenderer* renderer : world.FindObjectsOfType<MeshRenderer>()) {
    if (!renderer->isActiveAndEnabled() || renderer->color.a <= 0) continue;
    stats.culled += AddRendererDraws(*renderer, poser.ObjectToWorld(renderer->transform()), drawView, draws);
    ++stats.meshes;
  }
  // Effects the kit keeps only as records (no visual objects of their own) are drawn from the records.
  for (WeaponFx* fx : world.FindObjectsOfType<WeaponFx>()) {
    if (!fx->isActiveAndEnabled() || fx->spawnVisuals) continue;
    for (const WeaponFx::Tracer& t : fx->tracers()) {
      const Vec3 centre = t.origin + t.direction * (t.distance + fx->tracerLength * 0.5f);
      const Mat4 model =
          glm::scale(glm::translate(Mat4(1), centre) * glm::mat4_cast(LookRotation(t.direction)),
                     Vec3{0.02f, 0.02f, fx->tracerLength});
      const Color color = t.fromPlayer ? Color{1, 0.9f, 0.5f, 1} : Color{1, 0.5f, 0.3f, 1};
      if (!AddDraw(kBox, model, color, true, drawView, draws)) ++stats.culled;
    }
    for (const WeaponFx::Impact& i : fx->impacts()) {
      const Mat4 model = glm::scale(glm::translate(Mat4(1), i.point + i.normal * 0.01f), Vec3{0.08f});
      if (!AddDraw(kSphere, model, Color{1, 0.85f, 0.6f, 1}, true, drawView, draws)) ++stats.culled;
    }
  }

  // Opaque ones by mesh, each mesh's front to back (early depth rejection saves shading), then the
  // opaque outlines by distance alone; see-through ones back to front over them, so only neighbours in
  // that order share an instanced draw.
  const auto opaqueEnd =
      std::partition(draws.begin(), draws.end(), [](const MeshDraw& d) { return d.color.a >= 1; });
  const auto outlinesBegin =
      std::partition(draws.begin(), opaqueEnd, [](const MeshDraw& d) { return !IsSilhouette(d.mesh); });
  std::sort(draws.begin(), outlinesBegin, [](const MeshDraw& a, const MeshDraw& b) {
    if (a.lights != b.lights) return a.lights < b.lights;
    return a.mesh != b.mesh ? a.mesh < b.mesh : a.distance < b.distance;
  });
  std::sort(outlinesBegin, opaqueEnd, [](const MeshDraw& a, const MeshDraw& b) {
    return a.lights != b.lights ? a.lights < b.lights : a.distance < b.distance;
  });
  std::sort(opaqueEnd, draws.end(),
            [](const MeshDraw& a, const MeshDraw& b) { return a.distance > b.distance; });
  instances.clear();
  opaqueBatches.clear();
  transparentBatches.clear();
  auto batch = [&](std::vector<MeshDraw>::iterator begin, std::vector<MeshDraw>::iterator end,
                   std::vector<Batch>& batches) {
    for (auto it = begin; it != end; ++it) {
      if (batches.empty() || batches.back().mesh != it->mesh || batches.back().lights != it->lights)
        batches.push_back({it->mesh, it->lights, instances.size(), 0, it->distance});
      ++batches.back().count;
      instances.push_back(InstanceOf(*it));
    }
  };
  batch(draws.begin(), outlinesBegin, opaqueBatches);
  batch(opaqueEnd, draws.end(), transparentBatches);
  stats.instances = static_cast<int>(draws.size());

  // The nearest meshes' batches first, so the things in front fill the depth buffer early.
  std::sort(opaqueBatches.begin(), opaqueBatches.end(),
            [](const Batch& a, const Batch& b) { return a.nearest < b.nearest; });

  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  // The LH view mirrors the winding: faces that wind counter-clockwise seen from outside appear
  // clockwise on the screen.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);

  ++frameNumber;
  frame.viewProjection = viewProjection;
  frame.cameraPosition = view.position;
  frame.toSun = toSun;
  frame.sunColor = sunColor;
  frame.skyColor = sky;
  frame.groundColor = groundBounce;
  frame.fogColor = fogColor;
  frame.fogDensity = fogDensity;
  frame.lightCount = static_cast<int>(locals.size());
  for (size_t i = 0; i < locals.size(); ++i) {
    const Light& l = *locals[i];
    frame.lightPosition[i] = Vec4(l.transform().position(), l.range);
    frame.lightColor[i] = Vec4(Rgb(l.color) * l.intensity, l.type == LightType::Spot ? 1.0f : 0.0f);
    frame.lightDirection[i] = Vec4(l.transform().Forward(), std::cos(glm::radians(l.spotAngle * 0.5f)));
  }
  bound = nullptr;

  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  // A fresh store each frame: the driver need not wait for the last frame's draws to finish with it.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
               instances.empty() ? nullptr : instances.data(), GL_STREAM_DRAW);
  auto issue = [&](const Batch& batch) {
    UseMeshProgram(kInstanced, batch.lights);
    meshes[batch.mesh].DrawInstances(batch.first, batch.count);
    ++stats.drawCalls;
  };
  // A software GL shades pixels on worker threads only once it is handed the draws so far: after the
  // sky, hand over the nearest few batches at once, then the rest of the objects, then the terrain, so
  // the workers shade while this thread still transforms vertices. On a GPU a flush costs next to
  // nothing.
  for (size_t b = 0; b < opaqueBatches.size(); ++b) {
    issue(opaqueBatches[b]);
    if (b + 1 == kEarlyBatches) glFlush();
  }
  DrawOutlines(outlinesBegin, opaqueEnd, stats);
  glFlush();
  DrawTerrains(drawView, stats);
  glFlush();
  if (!transparentBatches.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (const Batch& batch : transparentBatches)
      issue(batch);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
}

// --- The outlines of small shapes ---------------------------------------------------------------------

void Renderer::Impl::DrawOutlines(std::vector<MeshDraw>::const_iterator begin,
                                  std::vector<MeshDraw>::const_iterator end, RenderStats& stats) {
  if (begin == end) return;
  outlines.positions.clear();
  outlines.normals.clear();
  outlines.indices.clear();
  outlineVertices.clear();
  // Index counts of the runs that share a count of local lights, in order.
  std::vector<std::pair<int, size_t>> runs;
  for (auto it = begin; it != end; ++it) {
    const MeshData& shape = it->mesh == kSphereTiny     ? sphereOutline
                            : it->mesh == kCylinderTiny ? cylinderOutline
                                                        : coneOutline;
    const size_t firstVertex = outlines.positions.size(), firstIndex = outlines.indices.size();
    AppendTurnedOutline(shape, it->model, frame.cameraPosition, outlines);
    const Vec4 color(it->color.r, it->color.g, it->color.b, it->color.a);
    for (size_t v = firstVertex; v < outlines.positions.size(); ++v)
      outlineVertices.push_back(
          {outlines.positions[v], outlines.normals[v], color, it->emissive ? 1.0f : 0.0f});
    if (runs.empty() || runs.back().first != it->lights) runs.emplace_back(it->lights, 0);
    runs.back().second += outlines.indices.size() - firstIndex;
  }
  glBindVertexArray(outlineVao);
  glBindBuffer(GL_ARRAY_BUFFER, outlineVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(outlineVertices.size() * sizeof(OutlineVertex)),
               outlineVertices.data(), GL_STREAM_DRAW);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(outlines.indices.size() * sizeof(uint32_t)),
               outlines.indices.data(), GL_STREAM_DRAW);
  size_t first = 0;
  for (const auto& [lights, count] : runs) {
    UseMeshProgram(kInWorld, lights);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                   reinterpret_cast<const void*>(first * sizeof(uint32_t)));
    first += count;
    ++stats.drawCalls;
  }
}

// --- The sky ---------------------------------------------------------------------------------------------

// Cells of the sky's grid across and down the screen: 60 pixels each at 960 x 540. The gradient stays
// within 3/255 of the exact one; finer cells cost more in triangle edges than they save.
constexpr int kSkyColumns = 16, kSkyRows = 9;

// The sky under everything: no depth test, no depth written.
void Renderer::Impl::DrawSky(const SkyLook& look, const Mat4& viewProjection, const Vec3& eye,
                             RenderStats& stats) {
  const Mat4 inverseViewProjection = glm::inverse(viewProjection);
  BuildSkyGrid(look, inverseViewProjection, eye, kSkyColumns, kSkyRows, skyGrid, skyHiddenBelow);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  if (!skyGrid.indices.empty()) {
    glUseProgram(skyProgram);
    glBindVertexArray(skyVao);
    glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(skyGrid.vertices.size() * sizeof(SkyVertex)),
                 skyGrid.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(skyGrid.indices.size() * sizeof(uint32_t)),
                 skyGrid.indices.data(), GL_STREAM_DRAW);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(skyGrid.indices.size()), GL_UNSIGNED_INT, nullptr);
    ++stats.drawCalls;
  }
  if (const std::optional<Vec4> rect = SunDiscRect(look, viewProjection)) {
    const Vec2 corners[4] = {{rect->x, rect->y}, {rect->z, rect->y}, {rect->x, rect->w}, {rect->z, rect->w}};
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glUseProgram(sunProgram);
    glUniformMatrix4fv(sunUniforms.inverseViewProjection, 1, GL_FALSE, glm::value_ptr(inverseViewProjection));
    glUniform3fv(sunUniforms.cameraPosition, 1, glm::value_ptr(eye));
    glUniform3fv(sunUniforms.toSun, 1, glm::value_ptr(look.toSun));
    glUniform3fv(sunUniforms.sunColor, 1, glm::value_ptr(look.sunColor));
    glBindVertexArray(sunVao);
    glBindBuffer(GL_ARRAY_BUFFER, sunVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_BLEND);
    ++stats.drawCalls;
  }
}

// --- Terrain cache -------------------------------------------------------------------------------------

void Renderer::Impl::UpdateTerrains(World& world, const Vec3& eye) {
  skyHiddenBelow = -1;
  liveTerrains.clear();
  for (auto& [terrain, entry] : terrains)
    entry.seen = false;
  for (TerrainCollider* terrain : world.FindObjectsOfType<TerrainCollider>()) {
    if (!terrain->isActiveAndEnabled()) continue;
    TerrainEntry& entry = terrains[terrain];
    entry.seen = true;
    liveTerrains.push_back(&entry);
    const uint64_t version = terrain->transform().version();
    const size_t signature = TerrainSignature(*terrain);
    if (!entry.mesh.vao || entry.transformVersion != version || entry.signature != signature) {
      std::vector<Vec3> grid;
      std::vector<int> triangles;
      terrain->AppendWorldTriangles(grid, triangles);  // the samples, row by row
      TerrainMesh built = BuildTerrainMesh(grid, terrain->width, terrain->length, kTerrainChunkCells);
      entry.mesh.Upload(built.positions, built.normals, built.indices);
      entry.layout = std::move(built);
      entry.layout.positions.clear();
      entry.layout.normals.clear();
      entry.layout.indices.clear();
      entry.grid = std::move(grid);
      entry.width = terrain->width;
      entry.length = terrain->length;
      entry.transformVersion = version;
      entry.signature = signature;
    }
    // Height fields are open surfaces: seen from below both sides are drawn, so it is not a hole. Seen
    // from above, the field hides the sky below its edge (a little lower than the edge's rim, for
    // the coarse levels' error).
    entry.eyeAbove = AboveHeightField(entry.grid, entry.width, entry.length, eye);
    if (entry.eyeAbove)
      skyHiddenBelow =
          std::max(skyHiddenBelow, HorizonBelow(entry.grid, entry.width, entry.length, eye) - 0.02f);
  }
  // A terrain that is gone (destroyed, or its pointer reused) gives its mesh back.
  for (auto it = terrains.begin(); it != terrains.end();) {
    if (it->second.seen) {
      ++it;
      continue;
    }
    it->second.mesh.Release();
    it = terrains.erase(it);
  }
}

void Renderer::Impl::DrawTerrains(const DrawView& view, RenderStats& stats) {
  for (TerrainEntry* live : liveTerrains) {
    TerrainEntry& entry = *live;
    // Nearest chunks first: hills in front hide what lies behind them from the pixel work.
    struct Visible {
      size_t chunk;
      float distance;
      int lights;
    };
    const std::vector<TerrainMeshChunk>& chunks = entry.layout.chunks;
    terrainDistances.clear();
    for (const TerrainMeshChunk& chunk : chunks)
      terrainDistances.push_back(std::max(glm::length(chunk.centre - view.eye) - chunk.radius, 0.0f));
    PickTerrainLevels(entry.layout, terrainDistances, view.pixelsPerUnitAtOne, kTerrainErrorPixels,
                      terrainLevels);
    std::vector<Visible> visible;
    for (size_t c = 0; c < chunks.size(); ++c) {
      const TerrainMeshChunk& chunk = chunks[c];
      if (!view.frustum.Touches(chunk.centre, chunk.radius)) {
        ++stats.culled;
        continue;
      }
      visible.push_back({c, terrainDistances[c], view.LightsFor(chunk.centre, chunk.radius)});
    }
    std::sort(visible.begin(), visible.end(),
              [](const Visible& a, const Visible& b) { return a.distance < b.distance; });
    if (!entry.eyeAbove) glDisable(GL_CULL_FACE);
    glBindVertexArray(entry.mesh.vao);
    auto draw = [&](const TerrainMeshRun& run) {
      glDrawRangeElements(GL_TRIANGLES, run.firstVertex, run.lastVertex, static_cast<GLsizei>(run.indexCount),
                          GL_UNSIGNED_INT, reinterpret_cast<const void*>(run.firstIndex * sizeof(uint32_t)));
      ++stats.drawCalls;
      stats.terrainTriangles += static_cast<int>(run.indexCount / 3);
    };
    for (const Visible& v : visible) {
      UseMeshProgram(kTerrain, v.lights);
      const TerrainMeshLevel& level = chunks[v.chunk].levels[static_cast<size_t>(terrainLevels[v.chunk])];
      draw(level.surface);
      // Skirts only where the neighbour's edge does not meet this one.
      const std::array<bool, kTerrainEdges> skirts = SkirtsToDraw(entry.layout, terrainLevels, v.chunk);
      for (int e = 0; e < kTerrainEdges; ++e)
        if (skirts[static_cast<size_t>(e)] && level.skirts[e].indexCount > 0) draw(level.skirts[e]);
    }
    glEnable(GL_CULL_FACE);
  }
}

// --- The UI pass ---------------------------------------------------------------------------------------

void Renderer::Impl::DrawUi(World& world, int width, int height, std::optional<UiPointer> pointer,
                            RenderStats& stats) {
  UiSystem& ui = world.GetSystem<UiSystem>();
  UiPainter painter(font);
  const std::vector<UiVertex> vertices = painter.Paint(ui, pointer);
  if (vertices.empty()) return;
  const CanvasViewport viewport = UiSystem::ViewportFor(Vec2(width, height));
  const float canvasWidth = Canvas::kReferenceWidth * viewport.scale;
  const float canvasHeight = Canvas::kReferenceHeight * viewport.scale;
  // The viewport's offset is from the window's top-left; GL counts from the bottom-left.
  glViewport(static_cast<GLint>(std::lround(viewport.offset.x)),
             static_cast<GLint>(std::lround(static_cast<float>(height) - viewport.offset.y - canvasHeight)),
             static_cast<GLsizei>(std::lround(canvasWidth)), static_cast<GLsizei>(std::lround(canvasHeight)));
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(uiProgram);
  glUniform2f(uiUniforms.canvasSize, Canvas::kReferenceWidth, Canvas::kReferenceHeight);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glUniform1i(uiUniforms.atlas, 0);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)), vertices.data(),
               GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices.size()));
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glViewport(0, 0, width, height);
  ++stats.drawCalls;
  stats.uiTriangles = static_cast<int>(vertices.size() / 3);
}

// --- Offscreen target and read-back --------------------------------------------------------------------

bool Renderer::BindOffscreen(int width, int height) {
  Impl& m = *impl_;
  if (!m.offscreenFbo) {
    glGenFramebuffers(1, &m.offscreenFbo);
    glGenRenderbuffers(1, &m.offscreenColor);
    glGenRenderbuffers(1, &m.offscreenDepth);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, m.offscreenFbo);
  if (width != m.offscreenWidth || height != m.offscreenHeight) {
    glBindRenderbuffer(GL_RENDERBUFFER, m.offscreenColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m.offscreenDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.offscreenColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.offscreenDepth);
    m.offscreenWidth = width;
    m.offscreenHeight = height;
  }
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void Renderer::BindWindow() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<unsigned char> Renderer::ReadPixels(int width, int height) const {
  std::vector<unsigned char> bottomUp(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  // GL counts rows from the bottom; images start at the top.
  std::vector<unsigned char> topDown(bottomUp.size());
  const size_t row = static_cast<size_t>(width) * 4;
  for (int y = 0; y < height; ++y)
    std::copy_n(bottomUp.begin() + static_cast<ptrdiff_t>((height - 1 - y) * row), row,
                topDown.begin() + static_cast<ptrdiff_t>(y * row));
  return topDown;
}

void Renderer::Finish() const {
  glFinish();
}

std::string Renderer::description() const {
  auto text = [](GLenum name) {
    const GLubyte* s = glGetString(name);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  return text(GL_RENDERER) + " (" + text(GL_VERSION) + ")";
}

}  // namespace wf
