/*
 * Installs a plug-in from wheel files, taken from an index over https or from local paths. A
 * network install reads JSON project pages, picks one wheel per package, follows the requirements
 * of those wheels, then downloads and unpacks them into a staging folder. A local install goes
 * straight to the unpacking. Both end in the same commit, which writes a marker file and swaps the
 * staging folder in by renaming. Index pages are cached per installer, and the cached entries are
 * shared pointers, so a wheel fetched while its requirements were read is found again when it is
 * installed.
 */
#include "components/pylib_installer.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/digest.hpp"
#include "base/fileio.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "net/http_client.hpp"
#include "net/http_download.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

// 16 MiB for an index page.
constexpr std::size_t MAX_PAGE_BYTES = 16 << 20;
// 4 MiB, applied both to a fetched .metadata file and to a METADATA member read out of a wheel.
constexpr std::size_t MAX_METADATA_BYTES = 4 << 20;
constexpr const char* SIMPLE_JSON = "application/vnd.pypi.simple.v1+json";

bool is_true(const Json& v) { return !v.is_null() && truthy(v); }

// Takes the text between the first and second dash: "demo-1.2-py3-none-any.whl" gives "1.2". The
// caller must have checked the ".whl" ending, since four characters are cut off unseen. A name
// without a dash gives an empty text, and index_files_of then drops the file if that does not
// parse as a version.
std::string version_of_filename(const std::string& fn) {
  std::string stem = fn.substr(0, fn.size() - 4);
  std::size_t a = stem.find('-');
  if (a == std::string::npos) return {};
  std::size_t b = stem.find('-', a + 1);
  return stem.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
}

// A text member of an index entry; missing or null is the empty text.
std::string text_member(const Json& e, const char* key, const std::string& page) {
  auto it = e.find(key);
  if (it == e.end() || it->is_null()) return {};
  if (!it->is_string())
    throw std::runtime_error("index page of " + page + ": " + key + " is not a text");
  return it->get<std::string>();
}

// True when the name can stand as a single path component, so that joining it to a folder stays
// directly inside that folder.
bool plain_name(const std::string& n) {
  return !n.empty() && n != "." && n != ".." && n.find('/') == std::string::npos &&
         n.find('\\') == std::string::npos && n.find('\0') == std::string::npos;
}

// The shared download folder under the system's temporary folder: private to
// this user, never a link.
fs::path ensure_download_dir(const fs::path& dir) {
  // Only the parent is made this way. The last folder is made by mkdir so that it has mode 0700
  // from the moment it exists.
  fs::create_directories(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error("cannot create " + dir.string() + ": " + std::strerror(errno));
  struct stat st {};
  // A folder that already existed passed the mkdir above through EEXIST, so its state is checked
  // here. lstat looks at a link itself rather than at what it points to. The mask refuses group
  // and other rights: 0755 leaves 055 and fails, 0700 leaves 0 and passes.
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
      (st.st_mode & 077) != 0)
    throw std::runtime_error("unsafe download folder: " + dir.string());
  return dir;
}

// Loops because write may take fewer bytes than asked; a call interrupted by a signal is simply
// made again.
void write_all(int fd, const char* p, std::size_t n, const fs::path& file) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0)
      throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

}  // namespace

// An unset variable gives an empty address. That is no error here: index_files_of reports it when
// a page is first needed, so an installer used just for local packages works without an index.
std::string plugin_index_url() {
  const char* env = std::getenv("QV_PLUGIN_INDEX_URL");
  return env ? env : "";
}

// The JSON text of the marker that commit_staging stores in the plug-in's folder. Characters
// outside ASCII are written as escapes, and a package name given twice keeps its last version.
std::string plugin_marker_text(const std::string& plugin, const std::string& python,
                               const std::string& installed,
                               const std::vector<std::pair<std::string, std::string>>& packages) {
  Json j = Json::object();
  j["plugin"] = plugin;
  j["python"] = python;
  j["installed"] = installed;
  Json p = Json::object();
  for (const auto& [k, v] : packages) p[k] = v;
  j["packages"] = p;
  return j.dump(1, ' ', true);
}

// An empty report callback is replaced by one that does nothing, so the methods call report
// without testing it. The index address is read from the environment once, here.
PyLibInstaller::PyLibInstaller(Report r, const PlatformFacts& f)
    : report(r ? std::move(r) : Report([](int, const std::string&) {})),
      tags(wheel_tags(f)),
      pyver(PLUGIN_PYVER),
      facts(f),
      index_base(plugin_index_url()),
      // One folder per process: two programs (or tests) fetching the same file name
      // with other contents must never share a file being written.
      download_dir(fs::temp_directory_path() / ("qel-pylib-" + std::to_string(::getpid()))),
      pylib_dir(paths().PYLIB_DIR) {}

// Reads a whole body of at most max_body bytes into memory. A refused address becomes a plain
// runtime error, while DownloadStatusError passes through unchanged: index_files_of needs its 404
// and wheel_requirements needs it to fall back to the wheel.
std::string PyLibInstaller::fetch_https(const std::string& url, const std::string& accept,
                                        std::size_t max_body) const {
  if (!download_address_allowed(url)) throw std::runtime_error("refused (not https): " + url);
  DownloadOptions opt;
  opt.timeout = timeout;
  opt.headers.emplace_back("User-Agent", std::string(APP_NAME) + "/" + APP_VERSION);
  if (!accept.empty()) opt.headers.emplace_back("Accept", accept);
  try {
    return http_fetch(url, max_body, opt);
  } catch (const DownloadRefused& e) {
    throw std::runtime_error("refused (not https): " + e.address);
  }
}

// Returns the wheels of a project that suit this computer and Python version, in page order. An
// empty list is a valid result and is cached too; a page that fails to load or parse throws before
// anything is cached, so a later call asks again.
const std::vector<IndexFileRef>& PyLibInstaller::index_files_of(const std::string& name) {
  std::string key = pkg_norm(name);
  // The key is the normalised name, so spellings that normalise alike share one page and one set
  // of file objects.
  if (auto it = index_cache.find(key); it != index_cache.end()) return it->second;
  if (index_base.empty()) throw std::runtime_error("no plug-in index is set (QV_PLUGIN_INDEX_URL)");
  std::string base = index_base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  std::string page_url = base + "/" + key + "/";
  std::string body;
  try {
    body = fetch_https(page_url, SIMPLE_JSON, MAX_PAGE_BYTES);
  } catch (const DownloadStatusError& e) {
    if (e.status == 404) throw std::runtime_error("package not found: " + name);
    throw;
  }
  if (!is_valid_utf8(body)) throw std::runtime_error("index page of " + name + " is not UTF-8");
  // With exceptions turned off, bad JSON comes back as a discarded value, which allows a message
  // naming the package.
  Json page = Json::parse(body, nullptr, false);
  if (page.is_discarded()) throw std::runtime_error("index page of " + name + " is not JSON");
  if (!page.is_object()) throw std::runtime_error("index page of " + name + " is not an object");
  std::vector<IndexFileRef> out;
  auto files = page.find("files");
  if (files != page.end()) {
    if (!files->is_array())
      throw std::runtime_error("index page of " + name + ": files is not a list");
    for (const Json& e : *files) {
      if (!e.is_object())
        throw std::runtime_error("index page of " + name + ": an entry is not an object");
      std::string fn = text_member(e, "filename", name);
      if (e.contains("yanked") && is_true(e["yanked"])) continue;
      if (!fn.ends_with(".whl")) continue;
      // No rank means the wheel's tags do not match this computer. Among matching wheels a lower
      // rank is better, as choose_wheel uses it.
      auto rank = wheel_rank(fn, tags);
      if (!rank) continue;
      // A missing, empty or non-text requires-python sets no limit.
      if (auto rp = e.find("requires-python"); rp != e.end() && rp->is_string() &&
                                               !rp->get<std::string>().empty() &&
                                               !ver_spec_ok(pyver, rp->get<std::string>()))
        continue;
      auto f = std::make_shared<IndexFile>();
      f->filename = fn;
      f->version = version_of_filename(fn);
      auto v = ver_parse(f->version);
      // Dropping versions that do not parse means that the entries in the list have a key
      // choose_wheel can compare.
      if (!v) continue;
      f->key = v->key;
      f->pre = v->pre;
      f->rank = *rank;
      // Links may be relative to the page, which is why page_url was built with its closing slash.
      f->url = resolve_url(page_url, text_member(e, "url", name));
      if (auto h = e.find("hashes"); h != e.end() && is_true(*h)) {
        if (!h->is_object())
          throw std::runtime_error("index page of " + name + ": hashes is not a map");
        // A missing digest does not spoil the page. The file stays in the list, and download_wheel
        // refuses it if it is needed.
        if (h->contains("sha256") && !(*h)["sha256"].is_null())
          f->sha256 = text_member(*h, "sha256", name);
      }
      // The two keys are the newer and the older name of the same field. The older one is read
      // when the newer is missing, null or false. The value is kept as JSON because it may be a
      // plain true or a map with a digest.
      if (auto m = e.find("core-metadata"); m != e.end() && is_true(*m))
        f->meta = *m;
      else if (auto d = e.find("dist-info-metadata"); d != e.end())
        f->meta = *d;
      if (auto s = e.find("size"); s != e.end() && !s->is_null()) {
        // Zero and positive whole numbers pass; negative numbers, fractions and texts fail the
        // page.
        if (!s->is_number_unsigned() && !(s->is_number_integer() && s->get<std::int64_t>() >= 0))
          throw std::runtime_error("index page of " + name + ": size is not a number");
        f->size = s->get<std::uint64_t>();
      }
      out.push_back(std::move(f));
    }
  }
  // Stored only once the page has been read to its end. The caller gets a reference to the cached
  // list, not a copy.
  return index_cache.emplace(key, std::move(out)).first->second;
}

// Picks the highest version that meets all the specs, and among the wheels of that version the one
// with the lowest rank. On equal rank the one listed first on the page stays.
IndexFileRef PyLibInstaller::choose_wheel(const std::string& name,
                                          const std::vector<std::string>& specs) {
  const auto& files = index_files_of(name);
  if (files.empty())
    throw std::runtime_error("no download of '" + name + "' is made for this computer (Python " +
                             pyver + ")");
  // Finds the version texts inside a spec: ">=2.0b1,<3" gives "2.0b1" and "3". Since 2.0b1 is a
  // pre-release, naming it lets pre-releases compete from the start.
  static const Regex& word = Regex::cached("[0-9][0-9A-Za-z.!+-]*");
  bool allow_pre = false;
  for (const auto& s : specs) {
    for (const auto& m : word.find_all(s)) {
      auto v = ver_parse(m.group());
      if (v && v->pre) {
        allow_pre = true;
        break;
      }
    }
    if (allow_pre) break;
  }
  // Empty specs set no limit; leaving them out also keeps them out of the error text below.
  std::vector<std::string> live;
  for (const auto& s : specs)
    if (!s.empty()) live.push_back(s);
  // Final versions are tried first and pre-releases are let in only when no final one fits. With
  // 1.0, 1.1 and 2.0b1 on the page and no spec, 1.1 is taken; with 2.0b1 alone, the second round
  // takes it.
  for (bool admit_pre : allow_pre ? std::vector<bool>{true} : std::vector<bool>{false, true}) {
    std::vector<IndexFileRef> ok;
    for (const auto& f : files) {
      if (f->pre && !admit_pre) continue;
      bool fits = std::all_of(live.begin(), live.end(),
                              [&](const std::string& s) { return ver_spec_ok(f->version, s); });
      if (fits) ok.push_back(f);
    }
    if (ok.empty()) continue;
    VersionKey top = ok.front()->key;
    for (const auto& f : ok) top = std::max(top, f->key);
    IndexFileRef best;
    for (const auto& f : ok)
      if (f->key == top && (!best || f->rank < best->rank)) best = f;
    return best;
  }
  std::string joined;
  for (const auto& s : live) joined += (joined.empty() ? "" : ", ") + s;
  throw std::runtime_error("no version of '" + name + "' fits " +
                           (joined.empty() ? "(any)" : joined) + " for this computer");
}

namespace {

// libarchive may have no message for a failure, so the null case gets a general text.
[[noreturn]] void zip_error(archive* a) {
  const char* e = archive_error_string(a);
  throw std::runtime_error(std::string("bad package file: ") + (e ? e : "read error"));
}

// libarchive turns stored names into the current locale's character set, and in
// the "C" locale this process runs in every name outside ASCII would be lost; so
// a package is read with UTF-8 as this thread's character set.
class ThreadUtf8 {
 public:
  ThreadUtf8() {
    // Made once and kept for the life of the process. If the system lacks this locale the handle
    // is null and the thread's locale is left as it was.
    static const locale_t utf8 =
        ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8) old_ = ::uselocale(utf8);
  }
  // uselocale acts on the calling thread alone, so the object must be destroyed on the thread that
  // made it.
  ~ThreadUtf8() {
    if (old_) ::uselocale(old_);
  }
  ThreadUtf8(const ThreadUtf8&) = delete;
  ThreadUtf8& operator=(const ThreadUtf8&) = delete;

 private:
  locale_t old_ = nullptr;
};

// A package file opened through its central directory: an archive cut short
// (no end record) is refused rather than read member by member. Names are UTF-8
// when a member's flag says so, else code page 437.
class ZipReader {
 public:
  explicit ZipReader(const fs::path& path) {
    archive_read_support_format_zip_seekable(a_.get());
    archive_read_set_options(a_.get(), "zip:hdrcharset=CP437");
    if (archive_read_open_filename(a_.get(), path.c_str(), 65536) != ARCHIVE_OK)
      zip_error(a_.get());
  }
  archive* get() const { return a_.get(); }

 private:
  // Members are destroyed in reverse order, so this one must stay declared before the archive
  // handle for the locale to outlast it.
  ThreadUtf8 utf8_;  // held until the archive is freed
  std::unique_ptr<archive, decltype(&archive_read_free)> a_{archive_read_new(), &archive_read_free};
};

// The member's name; one that cannot be read as its character set fails.
std::string entry_name(archive* a, archive_entry* e) {
  const char* u = archive_entry_pathname_utf8(e);
  if (!u) zip_error(a);
  return u;
}

// Reads the current member into memory. The size is tested after each piece, so the text can pass
// the cap by at most one 64 KiB buffer before the call throws.
std::string read_entry(archive* a, std::size_t cap) {
  std::string out;
  char buf[65536];
  for (;;) {
    la_ssize_t n = archive_read_data(a, buf, sizeof buf);
    if (n < 0) zip_error(a);
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > cap) throw std::runtime_error("metadata too large");
  }
  return out;
}

// Collects the values of the Requires-Dist headers, with the field name matched in any letter case
// and the value kept as written: "Requires-Dist: foo>=1" gives "foo>=1".
std::vector<std::string> requires_from(std::string text) {
  text = sanitize_utf8(text);
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // One past the end marks that the last line was taken, since the loop still runs when pos
    // equals the size.
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first blank line ends the headers. What follows is the free description, where a line
    // that looks like a header must not count.
    if (line.empty()) break;
    if (ascii_lower(line).rfind("requires-dist:", 0) == 0)
      out.push_back(trim(line.substr(line.find(':') + 1)));
  }
  return out;
}

}  // namespace

// Prefers the small metadata file beside the wheel, which spares downloading wheels that resolve
// may drop again. Without one, the wheel itself is downloaded and its METADATA member read.
std::vector<std::string> PyLibInstaller::wheel_requirements(const IndexFileRef& f) {
  std::optional<std::string> text;
  if (is_true(f->meta)) {
    try {
      std::string body = fetch_https(f->url + ".metadata", "", MAX_METADATA_BYTES);
      // A plain true announces the file without a digest, so there is nothing to compare. A
      // mismatch is not a DownloadStatusError and so ends the call instead of falling back to the
      // wheel.
      if (f->meta.is_object()) {
        auto s = f->meta.find("sha256");
        if (s != f->meta.end() && s->is_string() && !s->get<std::string>().empty() &&
            sha256_hex(body) != s->get<std::string>())
          throw std::runtime_error("metadata checksum mismatch: " + f->filename);
      }
      text = std::move(body);
    } catch (const DownloadStatusError&) {
      text.reset();  // no metadata file after all: the package's own member
    }
  }
  if (!text) {
    std::string path = download_wheel(f);
    ZipReader a(path);
    archive_entry* e = nullptr;
    // Stays empty when the wheel holds no such member, which then counts as having no
    // requirements.
    text = "";
    for (;;) {
      int rc = archive_read_next_header(a.get(), &e);
      if (rc == ARCHIVE_EOF) break;
      if (rc < ARCHIVE_WARN) zip_error(a.get());
      std::string n = entry_name(a.get(), e);
      // Exactly one slash means the dist-info folder at the top: "a-1.dist-info/METADATA" matches,
      // "lib/b-2.dist-info/METADATA" does not.
      if (std::count(n.begin(), n.end(), '/') == 1 && n.ends_with(".dist-info/METADATA")) {
        text = read_entry(a.get(), MAX_METADATA_BYTES);
        break;
      }
    }
  }
  return requires_from(*text);
}

// Walks the requirements breadth first and fixes a version the first time a package is met. When a
// later requirement rejects that version, its spec is remembered in limits and the walk starts
// over. If the first line picks c 3.0 and another then wants c<3, the next round chooses c with
// "<3" already known. After ten rounds it gives up.
Resolution PyLibInstaller::resolve(const std::vector<std::string>& roots) {
  std::map<std::string, std::vector<std::string>> limits;
  for (int attempt = 0; attempt < 10; ++attempt) {
    Resolution chosen;
    // The pointer leads into chosen, so it is used only before chosen grows again.
    auto find = [&](const std::string& key) -> ResolvedPackage* {
      for (auto& [k, p] : chosen)
        if (k == key) return &p;
      return nullptr;
    };
    std::vector<std::pair<std::string, std::vector<std::string>>> queue;
    // The empty extra stands for a package asked for without extras; roots are judged with that
    // alone.
    for (const auto& r : roots) queue.push_back({r, {""}});
    std::optional<std::pair<std::string, std::string>> clash;
    for (std::size_t pos = 0; pos < queue.size() && !clash; ++pos) {
      // Copied out, because the queue grows further down and may move its elements.
      auto [line, extras] = queue[pos];
      Requirement req = req_parse(line);
      if (!req.marker.empty()) {
        bool any = false;
        // The extras are those asked of the package that listed this line; one that satisfies the
        // marker is enough.
        for (const auto& e : extras)
          if (marker_ok(req.marker, e, facts)) {
            any = true;
            break;
          }
        if (!any) continue;
      }
      std::string key = pkg_norm(req.name);
      if (ResolvedPackage* c = find(key)) {
        if (!req.spec.empty() && !ver_spec_ok(c->file->version, req.spec)) {
          clash = std::make_pair(key, req.spec);
          break;
        }
        // A package met again has its requirements queued once more only for extras not asked of
        // it before, since those may switch on further markers. When there are none, nothing is
        // queued, which is also what ends a circle of packages that need each other.
        std::vector<std::string> fresh;
        for (const auto& x : req.extras)
          if (std::find(c->extras.begin(), c->extras.end(), x) == c->extras.end() &&
              std::find(fresh.begin(), fresh.end(), x) == fresh.end())
            fresh.push_back(x);
        if (fresh.empty()) continue;
        c->extras.insert(c->extras.end(), fresh.begin(), fresh.end());
        std::vector<std::string> lines = c->requires_lines;
        for (const auto& l : lines) queue.push_back({l, fresh});
        continue;
      }
      report(-1, "Checking " + req.name);
      std::vector<std::string> specs = limits.count(key) ? limits[key] : std::vector<std::string>{};
      specs.push_back(req.spec);
      IndexFileRef file = choose_wheel(req.name, specs);
      std::vector<std::string> deps = wheel_requirements(file);
      std::vector<std::string> ex = req.extras;
      // Without the empty extra, a package asked for with no extras would have nothing to test
      // markers against, and its requirements with a marker would all be skipped.
      if (std::find(ex.begin(), ex.end(), "") == ex.end()) ex.push_back("");
      chosen.push_back({key, ResolvedPackage{req.name, file, ex, deps}});
      for (const auto& d : deps) queue.push_back({d, ex});
    }
    if (!clash) return chosen;
    // Limits are kept from round to round, so a later round cannot pick the rejected version
    // again.
    limits[clash->first].push_back(clash->second);
  }
  throw std::runtime_error("the needed packages do not fit together");
}

// Fetches the wheel into the download folder, checks its digest and notes the path in the shared
// entry. A file that is already there is returned at once.
std::string PyLibInstaller::download_wheel(const IndexFileRef& f) {
  std::error_code ec;
  // The path may outlive its file, because install deletes downloads while the cached entry keeps
  // the path; hence the look at the disk.
  if (!f->path.empty() && fs::is_regular_file(fs::symlink_status(f->path, ec))) return f->path;
  // The name comes from the index page and becomes part of a local path.
  if (!plain_name(f->filename)) throw std::runtime_error("not a plain file name: " + f->filename);
  fs::path dir = ensure_download_dir(download_dir);
  fs::path target = dir / f->filename;
  if (!f->sha256 || f->sha256->empty())
    throw std::runtime_error("no checksum given for " + f->filename);
  // The digest is compared as the index wrote it; one in capitals never matches
  // the lower-case digest of the bytes.
  if (ascii_lower(*f->sha256) != *f->sha256)
    throw std::runtime_error("checksum mismatch (download damaged): " + f->filename);
  DownloadOptions opt;
  opt.timeout = timeout;
  opt.sha256 = *f->sha256;
  opt.headers.emplace_back("User-Agent", std::string(APP_NAME) + "/" + APP_VERSION);
  opt.on_piece = [&](std::uint64_t done, std::uint64_t total) {
    if (total == 0) total = f->size;  // the index's size when no length is announced
    // When neither the server nor the index gives a size, no progress is passed on. The callback
    // set by install divides by total and relies on this.
    if (total != 0 && on_bytes) on_bytes(done, total);
  };
  try {
    http_download(f->url, target, opt);
  } catch (const DownloadChecksumMismatch&) {
    fs::remove(target.string() + ".part", ec);
    throw std::runtime_error("checksum mismatch (download damaged): " + f->filename);
  } catch (const DownloadRefused& e) {
    fs::remove(target.string() + ".part", ec);
    throw std::runtime_error("refused (not https): " + e.address);
  } catch (...) {
    fs::remove(target.string() + ".part", ec);  // nothing is resumed
    throw;
  }
  // Set only after the download has succeeded, so a failed one is tried afresh next time.
  f->path = target.string();
  return f->path;
}

namespace {

struct UnpackBudget {
  std::string archive_name;
  std::uint64_t cap = 0;  // bytes, for each member and for the whole
  std::uint64_t max_members = 0;

  [[noreturn]] void too_large() const {
    throw std::runtime_error("refused: " + archive_name + " unpacks to more than " +
                             std::to_string(cap) + " bytes");
  }
  [[noreturn]] void too_many() const {
    throw std::runtime_error("refused: " + archive_name + " holds more than " +
                             std::to_string(max_members) + " files");
  }
};

// The cap is the package's size times the ratio, but at most max_bytes. Comparing by division
// first avoids an overflow in the product: with ratio 100 and max_bytes 1000, a size of 8 gives
// 800, while 11 exceeds 10 and gives 1000. The lower bound of 1 keeps a ratio of 0 from dividing
// by zero.
UnpackBudget budget_of(const fs::path& path, const UnpackLimits& limits) {
  UnpackBudget b;
  b.archive_name = path.filename().string();
  const std::uint64_t size = fs::file_size(path);
  const std::uint64_t by_ratio = size > limits.max_bytes / std::max<std::uint64_t>(limits.ratio, 1)
                                     ? limits.max_bytes
                                     : size * limits.ratio;
  b.cap = std::min(by_ratio, limits.max_bytes);
  b.max_members = limits.max_members;
  return b;
}

// The central directory's declared sizes and member count, before anything is written.
void check_declared(const fs::path& path, const UnpackBudget& b) {
  ZipReader a(path);
  archive_entry* e = nullptr;
  std::uint64_t members = 0, total = 0;
  for (;;) {
    int rc = archive_read_next_header(a.get(), &e);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) zip_error(a.get());
    // Folder entries count as members too.
    if (++members > b.max_members) b.too_many();
    // A member without a declared size is left to the count made while unpacking.
    if (!archive_entry_size_is_set(e)) continue;
    const auto declared =
        static_cast<std::uint64_t>(std::max<la_int64_t>(archive_entry_size(e), 0));
    // total never exceeds the cap, so the subtraction cannot wrap, whereas adding first could.
    // With a cap of 100 and 60 used, a member of 50 is refused because only 40 are left.
    if (declared > b.cap || declared > b.cap - total) b.too_large();
    total += declared;
  }
}

}  // namespace

// Goes through the package twice: once over the declared sizes, then to write the files below
// target. A throw in the second pass leaves the files written so far, and the callers remove the
// whole folder. Files already there are overwritten, so when two packages hold the same path the
// later one wins.
void PyLibInstaller::unpack_wheel(const fs::path& path, const fs::path& target,
                                  const UnpackLimits& limits) {
  const UnpackBudget budget = budget_of(path, limits);
  check_declared(path, budget);
  ZipReader a(path);
  const std::string archive_name = path.filename().string();
  archive_entry* e = nullptr;
  // Counted again while writing: a directory may understate what a member holds.
  std::uint64_t members = 0, total = 0;
  // Called before the bytes are written, so nothing past the cap reaches the disk.
  auto count_bytes = [&](std::uint64_t& member, std::size_t n) {
    member += n;
    total += n;
    if (member > budget.cap || total > budget.cap) budget.too_large();
  };
  for (;;) {
    int rc = archive_read_next_header(a.get(), &e);
    if (rc == ARCHIVE_EOF) break;
    if (rc < ARCHIVE_WARN) zip_error(a.get());
    if (++members > budget.max_members) budget.too_many();
    std::string n = entry_name(a.get(), e);
    // Folders are made from the paths of the files in them, so an empty folder in the package is
    // not created.
    if (n.ends_with("/")) continue;
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (true) {
      std::size_t s = n.find('/', pos);
      parts.push_back(n.substr(pos, s == std::string::npos ? std::string::npos : s - pos));
      if (s == std::string::npos) break;
      pos = s + 1;
    }
    // "x-1.data/purelib/mod/a.json" is placed as "mod/a.json", as if it stood at the top. Other
    // parts of a .data folder, such as scripts or headers, are skipped.
    if (parts[0].ends_with(".data")) {
      if (parts.size() > 2 && (parts[1] == "purelib" || parts[1] == "platlib"))
        parts.erase(parts.begin(), parts.begin() + 2);
      else
        continue;
    }
    // A leading or doubled slash shows up here as an empty part: "/a/b" splits into "", "a" and
    // "b" and is refused.
    for (const auto& p : parts)
      if (p.empty() || p == "." || p == ".." || p.find(':') != std::string::npos ||
          p.find('\\') != std::string::npos || p.find('\0') != std::string::npos)
        throw std::runtime_error("unsafe file name in " + archive_name + ": " + n);
    fs::path dest = target;
    for (const auto& p : parts) dest /= p;
    // Private like the rest of the data folder, whatever the umask lets through.
    create_private_dirs(dest.parent_path());
    // Always a plain file: stored links, devices and modes are never applied.
    int fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
      throw std::runtime_error("cannot write " + dest.string() + ": " + std::strerror(errno));
    try {
      std::uint64_t written = 0;
      // A stored link becomes a file holding its target, as its bytes stand.
      if (archive_entry_filetype(e) == AE_IFLNK) {
        const char* to = archive_entry_symlink_utf8(e);
        if (to) {
          count_bytes(written, std::strlen(to));
          write_all(fd, to, std::strlen(to), dest);
        }
      }
      char buf[65536];
      for (;;) {
        la_ssize_t r = archive_read_data(a.get(), buf, sizeof buf);
        if (r < 0) zip_error(a.get());
        if (r == 0) break;
        count_bytes(written, static_cast<std::size_t>(r));
        write_all(fd, buf, static_cast<std::size_t>(r), dest);
      }
    } catch (...) {
      ::close(fd);
      throw;
    }
    // close may be the first call to report that earlier writes failed, so its result counts as
    // part of writing.
    if (::close(fd) != 0)
      throw std::runtime_error("cannot write " + dest.string() + ": " + std::strerror(errno));
  }
}

// Resolves everything before the staging folder is touched, so packages that are missing or do not
// fit together fail early. Returns the name and version of each installed package, as also written
// to the marker.
std::vector<std::pair<std::string, std::string>> PyLibInstaller::install(
    const std::string& plugin, const std::vector<std::string>& roots) {
  Resolution chosen = resolve(roots);
  std::vector<ResolvedPackage> items;
  for (auto& [k, p] : chosen) items.push_back(p);
  // Sorting by name without regard to case fixes the order of progress messages, unpacking and the
  // returned list, whatever order the walk found the packages in.
  std::stable_sort(items.begin(), items.end(),
                   [](const ResolvedPackage& a, const ResolvedPackage& b) {
                     return ascii_lower(a.name) < ascii_lower(b.name);
                   });
  // Downloads are removed whatever the outcome; a failed install leaves no
  // staging folder and the installed plug-in untouched.
  auto drop_downloads = [&items] {
    std::error_code ec;
    for (const auto& it : items)
      if (!it.file->path.empty()) fs::remove(it.file->path, ec);
  };
  const fs::path staging = make_staging_folder(plugin);
  const std::size_t n = items.size();
  try {
    for (std::size_t i = 0; i < n; ++i) {
      const IndexFileRef& f = items[i].file;
      std::string label = items[i].name + " " + f->version + " (" + std::to_string(i + 1) + "/" +
                          std::to_string(n) + ")";
      double b = static_cast<double>(i) * 100.0 / static_cast<double>(n);
      // Each package owns an equal share of the bar. With four packages the second starts at 25,
      // and half its bytes add 50/4, which reports 37. The values are captured by copy because
      // on_bytes is a member and outlives this turn of the loop.
      on_bytes = [this, b, label, n](std::uint64_t done, std::uint64_t total) {
        report(static_cast<int>(b + static_cast<double>(done) * 100.0 / static_cast<double>(total) /
                                        static_cast<double>(n)),
               "Downloading " + label);
      };
      // Reported once up front, since a wheel already on disk brings no byte progress.
      report(static_cast<int>(b), "Downloading " + label);
      std::string path = download_wheel(f);
      unpack_wheel(path, staging, unpack_limits);
    }
  } catch (...) {
    std::error_code ignore;
    fs::remove_all(staging, ignore);
    drop_downloads();
    throw;
  }
  std::vector<std::pair<std::string, std::string>> versions;
  for (const auto& it : items) versions.emplace_back(it.name, it.file->version);
  try {
    // commit_staging removes the staging folder itself when it fails, so only the downloads are
    // left to drop here.
    commit_staging(plugin, staging, versions);
  } catch (...) {
    drop_downloads();
    throw;
  }
  drop_downloads();
  return versions;
}

// The folder lies beside the final one, so that commit_staging can put it in place with a rename.
fs::path PyLibInstaller::make_staging_folder(const std::string& plugin) {
  create_private_dirs(pylib_dir);
  const fs::path staging = pylib_dir / (plugin + ".tmp");
  std::error_code ec;
  // Clears what a broken-off install left behind. An error is ignored here because mkdir then
  // fails on the existing folder and reports it.
  fs::remove_all(staging, ec);
  if (::mkdir(staging.c_str(), 0700) != 0)
    throw std::runtime_error("cannot create " + staging.string() + ": " + std::strerror(errno));
  return staging;
}

// Writes the marker, moves the installed copy aside, renames staging into its place and then tells
// the plug-in path about it. On failure it throws after trying to remove staging, so callers need
// not do that.
void PyLibInstaller::commit_staging(
    const std::string& plugin, const fs::path& staging,
    const std::vector<std::pair<std::string, std::string>>& versions) {
  auto drop_staging = [&staging] {
    std::error_code ignore;
    fs::remove_all(staging, ignore);
  };
  try {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
    std::string text = plugin_marker_text(plugin, pyver, when, versions);
    // The marker is written inside staging, so it appears together with the plug-in's files in one
    // rename.
    fs::path marker = staging / ".qel-plugin.json";
    // O_EXCL makes this fail if a package brought a file of the same name, rather than mixing the
    // two.
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
      throw std::runtime_error("cannot write " + marker.string() + ": " + std::strerror(errno));
    try {
      write_all(fd, text.data(), text.size(), marker);
    } catch (...) {
      ::close(fd);
      throw;
    }
    if (::close(fd) != 0) throw std::runtime_error("cannot write " + marker.string());
  } catch (...) {
    drop_staging();
    throw;
  }
  std::error_code ec;
  const fs::path folder = pylib_dir / plugin;
  fs::path aside;
  // A rename cannot replace a folder that has content, so the installed copy must move away first,
  // for example from "demo" to "demo.old-" and the time in seconds. On a first install aside stays
  // empty.
  if (fs::is_directory(fs::symlink_status(folder, ec))) {
    auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
    aside = folder;
    aside += ".old-" + std::to_string(secs);
    fs::rename(folder, aside, ec);
    if (ec) {
      drop_staging();
      throw std::runtime_error(
          "the plugin is in use: close the software, open it again and install again");
    }
  }
  fs::rename(staging, folder, ec);
  if (ec) {
    // The installed plug-in goes back in place rather than leaving none.
    std::error_code ignore;
    if (!aside.empty()) fs::rename(aside, folder, ignore);
    drop_staging();
    throw std::runtime_error("cannot put the plugin in place: " + ec.message());
  }
  // Done only after the rename has succeeded, so a failed install leaves the plug-in path and
  // caches as they were.
  plugin_path_prepend(folder);
  plugin_invalidate_caches();
  drop_old_plugin_copies(plugin, aside);
}

// An empty keep, as after a first install, matches no entry, so all old copies of the plug-in are
// then due for removal.
void PyLibInstaller::drop_old_plugin_copies(const std::string& plugin, const fs::path& keep) const {
  // Plug-ins are data only: nothing runs from an old copy, so one is kept for a
  // rollback and the rest go, instead of piling up until the next start.
  const std::string prefix = plugin + ".old-";
  std::error_code ec;
  for (auto it = fs::directory_iterator(pylib_dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const fs::path p = it->path();
    // The prefix includes ".old-", so copies of "demo2" are not taken for copies of "demo".
    if (p == keep || !p.filename().string().starts_with(prefix)) continue;
    std::error_code ignore;
    // Only real folders are removed; a link or plain file with such a name is left alone.
    if (fs::is_directory(fs::symlink_status(p, ignore))) fs::remove_all(p, ignore);
  }
}

// Installs from files already on disk, without resolving or downloading, so the caller must list
// every package the plug-in needs. The files themselves are left where they are. They are unpacked
// in the order given, and the names and versions in the marker are those the caller states.
void PyLibInstaller::install_files(const std::string& plugin,
                                   const std::vector<LocalPackage>& packages) {
  const fs::path staging = make_staging_folder(plugin);
  try {
    for (const auto& p : packages) unpack_wheel(p.path, staging, unpack_limits);
  } catch (...) {
    std::error_code ignore;
    fs::remove_all(staging, ignore);
    throw;
  }
  std::vector<std::pair<std::string, std::string>> versions;
  for (const auto& p : packages) versions.emplace_back(p.name, p.version);
  commit_staging(plugin, staging, versions);
}

}  // namespace qv
