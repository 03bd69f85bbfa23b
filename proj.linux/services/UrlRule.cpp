/*
 * Decides whether a link may be opened, and compares two texts without regard to case. The link
 * passes through checks in a fixed order: its raw bytes, its scheme, its percent escapes, the
 * extent of its authority, and then the port and host that libcurl reads out of it. The first
 * check that fails writes its reason and ends the call, and later steps rely on what earlier ones
 * ruled out. Nothing is kept between calls.
 */
#include "proj.linux/services/UrlRule.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace services {

namespace {

// Longer links are not store pages or share links.
constexpr std::size_t kMaxUrlLength = 8192;

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Returns false in every case, so a check can set the reason and leave in one return statement. A
// caller that wants no reason may pass null.
bool refuse(std::string* reason, const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
}

// Every '%' starts two hex digits.
bool escapesWellFormed(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        // The length is tested first, so the two digits are read only when they exist: in "a%2"
        // the '%' is at 1, 1 + 2 reaches the size 3, and the text is refused.
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
        i += 2;
    }
    return true;
}

// A host name (letters, digits, '-', '.', '_', '~' and percent escapes) or
// a bracketed IPv6 address.
bool hostWellFormed(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // The shortest text let through has one character between the brackets, so "[]" is
        // refused. Only the characters inside are checked here, not how they are grouped.
        if (host.size() < 3 || host.back() != ']') return false;
        for (const char c : host.substr(1, host.size() - 2)) {
            if (!isHex(c) && c != ':' && c != '.') return false;
        }
        return true;
    }
    for (const char c : host) {
        if (!isAlnum(c) && c != '-' && c != '.' && c != '_' && c != '~' && c != '%') return false;
    }
    return true;
}

// Lets a unique_ptr free the libcurl handle on every return path of isOpenableUrl.
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One part of the URL as libcurl reads it; "" when absent.
std::string partOf(CURLU* url, CURLUPart which) {
    char* part = nullptr;
    if (curl_url_get(url, which, &part, 0) != CURLUE_OK || part == nullptr) return std::string();
    std::string text(part);
    // The text was allocated by libcurl, so it is copied first and then given back through
    // curl_free.
    curl_free(part);
    return text;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for a negative char other than EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

bool isOpenableUrl(std::string_view url, std::string* reason) {
    if (url.empty()) return refuse(reason, "empty");
    if (url.size() > kMaxUrlLength) return refuse(reason, "longer than 8192 bytes");
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, so bytes from 0x80 up are not taken for negative numbers. Zero
        // bytes are refused here too, so c_str() further down hands libcurl the whole link.
        if (byte <= 0x20 || byte >= 0x7f) return refuse(reason, "has a space, a control character or a non-ASCII byte");
    }
    // The first colon ends the scheme, so "example.com:80" is read as having the scheme
    // "example.com" and is refused.
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return refuse(reason, "not absolute: no scheme");
    const std::string_view scheme = url.substr(0, colon);
    if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https")) {
        return refuse(reason, "scheme is not http or https");
    }
    if (url.substr(colon + 1, 2) != "//") return refuse(reason, "no host: \"//\" must follow the scheme");
    if (!escapesWellFormed(url)) return refuse(reason, "malformed percent escape");

    // libcurl splits the authority (user, host, port), as the transport
    // that fetches the link will. An empty authority it would take the path
    // for, and an empty port it would drop: both are refused before.
    const std::size_t authorityStart = colon + 3;
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    if (authorityEnd == authorityStart) return refuse(reason, "no host");
    if (url[authorityEnd - 1] == ':') return refuse(reason, "port is not a number from 1 to 65535");
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (parsed == nullptr) return refuse(reason, "out of memory");
    // A string_view need not end in a zero byte, which libcurl needs.
    const std::string text(url);
    switch (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0)) {
        case CURLUE_OK: break;
        case CURLUE_NO_HOST: return refuse(reason, "no host");
        case CURLUE_BAD_PORT_NUMBER: return refuse(reason, "port is not a number from 1 to 65535");
        default: return refuse(reason, "host is not a host name or a bracketed address");
    }
    const std::string port = partOf(parsed.get(), CURLUPART_PORT);
    // A link without a port gives "" here and passes.
    if (port == "0") return refuse(reason, "port is not a number from 1 to 65535");
    const std::string host = partOf(parsed.get(), CURLUPART_HOST);
    if (host.empty()) return refuse(reason, "no host");
    if (!hostWellFormed(host)) return refuse(reason, "host is not a host name or a bracketed address");
    return true;
}

}  // namespace services
