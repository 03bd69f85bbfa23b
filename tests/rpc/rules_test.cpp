// Base64 and the rules for endpoints, as tables.

#include <gtest/gtest.h>

#include <string>

#include "proj.linux/rpc/Base64EncDec.h"
#include "proj.linux/rpc/HttpRules.h"

namespace {

using namespace rpc::Base64EncDec;

// Every row is checked three ways: wrapped encoding, unbroken encoding, and decoding the wrapped
// text back to the bytes, so the decoder must also get past the line breaks. 57 bytes make 19
// groups of three, or 76 characters, and get a break even with nothing after it. 56 bytes also
// fill 76 characters, but their last group is padded and no break follows.
TEST(Base64Test, EncodingPadsAndBreaksMimeLines) {
    const std::string line76(76, 'A');  // 57 zero bytes
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {std::string("\xff\xfe\x00", 3), "//4A"},
        {std::string(57, '\0'), line76 + "\r\n"},
        {std::string(58, '\0'), line76 + "\r\nAA=="},
        {std::string(56, '\0'), std::string(75, 'A') + "="},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(stringEncodedWithBase64(bytes), text);
        // Erasing one CRLF is enough to derive the unbroken text, because no row is long enough
        // for a second break.
        std::string unbroken = text;
        if (const auto at = unbroken.find("\r\n"); at != std::string::npos) unbroken.erase(at, 2);
        EXPECT_EQ(stringEncodedWithBase64(bytes, Lines::UNBROKEN), unbroken);
        EXPECT_EQ(dataWithBase64String(text), bytes);
    }
}

TEST(Base64Test, DecodingSkipsStrangersStopsAtPaddingAndKeepsPartialGroups) {
    // In "Zg==Zm9v" the first '=' ends decoding, so "foo" is lost. A short last group yields its
    // whole bytes: two characters carry 12 bits and give one byte, three give two, and a single
    // one gives none.
    const std::pair<std::string, std::string> cases[] = {
        {"Zm9v\r\nYmFy", "foobar"}, {"Zm 9v", "foo"}, {"Zg==Zm9v", "f"}, {"Zm9vYg", "foob"},
        {"Zm9vYmE", "fooba"},       {"Zm9vY", "foo"}, {"!!!", ""},
    };
    for (const auto& [text, bytes] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(dataWithBase64CString(text.c_str(), static_cast<long>(text.size())), bytes);
    }
    // The length counts characters of input, not bytes of output: 4 of the 8 characters give
    // "foo".
    EXPECT_EQ(dataWithBase64CString("Zm9vYmFy", 4), "foo");
    EXPECT_EQ(dataWithBase64CString("Zm9v", 0), "");
    // A negative length decodes to nothing, as zero does.
    EXPECT_EQ(dataWithBase64CString("Zm9v", -3), "");
    EXPECT_EQ(dataWithBase64String("Zm9v\xc3\xa9"), std::nullopt);
    EXPECT_EQ(indexOfBase64Char('A'), 0);
    EXPECT_EQ(indexOfBase64Char('a'), 26);
    EXPECT_EQ(indexOfBase64Char('0'), 52);
    EXPECT_EQ(indexOfBase64Char('+'), 62);
    EXPECT_EQ(indexOfBase64Char('/'), 63);
    EXPECT_EQ(indexOfBase64Char('='), -1);
}

TEST(HttpRulesTest, PlainHttpOnlyToThisMachineAndNoCredentialsInTheUrl) {
    const std::pair<const char*, bool> cases[] = {
        {"https://push.example.invalid/Ravondel/rpc/index/", true},
        {"HTTPS://push.example.invalid:8443/", true},
        {"http://127.0.0.1:8080/rpc", true},
        {"http://127.200.0.1/", true},
        {"http://localhost:1/", true},
        {"http://[::1]:8080/", true},
        {"http://push.example.invalid/", false},
        {"HTTP://10.0.0.1/", false},
        {"http://[::2]/", false},
        {"http://127.0.0.1.example.invalid/", false},
        {"https://user:pw@push.example.invalid/", false},
        {"https://user@push.example.invalid/", false},
        {"ftp://127.0.0.1/", false},
        {"https:///nohost", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        SCOPED_TRACE(url);
        std::string reason;
        EXPECT_EQ(rpc::isAllowedEndpoint(url, &reason), allowed) << reason;
        // The reason must not repeat the password from the "user:pw@" row, as callers may print
        // it.
        EXPECT_EQ(reason.find("pw"), std::string::npos);
    }
}

}  // namespace
