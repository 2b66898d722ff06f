#pragma once
// Downloads for the installers: GETs that follow redirects in our own code (every
// hop https, plain http only to the local host), a body read into memory up to a
// cap, or a file streamed to disk and hashed while it is written.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "core/http_server.hpp"  // HttpHeaders

namespace qv {

// Reads the body of a 2xx answer, at most `max_body` bytes (more is an error).
// Throws std::runtime_error with the reason ("HTTP 404 Not Found", ...).
std::string fetch_text(const std::string& url, std::chrono::milliseconds timeout,
                       std::size_t max_body, const HttpHeaders& headers = {});

struct DownloadResult {
  std::uint64_t bytes = 0;
  std::string sha256;  // of the bytes written, lower-case hex
};

// Streams a 2xx body into `file` (truncated first; links are not followed) in
// pieces of 262,144 bytes. `on_piece(done, total)` runs after each piece; total
// is the announced length, 0 when none. The file is closed on every way out.
DownloadResult download_to_file(const std::string& url, const std::filesystem::path& file,
                                std::chrono::milliseconds timeout,
                                const std::function<void(std::uint64_t, std::uint64_t)>& on_piece,
                                const HttpHeaders& headers = {});

}  // namespace qv
