#pragma once

// engine::Value, the engine's tagged value. A plain value type: no
// reference counting, deep copies, exclusive ownership of its heap payload.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Value;

// An ordered vector of values (duplicates allowed).
using ValueVector = std::vector<Value>;
// Hash maps from text or int to value; maximum load factor 1.0.
using ValueMap = std::unordered_map<std::string, Value>;
using ValueMapIntKey = std::unordered_map<int, Value>;

// Lets the tests look at the raw payload cell.
struct ValueTestAccess;

class Value {
public:
    // The 32-bit type code.
    enum class Type : std::uint32_t {
        NONE = 0,
        BYTE = 1,
        INTEGER = 2,
        FLOAT = 3,
        DOUBLE = 4,
        BOOLEAN = 5,
        STRING = 6,
        VECTOR = 7,
        MAP = 8,
        INT_KEY_MAP = 9,
        // What a property list holds in <data> and <date>, kept so that a
        // file written back holds what was read. No conversion reads them:
        // they convert as the containers do, except asString, which gives
        // the bytes or the text. Only makeData and makeDate make them.
        DATA = 10,  // bytes
        DATE = 11,  // the moment as text, "YYYY-MM-DDTHH:MM:SS[.fraction]Z"
        // An <integer> outside the 32-bit range, kept as its decimal text
        // (an optional "-" and the digits) so that a file written back
        // holds the number as read. It converts as the int the platform
        // makes of such a number: its low 32 bits.
        WIDE_INTEGER = 12,
    };

    // A Value of type NONE, built before main and destroyed at exit.
    static const Value Null;

    // --- construction and destruction --------------------------------------
    constexpr Value() noexcept : _field{.doubleVal = 0.0}, _type(Type::NONE) {}
    explicit Value(unsigned char v);
    explicit Value(int v);
    explicit Value(float v);
    explicit Value(double v);
    explicit Value(bool v);
    // A null pointer gives an empty string (no failure).
    explicit Value(const char* v);
    explicit Value(const std::string& v);
    explicit Value(std::string&& v);
    explicit Value(const ValueVector& v);
    explicit Value(ValueVector&& v);
    // A new map with the source's maximum load factor and entries.
    explicit Value(const ValueMap& v);
    explicit Value(ValueMap&& v);
    explicit Value(const ValueMapIntKey& v);
    explicit Value(ValueMapIntKey&& v);
    // A DATA value of the bytes; a DATE value of the text, taken as it is.
    static Value makeData(std::string bytes);
    static Value makeDate(std::string text);
    // A WIDE_INTEGER value of the decimal text, taken as it is.
    static Value makeWideInteger(std::string digits);

    Value(const Value& other);
    Value(Value&& other) noexcept;
    ~Value();

    // --- assignment ---------------------------------------------------------
    // Deep copy; self-assignment changes nothing. A Value that already has the
    // source's type keeps its string or container object and copies into it.
    // Safe when the source lives inside this Value (an element of its own
    // vector or map): the source is copied before anything is freed.
    Value& operator=(const Value& other);
    // Takes over the payload cell and type; the source becomes NONE with a
    // zeroed cell. No allocation, no copy. A self-move changes nothing.
    Value& operator=(Value&& other) noexcept;

    // Scalars: clear and re-type when the type differs, then store.
    Value& operator=(unsigned char v);
    Value& operator=(int v);
    Value& operator=(float v);
    Value& operator=(double v);
    Value& operator=(bool v);
    // Text: a Value that already holds a string keeps its string object.
    Value& operator=(const char* v);
    Value& operator=(const std::string& v);
    Value& operator=(std::string&& v);
    // Containers: reset to the container type (a Value that already holds one
    // keeps its container object), then copy or move the elements and, for
    // the maps, the maximum load factor, unless the held container is the
    // source itself.
    Value& operator=(const ValueVector& v);
    Value& operator=(ValueVector&& v);
    Value& operator=(const ValueMap& v);
    Value& operator=(ValueMap&& v);
    Value& operator=(const ValueMapIntKey& v);
    Value& operator=(ValueMapIntKey&& v);

    // Same type and equal contents. Numbers compare with == (so a NaN equals
    // nothing, +0 equals -0); strings, data and dates by their bytes; vectors
    // element by element in order; maps by their key sets and the values under each key. Values of
    // different types are never equal (the integer 1 differs from the double
    // 1.0).
    bool operator==(const Value& other) const;

    // --- queries ------------------------------------------------------------
    Type getType() const { return _type; }
    bool isNull() const { return _type == Type::NONE; }

    // Conversions; none changes the Value or fails.
    // - NONE and the containers: 0, 0.0, false, the empty text.
    // - BYTE: the byte as a number; asBool = byte != 0; asString = one raw
    //   character whose code is the byte (65 gives "A", 0 a one-NUL text).
    // - INTEGER: asByte = low 8 bits; asString in decimal.
    // - FLOAT, DOUBLE: asInt = (int)t toward zero, asByte = its low 8 bits;
    //   a NaN gives 0 and values out of the int range saturate to INT_MIN or
    //   INT_MAX (as the ARM conversion instruction does); a double narrows to
    //   the nearest float; asBool = t != 0 (a NaN is true); asString in fixed
    //   notation with 7 (float) or 16 (double) digits after the point.
    // - BOOLEAN: 0 or 1; asString "true" or "false".
    // - STRING: asInt = atoi (white space, sign, digits; clamped like strtol
    //   and then cut to 32 bits), asByte = its low 8 bits; asFloat/asDouble =
    //   parseDecimal (at most 7 decimals); asBool is false only for exactly
    //   "0" and exactly "false".
    // - DATA, DATE: 0, 0.0, false; asString the bytes or the text.
    // - WIDE_INTEGER: asInt its low 32 bits, asByte its low 8, asFloat and
    //   asDouble the nearest number, asBool whether it is not zero, asString
    //   its text.
    unsigned char asByte() const;
    int asInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    // Numbers are written in the classic "C" locale whatever the global C++
    // locale is.
    std::string asString() const;

    // The held container. The const forms give the shared empty constant
    // (ValueVectorNull, ValueMapNull, ValueMapIntKeyNull) when the Value holds
    // another type. The mutable forms never hand out a shared object: on a
    // Value of another type they first turn it into an empty container of the
    // asked kind (as reset does), so the reference is always to this Value's
    // own container and a write through it stays in this Value.
    ValueVector& asValueVector();
    const ValueVector& asValueVector() const;
    ValueMap& asValueMap();
    const ValueMap& asValueMap() const;
    ValueMapIntKey& asIntKeyMap();
    const ValueMapIntKey& asIntKeyMap() const;

    // A newline followed by the indented dump of the value.
    std::string getDescription() const;

    // Frees the owned payload, zeroes the cell, type NONE.
    void clear();

private:
    friend struct ValueTestAccess;

    // Same type: nothing. Otherwise clear, allocate an empty string or
    // container for types 6 to 9 (maps with maximum load factor 1.0), store
    // the new type code.
    void reset(Type type);
    // Allocates the empty object of the current type when its pointer is null.
    void ensurePayload();

    // The owned pointer of a heap kind (std::string or one of the containers).
    template <typename C>
    C*& slot();
    // Reset to the kind of C, then copy or move the source in (with a map's
    // maximum load factor); nothing when the held object is the source.
    template <typename C>
    void assignCopy(const C& source);
    template <typename C>
    void assignMove(C&& source);

    union Field {
        unsigned char byteVal;
        int intVal;
        float floatVal;
        double doubleVal;
        bool boolVal;
        std::string* strVal;  // STRING, DATA, DATE and WIDE_INTEGER
        ValueVector* vectorVal;
        ValueMap* mapVal;
        ValueMapIntKey* intKeyMapVal;
    };

    // The zero cell: all bits of a 0.0 double, which spans the whole cell.
    static_assert(sizeof(Field) == sizeof(double));

    Field _field;
    Type _type;
};

// Shared empty containers, built before main and destroyed at exit. They are
// const: assign them to clear a container (map = ValueMapNull).
extern const ValueVector ValueVectorNull;
extern const ValueMap ValueMapNull;
extern const ValueMapIntKey ValueMapIntKeyNull;

}  // namespace engine
