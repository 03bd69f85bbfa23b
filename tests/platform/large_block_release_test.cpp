#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/core/Device.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_TEST_UNDER_ASAN 1
#endif
#endif

namespace {

long residentNow() {
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(file);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// A GL context of the driver's own, off screen: this program is built
// without the sanitizers and so takes nothing of the engine but its memory
// calls, the GL window included.
class OffscreenGL {
public:
    OffscreenGL() {
        _display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (_display == EGL_NO_DISPLAY || eglInitialize(_display, nullptr, nullptr) != EGL_TRUE) return;
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (eglChooseConfig(_display, configAttributes, &config, 1, &count) != EGL_TRUE || count == 0) return;
        const EGLint surfaceAttributes[] = {EGL_WIDTH, 8, EGL_HEIGHT, 8, EGL_NONE};
        _surface = eglCreatePbufferSurface(_display, config, surfaceAttributes);
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
        eglBindAPI(EGL_OPENGL_ES_API);
        _context = eglCreateContext(_display, config, EGL_NO_CONTEXT, contextAttributes);
        _ok = _surface != EGL_NO_SURFACE && _context != EGL_NO_CONTEXT &&
              eglMakeCurrent(_display, _surface, _surface, _context) == EGL_TRUE;
    }
    ~OffscreenGL() {
        if (_display == EGL_NO_DISPLAY) return;
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (_context != EGL_NO_CONTEXT) eglDestroyContext(_display, _context);
        if (_surface != EGL_NO_SURFACE) eglDestroySurface(_display, _surface);
        eglTerminate(_display);
    }
    OffscreenGL(const OffscreenGL&) = delete;
    OffscreenGL& operator=(const OffscreenGL&) = delete;
    bool ok() const { return _ok; }

private:
    EGLDisplay _display = EGL_NO_DISPLAY;
    EGLSurface _surface = EGL_NO_SURFACE;
    EGLContext _context = EGL_NO_CONTEXT;
    bool _ok = false;
};

}  // namespace

// A picture as the game has it: decoded pixels, then the driver's copy of
// them in a texture. Once both are freed, in the middle of a scene and
// without a trim, the resident size must fall by about their size, on
// every round: the first round's free is the one after which the C
// library, left to itself, keeps later large blocks in its free lists.
namespace {

void freePicturesMidScene() {
    engine::Device::returnLargeBlocksAtOnce();
    OffscreenGL gl;
    ASSERT_TRUE(gl.ok());

    constexpr int kSide = 1024;
    constexpr long kPictureBytes = long{kSide} * kSide * 4;
    for (int round = 0; round < 3; ++round) {
        auto pixels = std::make_unique<std::vector<std::uint8_t>>(kPictureBytes, std::uint8_t{0x80});
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());
        glFinish();
        // What the scene goes on holding, allocated after the picture, so
        // that the picture is not at the top of the heap, where any
        // allocator would give it back.
        std::vector<std::unique_ptr<char[]>> stillHeld;
        for (int i = 0; i < 64; ++i) stillHeld.push_back(std::make_unique<char[]>(64));
        const long withPicture = residentNow();

        pixels.reset();
        glDeleteTextures(1, &texture);
        glFinish();
        const long afterward = residentNow();

        // The test's own process reports on its error stream only.
        if (withPicture - afterward <= kPictureBytes * 3 / 2) {
            std::fprintf(stderr, "round %d: resident %ld KB with the picture, %ld KB after it was freed\n", round,
                         withPicture / 1024, afterward / 1024);
            ADD_FAILURE();
        }
    }
}

}  // namespace

// The threshold only routes blocks asked for after it is set: a large block
// freed before it (an earlier test's window-sized surfaces) stays in the
// heap's free lists, and a later picture cut from it never goes back. The
// program sets it first thing; so the test runs in a process of its own.
TEST(LargeBlocks, PicturesFreedMidSceneLeaveTheResidentSize) {
#ifdef ENGINE_TEST_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's here";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            freePicturesMidScene();
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "");
}

// A frame's working memory, smaller than a picture, grows and shrinks at
// the top of the heap every frame: freeing it must not give its pages back
// (each frame would pay a system call and fresh pages for them again).
TEST(LargeBlocks, AFramesWorkingMemoryStaysForTheNextFrame) {
#ifdef ENGINE_TEST_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's here";
#endif
    engine::Device::returnLargeBlocksAtOnce();
    constexpr std::size_t kBlock = engine::Device::kLargeBlockBytes / 2;
    constexpr int kBlocks = 12;
    for (int frame = 0; frame < 3; ++frame) {
        std::vector<std::unique_ptr<char[]>> working;
        for (int i = 0; i < kBlocks; ++i) {
            working.push_back(std::make_unique<char[]>(kBlock));
            std::memset(working.back().get(), 1, kBlock);
        }
        const long inFrame = residentNow();
        working.clear();
        const long afterFrame = residentNow();
        EXPECT_LT(inFrame - afterFrame, static_cast<long>(kBlock * kBlocks / 4))
            << "frame " << frame << ": resident " << inFrame / 1024 << " KB during the frame, " << afterFrame / 1024
            << " KB after it";
    }
}

// A scene's small textures and working memory, freed on the main thread,
// stay in the main thread's heap below its top; the loader thread gives
// them back to the system (as a loading trip has it do) while the main
// thread goes on holding what it still uses.
TEST(LargeBlocks, MemoryTheMainThreadFreedIsGivenBackFromAnotherThread) {
#if defined(ENGINE_TEST_UNDER_ASAN) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizer's allocator stands in for the C library's here";
#endif
    engine::Device::returnLargeBlocksAtOnce();
    constexpr std::size_t kBlock = 64 * 1024;
    constexpr int kBlocks = 512;  // 32 MB
    const long before = residentNow();
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < kBlocks; ++i) {
        blocks.push_back(std::make_unique<char[]>(kBlock));
        std::memset(blocks.back().get(), 1, kBlock);
    }
    // Still held, above the freed blocks, so that the heap's top stays put.
    auto stillHeld = std::make_unique<char[]>(kBlock);
    blocks.clear();
    const long freed = residentNow();
    std::thread([] { engine::Device::releaseFreedMemory(); }).join();
    const long givenBack = residentNow();
    EXPECT_GT(freed - before, static_cast<long>(kBlock * kBlocks / 4)) << "the free alone gave most of it back";
    EXPECT_LT(givenBack - before, static_cast<long>(kBlock * kBlocks / 4))
        << "resident " << before / 1024 << " KB before, " << freed / 1024 << " KB after the free, " << givenBack / 1024
        << " KB after the trim";
}
