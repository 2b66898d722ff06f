#pragma once
// The libcurl settings every request of the program shares (inside core only):
// one address, no redirect followed, bounded waits, TLS verified.
#include <curl/curl.h>

#include <memory>
#include <string>

#include "net/http_client.hpp"

namespace qv {

// curl_global_init, once, before the first handle.
void ensure_curl();
void curl_common_options(CURL* c, const std::string& url, const HttpLimits& limits);

// The request's header lines for CURLOPT_HTTPHEADER, with "Accept-Encoding:
// identity" and an empty "Expect" unless given. Throws HttpFailure on a value
// with a line break, a NUL or a character outside ISO-8859-1.
using CurlHeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;
CurlHeaderList curl_header_list(const HttpHeaders& headers);

// What a failed transfer says: curl's own message, without the time it took
// ("... port 9 after 0 ms: ..."), which differs between tries of one cause and
// made the same failure read as a new one; curl's description of the code when
// it wrote none.
std::string curl_failure_text(CURLcode rc, const char* errbuf);

}  // namespace qv
