/*
 * Gets speech recognition ready on this machine and reports every expected failure as text.
 * install_voice_component first obtains a missing speech package through a replaceable hook, then
 * hands over to download_model, which has model_files build a checked list and passes each entry
 * to fetch. The internal helpers throw; the install functions catch std::exception and return its
 * message, with nullopt meaning success. The hook is the one piece of shared state and sits behind
 * a mutex; register_voice_component sets it and ties the install body and presence check to the
 * component jobs.
 */
#include "components/voice_install.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <system_error>

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "bot/voice/voice.hpp"
#include "bot/voice/voice_worker.hpp"
#include "components/installers.hpp"
#include "net/http_download.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

// Held only while the hook is stored or copied, not while it runs, so a long package install does
// not block a new registration.
std::mutex g_pkg_mu;
std::function<InstallOutcome(const InstallProgress&)> g_pkg_installer;

struct ModelFile {
  std::string name, url, sha256;
  // Weighs the progress figure only and is never compared with the bytes received; stays 0 when
  // the list gives no number.
  double approx = 0;
};

Json read_json_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  // Parsing with exceptions off yields a discarded value for bad text, which becomes an error that
  // names the file.
  Json j = Json::parse(in, nullptr, false);
  if (j.is_discarded()) throw std::runtime_error("not valid JSON: " + p.string());
  return j;
}

// The result points into `doc`, which must outlive it. Null covers a missing size, a wrong type at
// any level and a `doc` that is itself null.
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

// The name is joined to the target folder in fetch, so separators and a leading dot are refused:
// "model.bin" passes, "a/b" and ".." do not.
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

// The files of `size`, in order, with "model.bin" last, each with its address
// and digest from the package's list or the owner's model source.
std::vector<ModelFile> model_files(const std::string& size) {
  auto pkg = speech_package_dir();
  if (!pkg) throw std::runtime_error("the speech package faster_whisper is not installed");
  Json list = read_json_file(*pkg / "models.json");
  const Json* files = size_list(list, size);
  if (!files || files->empty())
    throw std::runtime_error("the speech package lists no voice model '" + size + "'");
  // Stays null when the owner has no source file, so the package's list must then be complete by
  // itself. A file that exists but does not parse fails the whole call.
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
          // The package's list wins and the owner's entry fills gaps field by field, so an address
          // and its digest may come from different lists.
          if (m.url.empty()) m.url = str_field(s, "url");
          if (m.sha256.empty()) m.sha256 = str_field(s, "sha256");
        }
    if (m.url.empty() || m.sha256.empty())
      throw std::runtime_error("no source is configured for the voice model '" + size +
                               "': write the address and SHA-256 of each file into " +
                               src.string());
    if (!is_hex64(m.sha256)) throw std::runtime_error("bad SHA-256 for " + m.name);
    if (!download_address_allowed(m.url)) throw std::runtime_error("refused address for " + m.name);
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

// Fetches one file through the common download; `before` and `all` place its
// bytes within the whole model for the progress figure.
void fetch(const ModelFile& m, const fs::path& dir, double& before, double all,
           const InstallProgress& report, const InstallCancelled& cancelled) {
  const fs::path part = dir / (m.name + ".part");
  const std::string label = "Downloading " + m.name;
  // Below any percentage computed here, so the first piece is reported even at 0.
  int last_pct = -2;
  std::uint64_t got = 0;
  DownloadOptions opt;
  opt.max_redirects = 5;
  opt.sha256 = m.sha256;
  opt.on_piece = [&](std::uint64_t received, std::uint64_t) {
    got = received;
    // Without approximate sizes there is no total to divide by, so no percentage is reported.
    if (!report || all <= 0) return;
    // With 50 bytes before, 25 received and 200 in all, 37.5 is cut to 37. The sizes are estimates
    // and may be exceeded, hence the cap at 99.
    int pct =
        static_cast<int>(std::min(99.0, 100.0 * (before + static_cast<double>(received)) / all));
    if (pct != last_pct) {
      last_pct = pct;
      report(pct, label);
    }
  };
  // download_model asks only between files; this passes the question on to the transfer itself.
  if (cancelled) opt.cancelled = cancelled;
  std::error_code ec;
  // Always throws, so no handler below falls through to the line that adds to `before`.
  auto fail = [&](const std::string& why) {
    fs::remove(part, ec);  // a broken file is never resumed: its digest would not hold
    throw std::runtime_error(why);
  };
  try {
    http_download(m.url, dir / m.name, opt);
  } catch (const DownloadCancelled&) {
    fail("cancelled");
  } catch (const DownloadChecksumMismatch&) {
    fail("checksum mismatch (download damaged): " + m.name);
  } catch (const HttpFailure& e) {
    fail("download of " + m.name + " failed: " + e.what());
  } catch (const std::system_error& e) {
    fail("cannot write " + (dir / m.name).string() + ": " + e.code().message());
  }
  // Counts the bytes really received, not the estimate, so later files start from the true
  // position.
  before += static_cast<double>(got);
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
    // The whole list is checked before the first byte is fetched, so a bad last entry costs no
    // download.
    std::vector<ModelFile> files = model_files(size);
    double before = 0, all = 0;
    for (const ModelFile& m : files) all += m.approx;
    for (const ModelFile& m : files) {
      // Files finished before a cancel stay in the folder.
      if (cancelled && cancelled()) return "cancelled";
      fetch(m, output_dir, before, all, report, cancelled);
    }
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

InstallOutcome install_voice_component(const InstallProgress& report,
                                       const InstallCancelled& cancelled) {
  // `report` may be empty, and calling an empty std::function would throw.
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
    // The package hook is not given `cancelled`, so a cancel during that step takes effect here.
    if (cancelled && cancelled()) return std::string("cancelled");
    const std::string size = voice_model_size();
    say(-1, tr("prog_voice_model", {{"m", size}}));
    add_log("installer", "Downloading the voice model '" + size + "' (one time)...");
    // Looked up again because the hook's success alone does not prove the folder exists; checking
    // before create_directories avoids leaving an empty model folder.
    if (!speech_package_dir())
      return std::string("the speech package faster_whisper was not found");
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
  // The speech package comes from the plug-in index, shown in the running voice job.
  set_voice_package_installer([](const InstallProgress&) -> InstallOutcome {
    // An exception from the package installer becomes the hook's error text, the form
    // install_voice_component returns unchanged.
    try {
      if (install_plugin_packages(COMPONENTS(), "voice")) return std::nullopt;
      return "the speech package could not be installed";
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  });
  set_component_install_body("voice", install_voice_component);
  // The size is read at each check, so switching to a size whose model is not on disk makes the
  // component count as absent.
  set_component_presence_check("voice", [] {
    return VoiceEngine::whisper_installed() && VoiceEngine::model_ready(voice_model_size());
  });
}

}  // namespace qv
