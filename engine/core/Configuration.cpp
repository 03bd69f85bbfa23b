/*
 * Builds a keyed table of engine facts and GPU capabilities on one instance created at first use.
 * The "engine." entries are there from creation, but the "gl." entries appear only after
 * gatherGPUInfo, which needs a current GL context, or a direct applyGPUInfo. Until then the
 * capability fields are false or 0. setValue changes the map alone, so overriding a "gl." key does
 * not alter what the matching getter answers.
 */
#include "engine/core/Configuration.h"

#include "engine/core/EngineVersion.h"
#include "engine/render/GL.h"

namespace engine {

namespace {
Configuration* g_configuration = nullptr;

// Not in the ES 2 headers; asking for it on an ES 2 context leaves the
// output untouched, which reads as 0.
constexpr GLenum kMaxSamplesQuery = 0x8D57;

// glGetString gives null on an error, and a std::string cannot be built from that, so the text is
// then empty.
std::string glText(GLenum name) {
    const GLubyte* text = glGetString(name);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}
}  // namespace

Configuration* Configuration::getInstance() {
    if (g_configuration == nullptr) {
        g_configuration = new Configuration();
        g_configuration->init();
    }
    return g_configuration;
}

void Configuration::destroyInstance() {
    if (g_configuration) {
        Configuration* configuration = g_configuration;
        // Cleared before the release, so that code running in a destructor cannot get the dying
        // object from getInstance.
        g_configuration = nullptr;
        configuration->release();
    }
}

Configuration::Configuration() { _valueDict.max_load_factor(1.0f); }

Configuration::~Configuration() {
    // Covers a last release that did not come through destroyInstance; the comparison leaves a
    // newer instance alone.
    if (g_configuration == this) g_configuration = nullptr;
}

bool Configuration::init() {
    _valueDict["engine.version"] = Value(getEngineVersion());
    _valueDict["engine.compiled_with_profiler"] = Value(false);
    _valueDict["engine.compiled_with_gl_state_cache"] = Value(true);
    _valueDict["engine.build_type"] = Value("RELEASE");
    return true;
}

bool Configuration::checkForGLExtension(const std::string& searchName) const {
    // This is a plain substring search, so a name also matches as part of a longer extension name.
    return _hasGLExtensions && _glExtensions.find(searchName) != std::string::npos;
}

void Configuration::gatherGPUInfo() {
    GPUInfo info;
    info.vendor = glText(GL_VENDOR);
    info.renderer = glText(GL_RENDERER);
    info.version = glText(GL_VERSION);
    // Kept as a raw pointer because null, meaning no extension string, must stay distinct from an
    // empty one. applyGPUInfo copies the text.
    info.extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &info.maxTextureUnits);
    glGetIntegerv(kMaxSamplesQuery, &info.maxSamplesAllowed);
    // The maximum-samples query is not part of ES 2; clear the error it
    // raises so it is not blamed on the next GL call.
    while (glGetError() != GL_NO_ERROR) {}
    applyGPUInfo(info);
}

void Configuration::applyGPUInfo(const GPUInfo& info) {
    _valueDict["gl.vendor"] = Value(info.vendor);
    _valueDict["gl.renderer"] = Value(info.renderer);
    _valueDict["gl.version"] = Value(info.version);

    _hasGLExtensions = info.extensions != nullptr;
    _glExtensions = _hasGLExtensions ? info.extensions : "";

    // Each capability goes into its field and, under its key, into the map.
    auto record = [this](auto& field, const char* key, auto value) {
        field = value;
        _valueDict[key] = Value(field);
    };
    record(_maxTextureSize, "gl.max_texture_size", info.maxTextureSize);
    record(_maxTextureUnits, "gl.max_texture_units", info.maxTextureUnits);
    record(_maxSamplesAllowed, "gl.max_samples_allowed", info.maxSamplesAllowed);

    record(_supportsETC1, "gl.supports_ETC1", checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture"));
    record(_supportsS3TC, "gl.supports_S3TC", checkForGLExtension("GL_EXT_texture_compression_s3tc"));
    record(_supportsATITC, "gl.supports_ATITC", checkForGLExtension("GL_AMD_compressed_ATC_texture"));
    record(_supportsPVRTC, "gl.supports_PVRTC", checkForGLExtension("GL_IMG_texture_compression_pvrtc"));
    // Recorded without a query: ES 2 takes textures of other than power-of-two size without an
    // extension, though only with clamped edges and no mipmaps.
    record(_supportsNPOT, "gl.supports_NPOT", true);
    record(_supportsBGRA8888, "gl.supports_BGRA8888", checkForGLExtension("GL_IMG_texture_format_BGRA888"));
    record(_supportsDiscardFramebuffer, "gl.supports_discard_framebuffer",
           checkForGLExtension("GL_EXT_discard_framebuffer"));
    // Left without its prefix so that the substring search finds GL_OES_vertex_array_object and
    // the same extension under other prefixes.
    record(_supportsShareableVAO, "gl.supports_vertex_array_object", checkForGLExtension("vertex_array_object"));
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto it = _valueDict.find(key);
    // Either way the caller gets a reference, so a temporary passed as the default is valid only
    // until the end of the calling expression.
    return it != _valueDict.end() ? it->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value) { _valueDict[key] = value; }

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

}  // namespace engine
