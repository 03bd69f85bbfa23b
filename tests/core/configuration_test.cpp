/*
 * Checks what the shared configuration answers before and after facts about a GPU are applied to
 * it. The fixture destroys the shared instance around each test, so the next getInstance builds a
 * new one and nothing applied earlier carries over. The capability cases fill a GPUInfo by hand,
 * pass it to applyGPUInfo and read the result back through the getters and the "gl." keys.
 */
#include <gtest/gtest.h>

#include "engine/core/Configuration.h"

using namespace engine;

namespace {
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};
}  // namespace

TEST_F(ConfigurationTest, BeforeAnyGPUInfoOnlyBuildKeysAndNoCapabilities) {
    Configuration* conf = Configuration::getInstance();
    EXPECT_EQ(conf->getValue("engine.version").asString(), "engine 3.2");
    EXPECT_EQ(conf->getValue("engine.build_type").asString(), "RELEASE");
    EXPECT_TRUE(conf->getValue("engine.compiled_with_gl_state_cache").asBool());
    EXPECT_FALSE(conf->getValue("engine.compiled_with_profiler").asBool());
    EXPECT_TRUE(conf->getValue("gl.vendor").isNull());
    EXPECT_EQ(conf->getMaxTextureSize(), 0);
    EXPECT_FALSE(conf->supportsNPOT());
    EXPECT_FALSE(conf->supportsShareableVAO());
    EXPECT_FALSE(conf->supportsPVRTC());

    const std::string info = conf->getInfo();
    for (const char* key : {"engine.version", "engine.build_type", "engine.compiled_with_profiler",
                            "engine.compiled_with_gl_state_cache"}) {
        EXPECT_NE(info.find(key), std::string::npos) << key;
    }
    // The build keys contain "gl_" but not "gl.", so a hit here could not come from them.
    EXPECT_EQ(info.find("gl."), std::string::npos);
}

TEST_F(ConfigurationTest, CapabilitiesFollowTheExtensionString) {
    struct Case {
        const char* extensions;
        // The cases fill these by position, so a new flag must keep the same place in each row.
        bool vao, etc1Key, s3tc, pvrtc, bgra;
    };
    const Case cases[] = {
        {nullptr, false, false, false, false, false},
        {"GL_OES_vertex_array_object GL_OES_compressed_ETC1_RGB8_texture", true, true, false, false, false},
        {"GL_EXT_texture_compression_s3tc GL_IMG_texture_compression_pvrtc", false, false, true, true, false},
        // Only this exact (misspelt) name counts.
        {"GL_IMG_texture_format_BGRA8888", false, false, false, false, true},
        {"GL_EXT_texture_format_BGRA8888", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        Configuration* conf = Configuration::getInstance();
        Configuration::GPUInfo info;
        info.vendor = "v";
        info.extensions = c.extensions;
        info.maxTextureSize = 4096;
        conf->applyGPUInfo(info);
        // Streaming a null char pointer is undefined, so the null case gets a label of its own.
        const char* label = c.extensions ? c.extensions : "(none)";
        EXPECT_EQ(conf->supportsShareableVAO(), c.vao) << label;
        // The key and the getter differ: with the ETC1 extension listed, the key is true while
        // supportsETC stays false.
        EXPECT_EQ(conf->getValue("gl.supports_ETC1").asBool(), c.etc1Key) << label;
        EXPECT_FALSE(conf->supportsETC()) << label;
        EXPECT_EQ(conf->supportsS3TC(), c.s3tc) << label;
        EXPECT_EQ(conf->supportsPVRTC(), c.pvrtc) << label;
        EXPECT_EQ(conf->supportsBGRA8888(), c.bgra) << label;
        EXPECT_TRUE(conf->supportsNPOT());
        EXPECT_EQ(conf->getMaxTextureSize(), 4096);
        EXPECT_EQ(conf->getValue("gl.max_texture_size").asInt(), 4096);
        // Each case needs a fresh instance; conf dangles from here until the loop fetches it
        // again.
        Configuration::destroyInstance();
    }
}

TEST_F(ConfigurationTest, MissingKeyReturnsTheVeryDefaultObject) {
    const Value fallback(42);
    const Value& got = Configuration::getInstance()->getValue("no.such.key", fallback);
    // Comparing addresses shows that no copy is made, so the returned reference lives only as long
    // as the caller's fallback.
    EXPECT_EQ(&got, &fallback);
}
