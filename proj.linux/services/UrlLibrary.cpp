// The URL functions of libcurl that the link rules call, opening the
// library at the first call (LazyLibrary): links are checked when one is
// opened, long after the first frame, and a run that opens none never loads
// the library and the TLS, directory and Kerberos libraries it pulls in.
// Without the library a link is refused (no handle), as when one cannot be
// made.
#include <curl/curl.h>

#include "engine/platform/linux/LazyLibrary.h"

namespace {

engine::platform::LazyLibrary g_curl("libcurl.so.4");

}  // namespace

ENGINE_LAZY_FUNCTION(g_curl, nullptr, CURLU*, curl_url, (), ())
ENGINE_LAZY_FUNCTION(g_curl, , void, curl_url_cleanup, (CURLU * url), (url))
ENGINE_LAZY_FUNCTION(g_curl, CURLUE_BAD_HANDLE, CURLUcode, curl_url_get,
                     (CURLU * url, CURLUPart what, char** part, unsigned int flags), (url, what, part, flags))
ENGINE_LAZY_FUNCTION(g_curl, CURLUE_BAD_HANDLE, CURLUcode, curl_url_set,
                     (CURLU * url, CURLUPart what, const char* part, unsigned int flags), (url, what, part, flags))
ENGINE_LAZY_FUNCTION(g_curl, , void, curl_free, (void* pointer), (pointer))
