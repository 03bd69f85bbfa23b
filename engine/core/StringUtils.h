#pragma once

// Unicode and number utilities. Pure functions: no state is kept
// between calls and every function may run on any thread.

#include <string>
#include <vector>

namespace engine {

namespace StringUtils {

// UTF-16 text is held in 16-bit code units in the machine's byte order.
//
// Both conversions are strict (the behaviour of the Unicode Consortium's
// reference ConvertUTF code in strict mode): an overlong UTF-8 form, an
// encoded surrogate code point, a value above U+10FFFF, a byte that cannot
// start or continue a sequence, a truncated sequence, or an unpaired UTF-16
// surrogate makes the conversion fail. Nothing is replaced by U+FFFD.

// Empty input: empty output, true. Otherwise the whole input is converted;
// on failure the output is left exactly as it was and the result is false;
// on success the output becomes the converted units up to the first zero
// unit (a text with an embedded NUL is cut there). A UTF-8 byte-order mark
// (EF BB BF) is a character like any other and becomes the unit FEFF.
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);

// Empty input: empty output, true. A first unit FFFE (a byte-swapped
// byte-order mark) makes the whole text be read byte-swapped; a first unit
// FEFF (after any swap) is skipped. On failure the output is emptied and the
// result is false.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

// True exactly for U+0009-U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool isUnicodeSpace(char16_t ch);

// True exactly for U+4E00-U+9FBF, U+2E80-U+2FDF, U+2FF0-U+30FF,
// U+3100-U+31BF, U+31C0-U+4DFF, U+AC00-U+D7AF, U+F900-U+FAFF, U+FE30-U+FE4F.
bool isCJKUnicode(char16_t ch);

// Erases every trailing white-space unit (isUnicodeSpace); leading and inner
// white space stays.
void trimUTF16Vector(std::vector<char16_t>& str);

// Index of the last unit that differs from c; -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);

}  // namespace StringUtils

// The decimal text parser behind engine::Value and the sheet parsers.
// A null pointer gives 0.0. At most the first 255 characters are read, and
// at most 7 digits after the first '.' (the text is cut at that point, so an
// exponent written after the eighth digit is lost). The rest is read as the
// C library's atof reads it in the "C" locale: leading white space, a sign,
// decimal or hexadecimal floating-point text, "inf"/"nan"; no digits give
// 0.0; overflow gives +-HUGE_VAL. The process or thread locale never matters:
// the decimal separator is always '.'. No heap allocation.
double parseDecimal(const char* text);

// The smallest power of two >= x for 1 <= x <= 2^30. Computed on the 32-bit
// two's-complement pattern in unsigned arithmetic (no signed overflow), so
// the results outside that range are the wrapped ones: 0 and every negative x
// give 0; 2^30 + 1 up to INT_MAX, and INT_MIN, give INT_MIN.
int nextPowerOfTwo(int x);

}  // namespace engine
