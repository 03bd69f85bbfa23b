#include "engine/core/Configuration.h"

#include "engine/core/EngineVersion.h"
#include "engine/render/GL.h"

namespace engine {

namespace {
Configuration* g_configuration = nullptr;

// Not in the ES 2 headers; asking for it on an ES 2 context leaves the
// output untouched, which reads as 0.
constexpr GLenum kMaxSamplesQuery = 0x8D57;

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
        g_configuration = nullptr;
        configuration->release();
    }
}

Configuration::Configuration() { _valueDict.max_load_factor(1.0f); }

Configuration::~Configuration() {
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
    return _hasGLExtensions && _glExtensions.find(searchName) != std::string::npos;
}

void Configuration::gatherGPUInfo() {
    GPUInfo info;
    info.vendor = glText(GL_VENDOR);
    info.renderer = glText(GL_RENDERER);
    info.version = glText(GL_VERSION);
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

    _maxTextureSize = info.maxTextureSize;
    _valueDict["gl.max_texture_size"] = Value(_maxTextureSize);
    _maxTextureUnits = info.maxTextureUnits;
    _valueDict["gl.max_texture_units"] = Value(_maxTextureUnits);
    _maxSamplesAllowed = info.maxSamplesAllowed;
    _valueDict["gl.max_samples_allowed"] = Value(_maxSamplesAllowed);

    _supportsETC1 = checkForGLExtension("GL_OES_compressed_ETC1_RGB8_texture");
    _valueDict["gl.supports_ETC1"] = Value(_supportsETC1);
    _supportsS3TC = checkForGLExtension("GL_EXT_texture_compression_s3tc");
    _valueDict["gl.supports_S3TC"] = Value(_supportsS3TC);
    _supportsATITC = checkForGLExtension("GL_AMD_compressed_ATC_texture");
    _valueDict["gl.supports_ATITC"] = Value(_supportsATITC);
    _supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    _valueDict["gl.supports_PVRTC"] = Value(_supportsPVRTC);
    _supportsNPOT = true;
    _valueDict["gl.supports_NPOT"] = Value(_supportsNPOT);
    _supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    _valueDict["gl.supports_BGRA8888"] = Value(_supportsBGRA8888);
    _supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    _valueDict["gl.supports_discard_framebuffer"] = Value(_supportsDiscardFramebuffer);
    _supportsShareableVAO = checkForGLExtension("vertex_array_object");
    _valueDict["gl.supports_vertex_array_object"] = Value(_supportsShareableVAO);
}

const Value& Configuration::getValue(const std::string& key, const Value& defaultValue) const {
    auto it = _valueDict.find(key);
    return it != _valueDict.end() ? it->second : defaultValue;
}

void Configuration::setValue(const std::string& key, const Value& value) { _valueDict[key] = value; }

std::string Configuration::getInfo() const { return Value(_valueDict).getDescription(); }

}  // namespace engine
