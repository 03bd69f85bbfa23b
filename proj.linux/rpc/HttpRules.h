#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rpc {

// Whether a request may go to the URL: an http or https URL (the link rule
// of the services: printable ASCII, a host, a good port) without a user name
// or password in it, and plain http only to this machine (localhost,
// 127.0.0.0/8 or [::1]), since anything else would cross the network
// unencrypted. False with the reason in *reason otherwise; the reason never
// quotes the URL.
bool isAllowedEndpoint(std::string_view url, std::string* reason);

// Whether the URL's scheme is http (in any case).
bool usesPlainHttp(std::string_view url);

// Whether a header may be sent: a name of token characters (letters, digits
// and !#$%&'*+-.^_`|~) and a value without CR, LF or NUL, which would end
// the header early and let the rest of the value forge another.
bool isAllowedHeader(std::string_view name, std::string_view value, std::string* reason);

// Request headers in the order they are sent.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Sets a header; one of the same name in any case is replaced in place.
void putHeader(HeaderList& headers, std::string name, std::string value);

// putHeader for a header isAllowedHeader allows; otherwise false and a log
// line, headed by the owner's name, that quotes neither name nor value.
bool putAllowedHeader(HeaderList& headers, const std::string& name, const std::string& value, const char* owner);

// The value of the header of that name in any case; null when absent.
const std::string* findHeader(const HeaderList& headers, std::string_view name);

}  // namespace rpc
