// Property-list reader fuzz target. Any input must parse or fail cleanly;
// whatever parses must also write, read back and write again to the same
// bytes, so the reader and the writer agree on every value they accept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/PropertyList.h"
#include "engine/core/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Value value;
    std::string error;
    if (!engine::PropertyList::parse(reinterpret_cast<const char*>(data), size, &value, &error)) return 0;
    if (value.getType() != engine::Value::Type::MAP && value.getType() != engine::Value::Type::VECTOR) return 0;

    std::string written;
    if (!engine::PropertyList::serialize(value, &written, &error)) std::abort();
    engine::Value reread;
    if (!engine::PropertyList::parse(written.data(), written.size(), &reread, &error)) std::abort();
    std::string rewritten;
    if (!engine::PropertyList::serialize(reread, &rewritten, &error)) std::abort();
    if (written != rewritten) std::abort();
    return 0;
}
