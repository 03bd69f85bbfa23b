/*
 * Checks a resource name, claims it for this run and compares the bytes with the file on disk
 * before touching anything. Different bytes go to a temporary file beside the target and are then
 * renamed over it, so a failed write leaves the old file whole.
 */
#include "tools/respack/Output.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace respack {

void Output::write(const std::string& name, std::string_view bytes) {
    const std::filesystem::path relative(name);
    if (name.empty() || relative.is_absolute() || name.find('\\') != std::string::npos)
        throw std::runtime_error("'" + name + "' is not a relative resource name");
    for (const auto& part : relative) {
        if (part == ".." || part == ".") throw std::runtime_error("'" + name + "' leaves the resource folder");
    }
    // Claimed before the comparison, so an unchanged file also counts as written and makePack does
    // not remove it as stale.
    if (!_written.insert(name).second) throw std::runtime_error("'" + name + "' is described twice");

    const std::filesystem::path path = _root / relative;
    {
        std::ifstream old(path, std::ios::binary);
        if (old) {
            const std::string current((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
            if (current == bytes) return;
        }
    }
    std::filesystem::create_directories(path.parent_path());
    const std::filesystem::path temporary = path.string() + ".respack-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, path);
    ++_changed;
}

}  // namespace respack
