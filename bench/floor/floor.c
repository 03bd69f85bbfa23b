/* The GL floor of the sprite benchmark: what drawing N moving sprites costs
 * with nothing between the program and OpenGL ES 2. The positions are
 * stepped on the CPU, written into one vertex array, uploaded with one
 * glBufferData and drawn with one glDrawElements per frame, on a headless
 * EGL surface or, with --window, in an SDL window presented every frame.
 * Same vertex layout as the engine's quads (24 bytes). */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <SDL.h>
#include <stddef.h>
#include <time.h>

#include "bench/common/bunnies.h"

/* Runs the shared bounce physics and turns each sprite into four of these vertices, which a fixed
   index buffer joins into two triangles. main first makes a GL context current, in a window or on
   a pbuffer, since every later GL call needs one. It then sets all GL state once, before the loop:
   program, texture, buffers, attribute pointers and blending stay bound throughout. Each frame
   steps the field, refills the vertex array, uploads it and draws. The clock starts after the
   warm-up frames and stops after glFinish. */
typedef struct {
    float x, y, z;
    unsigned char r, g, b, a;
    float u, v;
} Vertex;

/* The monotonic clock is not moved by changes to the wall time; its zero point is arbitrary, so a
   result means something only as a difference between two calls. */
static double now_seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Returns nonzero with an ES 2 context current on a pbuffer, 0 if a step fails. The surfaceless
   platform is tried first because it needs no display server; without it the default display is
   used. */
static int open_context(void) {
    EGLDisplay display = EGL_NO_DISPLAY;
    /* Without a display this asks for the client extensions, and gives NULL where EGL cannot
       answer that, hence the test before strstr. */
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (extensions != NULL && strstr(extensions, "EGL_MESA_platform_surfaceless") != NULL) {
        display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, (void*)EGL_DEFAULT_DISPLAY, NULL);
    }
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, NULL, NULL)) return 0;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return 0;
    /* The sizes are minimums, and the pbuffer bit is needed for the surface created below. */
    const EGLint config_attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                        EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
    EGLConfig config;
    EGLint found = 0;
    if (!eglChooseConfig(display, config_attributes, &config, 1, &found) || found == 0) return 0;
    const EGLint surface_attributes[] = {EGL_WIDTH, BENCH_WIDTH, EGL_HEIGHT, BENCH_HEIGHT, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes);
    /* Without this attribute EGL would make an ES 1 context, which has no shaders. */
    const EGLint context_attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes);
    return surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
           eglMakeCurrent(display, surface, surface, context);
}

/* A window with an ES 2 context and the engine's buffers (RGBA8, 24-bit
 * depth, 8-bit stencil), through SDL's default GL loader as the engine's
 * window. Stays open to the process's end. */
static SDL_Window* open_window(void) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return NULL;
    /* SDL reads these attributes when the window and context are created, so they have to be set
       before both. */
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, BENCH_WIDTH,
                                          BENCH_HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    /* Creating the context also makes it current on this thread, so main can call GL as soon as
       this returns. */
    if (window == NULL || SDL_GL_CreateContext(window) == NULL) return NULL;
    /* With interval 0 a swap does not wait for the display's refresh, which would otherwise cap
       the measured rate. */
    SDL_GL_SetSwapInterval(0);
    return window;
}

/* The compile status is not read here: a shader that failed to compile makes the link fail, and
   build_program reports that as 0. */
static GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, NULL);
    glCompileShader(shader);
    return shader;
}

static GLuint build_program(void) {
    const char* vertex =
        "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
        "uniform mat4 u_MVP; varying lowp vec4 v_color; varying mediump vec2 v_texCoord;\n"
        "void main() { gl_Position = u_MVP * a_position; v_color = a_color; v_texCoord = a_texCoord; }\n";
    const char* fragment =
        "precision lowp float; varying vec4 v_color; varying mediump vec2 v_texCoord;\n"
        "uniform sampler2D u_texture;\n"
        "void main() { gl_FragColor = v_color * texture2D(u_texture, v_texCoord); }\n";
    GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, fragment));
    /* Locations take effect at the next link, so they are bound before it. The numbers 0, 1 and 2
       are the ones main passes to glVertexAttribPointer. */
    glBindAttribLocation(program, 0, "a_position");
    glBindAttribLocation(program, 1, "a_color");
    glBindAttribLocation(program, 2, "a_texCoord");
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked ? program : 0;
}

/* Writes four vertices per sprite, so `out` must have room for 4 * count. Sprite 2 fills entries 8
   to 11, the same numbers its indices name. */
static void fill_vertices(const BunnyField* field, float width, float height, Vertex* out) {
    for (int i = 0; i < field->count; ++i) {
        const float x = field->bunnies[i].x;
        const float y = field->bunnies[i].y;
        Vertex* q = out + 4 * i;
        /* top-left, bottom-left, top-right, bottom-right */
        q[0].x = x;         q[0].y = y;          q[0].u = 0.0f; q[0].v = 0.0f;
        /* y grows downwards, so y + height is the bottom edge; it takes v = 1 because the
           texture's first uploaded row is the top one. */
        q[1].x = x;         q[1].y = y + height; q[1].u = 0.0f; q[1].v = 1.0f;
        q[2].x = x + width; q[2].y = y;          q[2].u = 1.0f; q[2].v = 0.0f;
        q[3].x = x + width; q[3].y = y + height; q[3].u = 1.0f; q[3].v = 1.0f;
        for (int k = 0; k < 4; ++k) {
            q[k].z = 0.0f;
            /* Opaque white leaves the texture's colour as it is when the shader multiplies the
               two. */
            q[k].r = q[k].g = q[k].b = q[k].a = 255;
        }
    }
}

/* Exits with 2 for bad arguments and 1 when any part of the setup fails. */
int main(int argc, char** argv) {
    BenchArgs args;
    if (!bench_parse_args(argc, argv, 0, &args)) return 2;
    SDL_Window* window = NULL;
    if (args.window) {
        window = open_window();
        if (window == NULL) {
            fprintf(stderr, "floor: no window: %s\n", SDL_GetError());
            return 1;
        }
    } else if (!open_context()) {
        fprintf(stderr, "floor: no headless GL context\n");
        return 1;
    }
    /* ES 2 by itself draws with indices of at most 16 bits, which reach 65536 vertices, or 16384
       sprites. The 32-bit indices used below need this extension. */
    if (strstr((const char*)glGetString(GL_EXTENSIONS), "GL_OES_element_index_uint") == NULL) {
        fprintf(stderr, "floor: needs GL_OES_element_index_uint\n");
        return 1;
    }
    bench_report_renderer((const char*)glGetString(GL_RENDERER));
    GLuint program = build_program();
    if (program == 0) {
        fprintf(stderr, "floor: shaders did not link\n");
        return 1;
    }
    const float width = args.small ? 8.0f : BUNNY_WIDTH;
    const float height = args.small ? 8.0f : BUNNY_HEIGHT;
    BunnyField field;
    /* The drawn size sets the bounce limits: at full size the left edge stops at 640 - 26 = 614,
       at small size at 640 - 8 = 632. */
    if (!bunny_field_init(&field, args.count, width, height)) return 1;

    unsigned char pixels[BUNNY_WIDTH * BUNNY_HEIGHT * 4];
    bunny_texture(pixels);
    GLuint texture;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    /* 26 x 37 is not a power of two, and ES 2 samples such a texture only with clamped edges and a
       filter without mipmaps; otherwise it reads as black. */
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, BUNNY_WIDTH, BUNNY_HEIGHT, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

    /* Indices are built once: only the vertices change from frame to frame. */
    const size_t quads = (size_t)args.count;
    GLuint* indices = malloc(quads * 6 * sizeof(GLuint));
    Vertex* vertices = malloc(quads * 4 * sizeof(Vertex));
    if (indices == NULL || vertices == NULL) return 1;
    for (size_t i = 0; i < quads; ++i) {
        const GLuint base = (GLuint)(i * 4);
        GLuint* out = indices + i * 6;
        /* Two triangles share the diagonal between corners 1 and 2. The second sprite has base 4
           and gets 4, 5, 6 and 7, 6, 5. */
        out[0] = base; out[1] = base + 1; out[2] = base + 2;
        out[3] = base + 3; out[4] = base + 2; out[5] = base + 1;
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(quads * 6 * sizeof(GLuint)), indices, GL_STATIC_DRAW);
    /* The attribute pointers below record the buffer bound at the time of the call, so this comes
       first. It also stays bound for the upload in each frame. */
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)offsetof(Vertex, x));
    /* Normalised, so a byte of 255 reaches the shader as 1.0. */
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), (const void*)offsetof(Vertex, r));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void*)offsetof(Vertex, u));

    glUseProgram(program);
    /* Pixels, y down, to clip space; column-major. */
    const GLfloat mvp[16] = {2.0f / BENCH_WIDTH, 0, 0, 0, 0, -2.0f / BENCH_HEIGHT, 0, 0,
                             0, 0, 1, 0, -1, 1, 0, 1};
    glUniformMatrix4fv(glGetUniformLocation(program, "u_MVP"), 1, GL_FALSE, mvp);
    glUniform1i(glGetUniformLocation(program, "u_texture"), 0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, BENCH_WIDTH, BENCH_HEIGHT);
    glClearColor(0, 0, 0, 1);

    double start = 0.0;
    for (int frame = 0; frame < args.warmup + args.frames; ++frame) {
        /* With 10 warm-up and 100 timed frames the loop runs 110 times and the clock starts at
           index 10. The parser demands at least one timed frame, so the start is always set. */
        if (frame == args.warmup) start = now_seconds();
        if (window != NULL) {
            SDL_Event event;
            /* Events are taken off the queue and dropped; a request to close the window does not
               end the run. */
            while (SDL_PollEvent(&event)) {
            }
        }
        bunny_field_step(&field);
        fill_vertices(&field, width, height, vertices);
        /* What the engine clears in a frame of sprites: the colour alone
           (it clears depth and stencil only after a depth-tested draw). */
        glClear(GL_COLOR_BUFFER_BIT);
        /* Replaces the buffer's whole store, so the driver need not wait for an earlier frame
           still reading the old one. */
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(quads * 4 * sizeof(Vertex)), vertices, GL_DYNAMIC_DRAW);
        glDrawElements(GL_TRIANGLES, (GLsizei)(quads * 6), GL_UNSIGNED_INT, 0);
        if (window != NULL) {
            SDL_GL_SwapWindow(window);
        } else {
            /* Handed to the rasteriser, as the engine's headless frames are;
               the timing waits for the last frames once, at the end. */
            glFlush();
        }
    }
    /* Waits until all submitted drawing is done; without it the time would leave out frames still
       queued. */
    glFinish();
    bench_report(now_seconds() - start, args.frames, 1);
    free(indices);
    free(vertices);
    free(field.bunnies);
    return 0;
}
