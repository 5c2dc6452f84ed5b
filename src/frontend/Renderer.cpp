// Renderer sections: shaders | GL meshes | scene gathering (camera, lights, fog) | the 3D pass |
// terrain cache | the UI pass | offscreen target and read-back.
#include "frontend/Renderer.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "frontend/FontAtlas.h"
#include "frontend/Primitives.h"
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

const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProjection;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
out vec3 vWorldPosition;
out vec3 vNormal;
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorldPosition = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  gl_Position = uViewProjection * world;
}
)";

const char* kMeshFragment = R"(
in vec3 vWorldPosition;
in vec3 vNormal;
out vec4 fragColor;
uniform vec4 uColor;
uniform int uMode;  // 0 lit, 1 emissive, 2 terrain
uniform vec3 uCameraPosition;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyColor;
uniform vec3 uGroundColor;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uLightCount;
uniform vec4 uLightPosition[8];   // xyz, w range
uniform vec4 uLightColor[8];      // rgb * intensity, w: 0 point, 1 spot
uniform vec4 uLightDirection[8];  // xyz forward, w cos of the half cone
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 base = uColor.rgb;
  if (uMode == 2) {
    // Grass on the flats, earth and rock on slopes, a gentle large-scale variation against tiling.
    float wave = sin(vWorldPosition.x * 0.13) * sin(vWorldPosition.z * 0.11) * 0.5 + 0.5;
    vec3 grass = mix(vec3(0.30, 0.47, 0.19), vec3(0.42, 0.53, 0.24), wave);
    vec3 rock = vec3(0.45, 0.40, 0.34);
    base = mix(rock, grass, smoothstep(0.70, 0.90, n.y));
  }
  vec3 color = base;
  if (uMode != 1) {
    vec3 ambient = mix(uGroundColor, uSkyColor, n.y * 0.5 + 0.5) * 0.55;
    vec3 light = ambient + uSunColor * max(dot(n, uToSun), 0.0);
    for (int i = 0; i < 8; ++i) {
      if (i >= uLightCount) break;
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
    color = base * light;
  }
  float dist = length(vWorldPosition - uCameraPosition);
  float fog = 1.0 - exp(-(dist * uFogDensity) * (dist * uFogDensity));
  fragColor = vec4(mix(color, uFogColor, fog), uColor.a);
}
)";

const char* kSkyVertex = R"(
out vec2 vNdc;
void main() {
  // One triangle over the whole screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec2 vNdc;
out vec4 fragColor;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPosition;
uniform vec3 uZenithColor;
uniform vec3 uFogColor;
uniform vec3 uToSun;
uniform vec3 uSunColor;
void main() {
  vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 ray = normalize(far.xyz / far.w - uCameraPosition);
  float up = ray.y;
  vec3 color = mix(uFogColor, uZenithColor, pow(clamp(up, 0.0, 1.0), 0.45));
  // Below the horizon the haze thickens slightly, so the ground's far edge melts into it.
  color = mix(color, uFogColor * 0.92, clamp(-up * 4.0, 0.0, 1.0));
  float sun = max(dot(ray, uToSun), 0.0);
  color += uSunColor * (pow(sun, 900.0) * 1.2 + pow(sun, 12.0) * 0.12);
  fragColor = vec4(color, 1.0);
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
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                          reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    indexCount = static_cast<GLsizei>(indices.size());
  }
  void Upload(const MeshData& mesh) { Upload(mesh.positions, mesh.normals, mesh.indices); }
  void Draw() const {
    glBindVertexArray(vao);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
  }
  void Release() {
    if (!vao) return;
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteVertexArrays(1, &vao);
    vao = vbo = ibo = 0;
  }
};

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
  int mesh;  // index into Impl::meshes
  Mat4 model;
  Color color;
  bool emissive;
  float distance;  // to the camera, for sorting transparent draws
};

enum MeshIndex { kBox, kSphere, kCylinder, kCone, kPlane, kMeshCount };

void AddRendererDraws(const MeshRenderer& renderer, const Vec3& eye, std::vector<MeshDraw>& out) {
  const Mat4 objectToWorld = renderer.transform().localToWorldMatrix();
  const Vec3 size = renderer.size;
  auto push = [&](int mesh, const Vec3& centre, const Vec3& scale) {
    const Mat4 model = glm::scale(glm::translate(objectToWorld, centre), scale);
    const float distance = glm::length(Vec3(model[3]) - eye);
    out.push_back({mesh, model, renderer.color, renderer.emissive, distance});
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
}

struct TerrainEntry {
  GlMesh mesh;
  uint64_t transformVersion = 0;
  size_t signature = 0;
  bool seen = false;
};

size_t TerrainSignature(const TerrainCollider& terrain) {
  size_t h = std::hash<int>()(terrain.width) * 31 + std::hash<int>()(terrain.length);
  h = h * 31 + std::hash<float>()(terrain.cellSize);
  for (float v : terrain.heights)
    h = h * 1099511628211ull + std::hash<float>()(v);
  h = h * 31 + std::hash<float>()(terrain.center.x + terrain.center.y * 3 + terrain.center.z * 7);
  return h;
}

}  // namespace

struct Renderer::Impl {
  bool gles = false;
  GLuint meshProgram = 0, skyProgram = 0, uiProgram = 0;
  GLuint emptyVao = 0;
  GlMesh meshes[kMeshCount];
  std::unordered_map<const TerrainCollider*, TerrainEntry> terrains;
  FontAtlas font;
  GLuint atlasTexture = 0;
  GLuint uiVao = 0, uiVbo = 0;
  GLuint offscreenFbo = 0, offscreenColor = 0, offscreenDepth = 0;
  int offscreenWidth = 0, offscreenHeight = 0;
  std::vector<MeshDraw> draws;

  GLint Uniform(GLuint program, const char* name) const { return glGetUniformLocation(program, name); }

  void DrawScene(World& world, int width, int height, RenderStats& stats);
  void DrawUi(World& world, int width, int height, std::optional<UiPointer> pointer, RenderStats& stats);
  void DrawTerrains(World& world, RenderStats& stats);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}

Renderer::~Renderer() {
  if (!impl_->meshProgram) return;  // never initialised: no GL objects to free
  for (GlMesh& mesh : impl_->meshes)
    mesh.Release();
  for (auto& [terrain, entry] : impl_->terrains)
    entry.mesh.Release();
  glDeleteProgram(impl_->meshProgram);
  glDeleteProgram(impl_->skyProgram);
  glDeleteProgram(impl_->uiProgram);
  glDeleteVertexArrays(1, &impl_->emptyVao);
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
  m.meshProgram = Link(header, kMeshVertex, kMeshFragment, error);
  if (m.meshProgram) m.skyProgram = Link(header, kSkyVertex, kSkyFragment, error);
  if (m.skyProgram) m.uiProgram = Link(header, kUiVertex, kUiFragment, error);
  if (!m.uiProgram) return false;

  m.meshes[kBox].Upload(MakeBoxMesh());
  m.meshes[kSphere].Upload(MakeSphereMesh());
  m.meshes[kCylinder].Upload(MakeCylinderMesh());
  m.meshes[kCone].Upload(MakeConeMesh());
  m.meshes[kPlane].Upload(MakePlaneMesh());
  glGenVertexArrays(1, &m.emptyVao);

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

  glGenVertexArrays(1, &m.uiVao);
  glGenBuffers(1, &m.uiVbo);
  glBindVertexArray(m.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.uiVbo);
  static_assert(sizeof(UiVertex) == 8 * sizeof(float));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                        reinterpret_cast<const void*>(4 * sizeof(float)));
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
  if (width <= 0 || height <= 0 || !impl_->meshProgram) return stats;
  world.MakeCurrent();
  impl_->DrawScene(world, width, height, stats);
  impl_->DrawUi(world, width, height, pointer, stats);
  return stats;
}

// --- The 3D pass ---------------------------------------------------------------------------------------

void Renderer::Impl::DrawScene(World& world, int width, int height, RenderStats& stats) {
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
  const Vec3 zenith = sky * Vec3{0.72f, 0.82f, 0.97f};
  const Vec3 fogColor = glm::mix(sky, Vec3{0.93f, 0.94f, 0.95f}, 0.45f);
  const Vec3 groundBounce{0.36f, 0.34f, 0.28f};
  const float fogDensity = 1.6f / view.farClip;  // haze thickens to near-full at the far plane

  glViewport(0, 0, width, height);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glClearDepth(1.0);
  glClear(GL_DEPTH_BUFFER_BIT);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // The LH view mirrors the winding: faces that wind counter-clockwise seen from outside appear
  // clockwise on the screen.
  glEnable(GL_CULL_FACE);
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);

  glUseProgram(meshProgram);
  glUniformMatrix4fv(Uniform(meshProgram, "uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
  glUniform3fv(Uniform(meshProgram, "uCameraPosition"), 1, glm::value_ptr(view.position));
  glUniform3fv(Uniform(meshProgram, "uToSun"), 1, glm::value_ptr(toSun));
  glUniform3fv(Uniform(meshProgram, "uSunColor"), 1, glm::value_ptr(sunColor));
  glUniform3fv(Uniform(meshProgram, "uSkyColor"), 1, glm::value_ptr(sky));
  glUniform3fv(Uniform(meshProgram, "uGroundColor"), 1, glm::value_ptr(groundBounce));
  glUniform3fv(Uniform(meshProgram, "uFogColor"), 1, glm::value_ptr(fogColor));
  glUniform1f(Uniform(meshProgram, "uFogDensity"), fogDensity);
  Vec4 lightPosition[kMaxLights], lightColor[kMaxLights], lightDirection[kMaxLights];
  for (size_t i = 0; i < locals.size(); ++i) {
    const Light& l = *locals[i];
    lightPosition[i] = Vec4(l.transform().position(), l.range);
    lightColor[i] = Vec4(Rgb(l.color) * l.intensity, l.type == LightType::Spot ? 1.0f : 0.0f);
    lightDirection[i] = Vec4(l.transform().Forward(), std::cos(glm::radians(l.spotAngle * 0.5f)));
  }
  glUniform1i(Uniform(meshProgram, "uLightCount"), static_cast<GLint>(locals.size()));
  if (!locals.empty()) {
    const GLsizei n = static_cast<GLsizei>(locals.size());
    glUniform4fv(Uniform(meshProgram, "uLightPosition"), n, glm::value_ptr(lightPosition[0]));
    glUniform4fv(Uniform(meshProgram, "uLightColor"), n, glm::value_ptr(lightColor[0]));
    glUniform4fv(Uniform(meshProgram, "uLightDirection"), n, glm::value_ptr(lightDirection[0]));
  }

  draws.clear();
  for (MeshRenderer* renderer : world.FindObjectsOfType<MeshRenderer>()) {
    if (!renderer->isActiveAndEnabled() || renderer->color.a <= 0) continue;
    AddRendererDraws(*renderer, view.position, draws);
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
      draws.push_back({kBox, model, color, true, glm::length(centre - view.position)});
    }
    for (const WeaponFx::Impact& i : fx->impacts()) {
      const Mat4 model = glm::scale(glm::translate(Mat4(1), i.point + i.normal * 0.01f), Vec3{0.08f});
      draws.push_back({kSphere, model, Color{1, 0.85f, 0.6f, 1}, true, glm::length(i.point - view.position)});
    }
  }

  auto issue = [&](const MeshDraw& d) {
    glUniformMatrix4fv(Uniform(meshProgram, "uModel"), 1, GL_FALSE, glm::value_ptr(d.model));
    const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(d.model));
    glUniformMatrix3fv(Uniform(meshProgram, "uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(normalMatrix));
    glUniform4f(Uniform(meshProgram, "uColor"), d.color.r, d.color.g, d.color.b, d.color.a);
    glUniform1i(Uniform(meshProgram, "uMode"), d.emissive ? 1 : 0);
    meshes[d.mesh].Draw();
    ++stats.drawCalls;
  };
  // Opaque first (front to back saves shading), then see-through ones back to front over them.
  std::sort(draws.begin(), draws.end(), [](const MeshDraw& a, const MeshDraw& b) {
    const bool aOpaque = a.color.a >= 1, bOpaque = b.color.a >= 1;
    if (aOpaque != bOpaque) return aOpaque;
    return aOpaque ? a.distance < b.distance : a.distance > b.distance;
  });
  size_t i = 0;
  for (; i < draws.size() && draws[i].color.a >= 1; ++i)
    issue(draws[i]);
  DrawTerrains(world, stats);
  // The sky last among the opaque things: it shades only the pixels nothing covered (it sits at the
  // far plane and passes where the depth is still clear), which on a software GL saves most of it.
  glDisable(GL_CULL_FACE);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glUseProgram(skyProgram);
  glUniformMatrix4fv(Uniform(skyProgram, "uInverseViewProjection"), 1, GL_FALSE,
                     glm::value_ptr(glm::inverse(viewProjection)));
  glUniform3fv(Uniform(skyProgram, "uCameraPosition"), 1, glm::value_ptr(view.position));
  glUniform3fv(Uniform(skyProgram, "uZenithColor"), 1, glm::value_ptr(zenith));
  glUniform3fv(Uniform(skyProgram, "uFogColor"), 1, glm::value_ptr(fogColor));
  glUniform3fv(Uniform(skyProgram, "uToSun"), 1, glm::value_ptr(toSun));
  glUniform3fv(Uniform(skyProgram, "uSunColor"), 1, glm::value_ptr(sunColor));
  glBindVertexArray(emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
  glDepthMask(GL_TRUE);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glUseProgram(meshProgram);
  if (i < draws.size()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (; i < draws.size(); ++i)
      issue(draws[i]);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
}

// --- Terrain cache -------------------------------------------------------------------------------------

void Renderer::Impl::DrawTerrains(World& world, RenderStats& stats) {
  for (auto& [terrain, entry] : terrains)
    entry.seen = false;
  for (TerrainCollider* terrain : world.FindObjectsOfType<TerrainCollider>()) {
    if (!terrain->isActiveAndEnabled()) continue;
    TerrainEntry& entry = terrains[terrain];
    entry.seen = true;
    const uint64_t version = terrain->transform().version();
    const size_t signature = TerrainSignature(*terrain);
    if (!entry.mesh.vao || entry.transformVersion != version || entry.signature != signature) {
      std::vector<Vec3> positions;
      std::vector<int> triangles;
      terrain->AppendWorldTriangles(positions, triangles);
      std::vector<uint32_t> indices(triangles.begin(), triangles.end());
      entry.mesh.Upload(positions, SmoothNormals(positions, indices), indices);
      entry.transformVersion = version;
      entry.signature = signature;
    }
    glUniformMatrix4fv(Uniform(meshProgram, "uModel"), 1, GL_FALSE, glm::value_ptr(Mat4(1)));
    const glm::mat3 identity(1);
    glUniformMatrix3fv(Uniform(meshProgram, "uNormalMatrix"), 1, GL_FALSE, glm::value_ptr(identity));
    glUniform4f(Uniform(meshProgram, "uColor"), 1, 1, 1, 1);
    glUniform1i(Uniform(meshProgram, "uMode"), 2);
    // Height fields are open surfaces: draw both sides so a view from below is not a hole.
    glDisable(GL_CULL_FACE);
    entry.mesh.Draw();
    glEnable(GL_CULL_FACE);
    ++stats.drawCalls;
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
  glUniform2f(Uniform(uiProgram, "uCanvasSize"), Canvas::kReferenceWidth, Canvas::kReferenceHeight);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glUniform1i(Uniform(uiProgram, "uAtlas"), 0);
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
