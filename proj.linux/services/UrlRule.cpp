#include "proj.linux/services/UrlRule.h"

#include <algorithm>
#include <cctype>

namespace services {

namespace {

// Longer links are not store pages or share links.
constexpr std::size_t kMaxUrlLength = 8192;

bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

bool refuse(std::string* reason, const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
}

// Every '%' starts two hex digits.
bool escapesWellFormed(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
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

bool portWellFormed(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    for (const char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= 65535;
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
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
        if (byte <= 0x20 || byte >= 0x7f) return refuse(reason, "has a space, a control character or a non-ASCII byte");
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return refuse(reason, "not absolute: no scheme");
    const std::string_view scheme = url.substr(0, colon);
    if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https")) {
        return refuse(reason, "scheme is not http or https");
    }
    if (url.substr(colon + 1, 2) != "//") return refuse(reason, "no host: \"//\" must follow the scheme");
    if (!escapesWellFormed(url)) return refuse(reason, "malformed percent escape");

    const std::size_t authorityStart = colon + 3;
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", authorityStart), url.size());
    std::string_view authority = url.substr(authorityStart, authorityEnd - authorityStart);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A port follows the last ':' outside an IPv6 address's brackets.
    const std::size_t bracket = authority.rfind(']');
    const std::size_t portColon = authority.rfind(':');
    if (portColon != std::string_view::npos && (bracket == std::string_view::npos || portColon > bracket)) {
        host = authority.substr(0, portColon);
        if (!portWellFormed(authority.substr(portColon + 1))) return refuse(reason, "port is not a number from 1 to 65535");
    }
    if (host.empty()) return refuse(reason, "no host");
    if (!hostWellFormed(host)) return refuse(reason, "host is not a host name or a bracketed address");
    return true;
}

}  // namespace services
