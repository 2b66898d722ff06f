#include "engine/node_runtime.hpp"

#include <qrencode.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>

#include "base/embedded.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "base/unicode.hpp"

namespace qv {

std::span<const EmbeddedFile> embedded_engine_script();

namespace fs = std::filesystem;

namespace {

bool is_regular(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

// Line ends as a text-mode read sees them: CR LF and a lone CR become LF.
std::string normalize_newlines(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

namespace {

std::string_view embedded_engine_file(std::string_view name) {
  for (const auto& f : embedded_engine_script())
    if (f.name == name) return f.data;
  return {};
}

}  // namespace

std::string_view node_bot_script() { return embedded_engine_file("whatsapp_bot.js"); }

// The package list and its lock are kept as files so that the real-library
// tests install exactly the tree users get.
Json node_package_json() { return Json::parse(node_package_json_text()); }

std::string node_package_json_text() { return std::string(embedded_engine_file("package.json")); }

std::string_view node_package_lock_text() { return embedded_engine_file("package-lock.json"); }

std::optional<fs::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string_view rest(path);
  while (true) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // An empty entry means the working folder, as the shell reads it.
    fs::path cand = (dir.empty() ? fs::path(".") : fs::path(dir)) / std::string(name);
    if (is_regular(cand) && access(cand.c_str(), X_OK) == 0) return cand;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

std::optional<fs::path> find_node() {
  fs::path own = paths().RUNTIME_NODE_DIR / "bin" / "node";
  if (!paths().RUNTIME_NODE_DIR.empty() && is_regular(own)) return own;
  return find_on_path("node");
}

std::optional<std::vector<std::string>> find_npm_command() {
  if (auto node = find_node()) {
    fs::path dir = node->parent_path();
    for (const fs::path& cli :
         {dir / "node_modules" / "npm" / "bin" / "npm-cli.js",
          dir.parent_path() / "lib" / "node_modules" / "npm" / "bin" / "npm-cli.js"}) {
      if (is_regular(cli)) return std::vector<std::string>{node->string(), cli.string()};
    }
  }
  if (auto npm = find_on_path("npm")) return std::vector<std::string>{npm->string()};
  return std::nullopt;
}

int node_major_of(std::string_view v) {
  size_t i = 0;
  if (i < v.size() && v[i] == 'v') ++i;
  size_t start = i;
  long n = 0;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') {
    if (n < 1'000'000) n = n * 10 + (v[i] - '0');
    ++i;
  }
  return i == start ? 0 : static_cast<int>(n);
}

bool node_loads_engine(std::string_view version) {
  int major = node_major_of(version);
  std::size_t dot = version.find('.');
  int minor = dot == std::string_view::npos ? 0 : node_major_of(version.substr(dot + 1));
  return major >= 23 || (major == 22 && minor >= 12) || (major == 20 && minor >= 19);
}

bool node_version_fits(std::string_view version) {
  return node_major_of(version) == 0 || node_loads_engine(version);
}

bool engine_deps_ok() {
  const fs::path& nm = paths().NODE_MODULES;
  if (nm.empty()) return false;
  return is_regular(nm / "@whiskeysockets" / "baileys" / "package.json") &&
         is_regular(nm / "axios" / "package.json");
}

void write_text_if_changed(const fs::path& path, std::string_view content) {
  std::error_code ec;
  if (fs::exists(path, ec)) {
    auto old = read_file_text(path);
    // A file that is not UTF-8 or differs (for example cut short) is replaced.
    if (old && is_valid_utf8(*old) && normalize_newlines(*old) == content) return;
  }
  try {
    write_file_atomic(path, content, 0644);
  } catch (const std::exception& e) {
    add_log("app", "File write error " + path.string() + ": " + e.what(), "error");
  }
}

void write_engine_files() {
  write_text_if_changed(paths().NODE_SCRIPT, node_bot_script());
  write_text_if_changed(paths().PACKAGE_JSON, node_package_json_text());
  write_text_if_changed(paths().PACKAGE_LOCK, node_package_lock_text());
}

std::optional<QrMatrix> qr_matrix(std::string_view text) {
  if (text.empty() || !qrcode_available()) return std::nullopt;
  std::string s(text);
  errno = 0;
  QRcode* code = QRcode_encodeString(s.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (!code) {
    int err = errno;
    add_log("app",
            std::string("QR error: ") + (err == ERANGE ? "the text is too long for a QR code"
                                         : err         ? std::strerror(err)
                                                       : "the text cannot be encoded"),
            "error");
    return std::nullopt;
  }
  const int quiet = 2;
  int w = code->width;
  QrMatrix m(static_cast<size_t>(w + 2 * quiet),
             std::vector<bool>(static_cast<size_t>(w + 2 * quiet)));
  for (int y = 0; y < w; ++y)
    for (int x = 0; x < w; ++x)
      m[static_cast<size_t>(y + quiet)][static_cast<size_t>(x + quiet)] = code->data[y * w + x] & 1;
  QRcode_free(code);
  return m;
}

Json qr_matrix_json(const QrMatrix& m) {
  Json rows = Json::array();
  for (const auto& r : m) {
    Json row = Json::array();
    for (bool b : r) row.push_back(b);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace qv
