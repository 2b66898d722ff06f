#pragma once
// Streamed downloads to a file: https on every hop (plain http only to a loopback
// host), redirects followed here so each hop is checked, the bytes written to
// "<target>.part" in fixed pieces, an optional SHA-256 check, and the file takes
// its final name (and mode) only after a complete download. Small answers can be
// fetched the same way into memory, up to a cap.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "net/http_client.hpp"

namespace qv {

inline constexpr std::size_t DOWNLOAD_PIECE_BYTES = 262144;

struct DownloadOptions {
  std::chrono::milliseconds timeout{60000};  // connecting, and any stretch without data
  int max_redirects = 10;
  std::size_t piece = DOWNLOAD_PIECE_BYTES;
  std::optional<std::string> sha256;  // lower-case hex; checked before the rename
  std::optional<mode_t> mode;         // given to the file before it takes its name
  std::string ca_file;                // trusted authorities; empty for the system's own
  HttpHeaders headers;                // sent on every hop
  // After each piece is on disk: bytes so far and the announced length (0: none).
  std::function<void(std::uint64_t received, std::uint64_t length)> on_piece;
  // Polled between pieces; true ends the download with DownloadCancelled.
  std::function<bool()> cancelled;
};

// The two failures a caller may want to tell apart from the rest.
class DownloadCancelled : public HttpFailure {
 public:
  DownloadCancelled() : HttpFailure("download cancelled") {}
};
class DownloadChecksumMismatch : public HttpFailure {
 public:
  DownloadChecksumMismatch() : HttpFailure("download checksum does not match") {}
};

// A hop to an address download_address_allowed refuses; `address` has no query.
class DownloadRefused : public HttpFailure {
 public:
  explicit DownloadRefused(std::string a)
      : HttpFailure("download address refused (https only)"), address(std::move(a)) {}
  std::string address;
};

// A final answer outside 2xx; the text is "HTTP 404 Not Found".
class DownloadStatusError : public HttpFailure {
 public:
  DownloadStatusError(long status, const std::string& what) : HttpFailure(what), status(status) {}
  long status;
};

struct DownloadResult {
  std::uint64_t bytes = 0;
  std::string sha256;  // of the bytes received, lower-case hex
};

// True for an address whose scheme and host may serve a download: https, or http
// to 127.0.0.0/8, ::1 or "localhost".
bool download_address_allowed(const std::string& url);

// Downloads `url` to `target`. Throws HttpFailure (network, DownloadStatusError,
// DownloadRefused, "download incomplete", DownloadChecksumMismatch,
// DownloadCancelled) or std::system_error (files). On failure the ".part" file
// stays and an existing target is left as it was.
DownloadResult http_download(const std::string& url, const std::filesystem::path& target,
                             const DownloadOptions& opt = {});

// The body of `url`'s final 2xx answer, held in memory; more than `max_body`
// bytes fails with "answer too large". Same checks and failures as http_download
// (`sha256`, `mode` and the pieces play no part).
std::string http_fetch(const std::string& url, std::size_t max_body,
                       const DownloadOptions& opt = {});

}  // namespace qv
