#include "core/http_download.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "core/curl_options.hpp"
#include "core/digest.hpp"
#include "core/fileio.hpp"
#include "core/unicode.hpp"
#include "core/values.hpp"

namespace qv {

namespace {

struct Url {
  std::string scheme, host;
};

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

std::optional<std::string> url_part(CURLU* u, CURLUPart part) {
  char* out = nullptr;
  if (curl_url_get(u, part, &out, 0) != CURLUE_OK || !out) return std::nullopt;
  std::string s(out);
  curl_free(out);
  return s;
}

std::optional<Url> parse(const std::string& url) {
  UrlHandle u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto scheme = url_part(u.get(), CURLUPART_SCHEME);
  auto host = url_part(u.get(), CURLUPART_HOST);
  if (!scheme || !host) return std::nullopt;
  return Url{ascii_lower(*scheme), ascii_lower(*host)};
}

bool loopback_host(const std::string& h) {
  return h == "localhost" || h == "[::1]" || h == "::1" || h.starts_with("127.");
}

// The address a Location header leads to, resolved against the current one.
std::string resolve(const std::string& base, const std::string& location) {
  UrlHandle u(curl_url(), &curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(u.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK)
    throw HttpFailure("download redirected to a bad address");
  auto out = url_part(u.get(), CURLUPART_URL);
  if (!out) throw HttpFailure("download redirected to a bad address");
  return *out;
}

struct Hop {
  const DownloadOptions* opt = nullptr;
  const std::filesystem::path* part = nullptr;
  long status = 0;
  std::string location;
  std::optional<std::string> length_text;
  bool headers_done = false;
  bool body_wanted = false;
  std::uint64_t length = 0;
  std::uint64_t received = 0;
  int fd = -1;
  std::string buffer;
  EVP_MD_CTX* sha = nullptr;
  std::string failure;  // why a callback stopped the transfer
};

void write_piece(Hop& h) {
  if (h.buffer.empty()) return;
  write_all(h.fd, h.buffer, "download write");
  if (h.sha) EVP_DigestUpdate(h.sha, h.buffer.data(), h.buffer.size());
  h.received += h.buffer.size();
  h.buffer.clear();
  if (h.opt->on_piece) h.opt->on_piece(h.received, h.length);
}

// At the end of a final answer's headers: check the length and open the file.
bool begin_body(Hop& h) {
  h.headers_done = true;
  if (h.status < 200 || h.status >= 300) return true;  // a redirect or an error: no body kept
  if (h.length_text && !h.length_text->empty()) {
    const std::string& t = *h.length_text;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        t.size() > 18) {
      h.failure = "download length is not a number";
      return false;
    }
    h.length = std::stoull(t);
  }
  h.fd = ::open(h.part->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (h.fd < 0) {
    h.failure = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  h.body_wanted = true;
  return true;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* h = static_cast<Hop*>(user);
  std::string_view line(data, size * n);
  if (line.starts_with("HTTP/")) {
    h->location.clear();
    h->length_text.reset();
    h->headers_done = false;
    std::string s = trim(line);
    std::size_t sp = s.find(' ');
    h->status = sp == std::string::npos ? 0 : std::atol(s.c_str() + sp + 1);
  } else if (trim(line).empty()) {
    if (h->status >= 200 && !begin_body(*h)) return 0;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view name = line.substr(0, colon);
    std::string value = trim(line.substr(colon + 1));
    if (ascii_iequals(name, "location")) h->location = value;
    if (ascii_iequals(name, "content-length")) h->length_text = value;
  }
  return size * n;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* h = static_cast<Hop*>(user);
  std::size_t len = size * n;
  if (!h->body_wanted) return len;
  try {
    std::size_t pos = 0;
    while (pos < len) {
      std::size_t take = std::min(len - pos, h->opt->piece - h->buffer.size());
      h->buffer.append(data + pos, take);
      pos += take;
      if (h->buffer.size() >= h->opt->piece) {
        write_piece(*h);
        if (h->opt->cancelled && h->opt->cancelled()) {
          h->failure = "download cancelled";
          return 0;
        }
      }
    }
  } catch (const std::exception& e) {
    h->failure = e.what();
    return 0;
  }
  return len;
}

}  // namespace

bool download_address_allowed(const std::string& url) {
  auto u = parse(url);
  if (!u) return false;
  return u->scheme == "https" || (u->scheme == "http" && loopback_host(u->host));
}

void http_download(const std::string& url, const std::filesystem::path& target,
                   const DownloadOptions& opt) {
  ensure_curl();
  const std::filesystem::path part = target.string() + ".part";
  std::string address = url;
  for (int hop = 0;; ++hop) {
    if (hop > opt.max_redirects) throw HttpFailure("download redirected too many times");
    if (!download_address_allowed(address))
      throw HttpFailure("download address refused (https only)");
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), &curl_easy_cleanup);
    if (!c) throw HttpFailure("could not start a request");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(
        opt.sha256 ? EVP_MD_CTX_new() : nullptr, &EVP_MD_CTX_free);
    if (sha) EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr);
    Hop h;
    h.opt = &opt;
    h.part = &part;
    h.sha = sha.get();
    struct CloseFd {
      int& fd;
      ~CloseFd() {
        if (fd >= 0) ::close(fd);
      }
    } closer{h.fd};
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* e = c.get();
    HttpLimits limits;
    limits.timeout = opt.timeout;
    limits.ca_file = opt.ca_file;
    curl_common_options(e, address, limits);
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &h);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &h);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    CURLcode rc = curl_easy_perform(e);
    if (!h.failure.empty()) throw HttpFailure(h.failure);
    if (rc == CURLE_PARTIAL_FILE) throw HttpFailure("download incomplete");
    if (rc == CURLE_WEIRD_SERVER_REPLY &&
        std::string_view(errbuf).find("Content-Length") != std::string_view::npos)
      throw HttpFailure("download length is not a number");
    if (rc != CURLE_OK) {
      if (rc == CURLE_OPERATION_TIMEDOUT) throw HttpFailure("download timed out");
      throw HttpFailure(*errbuf ? trim(errbuf) : curl_easy_strerror(rc));
    }
    if (h.status >= 300 && h.status < 400 && !h.location.empty()) {
      address = resolve(address, h.location);
      continue;
    }
    if (h.status < 200 || h.status >= 300 || !h.body_wanted)
      throw HttpFailure("download failed: HTTP " + std::to_string(h.status));
    write_piece(h);
    if (h.length && h.received != h.length) throw HttpFailure("download incomplete");
    if (opt.sha256) {
      unsigned char md[EVP_MAX_MD_SIZE];
      unsigned int mdlen = 0;
      EVP_DigestFinal_ex(sha.get(), md, &mdlen);
      std::string got = hex_encode(std::string_view(reinterpret_cast<char*>(md), mdlen));
      if (!equal_constant_time(got, ascii_lower(*opt.sha256)))
        throw HttpFailure("download checksum does not match");
    }
    if (::fsync(h.fd) != 0) throw std::system_error(errno, std::generic_category(), "fsync");
    if (opt.mode && ::fchmod(h.fd, *opt.mode) != 0)
      throw std::system_error(errno, std::generic_category(), "chmod");
    ::close(h.fd);
    h.fd = -1;
    std::filesystem::rename(part, target);
    return;
  }
}

}  // namespace qv
