#pragma once

#include <string>
#include <string_view>

namespace services {

// Whether a link may be handed to the desktop to open: an absolute http or
// https URL with a host, in plain printable ASCII (no spaces or control
// characters), with well-formed percent escapes and a port, when one is
// given, from 1 to 65535. False with the reason in *reason otherwise.
bool isOpenableUrl(std::string_view url, std::string* reason);

// Whether two ASCII texts are equal but for the case of their letters.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace services
