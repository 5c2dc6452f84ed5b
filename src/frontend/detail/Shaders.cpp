#include "frontend/detail/Shaders.h"

namespace wf {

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
const char* const kMeshVertex = R"(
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

const char* const kMeshFragment = R"(
in vec3 vColor;
flat in float vAlpha;
out vec4 fragColor;
// A flat layer the UI lays over the whole frame (a hit's red flash), folded in: what it leaves of the
// colour and what it adds. Blending is linear, so this gives the layer's own result; the colour is
// clamped first, as the framebuffer would have clamped it under the layer.
uniform float uTintScale;
uniform vec3 uTint;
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
  fragColor = vec4(min(color, vec3(1.0)) * uTintScale + uTint, vAlpha);
}
)";

// The sky's colours come from SkyGrid per corner; the GL only interpolates them.
const char* const kSkyVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec3 aColor;
out vec3 vColor;
void main() {
  vColor = aColor;
  gl_Position = vec4(aPosition, 1.0, 1.0);  // on the far plane
}
)";

const char* const kSkyFragment = R"(
in vec3 vColor;
out vec4 fragColor;
uniform float uTintScale;  // as the mesh shader's
uniform vec3 uTint;
void main() {
  fragColor = vec4(min(vColor, vec3(1.0)) * uTintScale + uTint, 1.0);
}
)";

// The sun's disc, added over the sky inside its quad. The view ray is worked out per corner: points of
// the far plane are an affine function of the screen position, so the interpolated ray is exact.
const char* const kSunVertex = R"(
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

const char* const kSunFragment = R"(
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

// The UI canvas in runs of one kind (UI_TEXTURED): texts read their coverage from the font atlas,
// flat shapes are their colour alone. A full-screen flash is a flat shape, and on a software GL the
// texture read would be most of its cost.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uCanvasSize;
#if UI_TEXTURED
out vec2 vUv;
#endif
out vec4 vColor;
void main() {
#if UI_TEXTURED
  vUv = aUv;
#endif
  vColor = aColor;
  gl_Position = vec4(aPosition / uCanvasSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const kUiFragment = R"(
#if UI_TEXTURED
in vec2 vUv;
uniform sampler2D uAtlas;
#endif
in vec4 vColor;
out vec4 fragColor;
void main() {
#if UI_TEXTURED
  fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
#else
  fragColor = vColor;
#endif
}
)";

namespace {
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

}  // namespace

GLuint LinkProgram(const std::string& header, const char* vertex, const char* fragment, std::string& error) {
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

}  // namespace wf
