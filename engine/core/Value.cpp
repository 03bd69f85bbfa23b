/*
 * Implements a tagged value: a type tag beside one cell that holds either a scalar or a pointer to
 * a heap string, vector or map that the Value owns. Assignments either overwrite the cell or go
 * through assignCopy and assignMove, which use reset to switch type and ensurePayload to guarantee
 * an object behind the pointer; clear is where payloads are freed. Since a container holds Values,
 * the source of an assignment may lie inside the target's own payload, so it is copied or detached
 * before anything is freed. The as... conversions leave a const Value untouched, while the
 * non-const container accessors turn the Value into the type asked for.
 */
#include "engine/core/Value.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <type_traits>
#include <utility>

#include "engine/core/StringUtils.h"

namespace engine {

// asFloat narrows doubles with a plain cast. Under IEC 559 a double too large for a float, such as
// 1e300, becomes infinity.
static_assert(std::numeric_limits<float>::is_iec559 && std::numeric_limits<double>::is_iec559,
              "narrowing a double to the nearest float relies on IEEE 754 arithmetic");

// ---------------------------------------------------------------------------
// Process-wide constants. Value::Null is constant-initialised (constexpr
// default constructor); the containers are built in the earliest
// initialisation pass the compiler offers, before the ordinary static
// initialisers of every other file, so that those may use them, and are
// destroyed after them, in reverse order of construction.

#if defined(__GNUC__)
#define ENGINE_VALUE_EARLY_INIT __attribute__((init_priority(101)))
#else
#define ENGINE_VALUE_EARLY_INIT
#endif

const Value Value::Null;
// The const container accessors return references to these three when the Value holds another
// type, so callers may keep such a reference for as long as the constants live.
const ValueVector ValueVectorNull ENGINE_VALUE_EARLY_INIT;
const ValueMap ValueMapNull ENGINE_VALUE_EARLY_INIT;
const ValueMapIntKey ValueMapIntKeyNull ENGINE_VALUE_EARLY_INIT;

#undef ENGINE_VALUE_EARLY_INIT

namespace {

// (int)t for a float or double, truncating toward zero. The C++ conversion
// is undefined for NaN and for values outside the int range; here a NaN
// gives 0 and such values saturate, as the ARM conversion instruction does.
int truncateToInt(double t) {
    // Must come first: comparisons with NaN are false, so a NaN would pass both range checks and
    // reach the cast.
    if (std::isnan(t)) return 0;
    // The limits are the first whole numbers whose truncation no longer fits, and a double holds
    // both exactly. So 2147483647.9 still gives 2147483647 and -2147483648.9 still gives
    // -2147483648; infinities saturate here too.
    if (t >= 2147483648.0) return INT_MAX;
    if (t <= -2147483649.0) return INT_MIN;
    return static_cast<int>(t);
}

// The C library's atoi as it behaves in the "C" locale, written out so that
// no locale and no undefined overflow are involved: leading white space
// (space, \t, \n, \v, \f, \r), an optional sign, decimal digits; no digits
// give 0. The digits are read as strtol reads them (a long, clamped to
// LONG_MIN or LONG_MAX on overflow) and the long is converted to int
// modulo 2^32, which is what atoi, (int)strtol(text, NULL, 10), does.
// A wide integer's low 32 bits, as an int: what a wider number gives when
// the platform makes an int of it.
int lowBitsOf(const std::string& digits) {
    // Unsigned arithmetic wraps modulo 2^32 at each step, which leaves the low 32 bits of the full
    // number however many digits follow. "4294967301" (2^32 + 5) gives 5.
    std::uint32_t low = 0;
    bool negative = false;
    for (const char c : digits) {
        // Characters other than digits and the minus sign are skipped, and no digits at all give
        // 0.
        if (c == '-') negative = true;
        if (c >= '0' && c <= '9') low = low * 10u + static_cast<std::uint32_t>(c - '0');
    }
    // Negating while still unsigned avoids signed overflow: "-1" gives 0xFFFFFFFF, which converts
    // to -1.
    return static_cast<int>(negative ? 0u - low : low);
}

// The double closest to a decimal integer text, read without regard to the locale.
// "9007199254740993" (2^53 + 1) has no double of its own and gives 9007199254740992. Text that
// does not start with a number leaves the initial 0.
double nearestOf(const std::string& digits) {
    double number = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return number;
}

// The atoi equivalent that asByte and asInt use for STRING values. It stops at the first character
// that is not a digit, so "12abc" gives 12 and "abc" gives 0. The text must not be null; callers
// pass "" for a missing string.
int atoiInCLocale(const char* text) {
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // The largest magnitude allowed for the sign: a negative long reaches one further than a
    // positive one, so LONG_MIN can be read without counting as overflow.
    const unsigned long limit =
        negative ? static_cast<unsigned long>(LONG_MAX) + 1UL : static_cast<unsigned long>(LONG_MAX);
    unsigned long magnitude = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const unsigned long digit = static_cast<unsigned long>(*p - '0');
        // Tests magnitude * 10 + digit > limit without computing the product, which could itself
        // wrap. Once overflow is set, later digits are passed over so that they cannot bring the
        // number back into range.
        if (overflow || magnitude > (limit - digit) / 10UL) {
            overflow = true;
            continue;
        }
        magnitude = magnitude * 10UL + digit;
    }
    long value;
    if (overflow) {
        value = negative ? LONG_MIN : LONG_MAX;
    } else if (negative) {
        // LONG_MIN's magnitude does not fit in a positive long, so it cannot be made by negating
        // one.
        value = magnitude == limit ? LONG_MIN : -static_cast<long>(magnitude);
    } else {
        value = static_cast<long>(magnitude);
    }
    // Where long has 64 bits, "4294967297" gives 1, and a text clamped to LONG_MAX gives -1.
    return static_cast<int>(value);  // modular (C++20)
}

// The maximum load factor travels with a map copy; strings and vectors have
// none.
template <typename C>
float loadFactorOf(const C&) {
    // A placeholder that lets assignCopy and assignMove treat strings, vectors and maps alike; the
    // matching applyLoadFactor ignores it.
    return 1.0f;
}
template <>
float loadFactorOf<ValueMap>(const ValueMap& map) {
    return map.max_load_factor();
}
template <>
float loadFactorOf<ValueMapIntKey>(const ValueMapIntKey& map) {
    return map.max_load_factor();
}

template <typename C>
void applyLoadFactor(C&, float) {}
template <>
void applyLoadFactor<ValueMap>(ValueMap& map, float factor) {
    map.max_load_factor(factor);
}
template <>
void applyLoadFactor<ValueMapIntKey>(ValueMapIntKey& map, float factor) {
    map.max_load_factor(factor);
}

// Maps a C++ payload type to its tag. std::string means STRING only: DATA, DATE and WIDE_INTEGER
// keep their content in a string as well, but must set their tag by hand and not go through
// assignCopy or assignMove, which would make them STRING.
template <typename C>
constexpr Value::Type kTypeOf = Value::Type::NONE;
template <>
constexpr Value::Type kTypeOf<std::string> = Value::Type::STRING;
template <>
constexpr Value::Type kTypeOf<ValueVector> = Value::Type::VECTOR;
template <>
constexpr Value::Type kTypeOf<ValueMap> = Value::Type::MAP;
template <>
constexpr Value::Type kTypeOf<ValueMapIntKey> = Value::Type::INT_KEY_MAP;

// True for the payloads that contain further Values, and so may contain the very object being
// assigned from.
bool holdsContainer(Value::Type type) {
    return type == Value::Type::VECTOR || type == Value::Type::MAP || type == Value::Type::INT_KEY_MAP;
}

}  // namespace

// ---------------------------------------------------------------------------
// Typed access to the owned pointer of each heap kind.

template <>
std::string*& Value::slot<std::string>() {
    // The slot functions do not look at the type tag. A caller must check _type or call reset
    // first, or it would read the cell as the wrong kind of pointer.
    return _field.strVal;
}
template <>
ValueVector*& Value::slot<ValueVector>() {
    return _field.vectorVal;
}
template <>
ValueMap*& Value::slot<ValueMap>() {
    return _field.mapVal;
}
template <>
ValueMapIntKey*& Value::slot<ValueMapIntKey>() {
    return _field.intKeyMapVal;
}

// Makes this Value hold a copy of the source, which may be its own payload or something nested
// inside it.
template <typename C>
void Value::assignCopy(const C& source) {
    // Assigning the payload to itself changes nothing. The tag is tested first because the slot is
    // meaningful only under the matching type.
    if (_type == kTypeOf<C> && slot<C>() == &source) return;
    // For example, a Value holding [[1, 2]] may be assigned its own inner vector. Replacing the
    // outer vector first would destroy [1, 2] before it was read.
    if (holdsContainer(_type)) {
        // The source may be an element of the container that reset is about
        // to free: take the copy first.
        C copy(source);
        assignMove(std::move(copy));
        return;
    }
    // Here the current payload is a scalar, a string or nothing, so no container source can be
    // inside it. If it is already a STRING and gets a string, reset does nothing and the existing
    // string object is reused.
    const float factor = loadFactorOf(source);
    reset(kTypeOf<C>);
    ensurePayload();
    *slot<C>() = source;
    applyLoadFactor(*slot<C>(), factor);
}

// Moves the source into this Value's payload. The factor is read before the move, since a
// moved-from map need not keep it.
template <typename C>
void Value::assignMove(C&& source) {
    // C&& would also bind to an lvalue, with C deduced as a reference, and the move below would
    // then empty an object the caller still uses.
    static_assert(!std::is_reference_v<C>, "assignMove takes an rvalue");
    if (_type == kTypeOf<C> && slot<C>() == &source) return;
    // Taken out first: the source may live inside this Value's payload.
    const float factor = loadFactorOf(source);
    C taken(std::move(source));
    // When the type already matches, the old payload survives this call and its elements go at the
    // move assignment below. The source may be one of them, but its content is already held in
    // taken.
    reset(kTypeOf<C>);
    // reset returns early on a matching type without looking at the pointer, so the dereference
    // below needs this guarantee.
    ensurePayload();
    *slot<C>() = std::move(taken);
    applyLoadFactor(*slot<C>(), factor);
}

// ---------------------------------------------------------------------------
// Construction and destruction.

Value::Value(unsigned char v) : Value() {
    _type = Type::BYTE;
    _field.byteVal = v;
}

Value::Value(int v) : Value() {
    _type = Type::INTEGER;
    _field.intVal = v;
}

Value::Value(float v) : Value() {
    _type = Type::FLOAT;
    _field.floatVal = v;
}

Value::Value(double v) : Value() {
    _type = Type::DOUBLE;
    _field.doubleVal = v;
}

Value::Value(bool v) : Value() {
    _type = Type::BOOLEAN;
    _field.boolVal = v;
}

// A null pointer is taken as the empty text; the result is still a STRING, not NONE.
Value::Value(const char* v) : Value() {
    // The tag is set only after the allocation. If new throws, the destructor runs, because the
    // delegated constructor has finished, and it finds a NONE Value with nothing to free. The
    // other heap constructors keep the same order.
    _field.strVal = new std::string(v ? v : "");
    _type = Type::STRING;
}

Value::Value(const std::string& v) : Value() {
    _field.strVal = new std::string(v);
    _type = Type::STRING;
}

Value::Value(std::string&& v) : Value() {
    _field.strVal = new std::string(std::move(v));
    _type = Type::STRING;
}

Value::Value(const ValueVector& v) : Value() {
    _field.vectorVal = new ValueVector(v);
    _type = Type::VECTOR;
}

Value::Value(ValueVector&& v) : Value() {
    _field.vectorVal = new ValueVector(std::move(v));
    _type = Type::VECTOR;
}

Value::Value(const ValueMap& v) : Value() {
    auto* map = new ValueMap(v);
    map->max_load_factor(v.max_load_factor());
    _field.mapVal = map;
    _type = Type::MAP;
}

Value::Value(ValueMap&& v) : Value() {
    // Read before the move, because the moved-from map's factor is no longer dependable.
    const float factor = v.max_load_factor();
    auto* map = new ValueMap(std::move(v));
    map->max_load_factor(factor);
    _field.mapVal = map;
    _type = Type::MAP;
}

Value::Value(const ValueMapIntKey& v) : Value() {
    auto* map = new ValueMapIntKey(v);
    map->max_load_factor(v.max_load_factor());
    _field.intKeyMapVal = map;
    _type = Type::INT_KEY_MAP;
}

Value::Value(ValueMapIntKey&& v) : Value() {
    const float factor = v.max_load_factor();
    auto* map = new ValueMapIntKey(std::move(v));
    map->max_load_factor(factor);
    _field.intKeyMapVal = map;
    _type = Type::INT_KEY_MAP;
}

// Built by hand because the string constructors would tag the content STRING. The tag changes
// behaviour: DATA converts to 0 and false, and getDescription prints only its size.
Value Value::makeData(std::string bytes) {
    Value value;
    value._field.strVal = new std::string(std::move(bytes));
    value._type = Type::DATA;
    return value;
}

Value Value::makeDate(std::string text) {
    Value value;
    value._field.strVal = new std::string(std::move(text));
    value._type = Type::DATE;
    return value;
}

// The digits stay as text, so no precision is lost: asString returns them unchanged, while asInt
// and asDouble work out their results at each call. The text is not checked here.
Value Value::makeWideInteger(std::string digits) {
    Value value;
    value._field.strVal = new std::string(std::move(digits));
    value._type = Type::WIDE_INTEGER;
    return value;
}

// Delegating to the default constructor first matters: the assignment goes on to clear the old
// content, and clear needs a valid tag to decide what to free.
Value::Value(const Value& other) : Value() { *this = other; }

Value::Value(Value&& other) noexcept : Value() { *this = std::move(other); }

Value::~Value() { clear(); }

// ---------------------------------------------------------------------------
// Assignment.

Value& Value::operator=(const Value& other) {
    if (this == &other) return *this;
    // Each scalar case reads the source before calling reset, because other may be an element of
    // this Value's container, which reset destroys.
    switch (other._type) {
        case Type::NONE: clear(); break;
        case Type::BYTE: {
            const unsigned char v = other._field.byteVal;
            reset(Type::BYTE);
            _field.byteVal = v;
            break;
        }
        case Type::INTEGER: {
            const int v = other._field.intVal;
            reset(Type::INTEGER);
            _field.intVal = v;
            break;
        }
        case Type::FLOAT: {
            const float v = other._field.floatVal;
            reset(Type::FLOAT);
            _field.floatVal = v;
            break;
        }
        case Type::DOUBLE: {
            const double v = other._field.doubleVal;
            reset(Type::DOUBLE);
            _field.doubleVal = v;
            break;
        }
        case Type::BOOLEAN: {
            const bool v = other._field.boolVal;
            reset(Type::BOOLEAN);
            _field.boolVal = v;
            break;
        }
        case Type::STRING:
            // A STRING without a string object is copied as an empty text, so the copy gets a real
            // payload. The container cases do the same.
            if (other._field.strVal) {
                assignCopy(*other._field.strVal);
            } else {
                assignMove(std::string());
            }
            break;
        case Type::DATA:
        case Type::DATE:
        case Type::WIDE_INTEGER: {
            // Copied first: the source may live inside this Value's payload.
            const Type type = other._type;
            std::string copy = other._field.strVal ? *other._field.strVal : std::string();
            // Leaves the Value as NONE until the new string exists, so a failed allocation leaves
            // it empty but valid.
            clear();
            _field.strVal = new std::string(std::move(copy));
            _type = type;
            break;
        }
        case Type::VECTOR:
            if (other._field.vectorVal) {
                assignCopy(*other._field.vectorVal);
            } else {
                assignMove(ValueVector());
            }
            break;
        case Type::MAP:
            if (other._field.mapVal) {
                assignCopy(*other._field.mapVal);
            } else {
                assignMove(ValueMap());
            }
            break;
        case Type::INT_KEY_MAP:
            if (other._field.intKeyMapVal) {
                assignCopy(*other._field.intKeyMapVal);
            } else {
                assignMove(ValueMapIntKey());
            }
            break;
    }
    return *this;
}

Value& Value::operator=(Value&& other) noexcept {
    if (this == &other) return *this;
    // Detach the source first, then free the own payload: the source may be
    // an element of this Value's own container, which clear destroys.
    Field taken;
    // Copies the cell's bytes, whichever member is in use, so ownership of a heap payload passes
    // on without an allocation.
    std::memcpy(&taken, &other._field, sizeof(Field));
    const Type takenType = other._type;
    // The source becomes NONE with a zero cell; otherwise both Values would free the same payload.
    std::memset(&other._field, 0, sizeof(Field));
    other._type = Type::NONE;

    // If the source was an element of this Value's container, it is destroyed here, already as
    // NONE, and the payload held in taken survives.
    clear();
    std::memcpy(&_field, &taken, sizeof(Field));
    _type = takenType;
    return *this;
}

Value& Value::operator=(unsigned char v) {
    // clear runs only on a change of type, and before the new tag is set because it puts the tag
    // back to NONE. A matching scalar type owns nothing, so the cell can be overwritten. The other
    // scalar assignments follow the same pattern.
    if (_type != Type::BYTE) {
        clear();
        _type = Type::BYTE;
    }
    _field.byteVal = v;
    return *this;
}

Value& Value::operator=(int v) {
    if (_type != Type::INTEGER) {
        clear();
        _type = Type::INTEGER;
    }
    _field.intVal = v;
    return *this;
}

Value& Value::operator=(float v) {
    if (_type != Type::FLOAT) {
        clear();
        _type = Type::FLOAT;
    }
    _field.floatVal = v;
    return *this;
}

Value& Value::operator=(double v) {
    if (_type != Type::DOUBLE) {
        clear();
        _type = Type::DOUBLE;
    }
    _field.doubleVal = v;
    return *this;
}

Value& Value::operator=(bool v) {
    if (_type != Type::BOOLEAN) {
        clear();
        _type = Type::BOOLEAN;
    }
    _field.boolVal = v;
    return *this;
}

// Null gives an empty STRING, as in the constructor.
Value& Value::operator=(const char* v) {
    // The text is copied before anything is freed (it may point into this
    // Value's own payload).
    assignMove(std::string(v ? v : ""));
    return *this;
}

Value& Value::operator=(const std::string& v) {
    assignCopy(v);
    return *this;
}

// Moving a Value's own payload into itself is recognised in assignMove and leaves the content as
// it was.
Value& Value::operator=(std::string&& v) {
    assignMove(std::move(v));
    return *this;
}

Value& Value::operator=(const ValueVector& v) {
    assignCopy(v);
    return *this;
}

Value& Value::operator=(ValueVector&& v) {
    assignMove(std::move(v));
    return *this;
}

Value& Value::operator=(const ValueMap& v) {
    assignCopy(v);
    return *this;
}

Value& Value::operator=(ValueMap&& v) {
    assignMove(std::move(v));
    return *this;
}

Value& Value::operator=(const ValueMapIntKey& v) {
    assignCopy(v);
    return *this;
}

Value& Value::operator=(ValueMapIntKey&& v) {
    assignMove(std::move(v));
    return *this;
}

// ---------------------------------------------------------------------------
// Equality.

bool Value::operator==(const Value& other) const {
    // No conversion takes place: a BYTE 1 and an INTEGER 1 are unequal.
    if (_type != other._type) return false;
    switch (_type) {
        case Type::NONE: return true;
        case Type::BYTE: return _field.byteVal == other._field.byteVal;
        case Type::INTEGER: return _field.intVal == other._field.intVal;
        // Floating-point rules apply, so a Value holding NaN is not equal even to itself.
        case Type::FLOAT: return _field.floatVal == other._field.floatVal;
        case Type::DOUBLE: return _field.doubleVal == other._field.doubleVal;
        case Type::BOOLEAN: return _field.boolVal == other._field.boolVal;
        case Type::STRING:
        case Type::DATA:
        case Type::DATE:
        case Type::WIDE_INTEGER: {
            // A missing string counts as empty. WIDE_INTEGER values compare as text, so "7" and
            // "07" differ.
            const std::string* a = _field.strVal;
            const std::string* b = other._field.strVal;
            if (a && b) return *a == *b;
            return (a ? a->empty() : true) && (b ? b->empty() : true);
        }
        // Both sides are const here, which selects the overloads that give the shared empty
        // container for a missing payload and change nothing.
        case Type::VECTOR: return asValueVector() == other.asValueVector();
        case Type::MAP: return asValueMap() == other.asValueMap();
        case Type::INT_KEY_MAP: return asIntKeyMap() == other.asIntKeyMap();
    }
    return false;
}

// ---------------------------------------------------------------------------
// Conversions.

unsigned char Value::asByte() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        // Keeps the low 8 bits: 300 gives 44 and -1 gives 255. Reals, texts and wide integers
        // first become an int and are then cut the same way, so "300" also gives 44.
        case Type::INTEGER: return static_cast<unsigned char>(_field.intVal);
        case Type::FLOAT: return static_cast<unsigned char>(truncateToInt(_field.floatVal));
        case Type::DOUBLE: return static_cast<unsigned char>(truncateToInt(_field.doubleVal));
        case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
        case Type::STRING:
            return static_cast<unsigned char>(atoiInCLocale(_field.strVal ? _field.strVal->c_str() : ""));
        case Type::WIDE_INTEGER: return static_cast<unsigned char>(asInt());
        default: return 0;
    }
}

int Value::asInt() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal;
        case Type::INTEGER: return _field.intVal;
        case Type::FLOAT: return truncateToInt(_field.floatVal);
        case Type::DOUBLE: return truncateToInt(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1 : 0;
        case Type::STRING: return atoiInCLocale(_field.strVal ? _field.strVal->c_str() : "");
        // Wraps where the reals above saturate: the wide integer 4294967296 gives 0, while the
        // same number as a DOUBLE gives INT_MAX.
        case Type::WIDE_INTEGER: return lowBitsOf(_field.strVal ? *_field.strVal : std::string());
        default: return 0;
    }
}

float Value::asFloat() const {
    switch (_type) {
        case Type::BYTE: return static_cast<float>(_field.byteVal);
        // Integers beyond 2^24 may be rounded: 16777217 becomes 16777216.
        case Type::INTEGER: return static_cast<float>(_field.intVal);
        case Type::FLOAT: return _field.floatVal;
        case Type::DOUBLE: return static_cast<float>(_field.doubleVal);
        case Type::BOOLEAN: return _field.boolVal ? 1.0f : 0.0f;
        case Type::STRING: return static_cast<float>(parseDecimal(_field.strVal ? _field.strVal->c_str() : ""));
        case Type::WIDE_INTEGER: return static_cast<float>(asDouble());
        default: return 0.0f;
    }
}

double Value::asDouble() const {
    switch (_type) {
        case Type::BYTE: return static_cast<double>(_field.byteVal);
        case Type::INTEGER: return static_cast<double>(_field.intVal);
        case Type::FLOAT: return static_cast<double>(_field.floatVal);
        case Type::DOUBLE: return _field.doubleVal;
        case Type::BOOLEAN: return _field.boolVal ? 1.0 : 0.0;
        case Type::STRING: return parseDecimal(_field.strVal ? _field.strVal->c_str() : "");
        case Type::WIDE_INTEGER: return nearestOf(_field.strVal ? *_field.strVal : std::string());
        default: return 0.0;
    }
}

bool Value::asBool() const {
    switch (_type) {
        case Type::BYTE: return _field.byteVal != 0;
        case Type::INTEGER: return _field.intVal != 0;
        // NaN differs from zero and so counts as true.
        case Type::FLOAT: return _field.floatVal != 0.0f;
        case Type::DOUBLE: return _field.doubleVal != 0.0;
        case Type::BOOLEAN: return _field.boolVal;
        case Type::STRING: {
            // Treated like an empty text, which is also true: only the exact texts "0" and "false"
            // are false. So "", "00" and "False" are true, although asInt gives 0 for them.
            if (!_field.strVal) return true;
            const std::string& text = *_field.strVal;
            return !(text == "0" || text == "false");
        }
        case Type::WIDE_INTEGER:
            // Looks for a non-zero digit rather than testing asInt, whose low 32 bits can all be
            // zero for a non-zero number such as 4294967296.
            return _field.strVal != nullptr && _field.strVal->find_first_of("123456789") != std::string::npos;
        default: return false;
    }
}

std::string Value::asString() const {
    switch (_type) {
        case Type::STRING:
        case Type::DATA:
        case Type::DATE:
        case Type::WIDE_INTEGER: return _field.strVal ? *_field.strVal : std::string();
        case Type::BYTE:
            // One raw character whose code is the byte.
            return std::string(1, static_cast<char>(_field.byteVal));
        case Type::BOOLEAN: return _field.boolVal ? "true" : "false";
        case Type::INTEGER:
        case Type::FLOAT:
        case Type::DOUBLE: {
            std::ostringstream stream;
            // The classic locale keeps digit grouping and a decimal comma out of the text,
            // whatever global locale the program has set.
            stream.imbue(std::locale::classic());
            if (_type == Type::INTEGER) {
                stream << _field.intVal;
            } else if (_type == Type::FLOAT) {
                // The number of decimals is fixed and trailing zeros stay: a FLOAT 0.5 gives
                // "0.5000000", and a DOUBLE gets sixteen decimals.
                stream << std::fixed << std::setprecision(7) << _field.floatVal;
            } else {
                stream << std::fixed << std::setprecision(16) << _field.doubleVal;
            }
            return stream.str();
        }
        // NONE and the containers have no text form here; getDescription is what prints a
        // container's content.
        default: return std::string();
    }
}

// Converts in place: called on an INTEGER 5, it discards the 5 and leaves an empty vector. To look
// without changing the Value, call it through a const reference. The returned reference ends with
// the payload, for instance when another type is assigned.
ValueVector& Value::asValueVector() {
    reset(Type::VECTOR);
    ensurePayload();
    return *_field.vectorVal;
}

// Any other type gives the shared empty vector, so callers can loop over the result without
// checking the type first.
const ValueVector& Value::asValueVector() const {
    if (_type == Type::VECTOR && _field.vectorVal) return *_field.vectorVal;
    return ValueVectorNull;
}

ValueMap& Value::asValueMap() {
    reset(Type::MAP);
    ensurePayload();
    return *_field.mapVal;
}

const ValueMap& Value::asValueMap() const {
    if (_type == Type::MAP && _field.mapVal) return *_field.mapVal;
    return ValueMapNull;
}

ValueMapIntKey& Value::asIntKeyMap() {
    reset(Type::INT_KEY_MAP);
    ensurePayload();
    return *_field.intKeyMapVal;
}

const ValueMapIntKey& Value::asIntKeyMap() const {
    if (_type == Type::INT_KEY_MAP && _field.intKeyMapVal) return *_field.intKeyMapVal;
    return ValueMapIntKeyNull;
}

// ---------------------------------------------------------------------------
// Description.

namespace {

// Appends the value's text and ends it with a newline, recursing once per nesting level. The value
// is const, so the accessors used here cannot convert it.
void appendDump(const Value& value, int depth, std::string& out) {
    const auto tabs = [&out](int n) { out.append(static_cast<std::size_t>(n), '\t'); };
    switch (value.getType()) {
        case Value::Type::VECTOR: {
            // A nested container follows a label such as "0: " and has to start on a line of its
            // own. For [[5]] the inner bracket stands one tab in, below "0: ", and its element "0:
            // 5" two tabs in.
            if (depth > 0) out += '\n';
            tabs(depth);
            out += "[\n";
            int i = 0;
            for (const Value& element : value.asValueVector()) {
                tabs(depth + 1);
                out += std::to_string(i);
                out += ": ";
                appendDump(element, depth + 1, out);
                ++i;
            }
            tabs(depth);
            out += "]\n";
            break;
        }
        case Value::Type::MAP: {
            if (depth > 0) out += '\n';
            tabs(depth);
            out += "{\n";
            // Entries come out in the map's own iteration order, which is not sorted, so two equal
            // maps may print differently.
            for (const auto& entry : value.asValueMap()) {
                tabs(depth + 1);
                out += entry.first;
                out += ": ";
                appendDump(entry.second, depth + 1, out);
            }
            tabs(depth);
            out += "}\n";
            break;
        }
        case Value::Type::INT_KEY_MAP: {
            if (depth > 0) out += '\n';
            tabs(depth);
            out += "{\n";
            for (const auto& entry : value.asIntKeyMap()) {
                tabs(depth + 1);
                out += std::to_string(entry.first);
                out += ": ";
                appendDump(entry.second, depth + 1, out);
            }
            tabs(depth);
            out += "}\n";
            break;
        }
        case Value::Type::DATA:
            // Raw bytes would garble the dump.
            out += "<" + std::to_string(value.asString().size()) + " bytes of data>\n";
            break;
        default:
            // NONE has an empty text, so it adds just the line end after its label.
            out += value.asString();
            out += '\n';
            break;
    }
}

}  // namespace

// The text starts with a newline, which is why appendDump adds none at depth 0. The vector [1,
// "a"] gives an empty line, then "[", "0: 1" and "1: a" each after a tab, and "]".
std::string Value::getDescription() const {
    std::string out = "\n";
    appendDump(*this, 0, out);
    return out;
}

// ---------------------------------------------------------------------------
// Lifecycle of the payload.

void Value::clear() {
    if (_type == Type::NONE) {
        return;  // the cell is already zero; the type stays NONE
    }
    // Detach before freeing, so that this Value is already NONE while the
    // payload's own elements are destroyed.
    const Field old = _field;
    const Type oldType = _type;
    // Keeps the rule that a NONE Value has a zero cell, which the early return above and the
    // scalar cases of reset depend on.
    std::memset(&_field, 0, sizeof(Field));
    _type = Type::NONE;
    switch (oldType) {
        case Type::STRING:
        case Type::DATA:
        case Type::DATE:
        case Type::WIDE_INTEGER: delete old.strVal; break;
        // Deleting a container runs the destructor of each Value in it, and so this function again
        // for every nested level.
        case Type::VECTOR: delete old.vectorVal; break;
        case Type::MAP: delete old.mapVal; break;
        case Type::INT_KEY_MAP: delete old.intKeyMapVal; break;
        // Scalars live in the cell itself and own nothing.
        default: break;
    }
}

// Gives the Value the type with an empty payload or a zero scalar. When the type already matches,
// the content is kept, not emptied, which is what lets the non-const accessors return existing
// data.
void Value::reset(Type type) {
    if (_type == type) return;
    clear();
    switch (type) {
        case Type::STRING:
        case Type::DATA:
        case Type::DATE:
        case Type::WIDE_INTEGER: _field.strVal = new std::string(); break;
        case Type::VECTOR: _field.vectorVal = new ValueVector(); break;
        case Type::MAP: {
            auto* map = new ValueMap();
            map->max_load_factor(1.0f);
            _field.mapVal = map;
            break;
        }
        case Type::INT_KEY_MAP: {
            auto* map = new ValueMapIntKey();
            map->max_load_factor(1.0f);
            _field.intKeyMapVal = map;
            break;
        }
        default: break;
    }
    // Set last, so that a failed allocation above leaves a valid NONE Value instead of a tag with
    // no object behind it.
    _type = type;
}

// Creates the missing object when the tag names a heap type but the pointer is null. An existing
// payload is left alone, and scalars need nothing.
void Value::ensurePayload() {
    switch (_type) {
        case Type::STRING:
        case Type::DATA:
        case Type::DATE:
        case Type::WIDE_INTEGER:
            if (!_field.strVal) _field.strVal = new std::string();
            break;
        case Type::VECTOR:
            if (!_field.vectorVal) _field.vectorVal = new ValueVector();
            break;
        case Type::MAP:
            if (!_field.mapVal) {
                _field.mapVal = new ValueMap();
                _field.mapVal->max_load_factor(1.0f);
            }
            break;
        case Type::INT_KEY_MAP:
            if (!_field.intKeyMapVal) {
                _field.intKeyMapVal = new ValueMapIntKey();
                _field.intKeyMapVal->max_load_factor(1.0f);
            }
            break;
        default: break;
    }
}

}  // namespace engine
