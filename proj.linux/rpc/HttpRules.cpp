/*
 * Decides which URLs and headers a request may carry, and edits header lists. A URL first passes
 * the services' link rule and is then parsed by libcurl, so that the checks for credentials and a
 * loopback host see the parts as the transport reads them. Header names are compared without
 * regard to case. A refusal is a false result with a reason; putAllowedHeader turns it into a log
 * line and leaves the list unchanged.
 */
#include "proj.linux/rpc/HttpRules.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "engine/core/Log.h"
#include "proj.linux/services/UrlRule.h"

namespace rpc {

using services::equalsIgnoringCase;

namespace {

// Returns false so that a check can refuse in one statement; a null reason is allowed and drops
// the text.
bool refuse(std::string* reason, std::string why) {
    if (reason != nullptr) *reason = std::move(why);
    return false;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct PartDeleter {
    void operator()(char* part) const { curl_free(part); }
};
using UrlPart = std::unique_ptr<char, PartDeleter>;

// One part of the URL as the transport will read it; null when absent.
UrlPart partOf(CURLU* url, CURLUPart which) {
    // libcurl allocates the text it hands out, so it must go back through curl_free, which UrlPart
    // sees to.
    char* part = nullptr;
    if (curl_url_get(url, which, &part, 0) != CURLUE_OK) return nullptr;
    return UrlPart(part);
}

bool isLoopbackHost(std::string_view host) {
    if (equalsIgnoringCase(host, "localhost")) return true;
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        const std::string inner(host.substr(1, host.size() - 2));
        in6_addr v6{};
        return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return false;
}

bool isTokenChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

}  // namespace

bool isAllowedEndpoint(std::string_view url, std::string* reason) {
    std::string why;
    if (!services::isOpenableUrl(url, &why)) return refuse(reason, why);
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    if (parsed == nullptr) return refuse(reason, "out of memory");
    const std::string text(url);
    if (curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        return refuse(reason, "the transport cannot read it");
    }
    // The URL is logged where a request fails; a password in it would be too.
    if (partOf(parsed.get(), CURLUPART_USER) != nullptr || partOf(parsed.get(), CURLUPART_PASSWORD) != nullptr) {
        return refuse(reason, "carries a user name or password");
    }
    const UrlPart scheme = partOf(parsed.get(), CURLUPART_SCHEME);
    const UrlPart host = partOf(parsed.get(), CURLUPART_HOST);
    if (scheme == nullptr || host == nullptr) return refuse(reason, "no scheme or host");
    if (usesPlainHttp(url) && !isLoopbackHost(host.get())) {
        return refuse(reason, "plain http is only for a server on this machine; use https");
    }
    return true;
}

bool usesPlainHttp(std::string_view url) { return equalsIgnoringCase(url.substr(0, 5), "http:"); }

bool isAllowedHeader(std::string_view name, std::string_view value, std::string* reason) {
    if (name.empty()) return refuse(reason, "empty header name");
    for (const char c : name) {
        if (!isTokenChar(c))
            return refuse(reason, "header name has a character other than letters, digits and !#$%&'*+-.^_`|~");
    }
    for (const char c : value) {
        if (c == '\r' || c == '\n' || c == '\0') return refuse(reason, "header value has a CR, LF or NUL");
    }
    return true;
}

// The replaced entry keeps its position but takes the new spelling of the name. The search stops
// at the first match, so it counts on the list holding a name once.
void putHeader(HeaderList& headers, std::string name, std::string value) {
    for (auto& [existing, old] : headers) {
        if (equalsIgnoringCase(existing, name)) {
            existing = std::move(name);
            old = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

bool putAllowedHeader(HeaderList& headers, const std::string& name, const std::string& value, const char* owner) {
    std::string reason;
    if (!isAllowedHeader(name, value, &reason)) {
        // Neither the name nor the value: either may hold a secret.
        engine::log("%s: header refused: %s", owner, reason.c_str());
        return false;
    }
    putHeader(headers, name, value);
    return true;
}

// The pointer leads into the list and holds only until the list changes.
const std::string* findHeader(const HeaderList& headers, std::string_view name) {
    for (const auto& [existing, value] : headers) {
        if (equalsIgnoringCase(existing, name)) return &value;
    }
    return nullptr;
}

}  // namespace rpc
