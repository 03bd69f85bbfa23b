/*
 * Settles on one path, from the environment or the program's own location, then tests it on disk.
 */
#include "ResourceFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

bool findResourceFolder(std::string* folder) {
    namespace fs = std::filesystem;
    std::error_code code;
    const char* fromEnvironment = std::getenv("ENGINE_RESOURCE_ROOT");
    if (fromEnvironment != nullptr && *fromEnvironment != '\0') {
        *folder = fs::absolute(fromEnvironment, code).lexically_normal().string();
    } else {
        // Only when this link cannot be read does the relative name stand, looked up from the
        // current directory.
        const fs::path program = fs::read_symlink("/proc/self/exe", code);
        *folder = code ? std::string("Resources") : (program.parent_path() / "Resources").string();
    }
    return fs::is_directory(*folder, code);
}
