#include "components/voice_install.hpp"

#include <curl/curl.h>
#include <openssl/evp.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <system_error>

#include "bot/voice.hpp"
#include "bot/voice_worker.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr long kBlock = 262144;  // bytes per read and write

std::mutex g_pkg_mu;
std::function<InstallOutcome(const InstallProgress&)> g_pkg_installer;

struct ModelFile {
  std::string name, url, sha256;
  double approx = 0;
};

Json read_json_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  Json j = Json::parse(in, nullptr, false);
  if (j.is_discarded()) throw std::runtime_error("not valid JSON: " + p.string());
  return j;
}

const Json* size_list(const Json& doc, const std::string& size) {
  if (!doc.is_object() || !doc.contains("sizes") || !doc["sizes"].is_object()) return nullptr;
  const Json& sizes = doc["sizes"];
  auto it = sizes.find(size);
  return it != sizes.end() && it->is_array() ? &*it : nullptr;
}

std::string str_field(const Json& o, const char* key) {
  if (!o.is_object()) return "";
  auto it = o.find(key);
  return it != o.end() && it->is_string() ? it->get<std::string>() : "";
}

bool safe_name(const std::string& n) {
  if (n.empty() || n.size() > 100 || n[0] == '.') return false;
  for (char c : n)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'))
      return false;
  return true;
}

bool is_hex64(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// https anywhere; plain http only to this machine.
bool allowed_url(const std::string& url) {
  if (url.rfind("https://", 0) == 0) return true;
  for (const char* local : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:",
                            "http://localhost/", "http://[::1]:", "http://[::1]/"})
    if (url.rfind(local, 0) == 0) return true;
  return false;
}

// The files of `size`, in order, with "model.bin" last, each with its address
// and digest from the package's list or the owner's model source.
std::vector<ModelFile> model_files(const std::string& size) {
  auto pkg = speech_package_dir();
  if (!pkg) throw std::runtime_error("the speech package faster_whisper is not installed");
  Json list = read_json_file(*pkg / "models.json");
  const Json* files = size_list(list, size);
  if (!files || files->empty())
    throw std::runtime_error("the speech package lists no voice model '" + size + "'");
  Json source;
  const fs::path src = voice_model_source_file();
  std::error_code ec;
  if (fs::is_regular_file(src, ec)) source = read_json_file(src);
  const Json* src_files = size_list(source, size);

  std::vector<ModelFile> out;
  std::optional<ModelFile> model;
  for (const Json& f : *files) {
    ModelFile m;
    m.name = str_field(f, "name");
    if (!safe_name(m.name)) throw std::runtime_error("bad file name in the model list");
    m.url = str_field(f, "url");
    m.sha256 = str_field(f, "sha256");
    if (f.contains("approx_bytes") && f["approx_bytes"].is_number())
      m.approx = f["approx_bytes"].get<double>();
    if (src_files)
      for (const Json& s : *src_files)
        if (str_field(s, "name") == m.name) {
          if (m.url.empty()) m.url = str_field(s, "url");
          if (m.sha256.empty()) m.sha256 = str_field(s, "sha256");
        }
    if (m.url.empty() || m.sha256.empty())
      throw std::runtime_error("no source is configured for the voice model '" + size +
                               "': write the address and SHA-256 of each file into " +
                               src.string());
    if (!is_hex64(m.sha256)) throw std::runtime_error("bad SHA-256 for " + m.name);
    if (!allowed_url(m.url)) throw std::runtime_error("refused address for " + m.name);
    for (char& c : m.sha256) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (m.name == SPEECH_MODEL_FILE)
      model = m;
    else
      out.push_back(std::move(m));
  }
  if (!model) throw std::runtime_error("the model list of '" + size + "' has no model.bin");
  out.push_back(std::move(*model));  // last, so model_ready means every file is there
  return out;
}

struct Transfer {
  std::FILE* file = nullptr;
  EVP_MD_CTX* md = nullptr;
  std::uint64_t got = 0;
  double before = 0, all = 0;  // bytes of earlier files, of all files
  const InstallProgress* report = nullptr;
  const InstallCancelled* cancelled = nullptr;
  std::string label;
  int last_pct = -2;
  bool write_failed = false;
};

size_t on_data(char* p, size_t sz, size_t n, void* ud) {
  auto* t = static_cast<Transfer*>(ud);
  size_t len = sz * n;
  if (std::fwrite(p, 1, len, t->file) != len) {
    t->write_failed = true;
    return 0;
  }
  EVP_DigestUpdate(t->md, p, len);
  t->got += len;
  if (t->report && *t->report && t->all > 0) {
    int pct = static_cast<int>(std::min(99.0, 100.0 * (t->before + t->got) / t->all));
    if (pct != t->last_pct) {
      t->last_pct = pct;
      (*t->report)(pct, t->label);
    }
  }
  return len;
}

int on_progress(void* ud, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(ud);
  return t->cancelled && *t->cancelled && (*t->cancelled)() ? 1 : 0;
}

void fetch(const ModelFile& m, const fs::path& dir, Transfer& t) {
  const fs::path part = dir / (m.name + ".part");
  const fs::path final_path = dir / m.name;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!md || EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
  std::FILE* f = std::fopen(part.c_str(), "wbe");
  if (!f) throw std::runtime_error("cannot write " + part.string());
  t.file = f;
  t.md = md.get();
  t.got = 0;
  t.write_failed = false;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> c(curl_easy_init(), curl_easy_cleanup);
  char err[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(c.get(), CURLOPT_URL, m.url.c_str());
  curl_easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c.get(), CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(c.get(), CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(c.get(), CURLOPT_BUFFERSIZE, kBlock);
  curl_easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);  // stalled for a minute: give up
  curl_easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, 60L);
  curl_easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c.get(), CURLOPT_ERRORBUFFER, err);
  curl_easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, on_data);
  curl_easy_setopt(c.get(), CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c.get(), CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c.get(), CURLOPT_XFERINFODATA, &t);
  CURLcode rc = curl_easy_perform(c.get());
  bool flushed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  std::fclose(f);
  std::error_code ec;
  auto fail = [&](const std::string& why) {
    fs::remove(part, ec);
    throw std::runtime_error(why);
  };
  if (rc == CURLE_ABORTED_BY_CALLBACK) fail("cancelled");
  if (t.write_failed || (rc == CURLE_OK && !flushed)) fail("cannot write " + part.string());
  if (rc != CURLE_OK) fail("download of " + m.name + " failed: " + (err[0] ? err : curl_easy_strerror(rc)));
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned dl = 0;
  EVP_DigestFinal_ex(md.get(), d, &dl);
  static const char* hex = "0123456789abcdef";
  std::string got;
  for (unsigned i = 0; i < dl; ++i) {
    got += hex[d[i] >> 4];
    got += hex[d[i] & 15];
  }
  if (got != m.sha256) fail("checksum mismatch (download damaged): " + m.name);
  fs::rename(part, final_path, ec);
  if (ec) fail("cannot place " + final_path.string() + ": " + ec.message());
  t.before += static_cast<double>(t.got);
}

}  // namespace

void set_voice_package_installer(std::function<InstallOutcome(const InstallProgress&)> fn) {
  std::lock_guard lock(g_pkg_mu);
  g_pkg_installer = std::move(fn);
}

fs::path voice_model_source_file() { return paths().MODELS_DIR / "sources.json"; }

InstallOutcome download_model(const std::string& size, const fs::path& output_dir,
                              const InstallProgress& report, const InstallCancelled& cancelled) {
  try {
    std::vector<ModelFile> files = model_files(size);
    Transfer t;
    t.report = &report;
    t.cancelled = &cancelled;
    for (const ModelFile& m : files) t.all += m.approx;
    for (const ModelFile& m : files) {
      if (cancelled && cancelled()) return "cancelled";
      t.label = "Downloading " + m.name;
      fetch(m, output_dir, t);
    }
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

InstallOutcome _install_voice(const InstallProgress& report, const InstallCancelled& cancelled) {
  auto say = [&](int pct, const std::string& text) {
    if (report) report(pct, text);
  };
  try {
    say(-1, tr("prog_installing"));
    if (!VoiceEngine::whisper_installed()) {
      std::function<InstallOutcome(const InstallProgress&)> pkg;
      {
        std::lock_guard lock(g_pkg_mu);
        pkg = g_pkg_installer;
      }
      if (!pkg) return std::string("the speech package cannot be installed here");
      if (auto err = pkg(report)) return err;
    }
    if (cancelled && cancelled()) return std::string("cancelled");
    const std::string size = voice_model_size();
    say(-1, tr("prog_voice_model", {{"m", size}}));
    add_log("installer", "Downloading the voice model '" + size + "' (one time)...");
    if (!speech_package_dir()) return std::string("the speech package faster_whisper was not found");
    const fs::path dir = VoiceEngine::model_dir(size);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return "cannot create " + dir.string() + ": " + ec.message();
    if (auto err = download_model(size, dir, report, cancelled)) return err;
    add_log("installer", "Voice model '" + size + "' ready ✔");
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

}  // namespace qv

namespace qv {

void register_voice_component() {
  set_component_install_body("voice", _install_voice);
  set_component_presence_check("voice", [] {
    return VoiceEngine::whisper_installed() && VoiceEngine::model_ready(voice_model_size());
  });
}

}  // namespace qv
