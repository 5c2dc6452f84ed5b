// Renderer sections: the 3D pass | the outlines of small shapes | the sky | the terrains | the UI pass
// | offscreen target and read-back. What is drawn is the DrawList's (view, culling, levels of detail,
// batching); the programs are in detail/Shaders, the GL meshes in detail/GlMesh, the terrains' meshes in
// detail/TerrainCache.
#include "frontend/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include <glm/gtc/type_ptr.hpp>

#include "frontend/AdOverlay.h"
#include "frontend/CreaturePoser.h"
#include "frontend/DrawList.h"
#include "frontend/FontAtlas.h"
#include "frontend/Primitives.h"
#include "frontend/SkyGrid.h"
#include "frontend/TerrainMesh.h"
#include "frontend/detail/Gl.h"
#include "frontend/detail/GlMesh.h"
#include "frontend/detail/Shaders.h"
#include "frontend/detail/TerrainCache.h"
#include "platform/ads/AdSdk.h"
#include "platform/core/SceneObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Light.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace wf {

namespace {

// A vertex of the outlines' shared mesh: already in the world, with its shape's colour and look.
struct OutlineVertex {
  Vec3 position;
  Vec3 normal;
  Vec4 color;
  float mode;  // 0 lit, 1 emissive
};
static_assert(sizeof(OutlineVertex) == 11 * sizeof(float));

// What full-screen flat layers of the UI (a hit's red flash) do to everything painted before them:
// colour * scale + add. Blending a flat colour of alpha a is linear, c -> (1 - a) c + a rgb, so the
// layers can tint what lies under them as it is drawn instead of being blended over every pixel, the
// costliest thing a software GL draws.
struct Tint {
  float scale = 1;
  Vec3 add{0};

  Vec3 Apply(const Vec3& c) const { return c * scale + add; }
  // This tint after `under`.
  Tint After(const Tint& under) const { return {scale * under.scale, add + scale * under.add}; }
};

// The flat layer over the whole canvas that the six vertices from `at` paint, if they do: two
// triangles of one colour, all corners on the atlas's white patch, together exactly the canvas.
std::optional<Tint> CanvasLayer(const std::vector<UiVertex>& vertices, size_t at, const Vec2& white) {
  if (at + 6 > vertices.size()) return std::nullopt;
  Vec2 lo(1e9f), hi(-1e9f);
  float area = 0;
  for (size_t v = at; v < at + 6; ++v) {
    if (vertices[v].uv != white || vertices[v].color != vertices[at].color) return std::nullopt;
    lo = glm::min(lo, vertices[v].position);
    hi = glm::max(hi, vertices[v].position);
  }
  for (size_t v = at; v < at + 6; v += 3) {
    const Vec2 a = vertices[v + 1].position - vertices[v].position,
               b = vertices[v + 2].position - vertices[v].position;
    area += std::abs(a.x * b.y - a.y * b.x) * 0.5f;
  }
  const Vec2 canvas{Canvas::kReferenceWidth, Canvas::kReferenceHeight};
  constexpr float kTolerance = 0.01f;  // canvas pixels
  if (glm::any(glm::greaterThan(glm::abs(lo), Vec2(kTolerance))) ||
      glm::any(glm::greaterThan(glm::abs(hi - canvas), Vec2(kTolerance))) ||
      std::abs(area - canvas.x * canvas.y) > 1)
    return std::nullopt;
  const Color& c = vertices[at].color;
  return Tint{1 - c.a, Vec3{c.r, c.g, c.b} * c.a};
}

// The largest error a coarser level of a terrain chunk may show, in pixels: on these smooth fields that
// is about where the switch between levels stops being visible. At 3 rather than 2 the Hard wave's
// view draws 5% fewer terrain triangles and a handful of its pixels change; at 4 thousands do.
constexpr float kTerrainErrorPixels = 3.0f;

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
          groundColor = -1, fogColor = -1, fogDensity = -1, tintScale = -1, tint = -1, lightPosition = -1,
          lightColor = -1, lightDirection = -1;
    uint64_t frame = 0;  // the frame its uniforms were last set for
  };
  MeshProgram meshPrograms[kMeshKinds][kMaxLights + 1];
  GLuint skyProgram = 0, sunProgram = 0, uiProgram = 0, uiFlatProgram = 0;
  struct {
    GLint inverseViewProjection, cameraPosition, toSun, sunColor;
  } sunUniforms{};
  struct {
    GLint tintScale, tint;
  } skyUniforms{};
  GLuint skyVao = 0, skyVbo = 0, skyIbo = 0, sunVao = 0, sunVbo = 0;
  SkyGrid skyGrid;
  float skyHiddenBelow = -1;  // see BuildSkyGrid; set from the terrain cache
  struct {
    GLint canvasSize, atlas, flatCanvasSize;
  } uiUniforms{};
  // This frame's UI triangles in runs of one kind, in painting order: whether flat, and the vertex
  // count.
  std::vector<std::pair<bool, size_t>> uiRuns;
  GlMesh meshes[kMeshCount];  // the outline levels stay empty: DrawOutlines writes those out
  GLuint instanceVbo = 0;
  // The small shapes' outlines (see MeshIndex): their shapes, and this frame's mesh of all of them.
  MeshData sphereOutline, cylinderOutline, coneOutline;
  MeshData outlines;
  std::vector<OutlineVertex> outlineVertices;
  GLuint outlineVao = 0, outlineVbo = 0, outlineIbo = 0;
  TerrainCache terrains;
  std::vector<float> terrainDistances;  // per chunk of the terrain being drawn
  std::vector<int> terrainLevels;
  FontAtlas font;
  GLuint atlasTexture = 0;
  GLuint uiVao = 0, uiVbo = 0;
  GLuint offscreenFbo = 0, offscreenColor = 0, offscreenDepth = 0;
  int offscreenWidth = 0, offscreenHeight = 0;
  CreaturePoser poser;
  DrawList drawList;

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
  // This frame's UI, painted before the scene is drawn: its full-screen flat layers are taken out and
  // folded into `tint`, which the scene and the UI under them are drawn with.
  std::vector<UiVertex> uiVertices;
  Tint tint;

  bool MakeMeshProgram(MeshKind kind, int lights, std::string& error);
  // Binds the program of this kind for this many local lights (falls back to none when it cannot be
  // made).
  void UseMeshProgram(MeshKind kind, int lights);
  void LookUpUniforms();
  void DrawScene(World& world, int width, int height, RenderStats& stats);
  // Paints the UI into `uiVertices` and folds its full-screen flat layers into `tint`.
  void PaintUi(World& world, int width, int height, std::optional<UiPointer> pointer);
  void DrawUi(int width, int height, RenderStats& stats);
  void DrawTerrains(const DrawView& view, RenderStats& stats);
  void DrawSky(const SkyLook& look, const Mat4& viewProjection, const Vec3& eye, RenderStats& stats);
  // Draws the opaque outlines in [begin, end), sorted by lights and then distance, in one mesh.
  void DrawOutlines(std::vector<MeshDraw>::const_iterator begin, std::vector<MeshDraw>::const_iterator end,
                    RenderStats& stats);
};

bool Renderer::Impl::MakeMeshProgram(MeshKind kind, int lights, std::string& error) {
  MeshProgram& m = meshPrograms[kind][lights];
  m.tried = true;
  m.program = LinkProgram(shaderHeader + "#define MESH_KIND " + std::to_string(kind) +
                              "\n#define LIGHT_COUNT " + std::to_string(lights) + "\n",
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
  m.tintScale = at("uTintScale");
  m.tint = at("uTint");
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
  glUniform1f(m->tintScale, tint.scale);
  glUniform3fv(m->tint, 1, glm::value_ptr(tint.add));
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
  uiUniforms = {at(uiProgram, "uCanvasSize"), at(uiProgram, "uAtlas"), at(uiFlatProgram, "uCanvasSize")};
  skyUniforms = {at(skyProgram, "uTintScale"), at(skyProgram, "uTint")};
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
  impl_->terrains.Release();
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
  glDeleteProgram(impl_->uiFlatProgram);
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
    m.skyProgram = LinkProgram(header, kSkyVertex, kSkyFragment, error);
  if (m.skyProgram) m.sunProgram = LinkProgram(header, kSunVertex, kSunFragment, error);
  if (m.sunProgram)
    m.uiProgram = LinkProgram(header + "#define UI_TEXTURED 1\n", kUiVertex, kUiFragment, error);
  if (m.uiProgram)
    m.uiFlatProgram = LinkProgram(header + "#define UI_TEXTURED 0\n", kUiVertex, kUiFragment, error);
  if (!m.uiFlatProgram) return false;

  m.LookUpUniforms();

  m.meshes[kBox].Upload(MakeBoxMesh());
  m.meshes[kSphere].Upload(MakeSphereMesh());
  m.meshes[kSphereFine].Upload(MakeSphereMesh(16, 8));
  m.meshes[kSphereMedium].Upload(MakeSphereMesh(12, 6));
  m.meshes[kSphereCoarse].Upload(MakeSphereMesh(8, 4));
  m.meshes[kSphereLow].Upload(MakeSphereMesh(6, 4));
  m.sphereOutline = MakeSilhouetteMesh(6);
  m.meshes[kCylinder].Upload(MakeCylinderMesh());
  m.meshes[kCylinderFine].Upload(MakeCylinderMesh(16));
  m.meshes[kCylinderMedium].Upload(MakeCylinderMesh(12));
  m.meshes[kCylinderCoarse].Upload(MakeCylinderMesh(8));
  m.meshes[kCylinderLow].Upload(MakeCylinderMesh(6));
  m.cylinderOutline = MakeSilhouetteMesh(4);
  m.meshes[kCone].Upload(MakeConeMesh());
  m.meshes[kConeFine].Upload(MakeConeMesh(16));
  m.meshes[kConeMedium].Upload(MakeConeMesh(12));
  m.meshes[kConeCoarse].Upload(MakeConeMesh(8));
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
  impl_->PaintUi(world, width, height, pointer);
  impl_->DrawScene(world, width, height, stats);
  impl_->DrawUi(width, height, stats);
  return stats;
}

// --- The 3D pass ---------------------------------------------------------------------------------------

constexpr size_t kEarlyBatches = 4;  // opaque batches handed to the GL before the rest

void Renderer::Impl::DrawScene(World& world, int width, int height, RenderStats& stats) {
  poser.Update(world);
  const View view = ViewOf(world);
  const Mat4 viewProjection = ViewProjectionOf(view, width, height);
  const SceneLights lights = GatherLights(world);
  const Vec3 toSun = lights.toSun;
  const Vec3 sunColor = lights.sunColor;
  const std::vector<Light*>& locals = lights.locals;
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
  const Vec3 haze = tint.Apply(SkyHaze(skyLook));
  glClearColor(haze.r, haze.g, haze.b, 1);
  glClear(GL_DEPTH_BUFFER_BIT | GL_COLOR_BUFFER_BIT);
  skyHiddenBelow = terrains.Update(world, view.position);
  DrawSky(skyLook, viewProjection, view.position, stats);
  glFlush();

  const DrawView drawView = MakeDrawView(view, viewProjection, height, locals);
  drawList.Build(world, poser, drawView);
  stats.culled += drawList.culled;
  stats.meshes += drawList.meshes;
  stats.instances = static_cast<int>(drawList.draws.size());
  const std::vector<Instance>& instances = drawList.instances;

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
  auto issue = [&](const DrawBatch& batch) {
    UseMeshProgram(kInstanced, batch.lights);
    meshes[batch.mesh].DrawInstances(batch.first, batch.count);
    ++stats.drawCalls;
  };
  // A software GL shades pixels on worker threads only once it is handed the draws so far: after the
  // sky, hand over the nearest few batches at once, then the rest of the objects, then the terrain, so
  // the workers shade while this thread still transforms vertices. On a GPU a flush costs next to
  // nothing.
  const std::vector<DrawBatch>& opaqueBatches = drawList.opaqueBatches;
  for (size_t b = 0; b < opaqueBatches.size(); ++b) {
    issue(opaqueBatches[b]);
    if (b + 1 == kEarlyBatches) glFlush();
  }
  DrawOutlines(drawList.draws.begin() + static_cast<std::ptrdiff_t>(drawList.outlinesBegin),
               drawList.draws.begin() + static_cast<std::ptrdiff_t>(drawList.outlinesEnd), stats);
  glFlush();
  DrawTerrains(drawView, stats);
  glFlush();
  if (!drawList.transparentBatches.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (const DrawBatch& batch : drawList.transparentBatches)
      issue(batch);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  // The view model over the finished world: with the depth cleared nothing of the world can hide a
  // part of it, yet its own parts still hide each other.
  if (!drawList.viewModelBatches.empty()) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (const DrawBatch& batch : drawList.viewModelBatches)
      issue(batch);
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
                   BufferOffset(first * sizeof(uint32_t)));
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
  glUseProgram(skyProgram);
  glUniform1f(skyUniforms.tintScale, tint.scale);
  glUniform3fv(skyUniforms.tint, 1, glm::value_ptr(tint.add));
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
    // Added over the tinted sky: a layer over both leaves the same share of the disc.
    const Vec3 sunColor = look.sunColor * tint.scale;
    glUniform3fv(sunUniforms.sunColor, 1, glm::value_ptr(sunColor));
    glBindVertexArray(sunVao);
    glBindBuffer(GL_ARRAY_BUFFER, sunVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++stats.drawCalls;
    if (tint.scale < 1 || tint.add != Vec3(0)) {
      // Under a layer the disc saturates at the layer's tint of white, as it would have been clamped to
      // white before the layer: the smaller of the two, over the disc's quad.
      const SkyVertex white[4] = {
          {corners[0], Vec3(1)}, {corners[1], Vec3(1)}, {corners[2], Vec3(1)}, {corners[3], Vec3(1)}};
      glBlendEquation(GL_MIN);
      glUseProgram(skyProgram);
      glBindVertexArray(skyVao);
      glBindBuffer(GL_ARRAY_BUFFER, skyVbo);
      glBufferData(GL_ARRAY_BUFFER, sizeof white, white, GL_STREAM_DRAW);
      glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      glBlendEquation(GL_FUNC_ADD);
      ++stats.drawCalls;
    }
    glDisable(GL_BLEND);
  }
}

// --- The terrains --------------------------------------------------------------------------------------

void Renderer::Impl::DrawTerrains(const DrawView& view, RenderStats& stats) {
  for (TerrainEntry* live : terrains.live()) {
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
      if (!view.frustum.TouchesBox(chunk.centre, chunk.halfExtents)) {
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
                          GL_UNSIGNED_INT, BufferOffset(run.firstIndex * sizeof(uint32_t)));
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

void Renderer::Impl::PaintUi(World& world, int width, int height, std::optional<UiPointer> pointer) {
  UiSystem& ui = world.GetSystem<UiSystem>();
  UiPainter painter(font);
  uiVertices = painter.Paint(ui, pointer);
  // What the ad SDK shows lies over the game's UI.
  if (const AdSdk* ads = world.FindSystem<AdSdk>()) AdOverlay(painter).Paint(*ads, uiVertices);
  tint = Tint{};
  // Only where the canvas covers the whole frame is a layer over the canvas one over everything.
  const CanvasViewport viewport = UiSystem::ViewportFor(Vec2(width, height));
  const Vec2 canvasSize = Vec2(Canvas::kReferenceWidth, Canvas::kReferenceHeight) * viewport.scale;
  if (glm::length(viewport.offset) > 0.5f || std::abs(canvasSize.x - static_cast<float>(width)) > 0.5f ||
      std::abs(canvasSize.y - static_cast<float>(height)) > 0.5f)
    return;
  // Back to front: each layer tints what was painted before it, under the layers after it.
  const Vec2 white = font.whiteUv();
  std::vector<std::optional<Tint>> layers;  // by vertex: a layer's first vertex, or none
  std::vector<bool> inLayer(uiVertices.size(), false);
  for (size_t v = 0; v + 6 <= uiVertices.size(); v += 3)
    if (std::optional<Tint> found = CanvasLayer(uiVertices, v, white)) {
      layers.resize(uiVertices.size());
      layers[v] = found;
      std::fill_n(inLayer.begin() + static_cast<std::ptrdiff_t>(v), 6, true);
      v += 3;
    }
  if (layers.empty()) return;
  size_t kept = uiVertices.size();
  for (size_t v = uiVertices.size(); v-- > 0;) {
    if (layers[v]) tint = tint.After(*layers[v]);
    if (inLayer[v]) continue;
    UiVertex vertex = uiVertices[v];
    const Vec3 rgb = tint.Apply(Vec3{vertex.color.r, vertex.color.g, vertex.color.b});
    vertex.color = {rgb.r, rgb.g, rgb.b, vertex.color.a};
    uiVertices[--kept] = vertex;
  }
  uiVertices.erase(uiVertices.begin(), uiVertices.begin() + static_cast<std::ptrdiff_t>(kept));
}

void Renderer::Impl::DrawUi(int width, int height, RenderStats& stats) {
  const std::vector<UiVertex>& vertices = uiVertices;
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
  // A triangle is flat when all its corners sample the atlas's white patch: glyph quads never do.
  const Vec2 white = font.whiteUv();
  uiRuns.clear();
  for (size_t v = 0; v + 2 < vertices.size(); v += 3) {
    const bool flat = vertices[v].uv == white && vertices[v + 1].uv == white && vertices[v + 2].uv == white;
    if (uiRuns.empty() || uiRuns.back().first != flat) uiRuns.emplace_back(flat, 0);
    uiRuns.back().second += 3;
  }
  glUseProgram(uiFlatProgram);
  glUniform2f(uiUniforms.flatCanvasSize, Canvas::kReferenceWidth, Canvas::kReferenceHeight);
  glUseProgram(uiProgram);
  glUniform2f(uiUniforms.canvasSize, Canvas::kReferenceWidth, Canvas::kReferenceHeight);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTexture);
  glUniform1i(uiUniforms.atlas, 0);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)), vertices.data(),
               GL_STREAM_DRAW);
  size_t first = 0;
  for (const auto& [flat, count] : uiRuns) {
    glUseProgram(flat ? uiFlatProgram : uiProgram);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first), static_cast<GLsizei>(count));
    first += count;
    ++stats.drawCalls;
  }
  glBindVertexArray(0);
  glDisable(GL_BLEND);
  glViewport(0, 0, width, height);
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
