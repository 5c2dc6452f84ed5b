// The renderer's GLSL programs: their sources, written in the common subset of GLSL 330 core and GLSL
// ES 300 (the version line is prepended), and compiling and linking them. Included only by the front
// end's .cpp files (it brings in the GL).
#pragma once

#include <string>

#include "frontend/detail/Gl.h"

namespace wf {

// The kinds of mesh program (see the mesh shader's MESH_KIND).
enum MeshKind { kInstanced, kInWorld, kTerrain, kMeshKinds };

// The mesh shader, built with MESH_KIND and LIGHT_COUNT (0..kMaxLights) defined in front of it.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The sky's gradient, from SkyGrid's corner colours.
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
// The sun's disc over the sky.
extern const char* const kSunVertex;
extern const char* const kSunFragment;
// The UI canvas, built with UI_TEXTURED defined 1 (texts, from the font atlas) or 0 (flat shapes).
extern const char* const kUiVertex;
extern const char* const kUiFragment;

// A program from the two sources with `header` in front of each; 0 with `error` set when the GL
// refuses it.
GLuint LinkProgram(const std::string& header, const char* vertex, const char* fragment, std::string& error);

}  // namespace wf
