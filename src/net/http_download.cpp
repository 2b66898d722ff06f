/*
 * Fetches an address with curl into a file or into memory, following redirects itself so that each
 * hop's address is checked before it is contacted. http_download and http_fetch each fill a Hop
 * and hand it to transfer, which shares it with the curl callbacks: on_header reads the status and
 * prepares the target, on_body gathers pieces, write_piece stores and hashes them. Exceptions must
 * not pass through curl's C code, so a callback records its failure in the Hop and transfer throws
 * it afterwards. A file grows under a .part name and is renamed only once it is complete, synced
 * and closed.
 */
#include "net/http_download.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>

#include "base/digest.hpp"
#include "base/fileio.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "net/curl_options.hpp"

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

// The address without its query or fragment: fit for a failure's text.
std::string shown_address(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

// transfer resets the fields of the answer at each hop; opt, part, memory, cap and fd last for the
// whole download. failure and cancelled need no reset, because either one ends it.
struct Hop {
  const DownloadOptions* opt = nullptr;
  const std::filesystem::path* part = nullptr;
  std::string* memory = nullptr;  // instead of the file, when set
  std::size_t cap = 0;            // of `memory`
  long status = 0;
  std::string reason;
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
  bool cancelled = false;
  std::chrono::steady_clock::time_point last_data;  // of this hop
};

// curl's own speed check can miss a server that sends its headers and then
// nothing (seen to wait a minute whatever the limit), so the wait without data
// is also kept here, from the progress calls curl makes at least once a second.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* h = static_cast<Hop*>(user);
  if (std::chrono::steady_clock::now() - h->last_data <= h->opt->timeout) return 0;
  h->failure = "download timed out";
  return 1;
}

void write_piece(Hop& h) {
  if (h.buffer.empty()) return;
  if (h.memory) {
    // memory never grows past cap, so the subtraction cannot wrap: with a cap of 10 and 8 bytes
    // held, a piece of 3 is refused. This catches answers without an announced length, which
    // begin_body cannot judge.
    if (h.buffer.size() > h.cap - h.memory->size()) throw HttpFailure("answer too large");
    h.memory->append(h.buffer);
  } else {
    write_all(h.fd, h.buffer, "download write");
  }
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
    // At most 18 digits keeps the value within 64 bits, so stoull cannot throw out of the curl
    // callback. An empty value counts as no length.
    if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        t.size() > 18) {
      h.failure = "download length is not a number";
      return false;
    }
    h.length = std::stoull(t);
  }
  if (h.memory) {
    if (h.length > h.cap) {
      h.failure = "answer too large";
      return false;
    }
    h.memory->clear();
    h.body_wanted = true;
    return true;
  }
  // O_TRUNC drops what an earlier try left, O_NOFOLLOW fails on a symbolic link at this name, and
  // 0600 keeps the file to its owner until http_download applies opt.mode, if given.
  h.fd = ::open(h.part->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (h.fd < 0) {
    h.failure = std::error_code(errno, std::generic_category()).message();
    return false;
  }
  h.body_wanted = true;
  return true;
}

size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* h = static_cast<Hop*>(user);
  h->last_data = std::chrono::steady_clock::now();
  std::string_view line(data, size * n);
  // A status line starts a new answer, such as the final one after a 100, so the fields of the one
  // before are dropped. For "HTTP/1.1 404 Not Found", sp is 8 and sp2 is 12, giving 404 and "Not
  // Found"; without a second blank the reason is empty.
  if (line.starts_with("HTTP/")) {
    h->location.clear();
    h->length_text.reset();
    h->headers_done = false;
    std::string s = trim(line);
    std::size_t sp = s.find(' ');
    h->status = sp == std::string::npos ? 0 : std::atol(s.c_str() + sp + 1);
    std::size_t sp2 = sp == std::string::npos ? sp : s.find(' ', sp + 1);
    h->reason = sp2 == std::string::npos ? "" : trim(s.substr(sp2 + 1));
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
  h->last_data = std::chrono::steady_clock::now();
  std::size_t len = size * n;
  if (!h->body_wanted) return len;
  try {
    std::size_t pos = 0;
    while (pos < len) {
      // Fills the buffer to exactly one piece, so piece must be above 0 for the loop to move on.
      // With a piece of 100, 70 bytes held and 50 arriving, 30 complete it and are written, and 20
      // wait for the next call.
      std::size_t take = std::min(len - pos, h->opt->piece - h->buffer.size());
      h->buffer.append(data + pos, take);
      pos += take;
      if (h->buffer.size() >= h->opt->piece) {
        write_piece(*h);
        if (h->opt->cancelled && h->opt->cancelled()) {
          h->cancelled = true;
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

namespace {

// Follows the redirects and receives the final answer's body into `h`'s file or
// memory; returns its size and SHA-256. The file, if any, is left open in `h.fd`.
DownloadResult transfer(const std::string& url, const DownloadOptions& opt, Hop& h) {
  ensure_curl();
  CurlHeaderList headers = curl_header_list(opt.headers);
  std::string address = url;
  for (int hop = 0;; ++hop) {
    // Hop 0 is the first address, so a max_redirects of 2 allows three requests.
    if (hop > opt.max_redirects) throw HttpFailure("download redirected too many times");
    if (!download_address_allowed(address)) throw DownloadRefused(shown_address(address));
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), &curl_easy_cleanup);
    if (!c) throw HttpFailure("could not start a request");
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> sha(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!sha || !EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr))
      throw HttpFailure("could not start a checksum");
    h.status = 0;
    h.reason.clear();
    h.location.clear();
    h.length_text.reset();
    h.headers_done = h.body_wanted = false;
    h.length = h.received = 0;
    h.buffer.clear();
    h.sha = sha.get();
    char errbuf[CURL_ERROR_SIZE] = {0};
    CURL* e = c.get();
    HttpLimits limits;
    limits.timeout = opt.timeout;
    limits.ca_file = opt.ca_file;
    curl_common_options(e, address, limits);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    // Keeps the bytes as they were sent: Content-Length counts those, and decoding would make
    // received differ from it. The SHA-256 is taken over the same bytes.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &on_header);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &h);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &on_body);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &h);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
    h.last_data = std::chrono::steady_clock::now();
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &on_progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &h);
    CURLcode rc = curl_easy_perform(e);
    // Stops made by a callback are looked at first, because curl reports them only as a general
    // abort or write error.
    if (h.cancelled) throw DownloadCancelled();
    if (!h.failure.empty()) throw HttpFailure(h.failure);
    if (rc == CURLE_PARTIAL_FILE) throw HttpFailure("download incomplete");
    if (rc == CURLE_WEIRD_SERVER_REPLY &&
        std::string_view(errbuf).find("Content-Length") != std::string_view::npos)
      throw HttpFailure("download length is not a number");
    if (rc != CURLE_OK) {
      if (rc == CURLE_OPERATION_TIMEDOUT) throw HttpFailure("download timed out");
      throw HttpFailure(curl_failure_text(rc, errbuf));
    }
    if (h.status >= 300 && h.status < 400 && !h.location.empty()) {
      address = resolve_url(address, h.location);
      if (address.empty()) throw HttpFailure("download redirected to a bad address");
      continue;
    }
    if (h.status < 200 || h.status >= 300 || !h.body_wanted) {
      std::string what = "HTTP " + std::to_string(h.status);
      if (!h.reason.empty()) what += " " + h.reason;
      throw DownloadStatusError(h.status, what);
    }
    // on_body leaves the last, shorter piece in the buffer; it has to be stored and hashed before
    // the size check and the end of the digest.
    write_piece(h);
    if (h.length && h.received != h.length) throw HttpFailure("download incomplete");
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdlen = 0;
    EVP_DigestFinal_ex(sha.get(), md, &mdlen);
    h.sha = nullptr;
    return {h.received, hex_encode(std::string_view(reinterpret_cast<char*>(md), mdlen))};
  }
}

}  // namespace

DownloadResult http_download(const std::string& url, const std::filesystem::path& target,
                             const DownloadOptions& opt) {
  // Beside the target, so the rename stays within one directory and replaces the target in one
  // step.
  const std::filesystem::path part = target.string() + ".part";
  Hop h;
  h.opt = &opt;
  h.part = &part;
  // Refers to h.fd itself, so it also closes a file that transfer opens later and then throws
  // over; -1 disarms it.
  struct CloseFd {
    int& fd;
    ~CloseFd() {
      if (fd >= 0) ::close(fd);
    }
  } closer{h.fd};
  DownloadResult got = transfer(url, opt, h);
  if (opt.sha256 && !equal_constant_time(got.sha256, ascii_lower(*opt.sha256)))
    throw DownloadChecksumMismatch();
  // Synced before the rename, or a crash could leave the target's name on a file without its
  // bytes.
  if (::fsync(h.fd) != 0) throw std::system_error(errno, std::generic_category(), "fsync");
  if (opt.mode && ::fchmod(h.fd, *opt.mode) != 0)
    throw std::system_error(errno, std::generic_category(), "chmod");
  if (::close(h.fd) != 0) {
    // The descriptor counts as gone even when close fails; a second close by closer could hit a
    // number that another thread has since been given.
    h.fd = -1;
    throw std::system_error(errno, std::generic_category(), "close");
  }
  h.fd = -1;
  std::filesystem::rename(part, target);
  return got;
}

std::string http_fetch(const std::string& url, std::size_t max_body, const DownloadOptions& opt) {
  std::string body;
  Hop h;
  h.opt = &opt;
  // With memory set, part and fd stay unused, and the size and digest that transfer returns are
  // not needed.
  h.memory = &body;
  h.cap = max_body;
  transfer(url, opt, h);
  return body;
}

}  // namespace qv
