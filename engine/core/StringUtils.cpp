#include "engine/core/StringUtils.h"

#include <locale.h>
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace engine {

namespace {

// ---------------------------------------------------------------------------
// Strict UTF-8 / UTF-16 conversion, following the Unicode Consortium's
// reference ConvertUTF code (strictConversion).

enum class ConversionResult { ok, sourceExhausted, sourceIllegal, targetExhausted };

constexpr std::uint32_t kMaxBmp = 0xFFFF;
constexpr std::uint32_t kMaxUtf16 = 0x10FFFF;
constexpr std::uint32_t kSurHighStart = 0xD800;
constexpr std::uint32_t kSurHighEnd = 0xDBFF;
constexpr std::uint32_t kSurLowStart = 0xDC00;
constexpr std::uint32_t kSurLowEnd = 0xDFFF;
constexpr int kHalfShift = 10;
constexpr std::uint32_t kHalfBase = 0x10000;
constexpr std::uint32_t kHalfMask = 0x3FF;

constexpr char16_t kByteOrderMarkNative = 0xFEFF;
constexpr char16_t kByteOrderMarkSwapped = 0xFFFE;
constexpr std::size_t kMaxUtf8BytesPerCodePoint = 4;

// Number of trailing bytes that the lead byte announces (0 to 5; 4 and 5 are
// never legal but are read as such, as the reference code does).
int trailingBytesForUTF8(std::uint8_t lead) {
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// Magic values subtracted from a buffer value during UTF-8 conversion; they
// remove the lead and continuation marker bits in one step.
constexpr std::uint32_t kOffsetsFromUTF8[6] = {0x00000000UL, 0x00003080UL, 0x000E2080UL,
                                               0x03C82080UL, 0xFA082080UL, 0x82082080UL};

// The reference code's UTF-8 legality test of one sequence of `length`
// bytes: exactly the well-formed sequences of Unicode Table 3-7 pass.
bool isLegalUTF8(const std::uint8_t* source, int length) {
    if (length < 1 || length > 4) return false;
    const std::uint8_t lead = source[0];
    // Continuation bytes past the second: 80..BF.
    for (int i = length - 1; i >= 2; --i) {
        if (source[i] < 0x80 || source[i] > 0xBF) return false;
    }
    if (length >= 2) {
        const std::uint8_t a = source[1];
        if (a > 0xBF) return false;
        switch (lead) {
            case 0xE0:  // no overlong three-byte forms
                if (a < 0xA0) return false;
                break;
            case 0xED:  // no surrogate code points
                if (a > 0x9F) return false;
                break;
            case 0xF0:  // no overlong four-byte forms
                if (a < 0x90) return false;
                break;
            case 0xF4:  // nothing above U+10FFFF
                if (a > 0x8F) return false;
                break;
            default:
                if (a < 0x80) return false;
        }
    }
    // A continuation byte cannot lead; C0 and C1 only start overlong forms.
    if (lead >= 0x80 && lead < 0xC2) return false;
    if (lead > 0xF4) return false;
    return true;
}

ConversionResult convertUTF8toUTF16(const std::uint8_t* source, const std::uint8_t* sourceEnd, char16_t* target,
                                    char16_t* targetEnd, char16_t** targetStop) {
    ConversionResult result = ConversionResult::ok;
    while (source < sourceEnd) {
        const int extraBytesToRead = trailingBytesForUTF8(*source);
        if (extraBytesToRead >= sourceEnd - source) {
            result = ConversionResult::sourceExhausted;
            break;
        }
        if (!isLegalUTF8(source, extraBytesToRead + 1)) {
            result = ConversionResult::sourceIllegal;
            break;
        }
        std::uint32_t ch = 0;
        for (int i = 0; i < extraBytesToRead; ++i) {
            ch += *source++;
            ch <<= 6;
        }
        ch += *source++;
        ch -= kOffsetsFromUTF8[extraBytesToRead];

        if (target >= targetEnd) {
            result = ConversionResult::targetExhausted;
            break;
        }
        if (ch <= kMaxBmp) {
            if (ch >= kSurHighStart && ch <= kSurLowEnd) {
                // Strict: an encoded surrogate half is illegal.
                result = ConversionResult::sourceIllegal;
                break;
            }
            *target++ = static_cast<char16_t>(ch);
        } else if (ch > kMaxUtf16) {
            result = ConversionResult::sourceIllegal;
            break;
        } else {
            if (target + 1 >= targetEnd) {
                result = ConversionResult::targetExhausted;
                break;
            }
            ch -= kHalfBase;
            *target++ = static_cast<char16_t>((ch >> kHalfShift) + kSurHighStart);
            *target++ = static_cast<char16_t>((ch & kHalfMask) + kSurLowStart);
        }
    }
    *targetStop = target;
    return result;
}

ConversionResult convertUTF16toUTF8(const char16_t* source, const char16_t* sourceEnd, std::uint8_t* target,
                                    std::uint8_t* targetEnd, std::uint8_t** targetStop) {
    ConversionResult result = ConversionResult::ok;
    while (source < sourceEnd) {
        std::uint32_t ch = *source++;
        if (ch >= kSurHighStart && ch <= kSurHighEnd) {
            if (source < sourceEnd) {
                const std::uint32_t ch2 = *source;
                if (ch2 >= kSurLowStart && ch2 <= kSurLowEnd) {
                    ch = ((ch - kSurHighStart) << kHalfShift) + (ch2 - kSurLowStart) + kHalfBase;
                    ++source;
                } else {
                    // Strict: a high half not followed by a low half.
                    result = ConversionResult::sourceIllegal;
                    break;
                }
            } else {
                // The text ends inside a surrogate pair.
                result = ConversionResult::sourceExhausted;
                break;
            }
        } else if (ch >= kSurLowStart && ch <= kSurLowEnd) {
            // Strict: a low half without a high half.
            result = ConversionResult::sourceIllegal;
            break;
        }

        int bytesToWrite;
        std::uint8_t firstByteMark;
        if (ch < 0x80) {
            bytesToWrite = 1;
            firstByteMark = 0x00;
        } else if (ch < 0x800) {
            bytesToWrite = 2;
            firstByteMark = 0xC0;
        } else if (ch < 0x10000) {
            bytesToWrite = 3;
            firstByteMark = 0xE0;
        } else {
            bytesToWrite = 4;
            firstByteMark = 0xF0;
        }
        if (targetEnd - target < bytesToWrite) {
            result = ConversionResult::targetExhausted;
            break;
        }
        for (int i = bytesToWrite - 1; i >= 1; --i) {
            target[i] = static_cast<std::uint8_t>((ch & 0x3F) | 0x80);
            ch >>= 6;
        }
        target[0] = static_cast<std::uint8_t>(ch | firstByteMark);
        target += bytesToWrite;
    }
    *targetStop = target;
    return result;
}

// ---------------------------------------------------------------------------
// Locale-independent number reading.

// The "C" locale object, made once. glibc and the Apple C library always
// provide it; strtod_l with it reads exactly as atof does in the "C" locale,
// whatever setlocale or uselocale have done to the process or the thread.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

}  // namespace

namespace StringUtils {

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    // Every UTF-8 byte gives at most one unit, plus a terminating zero unit.
    std::u16string buffer(utf8.size() + 1, u'\0');
    const auto* source = reinterpret_cast<const std::uint8_t*>(utf8.data());
    char16_t* stop = nullptr;
    const ConversionResult result =
        convertUTF8toUTF16(source, source + utf8.size(), buffer.data(), buffer.data() + buffer.size(), &stop);
    if (result != ConversionResult::ok) {
        return false;  // the output is left as it was
    }
    // The units up to the first zero unit.
    buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
    outUtf16 = std::move(buffer);
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8) {
    if (utf16.empty()) {
        outUtf8.clear();
        return true;
    }
    const char16_t* source = utf16.data();
    const char16_t* sourceEnd = source + utf16.size();

    std::u16string swapped;
    if (source[0] == kByteOrderMarkSwapped) {
        swapped = utf16;
        for (char16_t& unit : swapped) {
            unit = static_cast<char16_t>(((unit & 0xFF) << 8) | (unit >> 8));
        }
        source = swapped.data();
        sourceEnd = source + swapped.size();
    }
    if (source[0] == kByteOrderMarkNative) {
        ++source;
    }

    outUtf8.resize(utf16.size() * kMaxUtf8BytesPerCodePoint + 1);
    auto* target = reinterpret_cast<std::uint8_t*>(outUtf8.data());
    std::uint8_t* stop = nullptr;
    const ConversionResult result = convertUTF16toUTF8(source, sourceEnd, target, target + outUtf8.size(), &stop);
    if (result != ConversionResult::ok) {
        outUtf8.clear();
        return false;
    }
    outUtf8.resize(static_cast<std::size_t>(stop - target));
    return true;
}

bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x4E00 && ch <= 0x9FBF)      // CJK Unified Ideographs
           || (ch >= 0x2E80 && ch <= 0x2FDF)   // CJK and Kangxi radicals
           || (ch >= 0x2FF0 && ch <= 0x30FF)   // description characters, punctuation, kana
           || (ch >= 0x3100 && ch <= 0x31BF)   // Bopomofo, Hangul compatibility jamo, Kanbun
           || (ch >= 0x31C0 && ch <= 0x4DFF)   // strokes ... CJK Extension A
           || (ch >= 0xAC00 && ch <= 0xD7AF)   // Hangul syllables
           || (ch >= 0xF900 && ch <= 0xFAFF)   // CJK compatibility ideographs
           || (ch >= 0xFE30 && ch <= 0xFE4F);  // CJK compatibility forms
}

void trimUTF16Vector(std::vector<char16_t>& str) {
    if (str.empty() || !isUnicodeSpace(str.back())) return;
    std::size_t end = str.size();
    while (end > 0 && isUnicodeSpace(str[end - 1])) --end;
    str.erase(str.begin() + static_cast<std::ptrdiff_t>(end), str.end());
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c) {
    for (std::size_t i = str.size(); i > 0; --i) {
        if (str[i - 1] != c) return static_cast<int>(i - 1);
    }
    return -1;
}

}  // namespace StringUtils

double parseDecimal(const char* text) {
    if (text == nullptr) return 0.0;

    constexpr std::size_t kBufferSize = 256;
    char buffer[kBufferSize];
    const std::size_t length = strnlen(text, kBufferSize - 1);
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';

    // Keep at most 7 digits after the first decimal point.
    if (const char* dot = static_cast<const char*>(std::memchr(buffer, '.', length))) {
        const std::size_t cut = static_cast<std::size_t>(dot - buffer) + 8;
        if (cut <= kBufferSize - 1) buffer[cut] = '\0';
    }

    // atof in the "C" locale (the process locale could make ',' the decimal
    // separator and stop plain atof at the '.').
    const locale_t c = cLocale();
    if (c != static_cast<locale_t>(0)) return strtod_l(buffer, nullptr, c);
    return 0.0;  // unreachable: the "C" locale always exists
}

int nextPowerOfTwo(int x) {
    // Unsigned arithmetic on the two's-complement pattern: the same bits as
    // the arithmetic-shift recipe, without signed overflow at the ends.
    std::uint32_t y = static_cast<std::uint32_t>(x) - 1U;
    y |= y >> 1;
    y |= y >> 2;
    y |= y >> 4;
    y |= y >> 8;
    y |= y >> 16;
    return static_cast<int>(y + 1U);  // modular conversion (C++20)
}

}  // namespace engine
