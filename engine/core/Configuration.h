#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine {

// What the engine was built with and what the GPU offers, by key. The
// director reads its own defaults from here too.
class Configuration : public Ref {
public:
    static Configuration* getInstance();
    static void destroyInstance();

    // Reads vendor, renderer, version, limits and extensions from the
    // current GL context into the "gl." keys and the capability fields.
    void gatherGPUInfo();

    // The stored value, or the very default object passed in.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;
    void setValue(const std::string& key, const Value& value);

    // The whole map rendered as text.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }
    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // The ETC1 field is recorded but never used for uploads on this platform.
    bool supportsETC() const { return false; }
    bool supportsS3TC() const { return _supportsS3TC; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsShareableVAO() const { return _supportsShareableVAO && !s_shareableVAOHidden; }
    // While set, supportsShareableVAO() answers false whatever the GPU
    // offers, so that tests can run the drawing paths of GPUs without
    // vertex array objects. Set it before the GL view reaches the director.
    static void setShareableVAOHidden(bool hidden) { s_shareableVAOHidden = hidden; }
    bool checkForGLExtension(const std::string& searchName) const;

    // GPU information as gathered; gatherGPUInfo() feeds it from GL, tests
    // feed it directly.
    struct GPUInfo {
        std::string vendor, renderer, version;
        const char* extensions = nullptr;  // null: no extension string
        int maxTextureSize = 0;
        int maxTextureUnits = 0;
        int maxSamplesAllowed = 0;
    };
    void applyGPUInfo(const GPUInfo& info);

    ~Configuration() override;

private:
    Configuration();
    bool init();

    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    std::string _glExtensions;
    bool _hasGLExtensions = false;
    ValueMap _valueDict;

    static inline bool s_shareableVAOHidden = false;
};

}  // namespace engine
