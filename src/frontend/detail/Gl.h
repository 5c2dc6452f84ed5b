// The GL entry points, through the glad loader generated at configure time (GL 3.3 core + GLES 3.0).
// Included only by the front end's .cpp files: no GL type appears in a front-end header.
#pragma once

#include <glad/gl.h>
