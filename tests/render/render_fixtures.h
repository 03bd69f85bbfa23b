#pragma once

// Helpers shared by the render tests: a GL context with the engine's GL
// caches reset for it, solid textures, quads and a log recorder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Configuration.h"
#include "engine/core/Log.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GL.h"
#include "engine/render/GLProgramCache.h"
#include "engine/render/GLProgramStateCache.h"
#include "engine/render/GLStateCache.h"
#include "engine/render/Image.h"
#include "engine/render/Quad.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "support/FrameStepper.h"
#include "support/HeadlessGL.h"

namespace render_test {

// The director drawing into a fresh headless view of width x height with the
// 2D projection, so that points are pixels; the GL state cache starts from
// nothing. Null when no view could be made.
inline engine::Director* startFlatDirector(int width, int height) {
    engine::Director* director = engine::Director::getInstance();
    engine::GLStateCache::invalidate();
    engine::GLView* view = engine::GLView::createHeadless(width, height);
    if (view == nullptr) return nullptr;
    director->setOpenGLView(view);
    director->setProjection(engine::Director::PROJECTION_2D);
    engine::GLStateCache::bindTexture2D(0);
    return director;
}

// The fixture of the tests whose oracle is the kept-frame check: a
// director on a flat square surface that keeps unchanged frames and draws
// changed ones in part, every frame the check finds wrong collected.
class CheckedFramesTest : public ::testing::Test {
public:
    static std::vector<std::uint32_t>& faults() {
        static std::vector<std::uint32_t> frames;
        return frames;
    }

protected:
    explicit CheckedFramesTest(int side) : _side(side) {}
    void SetUp() override {
        ASSERT_TRUE(engine::Director::checksKeptFrames()) << "the kept-frame check is off in this test program";
        director = startFlatDirector(_side, _side);
        ASSERT_NE(director, nullptr);
        director->setSkipsUnchangedFrames(true);
        director->setDrawsWholeFrames(false);
        director->runWithScene(engine::Scene::create());
        stepper.tickWithoutTime();
        stepper.step(2);
        before = engine::Director::setKeptFrameCheck([](std::uint32_t frame) { faults().push_back(frame); });
        faults().clear();
    }
    void TearDown() override {
        engine::Director::setKeptFrameCheck(before);
        director->end();
        stepper.tickWithoutTime();
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    }

    testing_support::FrameStepper stepper;
    engine::Director* director = nullptr;
    engine::Director::KeptFrameFault before = nullptr;

private:
    int _side;
};

// Collects log lines while it lives.
class LogRecorder : public engine::LogSink {
public:
    LogRecorder() : _previous(engine::getLogSink()) { engine::setLogSink(this); }
    ~LogRecorder() override { engine::setLogSink(_previous); }
    void logLine(const std::string& line) override { lines.push_back(line); }
    bool contains(const std::string& text) const {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines;

private:
    engine::LogSink* _previous;
};

// A current GL context of the given size, with the configuration read from
// it (vertex array objects hidden when asked) and the GL state cache
// trusting nothing from an earlier context.
class GLFixture {
public:
    GLFixture(int width, int height, bool hideVAO = false) : _gl(width, height) {
        engine::Configuration::setShareableVAOHidden(hideVAO);
        if (!_gl.ok()) return;
        engine::Configuration::getInstance()->gatherGPUInfo();
        engine::GLStateCache::invalidate();
        // The cache keeps its idea of the active unit across invalidate();
        // one bind on unit 0 brings it and the new context together.
        engine::GLStateCache::bindTexture2D(0);
    }
    ~GLFixture() {
        engine::GLProgramStateCache::destroyInstance();
        engine::GLProgramCache::destroyInstance();
        engine::GLStateCache::invalidate();
        engine::Configuration::destroyInstance();
        engine::Configuration::setShareableVAOHidden(false);
    }
    GLFixture(const GLFixture&) = delete;
    GLFixture& operator=(const GLFixture&) = delete;

    bool ok() const { return _gl.ok(); }
    testing_support::HeadlessGL& gl() { return _gl; }

private:
    testing_support::HeadlessGL _gl;
};

// A 1 x 1 texture of one colour. Stands in for the texture objects that
// nodes will draw with; the engine's commands take only its GL name.
inline GLuint makeSolidTexture(engine::Color4B color) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    engine::GLStateCache::bindTexture2D(texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const GLubyte texel[4] = {color.r, color.g, color.b, color.a};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    return texture;
}

// An axis-aligned quad from (x0, y0) to (x1, y1) of one colour, sampling
// the whole texture.
inline engine::Quad makeQuad(float x0, float y0, float x1, float y1, engine::Color4B color) {
    engine::Quad quad;
    quad.tl = {{x0, y1, 0.0f}, color, {0.0f, 0.0f}};
    quad.bl = {{x0, y0, 0.0f}, color, {0.0f, 1.0f}};
    quad.tr = {{x1, y1, 0.0f}, color, {1.0f, 0.0f}};
    quad.br = {{x1, y0, 0.0f}, color, {1.0f, 1.0f}};
    return quad;
}

// True when every channel of two 0xRRGGBBAA pixels differs by at most
// the tolerance.
inline bool near(std::uint32_t actual, std::uint32_t expected, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xff);
        const int e = static_cast<int>((expected >> shift) & 0xff);
        if (a - e > tolerance || e - a > tolerance) return false;
    }
    return true;
}

inline std::string hex(std::uint32_t pixel) {
    char text[16];
    std::snprintf(text, sizeof(text), "%08X", pixel);
    return text;
}

// A texture of the pixels (RGBA rows from the top), premultiplied through an
// image or uploaded straight, with nearest-texel sampling.
inline engine::Texture2D* makeTexture(int width, int height, const std::vector<unsigned char>& rgba,
                                      bool premultiplied) {
    auto* texture = new engine::Texture2D();
    texture->autorelease();
    if (premultiplied) {
        auto* image = new engine::Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8, true));
        EXPECT_TRUE(texture->initWithImage(image));
        image->release();
    } else {
        EXPECT_TRUE(texture->initWithData(rgba.data(), static_cast<ssize_t>(rgba.size()), engine::PixelFormat::RGBA8888,
                                          width, height,
                                          engine::Size(static_cast<float>(width), static_cast<float>(height))));
    }
    texture->setAliasTexParameters();
    return texture;
}

// An opaque white texture of width x height.
inline engine::Texture2D* blankTexture(int width, int height, bool premultiplied = true) {
    return makeTexture(width, height, std::vector<unsigned char>(static_cast<std::size_t>(width * height * 4), 255),
                       premultiplied);
}

}  // namespace render_test
