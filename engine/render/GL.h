#pragma once

// The GL entry points the engine draws with: OpenGL ES 2 and its extensions.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
