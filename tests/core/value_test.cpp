// engine::Value: conversions, ownership, equality and description text.

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Value.h"
#include "support/CommaLocale.h"

namespace engine {

// Reads the raw payload cell.
struct ValueTestAccess {
    // The cell is copied out with memcpy and tested byte by byte, so the answer doesn't depend on
    // which member was written last. The test is on bits, not on value: a stored -0.0 has its sign
    // bit set and counts as non-zero.
    static bool payloadIsZero(const Value& v) {
        unsigned char bytes[sizeof(Value::Field)];
        std::memcpy(bytes, &v._field, sizeof(bytes));
        for (unsigned char b : bytes)
            if (b != 0) return false;
        return true;
    }
    // Tests also call this on maps, data and plain numbers, so the pointer is only good for
    // comparing identity before and after an operation. It must not be dereferenced.
    static const void* heapObject(const Value& v) { return v._field.strVal; }
};

}  // namespace engine

using engine::Value;
using engine::ValueMap;
using engine::ValueMapIntKey;
using engine::ValueTestAccess;
using engine::ValueVector;
using Type = engine::Value::Type;

namespace {

// NaN compares unequal to itself, so a test that expects one of the two NaN constants has to ask
// isnan instead of using EXPECT_EQ.
const float kFloatNaN = std::numeric_limits<float>::quiet_NaN();
const double kDoubleNaN = std::numeric_limits<double>::quiet_NaN();
const float kFloatInf = std::numeric_limits<float>::infinity();
const double kDoubleInf = std::numeric_limits<double>::infinity();

// Prints sixteen decimals for numbers too long to write out by hand: 1e300 takes 301 digits, a
// point and 16 decimals, 318 characters, which fits the buffer. snprintf takes its decimal point
// from the C locale, so the result matches Value's text only while that locale uses a point.
std::string fixedDouble16(double d) {
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), "%.16f", d);
    return buffer;
}

// ---------------------------------------------------------------------------
// The conversion table: every type to every as...() result.

struct ConversionRow {
    const char* name;
    // A factory rather than a stored Value, so that each test gets a fresh object it may change,
    // and Value::Null is read only when the test runs.
    std::function<Value()> make;
    Type type;
    // In every row this is the low eight bits of asInt: 300 gives 300 - 256 = 44, -1 gives 255 and
    // -12 gives 244. It wraps and does not clamp at 255.
    unsigned char asByte;
    int asInt;
    // Holds the nearest float, which can differ from asInt: 16777217 is 2^24 + 1 and needs 25
    // significant bits, so it is expected as 16777216.
    float asFloat;
    double asDouble;
    // Numbers are true unless they are zero, which makes NaN true. Strings are false only when
    // they are exactly "0" or "false", so "", "0.0" and "FALSE" are all true. Containers, data,
    // dates and NONE are false.
    bool asBool;
    // A std::string rather than a char pointer because some results contain NUL bytes: byte 0
    // converts to a string of length one, not to an empty one.
    std::string asString;
};

// Parameterised test names print the row name, not its bytes.
void PrintTo(const ConversionRow& row, std::ostream* os) { *os << row.name; }

// Both parameterised tests run once for each row here, so a row added for a new type or edge case
// is checked for its results and for leaving the Value untouched.
std::vector<ConversionRow> conversionRows() {
    using namespace std::string_literals;
    using UC = unsigned char;
    // Integers and floating numbers are parsed from text by different rules: "1e3" is 1 as an int
    // but 1000 as a double, and "0x1A" is 0 but 26. Fraction digits after the seventh are dropped,
    // not rounded, so "3.14159265358" reads as 3.1415926. Integer text too big for int is read as
    // a 64-bit long and then cut to 32 bits, so 4294967297 gives 1, whereas a float of 3e9
    // saturates at INT_MAX.
    return {
        {"none_default", [] { return Value(); }, Type::NONE, 0, 0, 0.0f, 0.0, false, ""},
        {"none_null_constant", [] { return Value::Null; }, Type::NONE, 0, 0, 0.0f, 0.0, false, ""},

        {"byte_0", [] { return Value(UC(0)); }, Type::BYTE, 0, 0, 0.0f, 0.0, false, "\0"s},
        {"byte_65", [] { return Value(UC(65)); }, Type::BYTE, 65, 65, 65.0f, 65.0, true, "A"},
        {"byte_255", [] { return Value(UC(255)); }, Type::BYTE, 255, 255, 255.0f, 255.0, true, "\xFF"},

        {"int_0", [] { return Value(0); }, Type::INTEGER, 0, 0, 0.0f, 0.0, false, "0"},
        {"int_300", [] { return Value(300); }, Type::INTEGER, 44, 300, 300.0f, 300.0, true, "300"},
        {"int_minus_1", [] { return Value(-1); }, Type::INTEGER, 255, -1, -1.0f, -1.0, true, "-1"},
        {"int_16777217", [] { return Value(16777217); }, Type::INTEGER, 1, 16777217, 16777216.0f, 16777217.0, true,
         "16777217"},
        {"int_max", [] { return Value(INT_MAX); }, Type::INTEGER, 255, INT_MAX, 2147483648.0f, 2147483647.0, true,
         "2147483647"},
        {"int_min", [] { return Value(INT_MIN); }, Type::INTEGER, 0, INT_MIN, -2147483648.0f, -2147483648.0, true,
         "-2147483648"},

        {"float_2_5", [] { return Value(2.5f); }, Type::FLOAT, 2, 2, 2.5f, 2.5, true, "2.5000000"},
        {"float_minus_1_9", [] { return Value(-1.9f); }, Type::FLOAT, 255, -1, -1.9f, static_cast<double>(-1.9f), true,
         "-1.9000000"},
        {"float_300_7", [] { return Value(300.7f); }, Type::FLOAT, 44, 300, 300.7f, static_cast<double>(300.7f), true,
         "300.7000122"},
        {"float_0", [] { return Value(0.0f); }, Type::FLOAT, 0, 0, 0.0f, 0.0, false, "0.0000000"},
        {"float_minus_0", [] { return Value(-0.0f); }, Type::FLOAT, 0, 0, -0.0f, -0.0, false, "-0.0000000"},
        {"float_0_1", [] { return Value(0.1f); }, Type::FLOAT, 0, 0, 0.1f, static_cast<double>(0.1f), true,
         "0.1000000"},
        {"float_nan", [] { return Value(kFloatNaN); }, Type::FLOAT, 0, 0, kFloatNaN, kDoubleNaN, true, "nan"},
        {"float_inf", [] { return Value(kFloatInf); }, Type::FLOAT, 255, INT_MAX, kFloatInf, kDoubleInf, true, "inf"},
        {"float_minus_inf", [] { return Value(-kFloatInf); }, Type::FLOAT, 0, INT_MIN, -kFloatInf, -kDoubleInf, true,
         "-inf"},
        {"float_3e9_saturates", [] { return Value(3e9f); }, Type::FLOAT, 255, INT_MAX, 3e9f, 3e9, true,
         "3000000000.0000000"},

        {"double_2_5", [] { return Value(2.5); }, Type::DOUBLE, 2, 2, 2.5f, 2.5, true, "2.5000000000000000"},
        {"double_minus_1_9", [] { return Value(-1.9); }, Type::DOUBLE, 255, -1, -1.9f, -1.9, true,
         "-1.8999999999999999"},
        {"double_0_1", [] { return Value(0.1); }, Type::DOUBLE, 0, 0, 0.1f, 0.1, true, "0.1000000000000000"},
        {"double_0", [] { return Value(0.0); }, Type::DOUBLE, 0, 0, 0.0f, 0.0, false, "0.0000000000000000"},
        {"double_1e300", [] { return Value(1e300); }, Type::DOUBLE, 255, INT_MAX, kFloatInf, 1e300, true,
         fixedDouble16(1e300)},
        {"double_nan", [] { return Value(kDoubleNaN); }, Type::DOUBLE, 0, 0, kFloatNaN, kDoubleNaN, true, "nan"},
        {"double_minus_inf", [] { return Value(-kDoubleInf); }, Type::DOUBLE, 0, INT_MIN, -kFloatInf, -kDoubleInf, true,
         "-inf"},

        {"bool_true", [] { return Value(true); }, Type::BOOLEAN, 1, 1, 1.0f, 1.0, true, "true"},
        {"bool_false", [] { return Value(false); }, Type::BOOLEAN, 0, 0, 0.0f, 0.0, false, "false"},

        {"string_0", [] { return Value("0"); }, Type::STRING, 0, 0, 0.0f, 0.0, false, "0"},
        {"string_false", [] { return Value("false"); }, Type::STRING, 0, 0, 0.0f, 0.0, false, "false"},
        {"string_FALSE", [] { return Value("FALSE"); }, Type::STRING, 0, 0, 0.0f, 0.0, true, "FALSE"},
        {"string_False", [] { return Value("False"); }, Type::STRING, 0, 0, 0.0f, 0.0, true, "False"},
        {"string_empty", [] { return Value(""); }, Type::STRING, 0, 0, 0.0f, 0.0, true, ""},
        {"string_space_0", [] { return Value(" 0"); }, Type::STRING, 0, 0, 0.0f, 0.0, true, " 0"},
        {"string_0_0", [] { return Value("0.0"); }, Type::STRING, 0, 0, 0.0f, 0.0, true, "0.0"},
        {"string_no", [] { return Value("no"); }, Type::STRING, 0, 0, 0.0f, 0.0, true, "no"},
        {"string_false_space", [] { return Value("false "); }, Type::STRING, 0, 0, 0.0f, 0.0, true, "false "},
        {"string_abc", [] { return Value("abc"); }, Type::STRING, 0, 0, 0.0f, 0.0, true, "abc"},
        {"string_pi_digits", [] { return Value("3.14159265358"); }, Type::STRING, 3, 3, static_cast<float>(3.1415926),
         3.1415926, true, "3.14159265358"},
        {"string_300", [] { return Value("300"); }, Type::STRING, 44, 300, 300.0f, 300.0, true, "300"},
        {"string_spaces_minus_12abc", [] { return Value("  -12abc"); }, Type::STRING, 244, -12, -12.0f, -12.0, true,
         "  -12abc"},
        {"string_1e3", [] { return Value("1e3"); }, Type::STRING, 1, 1, 1000.0f, 1000.0, true, "1e3"},
        {"string_hex", [] { return Value("0x1A"); }, Type::STRING, 0, 0, 26.0f, 26.0, true, "0x1A"},
        {"string_comma", [] { return Value("1,5"); }, Type::STRING, 1, 1, 1.0f, 1.0, true, "1,5"},
        {"string_2_pow_32_plus_1", [] { return Value("4294967297"); }, Type::STRING, 1, 1, 4294967296.0f, 4294967297.0,
         true, "4294967297"},
        {"string_huge_clamps_like_strtol", [] { return Value("99999999999999999999"); }, Type::STRING, 255, -1, 1e20f,
         1e20, true, "99999999999999999999"},
        {"string_huge_negative", [] { return Value("-99999999999999999999"); }, Type::STRING, 0, 0, -1e20f, -1e20, true,
         "-99999999999999999999"},
        {"string_from_null_pointer", [] { return Value(static_cast<const char*>(nullptr)); }, Type::STRING, 0, 0, 0.0f,
         0.0, true, ""},
        {"string_from_std_string", [] { return Value(std::string("7.5")); }, Type::STRING, 7, 7, 7.5f, 7.5, true,
         "7.5"},

        {"vector",
         [] {
             // The container rows hold elements on purpose: the zero, false and empty results come
             // from the type and do not mean that the container was empty.
             return Value(ValueVector{Value(1), Value("1")});
         },
         Type::VECTOR, 0, 0, 0.0f, 0.0, false, ""},
        {"map",
         [] {
             return Value(ValueMap{{"k", Value(1)}});
         },
         Type::MAP, 0, 0, 0.0f, 0.0, false, ""},
        {"int_key_map",
         [] {
             return Value(ValueMapIntKey{{1, Value(1)}});
         },
         Type::INT_KEY_MAP, 0, 0, 0.0f, 0.0, false, ""},

        // Kept for property lists: no number in them, only their bytes.
        {"data", [] { return Value::makeData("1\0\xFF"s); }, Type::DATA, 0, 0, 0.0f, 0.0, false, "1\0\xFF"s},
        {"data_empty", [] { return Value::makeData(""); }, Type::DATA, 0, 0, 0.0f, 0.0, false, ""},
        {"date", [] { return Value::makeDate("2024-01-02T03:04:05Z"); }, Type::DATE, 0, 0, 0.0f, 0.0, false,
         "2024-01-02T03:04:05Z"},
    };
}

// Both arguments share one T, so passing a float expectation with a double result does not
// compile. That ties asFloat and asDouble to their exact return types.
template <typename T>
void expectSameNumber(T expected, T actual, const char* what) {
    // Only the fact of being NaN is checked; its sign and payload bits are free to differ.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << what << " = " << actual;
    } else {
        EXPECT_EQ(actual, expected) << what;
        // 0.0 == -0.0 holds, so the equality check alone would accept a lost sign. The sign bit
        // tells them apart, which the float_minus_0 row depends on.
        EXPECT_EQ(std::signbit(actual), std::signbit(expected)) << what;
    }
}

class ValueConversionTable : public ::testing::TestWithParam<ConversionRow> {};

// The Value is const here, so the conversions have to be callable without write access to it.
TEST_P(ValueConversionTable, EveryConversion) {
    const ConversionRow& row = GetParam();
    const Value v = row.make();
    EXPECT_EQ(v.getType(), row.type);
    EXPECT_EQ(v.asByte(), row.asByte);
    EXPECT_EQ(v.asInt(), row.asInt);
    expectSameNumber(row.asFloat, v.asFloat(), "asFloat");
    expectSameNumber(row.asDouble, v.asDouble(), "asDouble");
    EXPECT_EQ(v.asBool(), row.asBool);
    EXPECT_EQ(v.asString(), row.asString);
}

// The Value is deliberately not const, so that an overload for mutable objects, if one were
// chosen, would be tested too. Type, content and the raw pointer cell are compared afterwards; an
// unchanged pointer shows that no conversion replaced the held object, even by an equal one.
TEST_P(ValueConversionTable, ConversionsLeaveTheValueUnchanged) {
    Value v = GetParam().make();
    // This copy has to be taken before the first conversion, since it is the reference for the
    // comparison at the end.
    const Value before = v;
    const void* heap = ValueTestAccess::heapObject(v);
    (void)v.asByte();
    (void)v.asInt();
    (void)v.asFloat();
    (void)v.asDouble();
    (void)v.asBool();
    (void)v.asString();
    (void)v.getDescription();
    EXPECT_EQ(v.getType(), before.getType());
    EXPECT_EQ(ValueTestAccess::heapObject(v), heap);
    // A Value holding NaN is not equal even to its own copy, so the equality check is left out for
    // those rows. Their type and payload cell have already been compared above.
    if (!(v.getType() == Type::FLOAT && std::isnan(v.asFloat())) &&
        !(v.getType() == Type::DOUBLE && std::isnan(v.asDouble()))) {
        EXPECT_TRUE(v == before);
    }
}

// The row name becomes part of the test name, and GoogleTest rejects duplicates and characters
// other than letters, digits and underscores. A new row therefore needs a unique name of that
// form.
INSTANTIATE_TEST_SUITE_P(Value, ValueConversionTable, ::testing::ValuesIn(conversionRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ValueConversion, FloatingToIntegerTruncatesTowardZeroAndSaturates) {
    struct Row {
        double d;
        int expected;
    };
    // The values sit on both sides of each limit. 2147483647.9 is above INT_MAX but truncates to
    // it, while 2147483648.0 is out of range after truncation too and has to be clamped. The
    // negative end mirrors this with -2147483648.9 and -2147483649.0.
    const std::vector<Row> rows = {
        {0.5, 0},
        {-0.5, 0},
        {0.999, 0},
        {-0.999, 0},
        {1.5, 1},
        {-1.5, -1},
        {255.9, 255},
        {256.0, 256},
        {2147483647.0, INT_MAX},
        {2147483647.9, INT_MAX},
        {2147483648.0, INT_MAX},
        {1e19, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},
        {-2147483649.0, INT_MIN},
        {-1e19, INT_MIN},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Value(row.d).asInt(), row.expected) << row.d;
        // The byte is cut from the saturated int, not saturated by itself: 256.0 gives 0, 1e19
        // gives the low byte of INT_MAX, 255, and -1e19 gives that of INT_MIN, 0.
        EXPECT_EQ(Value(row.d).asByte(), static_cast<unsigned char>(row.expected)) << row.d;
        const float f = static_cast<float>(row.d);
        // The float overload is checked only where the number survives the narrowing. 0.5 does;
        // 0.999 and 2147483647.0 do not, the latter becoming 2147483648.0f, so the row would no
        // longer describe the float being tested.
        if (static_cast<double>(f) == row.d) {
            EXPECT_EQ(Value(f).asInt(), row.expected) << f;
        }
    }
}

TEST(ValueConversion, StringToIntReadsLikeAtoi) {
    // The test process runs in the "C" locale, where the C library's atoi is
    // the reference.
    const char* texts[] = {"",
                           "0",
                           "42",
                           "-42",
                           "+42",
                           "  \t\n\v\f\r17",
                           "12abc",
                           "abc",
                           "- 5",
                           "--5",
                           "+-5",
                           "2147483647",
                           "2147483648",
                           "-2147483648",
                           "-2147483649",
                           "4294967295",
                           "4294967296",
                           "9223372036854775807",
                           "9223372036854775808",
                           "-9223372036854775808",
                           "-9223372036854775809",
                           "99999999999999999999",
                           "007",
                           "0x10",
                           "1e5",
                           "3.99",
                           "-3.99"};
    for (const char* text : texts) {
        // The expected number is computed by atoi from the same text instead of being written
        // down, so leading blanks, doubled signs, trailing letters and oversized numbers all
        // follow the C library the test is linked with.
        EXPECT_EQ(Value(text).asInt(), std::atoi(text)) << '"' << text << '"';
        EXPECT_EQ(Value(text).asByte(), static_cast<unsigned char>(std::atoi(text))) << text;
    }
}

// Changes process-wide state, so the order matters: check that a locale is available, switch both
// locales, prove that the switch took effect, test Value, then restore.
TEST(ValueConversion, NumbersIgnoreTheProcessLocale) {
    const testsupport::CommaLocale& comma = testsupport::commaLocale();
    // A null handle means the support code found no suitable locale. Skipping comes before
    // anything is changed, so there is nothing to restore on this path.
    if (comma.handle == static_cast<locale_t>(0)) {
        GTEST_SKIP() << "no locale with a decimal comma can be had on this machine";
    }
    // Both the C locale and the global C++ locale (which streams use by
    // default) get the decimal comma and '.' grouping.
    ASSERT_NE(std::setlocale(LC_ALL, comma.name.c_str()), nullptr);
    // The former global locale is kept for the restore at the end. It is switched only after
    // setlocale has succeeded, because the assertion above leaves the test at once when it fails.
    const std::locale previous = std::locale::global(std::locale(comma.name));
    {
        // Without this probe the checks below could pass merely because the locale had not
        // changed. A plain stream must print 1234.5 as "1.234,5", and atof must stop at the point
        // in "2.5" and return 2.
        std::ostringstream probe;
        probe << std::fixed << std::setprecision(1) << 1234.5;
        EXPECT_EQ(probe.str(), "1.234,5") << "the locale is in force for plain streams";
        EXPECT_EQ(std::atof("2.5"), 2.0) << "the locale is in force for atof";
    }

    // From here the texts must be the same as in the "C" locale: a point for the decimals, no
    // grouping in 1234567, and "2.5" read in full as 2.5.
    EXPECT_EQ(Value(1234.5f).asString(), "1234.5000000");
    EXPECT_EQ(Value(1234.5).asString(), "1234.5000000000000000");
    EXPECT_EQ(Value(1234567).asString(), "1234567");
    EXPECT_EQ(Value("2.5").asDouble(), 2.5);
    EXPECT_EQ(Value("2.5").asFloat(), 2.5f);
    EXPECT_EQ(Value("1234").asInt(), 1234);
    EXPECT_EQ(Value(ValueMap{{"k", Value(0.5f)}}).getDescription(), "\n{\n\tk: 0.5000000\n}\n");

    // Later tests in the same process rely on the "C" locale, StringToIntReadsLikeAtoi among them.
    // The checks above are EXPECTs, which carry on after a failure, so this restore is still
    // reached when one of them fails.
    std::locale::global(previous);
    std::setlocale(LC_ALL, "C");
}

// ---------------------------------------------------------------------------
// Construction, copies, moves and ownership.

static_assert(std::is_nothrow_move_constructible_v<Value>);
// A move transfers the held object and needs no allocation, so it has no reason to throw. Losing
// noexcept on either move would break the build here instead of quietly changing how containers
// handle Values.
static_assert(std::is_nothrow_move_assignable_v<Value>);

TEST(ValueOwnership, DefaultAndNullAreNoneWithAZeroCell) {
    const Value v;
    EXPECT_EQ(v.getType(), Type::NONE);
    EXPECT_TRUE(v.isNull());
    EXPECT_TRUE(ValueTestAccess::payloadIsZero(v));
    EXPECT_EQ(Value::Null.getType(), Type::NONE);
    EXPECT_TRUE(ValueTestAccess::payloadIsZero(Value::Null));
    // A description is a newline, the body and a newline. NONE has an empty body, which leaves
    // just the two newlines.
    EXPECT_EQ(v.getDescription(), "\n\n");
    EXPECT_EQ(Value::Null.getDescription(), "\n\n");
}

TEST(ValueOwnership, NullConstantsAreEmptyWithLoadFactorOne) {
    EXPECT_TRUE(engine::ValueVectorNull.empty());
    EXPECT_TRUE(engine::ValueMapNull.empty());
    EXPECT_TRUE(engine::ValueMapIntKeyNull.empty());
    // The load factor matters because copying a map copies that setting as well, so code that
    // assigns the constant to clear a map also takes over this value.
    EXPECT_EQ(engine::ValueMapNull.max_load_factor(), 1.0f);
    EXPECT_EQ(engine::ValueMapIntKeyNull.max_load_factor(), 1.0f);

    // Assigning the constant clears a map.
    ValueMap map{{"a", Value(1)}, {"b", Value(2)}};
    map = engine::ValueMapNull;
    EXPECT_TRUE(map.empty());
}

// Two kinds of evidence are used: the addresses of the outer map and the nested vector differ, and
// a write through the copy does not show in the source. Checking only the outer address would miss
// a nested container that was still shared.
TEST(ValueOwnership, CopiesAreDeep) {
    Value source(ValueMap{{"list", Value(ValueVector{Value(1), Value("two")})}, {"text", Value("hello")}});
    Value copy(source);
    ASSERT_TRUE(copy == source);
    EXPECT_NE(&copy.asValueMap(), &source.asValueMap());
    EXPECT_NE(&copy.asValueMap()["list"].asValueVector(), &source.asValueMap()["list"].asValueVector());

    // The writes go two levels down, into the nested vector, and across one level, into a string
    // entry. The source must keep its two elements and its "hello".
    copy.asValueMap()["list"].asValueVector().push_back(Value(3));
    copy.asValueMap()["text"] = "changed";
    EXPECT_EQ(source.asValueMap()["list"].asValueVector().size(), 2u);
    EXPECT_EQ(source.asValueMap()["text"].asString(), "hello");
    EXPECT_FALSE(copy == source);

    Value assigned;
    assigned = source;
    EXPECT_TRUE(assigned == source);
    // The target was NONE, so it had no object to reuse and needs one of its own. Copying the
    // pointer instead would make two Values free the same map.
    EXPECT_NE(ValueTestAccess::heapObject(assigned), ValueTestAccess::heapObject(source));

    Value text("abc");
    Value textCopy(text);
    EXPECT_NE(ValueTestAccess::heapObject(text), ValueTestAccess::heapObject(textCopy));
    EXPECT_EQ(textCopy.asString(), "abc");
}

TEST(ValueOwnership, MoveTakesTheContainerWithoutCopy) {
    Value b(ValueVector{Value(1), Value(2)});
    // The address is recorded before the moves. Finding the same one in a and later in c proves
    // that the vector was handed over and never rebuilt.
    const ValueVector* held = &b.asValueVector();
    // The target starts with a string so that move assignment also has to release what it held
    // before it takes the vector.
    Value a("something to free");
    a = std::move(b);
    EXPECT_EQ(a.getType(), Type::VECTOR);
    EXPECT_EQ(&a.asValueVector(), held);
    EXPECT_EQ(b.getType(), Type::NONE);  // NOLINT(bugprone-use-after-move)
    // The moved-from Value must be NONE with a zero cell. If it kept the pointer, both destructors
    // would free the same vector.
    EXPECT_TRUE(ValueTestAccess::payloadIsZero(b));

    Value c(std::move(a));
    EXPECT_EQ(&c.asValueVector(), held);
    EXPECT_EQ(a.getType(), Type::NONE);  // NOLINT(bugprone-use-after-move)
    EXPECT_TRUE(ValueTestAccess::payloadIsZero(a));

    // Scalars move their bits.
    Value d(2.25);
    Value e(std::move(d));
    EXPECT_EQ(e.asDouble(), 2.25);
    // Numbers own nothing, yet the source is cleared all the same, so a moved-from Value looks
    // alike whatever it held.
    EXPECT_TRUE(ValueTestAccess::payloadIsZero(d));
}

// An assignment that first freed the target would destroy its own source here. The unchanged heap
// address shows that nothing was freed and allocated again, and the lookup shows that the content
// survived.
TEST(ValueOwnership, SelfAssignmentAndSelfMoveChangeNothing) {
    Value v(ValueMap{{"k", Value("v")}});
    const void* heap = ValueTestAccess::heapObject(v);
    Value& alias = v;
    v = alias;
    EXPECT_EQ(ValueTestAccess::heapObject(v), heap);
    EXPECT_EQ(v.asValueMap().at("k").asString(), "v");
    v = std::move(alias);
    EXPECT_EQ(ValueTestAccess::heapObject(v), heap);
    EXPECT_EQ(v.asValueMap().at("k").asString(), "v");

    // Assigning a Value's own container to it.
    v = v.asValueMap();
    EXPECT_EQ(ValueTestAccess::heapObject(v), heap);
    EXPECT_EQ(v.asValueMap().size(), 1u);
}

// The type changes during the assignment, so the old vector cannot be reused and a map has to be
// made. The writes that follow prove that neither the outer map nor the vector under "y" is shared
// with the source.
TEST(ValueOwnership, MapOverVectorIsAnIndependentDeepCopy) {
    Value target(ValueVector{Value(1)});
    const Value source(ValueMap{{"x", Value(1)}, {"y", Value(ValueVector{Value(2)})}});
    target = source;
    EXPECT_EQ(target.getType(), Type::MAP);
    EXPECT_TRUE(target == source);
    target.asValueMap()["x"] = Value(9);
    target.asValueMap()["y"].asValueVector().clear();
    EXPECT_EQ(source.asValueMap().at("x").asInt(), 1);
    EXPECT_EQ(source.asValueMap().at("y").asValueVector().size(), 1u);
}

TEST(ValueOwnership, ScalarOverStringFreesTheString) {
    Value v("a string that is long enough to live on the heap, not in the SSO buffer");
    v = 1.5f;  // LeakSanitizer reports the string if it were not freed
    EXPECT_EQ(v.getType(), Type::FLOAT);
    EXPECT_EQ(v.asFloat(), 1.5f);
    v = true;
    EXPECT_EQ(v.getType(), Type::BOOLEAN);
    // The cast selects the byte overload; a plain 7 would be an int and make the Value an INTEGER.
    v = static_cast<unsigned char>(7);
    EXPECT_EQ(v.getType(), Type::BYTE);
    EXPECT_EQ(v.asInt(), 7);
    v = 12;
    EXPECT_EQ(v.getType(), Type::INTEGER);
    v = 0.5;
    EXPECT_EQ(v.getType(), Type::DOUBLE);
    v = Value(ValueMapIntKey{{1, Value("x")}});
    v = 3;  // frees the int-keyed map
    EXPECT_EQ(v.asInt(), 3);
}

// Assigning a container, a string or a const Value of the type already held writes into the
// existing object, so a pointer to it stays valid. Moving in a whole Value is different: it brings
// its own object along, and earlier pointers must not be used afterwards.
TEST(ValueOwnership, SameTypeAssignmentKeepsTheHeldObject) {
    Value vec(ValueVector{Value(1)});
    const ValueVector* heldVector = &vec.asValueVector();
    vec = ValueVector{Value(2), Value(3)};
    EXPECT_EQ(&vec.asValueVector(), heldVector);
    vec = Value(ValueVector{Value(4)});  // a move: takes over the temporary's vector
    const Value otherVector(ValueVector{Value(5), Value(6), Value(7)});
    // The address is taken again because the move on the statement before replaced the vector.
    // Comparing with heldVector from this point on would be wrong.
    const ValueVector* movedIn = &vec.asValueVector();
    vec = otherVector;  // copy assignment keeps the held vector
    EXPECT_EQ(&vec.asValueVector(), movedIn);
    EXPECT_EQ(vec.asValueVector().size(), 3u);

    Value map(ValueMap{{"a", Value(1)}});
    const ValueMap* heldMap = &map.asValueMap();
    const ValueMap replacement{{"b", Value(2)}};
    map = replacement;
    EXPECT_EQ(&map.asValueMap(), heldMap);
    // Assignment replaces the content and does not merge it: the old key "a" has to be gone
    // although the map object is the same.
    EXPECT_EQ(map.asValueMap().count("a"), 0u);
    EXPECT_EQ(map.asValueMap().at("b").asInt(), 2);

    Value text("one");
    const void* heldText = ValueTestAccess::heapObject(text);
    text = std::string("two");
    EXPECT_EQ(ValueTestAccess::heapObject(text), heldText);
    text = "three";
    EXPECT_EQ(ValueTestAccess::heapObject(text), heldText);
    const Value four("four");
    text = four;
    EXPECT_EQ(ValueTestAccess::heapObject(text), heldText);
    EXPECT_EQ(text.asString(), "four");

    Value byte(static_cast<unsigned char>(1));
    byte = static_cast<unsigned char>(200);
    EXPECT_EQ(byte.asByte(), 200);
    EXPECT_EQ(byte.getType(), Type::BYTE);
}

// The factor has to survive each way a map gets into a Value: construction, assignment from
// another Value and assignment of a bare map. The values 0.5 and 0.75 differ from the 1.0 of a new
// map, so a setting that was dropped shows up.
TEST(ValueOwnership, MapsCarryTheirMaximumLoadFactor) {
    ValueMap source;
    source.max_load_factor(0.5f);
    source["a"] = Value(1);
    const Value fromMap(source);
    EXPECT_EQ(fromMap.asValueMap().max_load_factor(), 0.5f);
    Value assigned;
    assigned = fromMap;
    EXPECT_EQ(assigned.asValueMap().max_load_factor(), 0.5f);
    Value assignedMap;
    assignedMap = source;
    EXPECT_EQ(assignedMap.asValueMap().max_load_factor(), 0.5f);

    Value fresh;
    // The mutable accessor turns the NONE Value into a map, and this checks the setting such a
    // newly made map starts with.
    EXPECT_EQ(fresh.asValueMap().max_load_factor(), 1.0f);
    Value freshInt;
    EXPECT_EQ(freshInt.asIntKeyMap().max_load_factor(), 1.0f);

    ValueMapIntKey intSource;
    intSource.max_load_factor(0.75f);
    const Value fromIntMap(intSource);
    EXPECT_EQ(fromIntMap.asIntKeyMap().max_load_factor(), 0.75f);
}

TEST(ValueOwnership, AssigningAPartOfItselfIsSafe) {
    // Each source lives inside the target's own payload; AddressSanitizer
    // would catch a read of freed memory.
    Value v(ValueVector{Value(ValueVector{Value(1), Value("x")})});
    // The element being read belongs to the vector being replaced. Its content has to be secured
    // before the outer vector lets go of it, although both sides have the same type and the held
    // object could otherwise be reused.
    v = v.asValueVector()[0];
    ASSERT_EQ(v.getType(), Type::VECTOR);
    EXPECT_EQ(v.asValueVector().size(), 2u);
    EXPECT_EQ(v.asValueVector()[1].asString(), "x");

    // The same hazard with a move and a change of type: the string has to be taken out of the
    // vector before the vector that contains it is freed.
    v = std::move(v.asValueVector()[1]);
    EXPECT_EQ(v.getType(), Type::STRING);
    EXPECT_EQ(v.asString(), "x");

    Value m(ValueMap{{"inner", Value(ValueMap{{"k", Value(5)}})}});
    // The inner map is passed as a bare container, so the overload for maps must cope with a
    // source nested inside its own target, not only the overload for Values.
    m = m.asValueMap()["inner"].asValueMap();
    EXPECT_EQ(m.asValueMap().at("k").asInt(), 5);
    m = std::move(m.asValueMap()["k"]);
    EXPECT_EQ(m.asInt(), 5);

    Value w(ValueVector{Value(ValueVector{Value(7)})});
    w = std::move(w.asValueVector()[0].asValueVector());
    ASSERT_EQ(w.asValueVector().size(), 1u);
    EXPECT_EQ(w.asValueVector()[0].asInt(), 7);

    Value s(ValueVector{Value("a text long enough to be allocated on the heap, surely")});
    // The expected text is copied out first, since the assignment destroys the element it came
    // from.
    const std::string expected = s.asValueVector()[0].asString();
    s = s.asValueVector()[0];
    EXPECT_EQ(s.asString(), expected);

    Value k(ValueMapIntKey{{1, Value(2.5)}});
    k = k.asIntKeyMap()[1];
    EXPECT_EQ(k.asDouble(), 2.5);

    Value d(ValueVector{Value::makeData(std::string(100, 'd'))});
    d = d.asValueVector()[0];
    EXPECT_EQ(d.getType(), Type::DATA);
    EXPECT_EQ(d.asString(), std::string(100, 'd'));
}

// Data and dates own their bytes as strings do, and never become strings.
TEST(ValueOwnership, DataAndDatesCopyMoveAndChangeTypeLikeStrings) {
    // 64 bytes are more than the small-string buffer of the common standard libraries holds, so
    // the bytes themselves are allocated and a shallow copy would be noticed by the sanitizers.
    const Value data = Value::makeData(std::string(64, '\x01'));
    Value copy(data);
    EXPECT_EQ(copy, data);
    EXPECT_EQ(copy.getType(), Type::DATA);
    EXPECT_NE(ValueTestAccess::heapObject(copy), ValueTestAccess::heapObject(data));

    Value moved(std::move(copy));
    EXPECT_EQ(moved, data);
    EXPECT_TRUE(copy.isNull());

    // Over a string, a date and a container, and back to each.
    Value target("text");
    // Each step changes the type, so each has to free the previous payload with the right type and
    // allocate the next. A string assigned over a date must end up as STRING and not keep the DATE
    // tag.
    target = data;
    EXPECT_EQ(target, data);
    target = Value::makeDate("2024-01-02T03:04:05Z");
    EXPECT_EQ(target.getType(), Type::DATE);
    target = "text again";
    EXPECT_EQ(target.getType(), Type::STRING);
    target = Value::makeDate("2024-01-02T03:04:05Z");
    target = ValueMap{{"k", data}};
    EXPECT_EQ(target.asValueMap().at("k"), data);
    // Overwriting the map entry must not reach the original: the map holds a copy of data, whose
    // 64 bytes are checked on the next line.
    target.asValueMap().at("k") = Value(1);
    EXPECT_EQ(data.asString(), std::string(64, '\x01'));
    target.clear();
    EXPECT_TRUE(ValueTestAccess::payloadIsZero(target));
}

// No capacity is reserved, so adding 200 elements makes the vector reallocate several times and
// relocate its Values. Each text has a letter and an index of its own, such as forty letters b and
// then 27, so a lost, doubled or swapped element would be seen.
TEST(ValueOwnership, VectorsOfValuesSurviveGrowth) {
    ValueVector values;
    for (int i = 0; i < 200; ++i) {
        values.emplace_back(std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i));
    }
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(values[static_cast<std::size_t>(i)].asString(),
                  std::string(40, static_cast<char>('a' + i % 26)) + std::to_string(i));
    }
    Value holder(std::move(values));
    EXPECT_EQ(holder.asValueVector().size(), 200u);
}

// The second clear runs on a Value that is already NONE and must not free the map again. The -1 is
// there because it sets every bit of the int, so a clear that changed only the type would leave
// non-zero bytes behind.
TEST(ValueOwnership, ClearFreesAndZeroes) {
    Value v(ValueMap{{"a", Value("b")}});
    v.clear();
    EXPECT_EQ(v.getType(), Type::NONE);
    EXPECT_TRUE(ValueTestAccess::payloadIsZero(v));
    v.clear();
    EXPECT_TRUE(ValueTestAccess::payloadIsZero(v));
    Value n(-1);
    n.clear();
    EXPECT_TRUE(ValueTestAccess::payloadIsZero(n));
}

// ---------------------------------------------------------------------------
// The container accessors.

std::vector<std::function<Value()>> everyOtherTypeThan(Type keep) {
    // Factories are listed instead of Values because a mutable accessor changes the object it is
    // called on, so each check needs a new one. A type takes part in the container tests below
    // only if it has an entry here.
    std::vector<std::pair<Type, std::function<Value()>>> all = {
        {Type::NONE, [] { return Value(); }},
        {Type::BYTE, [] { return Value(static_cast<unsigned char>(3)); }},
        {Type::INTEGER, [] { return Value(3); }},
        {Type::FLOAT, [] { return Value(3.0f); }},
        {Type::DOUBLE, [] { return Value(3.0); }},
        {Type::BOOLEAN, [] { return Value(true); }},
        {Type::STRING, [] { return Value("three"); }},
        {Type::VECTOR, [] { return Value(ValueVector{Value(3)}); }},
        {Type::MAP,
         [] {
             return Value(ValueMap{{"three", Value(3)}});
         }},
        {Type::INT_KEY_MAP,
         [] {
             return Value(ValueMapIntKey{{3, Value(3)}});
         }},
    };
    std::vector<std::function<Value()>> out;
    for (auto& entry : all)
        if (entry.first != keep) out.push_back(entry.second);
    return out;
}

TEST(ValueContainers, ConstAccessorsOnOtherTypesGiveTheSharedEmptyConstants) {
    for (const auto& make : everyOtherTypeThan(Type::VECTOR)) {
        // The const picks the read-only overload, which cannot convert the Value and so returns a
        // shared constant. Comparing addresses proves that it is that object and not just some
        // empty container.
        const Value v = make();
        EXPECT_EQ(&v.asValueVector(), &engine::ValueVectorNull);
    }
    for (const auto& make : everyOtherTypeThan(Type::MAP)) {
        const Value v = make();
        EXPECT_EQ(&v.asValueMap(), &engine::ValueMapNull);
    }
    for (const auto& make : everyOtherTypeThan(Type::INT_KEY_MAP)) {
        const Value v = make();
        EXPECT_EQ(&v.asIntKeyMap(), &engine::ValueMapIntKeyNull);
    }
}

// The mutable accessors never hand out the shared empty containers: a write
// through them lands in the Value itself, and every later reader of the
// constants still sees them empty.
TEST(ValueContainers, MutableAccessorsOnOtherTypesNeverHandOutSharedContainers) {
    for (const auto& make : everyOtherTypeThan(Type::VECTOR)) {
        Value v = make();
        // The call itself converts the Value: its old content is discarded and it becomes an empty
        // VECTOR before anything is written. Code that only wants to look should go through a
        // const reference.
        ValueVector& vector = v.asValueVector();
        EXPECT_NE(&vector, &engine::ValueVectorNull);
        EXPECT_TRUE(vector.empty());
        vector.push_back(Value(1));
        EXPECT_EQ(v.getType(), Type::VECTOR);
        EXPECT_EQ(v.asValueVector().size(), 1u);
        EXPECT_TRUE(engine::ValueVectorNull.empty());
        // A second Value of the same original type must get an empty container of its own. Finding
        // the element pushed above would mean that both had been given one common object.
        Value another = make();
        EXPECT_TRUE(another.asValueVector().empty());
    }
    for (const auto& make : everyOtherTypeThan(Type::MAP)) {
        Value v = make();
        ValueMap& map = v.asValueMap();
        EXPECT_NE(&map, &engine::ValueMapNull);
        EXPECT_TRUE(map.empty());
        map["written"] = Value(1);
        EXPECT_EQ(v.getType(), Type::MAP);
        EXPECT_EQ(v.asValueMap().at("written").asInt(), 1);
        EXPECT_TRUE(engine::ValueMapNull.empty());
        Value another = make();
        EXPECT_TRUE(another.asValueMap().empty());
    }
    for (const auto& make : everyOtherTypeThan(Type::INT_KEY_MAP)) {
        Value v = make();
        ValueMapIntKey& map = v.asIntKeyMap();
        EXPECT_NE(&map, &engine::ValueMapIntKeyNull);
        EXPECT_TRUE(map.empty());
        map[4] = Value(1);
        EXPECT_EQ(v.getType(), Type::INT_KEY_MAP);
        EXPECT_TRUE(engine::ValueMapIntKeyNull.empty());
        Value another = make();
        EXPECT_TRUE(another.asIntKeyMap().empty());
    }
}

TEST(ValueContainers, AccessorsOnTheMatchingTypeGiveTheHeldContainer) {
    Value v(ValueVector{Value(1)});
    ValueVector& first = v.asValueVector();
    EXPECT_EQ(&v.asValueVector(), &first);
    // The const overload must return the same held object when the type matches; only a mismatch
    // leads to the shared constants.
    EXPECT_EQ(&std::as_const(v).asValueVector(), &first);
    first.push_back(Value(2));
    EXPECT_EQ(std::as_const(v).asValueVector().size(), 2u);

    // Building a tree through the accessors, as property-list readers do.
    Value root;
    // Each step relies on conversion: root is NONE and becomes a map, operator[] adds a NONE entry
    // for the missing key, and the next asValueMap turns that entry into a map. The next statement
    // finds root already a map, so "frames" is kept when "aliases" is added.
    root.asValueMap()["frames"].asValueMap()["a.png"].asValueMap()["rotated"] = Value(true);
    root.asValueMap()["aliases"].asValueVector().push_back(Value("b.png"));
    EXPECT_TRUE(
        std::as_const(root).asValueMap().at("frames").asValueMap().at("a.png").asValueMap().at("rotated").asBool());
    EXPECT_EQ(std::as_const(root).asValueMap().at("aliases").asValueVector()[0].asString(), "b.png");
}

// ---------------------------------------------------------------------------
// Equality.

TEST(ValueEquality, Table) {
    struct Row {
        const char* name;
        Value a;
        Value b;
        bool equal;
    };
    // The rows compare type first and content second: INTEGER 5 is not BYTE 5, and the string "1"
    // is not the number 1. The casts to unsigned char are needed to obtain BYTE values at all.
    const std::vector<Row> rows = [] {
        std::vector<Row> r;
        r.push_back({"none_none", Value(), Value(), true});
        r.push_back({"none_null", Value(), Value::Null, true});
        r.push_back({"byte_same", Value((unsigned char)5), Value((unsigned char)5), true});
        r.push_back({"byte_differs", Value((unsigned char)5), Value((unsigned char)6), false});
        r.push_back({"int_same", Value(5), Value(5), true});
        r.push_back({"int_differs", Value(5), Value(-5), false});
        r.push_back({"int_vs_byte", Value(5), Value((unsigned char)5), false});
        r.push_back({"int_vs_double", Value(1), Value(1.0), false});
        r.push_back({"float_same", Value(1.5f), Value(1.5f), true});
        // Floating values are compared as numbers and not as bits, so zeros of either sign are
        // equal and NaN is unequal to itself.
        r.push_back({"float_zero_signs", Value(0.0f), Value(-0.0f), true});
        r.push_back({"float_vs_double", Value(1.5f), Value(1.5), false});
        r.push_back({"float_nan", Value(kFloatNaN), Value(kFloatNaN), false});
        r.push_back({"double_same", Value(0.1), Value(0.1), true});
        r.push_back({"double_nan", Value(kDoubleNaN), Value(kDoubleNaN), false});
        r.push_back({"bool_same", Value(true), Value(true), true});
        r.push_back({"bool_differs", Value(true), Value(false), false});
        r.push_back({"string_same", Value("abc"), Value(std::string("abc")), true});
        r.push_back({"string_differs", Value("abc"), Value("abd"), false});
        r.push_back({"string_vs_int", Value("1"), Value(1), false});
        // A null pointer makes an empty STRING and not NONE, which is why it equals "" here while
        // the next row keeps NONE and "" apart.
        r.push_back({"null_pointer_vs_empty", Value((const char*)nullptr), Value(""), true});
        r.push_back({"none_vs_empty_string", Value(), Value(""), false});
        r.push_back(
            {"vector_same", Value(ValueVector{Value(1), Value("a")}), Value(ValueVector{Value(1), Value("a")}), true});
        r.push_back(
            {"vector_order", Value(ValueVector{Value(1), Value(2)}), Value(ValueVector{Value(2), Value(1)}), false});
        r.push_back({"vector_length", Value(ValueVector{Value(1)}), Value(ValueVector{Value(1), Value(1)}), false});
        r.push_back({"empty_vector_vs_none", Value(ValueVector{}), Value(), false});
        // The two maps are filled in opposite order, and equality must not depend on that. For
        // vectors, in the rows above, order does count.
        r.push_back({"map_same", Value(ValueMap{{"a", Value(1)}, {"b", Value(2)}}),
                     Value(ValueMap{{"b", Value(2)}, {"a", Value(1)}}), true});
        r.push_back({"map_value_differs", Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"a", Value(2)}}), false});
        r.push_back({"map_key_differs", Value(ValueMap{{"a", Value(1)}}), Value(ValueMap{{"b", Value(1)}}), false});
        r.push_back({"nested_same", Value(ValueMap{{"v", Value(ValueVector{Value(ValueMap{{"x", Value(1)}})})}}),
                     Value(ValueMap{{"v", Value(ValueVector{Value(ValueMap{{"x", Value(1)}})})}}), true});
        r.push_back(
            {"int_key_map_same", Value(ValueMapIntKey{{1, Value("a")}}), Value(ValueMapIntKey{{1, Value("a")}}), true});
        r.push_back(
            {"int_key_map_vs_map", Value(ValueMapIntKey{{1, Value("a")}}), Value(ValueMap{{"1", Value("a")}}), false});
        r.push_back(
            {"data_same", Value::makeData(std::string("a\0b", 3)), Value::makeData(std::string("a\0b", 3)), true});
        // The length is passed explicitly because a string built from the bare literal would end
        // at the NUL. The two differ only after that byte, so a comparison that stopped there
        // would wrongly call them equal.
        r.push_back({"data_after_nul", Value::makeData(std::string("a\0b", 3)), Value::makeData(std::string("a\0c", 3)),
                     false});
        r.push_back({"data_differs", Value::makeData("ab"), Value::makeData("ac"), false});
        r.push_back({"data_vs_string", Value::makeData("ab"), Value("ab"), false});
        r.push_back(
            {"date_same", Value::makeDate("2024-01-02T03:04:05Z"), Value::makeDate("2024-01-02T03:04:05Z"), true});
        r.push_back(
            {"date_differs", Value::makeDate("2024-01-02T03:04:05Z"), Value::makeDate("2024-01-02T03:04:06Z"), false});
        r.push_back({"date_vs_string", Value::makeDate("2024-01-02T03:04:05Z"), Value("2024-01-02T03:04:05Z"), false});
        r.push_back({"date_vs_data", Value::makeDate("x"), Value::makeData("x"), false});
        return r;
    }();
    for (const Row& row : rows) {
        EXPECT_EQ(row.a == row.b, row.equal) << row.name;
        // Swapping the operands checks that the result is symmetric, and the != check that it is
        // the exact opposite of ==, also for NaN.
        EXPECT_EQ(row.b == row.a, row.equal) << row.name << " (swapped)";
        EXPECT_EQ(row.a != row.b, !row.equal) << row.name;
    }
}

// ---------------------------------------------------------------------------
// Description text.

TEST(ValueDescription, Table) {
    struct Row {
        const char* name;
        Value value;
        std::string expected;
    };
    std::vector<Row> rows;
    rows.push_back({"none", Value(), "\n\n"});
    rows.push_back({"integer", Value(1), "\n1\n"});
    rows.push_back({"float", Value(2.5f), "\n2.5000000\n"});
    rows.push_back({"double", Value(2.5), "\n2.5000000000000000\n"});
    rows.push_back({"bool", Value(true), "\ntrue\n"});
    rows.push_back({"byte", Value((unsigned char)'A'), "\nA\n"});
    rows.push_back({"string", Value("text"), "\ntext\n"});
    // Data is described by its size, not its bytes, so unprintable content does not get into the
    // text.
    rows.push_back({"data", Value::makeData("\x01\x02\x03"), "\n<3 bytes of data>\n"});
    rows.push_back({"date", Value::makeDate("2024-01-02T03:04:05Z"), "\n2024-01-02T03:04:05Z\n"});
    rows.push_back({"map_a_1", Value(ValueMap{{"a", Value(1)}}), "\n{\n\ta: 1\n}\n"});
    // An entry is its index or key, a colon, a space and the value, indented by one tab per level.
    // A nested container starts on a new line at the depth of its entry: after "1: " comes a
    // newline, one tab and the bracket, then "0: 2" with two tabs, then the closing bracket with
    // one.
    rows.push_back({"vector_1_then_vector_2", Value(ValueVector{Value(1), Value(ValueVector{Value(2)})}),
                    "\n[\n\t0: 1\n\t1: \n\t[\n\t\t0: 2\n\t]\n]\n"});
    rows.push_back({"empty_vector", Value(ValueVector{}), "\n[\n]\n"});
    rows.push_back({"empty_map", Value(ValueMap{}), "\n{\n}\n"});
    rows.push_back({"int_key_map", Value(ValueMapIntKey{{7, Value("s")}}), "\n{\n\t7: s\n}\n"});
    rows.push_back({"negative_int_key", Value(ValueMapIntKey{{-3, Value(false)}}), "\n{\n\t-3: false\n}\n"});
    // The map rows in this table have a single entry each, so the expected text does not depend on
    // iteration order.
    rows.push_back({"map_in_map", Value(ValueMap{{"m", Value(ValueMap{{"x", Value(true)}})}}),
                    "\n{\n\tm: \n\t{\n\t\tx: true\n\t}\n}\n"});
    rows.push_back({"vector_in_map_in_vector",
                    Value(ValueVector{Value(ValueMap{{"v", Value(ValueVector{Value("z")})}})}),
                    "\n[\n\t0: \n\t{\n\t\tv: \n\t\t[\n\t\t\t0: z\n\t\t]\n\t}\n]\n"});
    // A NONE element still keeps its line, with nothing after the colon and space, so the indexes
    // of later elements stay right.
    rows.push_back(
        {"none_in_vector", Value(ValueVector{Value(), Value(0.0)}), "\n[\n\t0: \n\t1: 0.0000000000000000\n]\n"});
    for (const Row& row : rows) {
        EXPECT_EQ(row.value.getDescription(), row.expected) << row.name;
    }
}

// With several entries the order is up to the map, and two maps with equal content may differ in
// it. The expected text is therefore built by walking the very map inside v, not a second one made
// from the same list.
TEST(ValueDescription, MapEntriesFollowTheMapsOwnOrder) {
    const Value v(ValueMap{{"one", Value(1)}, {"two", Value(2)}, {"three", Value(3)}, {"four", Value(4)}});
    std::string expected = "\n{\n";
    for (const auto& entry : v.asValueMap()) {
        expected += "\t" + entry.first + ": " + std::to_string(entry.second.asInt()) + "\n";
    }
    expected += "}\n";
    EXPECT_EQ(v.getDescription(), expected);
}

}  // namespace
