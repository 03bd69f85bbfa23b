#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The list of a resource folder's files with the size and a 64-bit hash of
// each, written beside the files by the resource generator and checked by
// the program at start-up, so that a damaged or missing file is named before
// the game stumbles on it. The hash is XXH64 (seed 0): damage, not tampering,
// is what it is for, and it reads a whole pack in a few milliseconds.
//
// The file, "manifest.txt" at the folder's top: one line per file,
//     SIZE HASH PATH
// SIZE in decimal bytes, HASH in 16 lower-case hex digits, PATH relative
// with '/' (it may hold spaces: it runs to the end of the line).
struct ManifestEntry {
    std::string path;
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
};

constexpr const char* kResourceManifestName = "manifest.txt";

std::uint64_t hashResourceBytes(const void* bytes, std::size_t length);
// False when the file cannot be read.
bool hashResourceFile(const std::string& path, std::uint64_t* size, std::uint64_t* hash);

std::string formatManifest(const std::vector<ManifestEntry>& entries);
// Reads every line it can: each well-formed line adds an entry to *out,
// each other line is skipped with one text in *refused, "line N: why: LINE"
// (the line cut short, its control bytes escaped), so that one damaged line
// does not hide the files the others list. Refused besides a line that is
// not SIZE HASH PATH: a PATH that would lead out of the folder (absolute,
// or through "..") or that holds a control byte. True when nothing was
// refused.
bool parseManifest(const std::string& text, std::vector<ManifestEntry>* out, std::vector<std::string>* refused);

// What a check compares. Sizes are one stat a file, quick enough for
// start-up; hashes read every byte, so a program may run them apart.
enum class ManifestCheck {
    Sizes,   // missing, unreadable or of another size
    Hashes,  // of the listed size but other bytes (files of another size are skipped)
    Both,
};

// One text per file under `folder` that fails the check: "PATH: why".
std::vector<std::string> findDamagedResources(const std::string& folder, const std::vector<ManifestEntry>& entries,
                                              ManifestCheck check = ManifestCheck::Both);

}  // namespace engine
