#pragma once
// The libcurl settings every request of the program shares (inside core only):
// one address, no redirect followed, bounded waits, TLS verified.
#include <curl/curl.h>

#include <string>

#include "core/http_client.hpp"

namespace qv {

// curl_global_init, once, before the first handle.
void ensure_curl();
void curl_common_options(CURL* c, const std::string& url, const HttpLimits& limits);

}  // namespace qv
