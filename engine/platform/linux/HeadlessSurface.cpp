// Off-screen GL surface on EGL. Prefers Mesa's surfaceless platform, which
// needs no window system at all, so the program and the tests run the same
// drawing code on machines without a display.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "engine/core/Log.h"
#include "engine/platform/linux/ExtensionList.h"
#include "engine/platform/linux/GLDriverPin.h"
#include "engine/platform/linux/GLSurface.h"
#include "engine/render/GL.h"

namespace engine::platform {

namespace {

// eglTerminate tears down every context on a display, and the platform
// display is one per process, so surfaces share it and the last one out
// terminates it. Main thread only.
EGLDisplay g_display = EGL_NO_DISPLAY;
int g_displayUsers = 0;

EGLDisplay acquireDisplay() {
    if (g_displayUsers == 0) {
        EGLDisplay display = EGL_NO_DISPLAY;
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (listsExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, reinterpret_cast<void*>(EGL_DEFAULT_DISPLAY),
                                            nullptr);
        }
        if (display == EGL_NO_DISPLAY) {
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        }
        EGLint major = 0;
        EGLint minor = 0;
        if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE) {
            engine::log("headless GL: no EGL display (error 0x%x)", static_cast<unsigned>(eglGetError()));
            return EGL_NO_DISPLAY;
        }
        g_display = display;
        keepGLDriverLoaded();
    }
    ++g_displayUsers;
    return g_display;
}

void releaseDisplay() {
    if (g_displayUsers > 0 && --g_displayUsers == 0) {
        eglTerminate(g_display);
        g_display = EGL_NO_DISPLAY;
    }
}

bool chooseConfig(EGLDisplay display, const EGLint* attributes, EGLConfig& config) {
    EGLint count = 0;
    return eglChooseConfig(display, attributes, &config, 1, &count) == EGL_TRUE && count > 0;
}

// A framebuffer object of the off-screen surfaces' formats, bound; its buffers
// belong to the context. Logs and returns false when incomplete.
bool makeFramebuffer(int width, int height, GLuint& framebuffer) {
    GLuint renderbuffers[2] = {0, 0};
    glGenRenderbuffers(2, renderbuffers);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[0]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers[1]);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8_OES, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        engine::log("headless GL: framebuffer incomplete (0x%x)", status);
        return false;
    }
    return true;
}

class HeadlessSurface final : public GLSurface {
public:
    HeadlessSurface(int width, int height) : _width(width), _height(height) {}

    ~HeadlessSurface() override {
        if (_display == EGL_NO_DISPLAY) return;
        // The context owns the framebuffer object and its buffers; destroying
        // it frees them without touching whichever context is current.
        if (_context != EGL_NO_CONTEXT) {
            if (eglGetCurrentContext() == _context) {
                eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            }
            eglDestroyContext(_display, _context);
        }
        if (_surface != EGL_NO_SURFACE) eglDestroySurface(_display, _surface);
        releaseDisplay();
    }

    bool open(HeadlessBacking backing) {
        _display = acquireDisplay();
        if (_display == EGL_NO_DISPLAY) return false;
        if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) return fail("no OpenGL ES API");

        if (backing == HeadlessBacking::AUTOMATIC && openPbuffer()) return true;
        return openFramebufferObject();
    }

    bool makeCurrent() override { return eglMakeCurrent(_display, _surface, _surface, _context) == EGL_TRUE; }

    // Nothing to show; waiting for the frame keeps frame timing honest.
    // Nothing is shown: the frame is handed to the rasteriser and the next
    // one is built while it draws. Reading pixels back waits for it.
    void present(const SurfaceBox& changed) override { glFlush(); }

    bool setFillsWholeFrame(bool whole) override {
        if (whole == _fillsWholeFrame) return true;
        if (!makeCurrent()) return false;
        if (!whole && _corner == 0 && !makeFramebuffer(kCornerSize, kCornerSize, _corner)) {
            glDeleteFramebuffers(1, &_corner);
            _corner = 0;
            glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
            return false;
        }
        _fillsWholeFrame = whole;
        glBindFramebuffer(GL_FRAMEBUFFER, getFramebuffer());
        return true;
    }
    bool fillsWholeFrame() const override { return _fillsWholeFrame; }
    // Presenting shows nothing and swaps nothing: the buffer is the picture.
    bool keepsLastPicture() override { return true; }

    int getPixelWidth() const override { return _width; }
    int getPixelHeight() const override { return _height; }
    float getContentScaleFactor() const override { return 1.0f; }
    bool isHeadless() const override { return true; }
    unsigned getFramebuffer() const override { return _fillsWholeFrame ? _framebuffer : _corner; }

private:
    bool fail(const char* what) {
        engine::log("headless GL: %s (EGL error 0x%x)", what, static_cast<unsigned>(eglGetError()));
        return false;
    }

    bool createContext(EGLConfig config) {
        const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, attributes);
        return _context != EGL_NO_CONTEXT;
    }

    bool openPbuffer() {
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_ES2_BIT,
                                           EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_ALPHA_SIZE,
                                           8,
                                           EGL_DEPTH_SIZE,
                                           24,
                                           EGL_STENCIL_SIZE,
                                           8,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        if (!chooseConfig(_display, configAttributes, config)) return false;
        EGLint maxWidth = 0;
        EGLint maxHeight = 0;
        eglGetConfigAttrib(_display, config, EGL_MAX_PBUFFER_WIDTH, &maxWidth);
        eglGetConfigAttrib(_display, config, EGL_MAX_PBUFFER_HEIGHT, &maxHeight);
        if (_width > maxWidth || _height > maxHeight) return false;
        const EGLint surfaceAttributes[] = {EGL_WIDTH, _width, EGL_HEIGHT, _height, EGL_NONE};
        _surface = eglCreatePbufferSurface(_display, config, surfaceAttributes);
        if (_surface == EGL_NO_SURFACE) return false;
        if (createContext(config) && makeCurrent()) return true;
        // Leave nothing behind for the framebuffer-object attempt.
        if (_context != EGL_NO_CONTEXT) eglDestroyContext(_display, _context);
        eglDestroySurface(_display, _surface);
        _context = EGL_NO_CONTEXT;
        _surface = EGL_NO_SURFACE;
        return false;
    }

    bool openFramebufferObject() {
        if (!listsExtension(eglQueryString(_display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
            return fail("neither a pbuffer nor a surfaceless context");
        }
        // Any ES 2 configuration will do: the framebuffer object carries the formats.
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        if (!chooseConfig(_display, configAttributes, config)) return fail("no ES 2 configuration");
        if (!createContext(config)) return fail("cannot create an ES 2 context");
        if (!makeCurrent()) return fail("cannot make the context current");

        GLint maxSize = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
        if (_width > maxSize || _height > maxSize) {
            engine::log("headless GL: %d x %d exceeds the largest buffer (%d)", _width, _height, maxSize);
            return false;
        }
        if (!makeFramebuffer(_width, _height, _framebuffer)) return false;
        // A context made current with a surface starts with the surface's
        // viewport; one without starts empty. Match the surface case.
        glViewport(0, 0, _width, _height);
        return true;
    }

    // What ordinary frames fill when the whole frame is not wanted: the
    // rasteriser clips everything else away.
    static constexpr int kCornerSize = 16;

    int _width;
    int _height;
    bool _fillsWholeFrame = true;
    GLuint _corner = 0;
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLContext _context = EGL_NO_CONTEXT;
    EGLSurface _surface = EGL_NO_SURFACE;
    GLuint _framebuffer = 0;
};

}  // namespace

GLSurface* openHeadlessSurface(int width, int height, HeadlessBacking backing) {
    if (width <= 0 || height <= 0) {
        engine::log("headless GL: invalid size %d x %d", width, height);
        return nullptr;
    }
    auto* surface = new HeadlessSurface(width, height);
    if (!surface->open(backing)) {
        surface->release();
        return nullptr;
    }
    return surface;
}

}  // namespace engine::platform
