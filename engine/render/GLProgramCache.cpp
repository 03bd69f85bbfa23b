/*
 * Keeps GL programs by string key and builds the built-in ones from a table of shader source
 * pairs. A lookup searches the stored programs first; on a miss the key is turned into its table
 * index, and the program is compiled, linked, given its built-in uniform locations and stored. The
 * map owns one reference to each stored program, which the destructor gives back. The sprite
 * program pointer owns none, so it has to follow what the map holds under its key.
 */
#include "engine/render/GLProgramCache.h"

#include <cstddef>
#include <iterator>

#include "engine/render/GLProgram.h"
#include "engine/render/Shaders.h"

namespace engine {

namespace {

GLProgramCache* g_programCache = nullptr;

// One table row: the cache key and the two sources handed to initWithSources. Several rows share a
// source, so editing one shader can change several programs.
struct BuiltinProgram {
    const char* key;
    const char* vertex;
    const char* fragment;
};

// The built-in programs in their order; the index is the program's type
// number.
const BuiltinProgram kBuiltinPrograms[] = {
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, shaders::positionTextureColorVert,
     shaders::positionTextureColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, shaders::positionTextureColorNoMVPVert,
     shaders::positionTextureColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, shaders::positionTextureColorVert,
     shaders::positionTextureColorAlphaTestFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV, shaders::positionTextureColorNoMVPVert,
     shaders::positionTextureColorAlphaTestFrag},
    {GLProgram::SHADER_NAME_POSITION_COLOR, shaders::positionColorVert, shaders::positionColorFrag},
    {GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP, shaders::positionTextureColorNoMVPVert, shaders::positionColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE, shaders::positionTextureVert, shaders::positionTextureFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR, shaders::positionTextureVert, shaders::positionTextureUColorFrag},
    {GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR, shaders::positionTextureColorVert,
     shaders::positionTextureA8ColorFrag},
    {GLProgram::SHADER_NAME_POSITION_U_COLOR, shaders::positionUColorVert, shaders::positionColorFrag},
    {GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR, shaders::positionLengthTextureColorVert,
     shaders::positionLengthTextureColorFrag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL, shaders::positionTextureColorVert,
     shaders::labelDistanceFieldNormalFrag},
    {GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW, shaders::positionTextureColorVert,
     shaders::labelDistanceFieldGlowFrag},
    {GLProgram::SHADER_NAME_LABEL_NORMAL, shaders::positionTextureColorVert, shaders::labelNormalFrag},
    {GLProgram::SHADER_NAME_LABEL_OUTLINE, shaders::positionTextureColorVert, shaders::labelOutlineFrag},
    {GLProgram::SHADER_3D_POSITION, shaders::position3DVert, shaders::colorUniform3DFrag},
    {GLProgram::SHADER_3D_POSITION_TEXTURE, shaders::position3DVert, shaders::texture3DFrag},
    {GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, shaders::skinPosition3DVert, shaders::texture3DFrag},
};

// The uniform-colour program feeds its position through "aVertex" too.
constexpr std::size_t kPositionUColorType = 9;

// The type number of a built-in key; the table's size for any other key.
std::size_t builtinType(const std::string& key) {
    std::size_t type = 0;
    for (const BuiltinProgram& builtin : kBuiltinPrograms) {
        // Compares characters, not addresses, since key is a std::string. The plain alpha-test key
        // stops at 2; a key matching no row leaves type at 18, which callers must check before
        // indexing the table.
        if (key == builtin.key) break;
        ++type;
    }
    return type;
}

}  // namespace

GLProgramCache* GLProgramCache::getInstance() {
    if (g_programCache == nullptr) g_programCache = new GLProgramCache();
    return g_programCache;
}

void GLProgramCache::destroyInstance() {
    if (g_programCache) {
        GLProgramCache* cache = g_programCache;
        // Cleared before the release, so that code running during the destructor cannot get the
        // dying cache from getInstance.
        g_programCache = nullptr;
        cache->release();
    }
}

GLProgramCache::~GLProgramCache() {
    for (auto& entry : _programs) entry.second->release();
    if (g_programCache == this) g_programCache = nullptr;
}

GLProgram* GLProgramCache::getGLProgram(const std::string& key) const {
    auto it = _programs.find(key);
    if (it != _programs.end()) return it->second;
    const std::size_t type = builtinType(key);
    return type < std::size(kBuiltinPrograms) ? loadBuiltin(type) : nullptr;
}

void GLProgramCache::addGLProgram(GLProgram* program, const std::string& key) {
    if (program == nullptr) return;
    // Retained before the old entry is released: storing the same program again under its key
    // could otherwise delete it between the two steps.
    program->retain();
    auto [it, inserted] = _programs.emplace(key, program);
    if (!inserted) {
        it->second->release();
        it->second = program;
    }
    // Keeps the sprite shortcut off the replaced program, which the release above may have
    // deleted.
    if (key == GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP) _spriteProgram = program;
}

GLProgram* GLProgramCache::getSpriteProgram() const {
    if (_spriteProgram == nullptr) _spriteProgram = getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    return _spriteProgram;
}

void GLProgramCache::loadDefaultGLPrograms() {
    for (std::size_t type = 0; type < std::size(kBuiltinPrograms); ++type) {
        // The check is needed because loadBuiltin stores with emplace, which would keep an
        // existing entry and leave the new program without an owner.
        if (_programs.count(kBuiltinPrograms[type].key) == 0) loadBuiltin(type);
    }
}

bool GLProgramCache::buildBuiltin(const std::string& key, GLProgram& program) {
    const std::size_t type = builtinType(key);
    // The range test has to come first, since buildBuiltinType indexes the table unchecked.
    return type < std::size(kBuiltinPrograms) && buildBuiltinType(type, program);
}

bool GLProgramCache::buildBuiltinType(std::size_t type, GLProgram& program) {
    const BuiltinProgram& builtin = kBuiltinPrograms[type];
    const bool compiled = program.initWithSources(builtin.vertex, builtin.fragment);
    // GL applies attribute bindings at link time, so this has to precede link.
    if (type == kPositionUColorType) program.bindAttribLocation("aVertex", GLProgram::VERTEX_ATTRIB_POSITION);
    // Standing left of the &&, link runs even after a failed compilation; the result is then still
    // false.
    return program.link() && compiled;
}

GLProgram* GLProgramCache::loadBuiltin(std::size_t type) const {
    auto* program = new GLProgram();
    // A program that fails to build is still cached (its failure is
    // logged), so that every key always answers a program.
    buildBuiltinType(type, *program);
    program->updateUniforms();
    // Stored with the one reference it was made with.
    _programs.emplace(kBuiltinPrograms[type].key, program);
    return program;
}

}  // namespace engine
