#include "text/text_data.hpp"

#include <mutex>
#include <unordered_set>

#include "base/embedded.hpp"

namespace qv {

std::span<const EmbeddedFile> embedded_text_data();

namespace {

bool is_key(std::string_view k) {
  if (k.empty()) return false;
  for (char c : k) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string unescape(std::string_view cell, bool& bad) {
  std::string out;
  out.reserve(cell.size());
  for (size_t i = 0; i < cell.size(); ++i) {
    char c = cell[i];
    if (c != '\\' || i + 1 == cell.size()) {
      if (c == '\\') bad = true;
      out += c;
      continue;
    }
    char n = cell[++i];
    if (n == 'n') {
      out += '\n';
    } else if (n == 't') {
      out += '\t';
    } else if (n == '\\') {
      out += '\\';
    } else {
      bad = true;
      out += c;
      out += n;
    }
  }
  return out;
}

std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t p = line.find(sep, start);
    if (p == std::string_view::npos) {
      parts.push_back(line.substr(start));
      return parts;
    }
    parts.push_back(line.substr(start, p - start));
    start = p + 1;
  }
}

std::mutex& problems_mutex() {
  static std::mutex m;
  return m;
}

std::vector<std::string>& problems_list() {
  static std::vector<std::string> v;
  return v;
}

}  // namespace

TsvTable parse_tsv(std::string_view name, std::string_view data,
                   std::vector<std::string>& problems) {
  TsvTable t;
  std::unordered_set<std::string> seen;
  int lineno = 0;
  auto where = [&](int ln) { return std::string(name) + ":" + std::to_string(ln) + ": "; };
  for (std::string_view line : split(data, '\n')) {
    ++lineno;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    auto parts = split(line, '\t');
    if (t.header.empty()) {
      for (auto p : parts) t.header.emplace_back(p);
      continue;
    }
    if (parts.size() != t.header.size()) {
      problems.push_back(where(lineno) + "expected " + std::to_string(t.header.size()) +
                         " cells, found " + std::to_string(parts.size()));
      continue;
    }
    std::string key(parts[0]);
    if (!is_key(key)) {
      problems.push_back(where(lineno) + "bad key '" + key + "'");
      continue;
    }
    if (!seen.insert(key).second) {
      problems.push_back(where(lineno) + "repeated key " + key);
      continue;
    }
    TsvRow row;
    row.line = lineno;
    row.cells.push_back(std::move(key));
    for (size_t i = 1; i < parts.size(); ++i) {
      bool bad = false;
      row.cells.push_back(unescape(parts[i], bad));
      if (bad) problems.push_back(where(lineno) + "unknown escape in cell " + std::to_string(i));
    }
    t.rows.push_back(std::move(row));
  }
  if (t.header.empty()) problems.push_back(std::string(name) + ": no header line");
  return t;
}

std::string_view embedded_text_file(std::string_view name) {
  for (const auto& f : embedded_text_data()) {
    if (f.name == name) return f.data;
  }
  return {};
}

void note_text_data_problem(std::string problem) {
  std::lock_guard lock(problems_mutex());
  problems_list().push_back(std::move(problem));
}

std::vector<std::string> text_data_problems() {
  std::lock_guard lock(problems_mutex());
  return problems_list();
}

}  // namespace qv
