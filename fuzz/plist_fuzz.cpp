// Property-list reader fuzz target. Any input must parse or fail cleanly;
// whatever parses must also write, read back and write again to the same
// bytes, so the reader and the writer agree on every value they accept. The
// flat reading must accept exactly what the exact one accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/PropertyList.h"
#include "engine/core/Value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using engine::PropertyList;
    const char* bytes = reinterpret_cast<const char*>(data);
    engine::Value flat;
    std::string flatError;
    const bool flatRead = PropertyList::parse(bytes, size, &flat, &flatError, PropertyList::Reading::FLAT);

    engine::Value value;
    std::string error;
    const bool read = PropertyList::parse(bytes, size, &value, &error);
    if (read != flatRead || (!read && error != flatError)) std::abort();
    if (!read) return 0;
    if (value.getType() != engine::Value::Type::MAP && value.getType() != engine::Value::Type::VECTOR) return 0;

    std::string written;
    if (!PropertyList::serialize(value, &written, &error)) std::abort();
    engine::Value reread;
    if (!PropertyList::parse(written.data(), written.size(), &reread, &error)) std::abort();
    std::string rewritten;
    if (!PropertyList::serialize(reread, &rewritten, &error)) std::abort();
    if (written != rewritten) std::abort();
    return 0;
}
