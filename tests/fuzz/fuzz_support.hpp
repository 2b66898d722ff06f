#pragma once
// What every fuzz target shares: a scratch folder on a memory file system (saves
// sync, and syncing a disk on every input would be most of the run), and a way to
// stop with a clear message when a property breaks.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <concepts>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace qvfuzz {

namespace fs = std::filesystem;

// A private folder for the whole run, removed at a normal exit (scripts/fuzz
// hands each run a folder it removes itself: QV_FUZZ_SCRATCH).
// The path is never destroyed: the exit handler, registered before a static
// path's destructor would be, runs after it and still reads the path.
inline const fs::path& scratch() {
  static const fs::path& dir = *[] {
    const char* env = std::getenv("QV_FUZZ_SCRATCH");
    fs::path base = env && *env              ? fs::path(env)
                    : fs::exists("/dev/shm") ? fs::path("/dev/shm")
                                             : fs::temp_directory_path();
    std::string tmpl = (base / "qvfuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    const auto* made = new fs::path(tmpl);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(scratch(), ec);
    });
    return made;
  }();
  return dir;
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void write_file(const fs::path& p, std::string_view data) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// A broken property: says which, and aborts so the fuzzer keeps the input.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "\n*** property broken: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(std::min<std::size_t>(detail.size(), 4000)),
               detail.data());
  std::abort();
}

inline void check(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) fail(what, detail);
}

// The same with the detail built only when the property broke: a detail that shows
// a whole document would cost more than the check on every input.
template <class F>
requires std::invocable<F&>
inline void check(bool ok, std::string_view what, F&& detail) {
  if (!ok) fail(what, detail());
}

// A value as text for a message, whatever bytes its strings hold.
inline std::string shown(const qv::Json& v) {
  return v.dump(-1, ' ', false, qv::Json::error_handler_t::replace);
}

// Splits an input at the first `sep`: the part before and the rest (empty when absent).
inline std::pair<std::string_view, std::string_view> split_at(std::string_view in,
                                                              std::string_view sep) {
  auto at = in.find(sep);
  if (at == std::string_view::npos) return {in, {}};
  return {in.substr(0, at), in.substr(at + sep.size())};
}

// Bytes a request target cannot hold go %-escaped, as a client would send them.
inline std::string target_text(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (c > 0x20 && c < 0x7f && c != '#') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace qvfuzz
