#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"

namespace engine {

class GLProgram;

// The process-wide registry of GL programs by key, holding the 18 built-in
// programs; destroyed by the director's purge. A built-in program is compiled
// and linked when its key is first looked up (most scenes use a few of them,
// and building all of them took a large share of the start-up), unless a
// program was stored under its key before.
class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();

    ~GLProgramCache() override;

    // Not retained for the caller; null for a key the cache does not hold.
    // Needs the GL context current when the key is a built-in one not yet
    // looked up.
    GLProgram* getGLProgram(const std::string& key) const;
    // Stores the program under the key and retains it, replacing (and
    // releasing) any program stored there before.
    void addGLProgram(GLProgram* program, const std::string& key);
    // The program under GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP,
    // which sprites draw with unless given another, as getGLProgram answers
    // for that key. Kept at hand rather than looked up by key: every drawn
    // sprite asks for it each frame, and a lookup builds and hashes a string.
    GLProgram* getSpriteProgram() const;

    // Builds the built-in programs not built yet, in their order, under
    // their keys.
    void loadDefaultGLPrograms();

    // Compiles and links the built-in program of that key into a program
    // the caller made, as the cache builds its own, without storing it or
    // telling the GL state cache: for a context on another thread. False
    // for a key that is not a built-in one or a program that fails to build.
    static bool buildBuiltin(const std::string& key, GLProgram& program);

private:
    GLProgramCache() = default;

    static bool buildBuiltinType(std::size_t type, GLProgram& program);
    // Builds the built-in program of that type number and stores it.
    GLProgram* loadBuiltin(std::size_t type) const;

    // Filled as built-in programs are first looked up, hence mutable.
    mutable std::unordered_map<std::string, GLProgram*> _programs;
    // What _programs holds under the sprites' key; null until first asked.
    mutable GLProgram* _spriteProgram = nullptr;
};

}  // namespace engine
