// Where the pack's files go: written only when their bytes change, so that
// a rebuild leaves untouched files (and what depends on their times) alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace respack {

class Output {
public:
    explicit Output(std::filesystem::path root) : _root(std::move(root)) {}

    // Writes the file at the resource name (a relative path with '/'),
    // making its folders. Throws std::runtime_error when the name is not a
    // plain relative path, was written before in this run, or cannot be
    // written.
    void write(const std::string& name, std::string_view bytes);
    void write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }

    // Which figure a drawn picture shows, for the game to find a room's
    // figure of a character (Common/FigurePictures.plist).
    void noteFigure(const std::string& name, const std::string& figure) { _figures[name] = figure; }
    const std::map<std::string, std::string>& figures() const { return _figures; }

    bool has(const std::string& name) const { return _written.count(name) != 0; }
    const std::set<std::string>& written() const { return _written; }
    int changed() const { return _changed; }

private:
    std::filesystem::path _root;
    std::set<std::string> _written;
    std::map<std::string, std::string> _figures;
    int _changed = 0;
};

}  // namespace respack
