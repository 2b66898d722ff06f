#pragma once
// Only src/net includes this. The pieces of the HTTP message text that the
// server's files share with http_message.cpp, which defines them: the
// connection reads Content-Length and Expect with them and writes its answers'
// heads, the server writes its own busy answer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "net/http_message.hpp"

namespace qv::http_detail {

// `s` without the blanks and tabs at either end.
std::string_view trim_blanks(std::string_view s);

// A Content-Length value: digits with blanks around; a list of equal values counts
// once. Nothing for anything else (also a number past 64 bits).
std::optional<std::uint64_t> parse_length(std::string_view s);

// Now, as the Date header writes it: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string http_date();

// Whether an answer with this status carries a body (not 1xx, 204 or 304).
bool status_has_body(int status);

// The status line and headers of an answer, as they go out, ending in the blank
// line. The server owns the framing: Connection, Transfer-Encoding, Keep-Alive and
// Date from the handler are dropped (Server too when `server_header` is set, which
// is then sent); Content-Length is the body's (a HEAD answer may keep its own),
// added when missing and the status has a body. "Connection: close" when not
// `keep`, "keep-alive" for a kept HTTP/1.0 client.
std::string response_head(const HttpResponse& r, bool head_only, bool keep, int version,
                          const std::string& server_header);

}  // namespace qv::http_detail
