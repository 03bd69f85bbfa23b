/*
 * Turns resource listings into text and back, and compares a folder's files with them. Entries
 * read by parseManifest have passed readLine for their form and refusePath for their path before
 * findDamagedResources joins those paths to the folder. That check goes from cheap to costly: file
 * type, then size, then the hash, and a file that fails one step is not taken to the next.
 * Problems come back as texts, in the order of the entries.
 */
#include "engine/core/ResourceManifest.h"

#include <xxhash.h>

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/core/LogText.h"

namespace engine {

// The same seed as the streaming hash in hashResourceFile, so both give one value for the same
// bytes.
std::uint64_t hashResourceBytes(const void* bytes, std::size_t length) { return XXH64(bytes, length, 0); }

// Reads in 64 KiB blocks, so memory use does not grow with the file. If the file does not open,
// the outputs stay untouched; after a read error they cover only the bytes read so far.
bool hashResourceFile(const std::string& path, std::uint64_t* size, std::uint64_t* hash) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    XXH64_state_t* state = XXH64_createState();
    XXH64_reset(state, 0);
    std::uint64_t total = 0;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        if (got > 0) {
            XXH64_update(state, buffer, got);
            total += got;
        }
        // A short read means the end or an error, and only ferror tells which.
        if (got < sizeof buffer) {
            ok = std::ferror(file) == 0;
            break;
        }
    }
    std::fclose(file);
    *size = total;
    *hash = XXH64_digest(state);
    XXH64_freeState(state);
    return ok;
}

std::string formatManifest(const std::vector<ManifestEntry>& entries) {
    std::string text;
    // At most 20 digits, a space, 16 digits, a space and the terminator: 39 bytes. Size 5 and hash
    // 0xab give "5 00000000000000ab ".
    char head[64];
    for (const ManifestEntry& entry : entries) {
        std::snprintf(head, sizeof head, "%" PRIu64 " %016" PRIx64 " ", entry.size, entry.hash);
        text += head;
        text += entry.path;
        text += '\n';
    }
    return text;
}

namespace {

// How much of a refused line its message shows.
constexpr std::size_t kShownLineBytes = 80;

// Why a line's path must not be followed, or null. The check would stat and
// read whatever a path names: one that leaves the folder could have the
// program read any file, and a NUL would have it look at another name than
// the one shown.
const char* refusePath(std::string_view path) {
    for (const char c : path) {
        // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative where char is signed and
        // pass for control bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return "holds a control byte";
    }
    if (path.front() == '/') return "leads out of the folder";
    // Compares whole components: "a/../b" is refused at its second, while "a..b" passes.
    for (std::size_t begin = 0; begin <= path.size();) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        if (path.substr(begin, end - begin) == "..") return "leads out of the folder";
        begin = end + 1;
    }
    return nullptr;
}

// SIZE HASH PATH, each field as the generator writes it: false otherwise.
bool readLine(std::string_view line, ManifestEntry* entry) {
    const char* const begin = line.data();
    const char* const end = begin + line.size();
    const auto size = std::from_chars(begin, end, entry->size);
    // A size too large for 64 bits sets ec. The end test comes before the byte at size.ptr is
    // read.
    if (size.ec != std::errc() || size.ptr == begin || size.ptr == end || *size.ptr != ' ') return false;
    const char* const hex = size.ptr + 1;
    // 16 digits, a space and at least one path byte, so refusePath can count on a first character.
    if (end - hex < 18 || hex[16] != ' ') return false;
    // from_chars would also take upper-case digits.
    for (const char* c = hex; c != hex + 16; ++c) {
        if (!((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f'))) return false;
    }
    if (std::from_chars(hex, hex + 16, entry->hash, 16).ptr != hex + 16) return false;
    entry->path.assign(hex + 17, end);
    return true;
}

}  // namespace

bool parseManifest(const std::string& text, std::vector<ManifestEntry>* out, std::vector<std::string>* refused) {
    // The caller's list may already hold texts; only those added here count as refusals.
    const std::size_t refusedBefore = refused->size();
    int number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        const std::string_view line(text.data() + begin, end - begin);
        begin = end + 1;
        ++number;
        if (line.empty()) continue;
        ManifestEntry entry;
        const char* why = readLine(line, &entry) ? refusePath(entry.path) : "is not SIZE HASH PATH";
        if (why != nullptr) {
            refused->push_back("line " + std::to_string(number) + ": " + why + ": " + printable(line, kShownLineBytes));
            continue;
        }
        out->push_back(std::move(entry));
    }
    return refused->size() == refusedBefore;
}

std::vector<std::string> findDamagedResources(const std::string& folder, const std::vector<ManifestEntry>& entries,
                                              ManifestCheck check) {
    const bool sizes = check != ManifestCheck::Hashes;
    const bool hashes = check != ManifestCheck::Sizes;
    std::vector<std::string> problems;
    const std::filesystem::path root(folder);
    for (const ManifestEntry& entry : entries) {
        const std::string path = (root / entry.path).string();
        std::error_code code;
        const std::filesystem::file_status status = std::filesystem::status(path, code);
        const bool regular = std::filesystem::is_regular_file(status);
        const std::uint64_t size = regular ? std::filesystem::file_size(path, code) : 0;
        if (!regular || code) {
            // Not read: a FIFO would wait for a writer forever.
            if (sizes) {
                problems.push_back(entry.path +
                                   (std::filesystem::exists(status) ? ": not a regular file" : ": missing"));
            }
            continue;
        }
        if (size != entry.size) {
            if (sizes) {
                problems.push_back(entry.path + ": " + std::to_string(size) + " bytes where the manifest has " +
                                   std::to_string(entry.size));
            }
            continue;
        }
        if (!hashes) continue;
        // The file may change between the size query and the read, so the count of bytes read is
        // compared too.
        std::uint64_t readSize = 0;
        std::uint64_t hash = 0;
        if (!hashResourceFile(path, &readSize, &hash)) {
            problems.push_back(entry.path + ": unreadable");
        } else if (readSize != entry.size || hash != entry.hash) {
            problems.push_back(entry.path + ": damaged (its bytes differ from the manifest's hash)");
        }
    }
    return problems;
}

}  // namespace engine
