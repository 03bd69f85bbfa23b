#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"

namespace engine {

class GLProgram;

// The process-wide registry of GL programs by key. Created on first use with
// the 18 built-in programs; destroyed by the director's purge.
class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    static void destroyInstance();

    ~GLProgramCache() override;

    // Not retained for the caller; null for a key the cache does not hold.
    GLProgram* getGLProgram(const std::string& key) const;
    // Stores the program under the key and retains it, replacing (and
    // releasing) any program stored there before.
    void addGLProgram(GLProgram* program, const std::string& key);

    // Builds the built-in programs, in their order, under their keys.
    void loadDefaultGLPrograms();

private:
    GLProgramCache() = default;

    std::unordered_map<std::string, GLProgram*> _programs;
};

}  // namespace engine
