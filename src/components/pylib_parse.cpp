#include "components/pylib_parse.hpp"

#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <tuple>

#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"

namespace qv {

VersionNumber VersionNumber::of(std::string_view decimal) {
  std::size_t i = decimal.find_first_not_of('0');
  VersionNumber n;
  n.digits = i == std::string_view::npos ? "0" : std::string(decimal.substr(i));
  return n;
}

std::strong_ordering VersionNumber::operator<=>(const VersionNumber& o) const {
  if (minus_one != o.minus_one)
    return minus_one ? std::strong_ordering::less : std::strong_ordering::greater;
  if (digits.size() != o.digits.size()) return digits.size() <=> o.digits.size();
  int c = digits.compare(o.digits);
  return c < 0   ? std::strong_ordering::less
         : c > 0 ? std::strong_ordering::greater
                 : std::strong_ordering::equal;
}

std::string pkg_norm(std::string_view name) {
  static const Regex& runs = Regex::cached("[-_.]+");
  return ascii_lower(runs.replace(name, "-"));
}

namespace {

// Digits are ASCII here: a version is read as decimal digits.
const Regex& ver_re() {
  static const Regex& re = Regex::cached(
      R"(^\s*v?(?:([0-9]+)!)?([0-9]+(?:\.[0-9]+)*)(?:[-_.]?(a|alpha|b|beta|c|rc|pre|preview)[-_.]?([0-9]*))?(?:-([0-9]+)|[-_.]?(post|rev|r)[-_.]?([0-9]*))?(?:[-_.]?(dev)[-_.]?([0-9]*))?(?:\+[a-z0-9._]+)?\s*$)",
      Regex::kCaseless);
  return re;
}

std::vector<VersionNumber> split_release(const std::string& text) {
  std::vector<VersionNumber> out;
  std::size_t pos = 0;
  while (true) {
    std::size_t dot = text.find('.', pos);
    out.push_back(VersionNumber::of(std::string_view(text).substr(
        pos, dot == std::string::npos ? std::string::npos : dot - pos)));
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return out;
}

}  // namespace

std::optional<ParsedVersion> ver_parse(std::optional<std::string_view> text) {
  auto m = ver_re().full_match(text.value_or(""));
  if (!m) return std::nullopt;
  ParsedVersion v;
  v.written = split_release(m->group(2));
  v.key.release = v.written;
  while (v.key.release.size() > 1 && v.key.release.back().digits == "0") v.key.release.pop_back();
  v.key.epoch = VersionNumber::of(m->group(1));
  std::string pre = ascii_lower(m->group(3));
  bool has_pre = !pre.empty();
  bool has_post = m->matched(5) || !m->group(6).empty();
  bool has_dev = !m->group(8).empty();
  if (has_pre) {
    v.key.pre_rank = (pre == "a" || pre == "alpha") ? 0 : (pre == "b" || pre == "beta") ? 1 : 2;
    v.key.pre_num = VersionNumber::of(m->group(4));
  } else {
    v.key.pre_rank = has_dev && !has_post ? -1 : 9;
  }
  if (m->matched(5))
    v.key.post = VersionNumber::of(m->group(5));
  else if (has_post)
    v.key.post = VersionNumber::of(m->group(7));
  else
    v.key.post.minus_one = true;
  v.key.dev = has_dev ? VersionNumber::of(m->group(9)) : VersionNumber::of("1000000000");
  v.pre = has_pre || has_dev;
  return v;
}

namespace {

bool prefix_same(const std::vector<VersionNumber>& prefix, std::vector<VersionNumber> mine) {
  while (mine.size() < prefix.size()) mine.push_back(VersionNumber{});
  return std::equal(prefix.begin(), prefix.end(), mine.begin());
}

}  // namespace

bool ver_spec_ok(std::string_view version, std::optional<std::string_view> spec) {
  static const Regex& clause_re = Regex::cached(R"((~=|===|==|!=|<=|>=|<|>)\s*(\S+)$)");
  auto v = ver_parse(version);
  if (!v) return false;
  std::string s(spec.value_or(""));
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t comma = s.find(',', pos);
    std::string piece =
        trim(s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    pos = comma == std::string::npos ? s.size() + 1 : comma + 1;
    if (piece.empty()) continue;
    auto m = clause_re.match(piece);
    if (!m || m->end(0) != piece.size()) return false;
    std::string op = m->group(1), want = m->group(2);
    if (op == "===") {
      if (version != want) return false;
      continue;
    }
    if ((op == "==" || op == "!=") && want.size() >= 2 && want.ends_with(".*")) {
      auto w = ver_parse(std::string_view(want).substr(0, want.size() - 2));
      if (!w) return false;
      bool same = prefix_same(w->written, v->written) && v->key.epoch == w->key.epoch;
      if (same != (op == "==")) return false;
      continue;
    }
    auto w = ver_parse(want);
    if (!w) return false;
    const VersionKey &a = v->key, &b = w->key;
    bool ok;
    if (op == "~=") {
      std::vector<VersionNumber> prefix = w->written;
      if (prefix.size() > 1) prefix.pop_back();
      ok = a >= b && prefix_same(prefix, v->written);
    } else if (op == "==")
      ok = a == b;
    else if (op == "!=")
      ok = a != b;
    else if (op == "<=")
      ok = a <= b;
    else if (op == ">=")
      ok = a >= b;
    else if (op == "<")
      ok = a < b;
    else
      ok = a > b;
    if (!ok) return false;
  }
  return true;
}

Requirement req_parse(std::string_view line) {
  static const Regex& req_re = Regex::cached(
      R"(\s*([A-Za-z0-9][A-Za-z0-9._-]*)\s*(?:\[([^\]]*)\])?\s*\(?\s*([^)]*?)\s*\)?\s*$)");
  std::string whole(line);
  std::size_t semi = whole.find(';');
  std::string body = whole.substr(0, semi);
  std::string marker = semi == std::string::npos ? std::string() : whole.substr(semi + 1);
  if (body.find('@') != std::string::npos)
    throw PackageError("direct links are not supported: " + whole);
  auto m = req_re.match(body);
  if (!m || m->end(0) != body.size()) throw PackageError("bad requirement: " + whole);
  Requirement r;
  r.name = m->group(1);
  std::string extras = m->group(2);
  std::size_t pos = 0;
  while (pos <= extras.size() && m->matched(2)) {
    std::size_t comma = extras.find(',', pos);
    std::string item =
        trim(extras.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
    if (!item.empty()) r.extras.push_back(item);
    if (comma == std::string::npos) break;
    pos = comma + 1;
  }
  for (char c : m->group(3))
    if (c != ' ') r.spec += c;
  r.marker = trim(marker);
  return r;
}

PlatformFacts PlatformFacts::of_this_computer() {
  PlatformFacts f;
  struct utsname u {};
  if (uname(&u) == 0) {
    f.system = u.sysname;
    f.release = u.release;
    f.version = u.version;
    f.machine = u.machine;
  }
#ifdef _CS_GNU_LIBC_VERSION
  char buf[256];
  std::size_t n = confstr(_CS_GNU_LIBC_VERSION, buf, sizeof buf);
  if (n > 0 && n <= sizeof buf) f.libc_version = std::string(buf);
#endif
  return f;
}

MarkerEnv marker_env(const PlatformFacts& f, std::string_view extra) {
  return {{"os_name", "posix"},
          {"sys_platform", "linux"},
          {"platform_machine", f.machine},
          {"platform_python_implementation", std::string(PLUGIN_IMPLEMENTATION)},
          {"platform_release", f.release},
          {"platform_system", f.system},
          {"platform_version", f.version},
          {"python_version", "3.10"},
          {"python_full_version", std::string(PLUGIN_PYVER)},
          {"implementation_name", std::string(PLUGIN_IMPLEMENTATION_NAME)},
          {"implementation_version", std::string(PLUGIN_IMPLEMENTATION_VERSION)},
          {"extra", std::string(extra)}};
}

namespace {

class MarkerEval {
 public:
  MarkerEval(std::vector<std::string> toks, MarkerEnv env)
      : toks_(std::move(toks)), env_(std::move(env)) {}

  bool expr() {
    bool r = conj();
    while (peek() == "or") {
      take();
      bool c = conj();
      r = c || r;
    }
    return r;
  }

 private:
  const std::string* peek_ptr() const { return i_ < toks_.size() ? &toks_[i_] : nullptr; }
  std::string peek() const { return i_ < toks_.size() ? toks_[i_] : std::string(); }
  std::string take() {
    if (i_ >= toks_.size()) throw PackageError("marker ends too early");
    return toks_[i_++];
  }
  std::pair<std::string, bool> value() {
    std::string t = take();
    if (t[0] == '"' || t[0] == '\'') return {t.substr(1, t.size() - 2), false};
    for (const auto& [k, v] : env_)
      if (k == t) return {v, t == "extra"};
    throw PackageError("unknown marker name: " + t);
  }
  bool compare() {
    if (peek_ptr() && *peek_ptr() == "(") {
      take();
      bool r = expr();
      take();
      return r;
    }
    auto [l, lx] = value();
    std::string op = take();
    auto [r, rx] = value();
    if (lx || rx) {
      if (!l.empty()) l = pkg_norm(l);
      if (!r.empty()) r = pkg_norm(r);
    }
    if (op == "in" || op == "not in") {
      bool res = r.find(l) != std::string::npos;
      return op == "in" ? res : !res;
    }
    static const char* ordered[] = {"<", "<=", ">", ">=", "~=", "==", "!="};
    bool is_ver_op = std::find_if(std::begin(ordered), std::end(ordered),
                                  [&](const char* o) { return op == o; }) != std::end(ordered);
    if (is_ver_op && ver_parse(l) && ver_parse(r) && !lx && !rx) return ver_spec_ok(l, op + r);
    if (op == "==" || op == "===") return l == r;
    if (op == "!=") return l != r;
    return false;
  }
  bool conj() {
    bool r = compare();
    while (peek() == "and") {
      take();
      bool c = compare();
      r = c && r;
    }
    return r;
  }

  std::vector<std::string> toks_;
  MarkerEnv env_;
  std::size_t i_ = 0;
};

}  // namespace

bool marker_ok(std::string_view marker, std::string_view extra, const PlatformFacts& facts) {
  static const Regex& tok_re = Regex::cached(
      R"(\s*(\(|\)|===|==|!=|<=|>=|~=|<|>|not\s+in\b|in\b|and\b|or\b|"[^"]*"|'[^']*'|[A-Za-z_][A-Za-z0-9_.]*))");
  static const Regex& ws = Regex::cached(R"(\s+)");
  std::string m = trim(marker);
  std::vector<std::string> toks;
  std::size_t pos = 0;
  while (pos < m.size()) {
    auto t = tok_re.match(m, pos);
    if (!t) throw PackageError("bad marker: " + m);
    toks.push_back(ws.replace(t->group(1), " "));
    pos = t->end(0);
    while (pos < m.size() && (m[pos] == ' ' || m[pos] == '\t' || m[pos] == '\n' || m[pos] == '\r' ||
                              m[pos] == '\f' || m[pos] == '\v'))
      ++pos;
  }
  MarkerEval ev(std::move(toks),
                marker_env(facts, extra.empty() ? std::string() : pkg_norm(extra)));
  return ev.expr();
}

TagTable wheel_tags(const PlatformFacts& f) {
  std::vector<std::string> plats;
  if (f.windows) {
    plats.push_back("win_amd64");
  } else {
    std::string arch = f.machine;
    std::string low = ascii_lower(arch);
    if (low == "amd64")
      arch = "x86_64";
    else if (low == "arm64")
      arch = "aarch64";
    int glibc = 17;
    if (f.libc_version) {
      std::string s = *f.libc_version;
      std::vector<std::string> words;
      std::size_t p = 0;
      while (p < s.size()) {
        std::size_t b = s.find_first_not_of(" \t\n\r\f\v", p);
        if (b == std::string::npos) break;
        std::size_t e = s.find_first_of(" \t\n\r\f\v", b);
        words.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        p = e == std::string::npos ? s.size() : e;
      }
      if (words.size() >= 2) {
        std::size_t dot = words[1].find('.');
        if (dot != std::string::npos) {
          std::size_t dot2 = words[1].find('.', dot + 1);
          std::string minor = words[1].substr(
              dot + 1, dot2 == std::string::npos ? std::string::npos : dot2 - dot - 1);
          if (!minor.empty() && minor.size() < 6 &&
              minor.find_first_not_of("0123456789") == std::string::npos)
            glibc = std::stoi(minor);
        }
      }
    }
    for (int n = glibc; n >= 5; --n) {
      plats.push_back("manylinux_2_" + std::to_string(n) + "_" + arch);
      if (n == 17) plats.push_back("manylinux2014_" + arch);
      if (n == 12) plats.push_back("manylinux2010_" + arch);
      if (n == 5) plats.push_back("manylinux1_" + arch);
    }
  }
  TagTable t;
  int pos = 0;
  auto add = [&](std::string a, std::string b, std::string c) {
    t.emplace(std::make_tuple(a, b, c), pos++);
  };
  for (const auto& p : plats) add("cp310", "cp310", p);
  for (const auto& p : plats)
    for (int m = 10; m >= 2; --m) add("cp3" + std::to_string(m), "abi3", p);
  auto generic = [&](const std::string& p) {
    add("cp310", "none", p);
    for (int m = 10; m >= 0; --m) add("py3" + std::to_string(m), "none", p);
    add("py3", "none", p);
  };
  for (const auto& p : plats) generic(p);
  generic("any");
  return t;
}

std::optional<int> wheel_rank(std::string_view filename, const TagTable& tags) {
  if (!filename.ends_with(".whl")) return std::nullopt;
  std::string stem(filename.substr(0, filename.size() - 4));
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (true) {
    std::size_t dash = stem.find('-', pos);
    fields.push_back(stem.substr(pos, dash == std::string::npos ? std::string::npos : dash - pos));
    if (dash == std::string::npos) break;
    pos = dash + 1;
  }
  if (fields.size() != 5 && fields.size() != 6) return std::nullopt;
  auto split = [](const std::string& s) {
    std::vector<std::string> out;
    std::size_t p = 0;
    while (true) {
      std::size_t d = s.find('.', p);
      out.push_back(s.substr(p, d == std::string::npos ? std::string::npos : d - p));
      if (d == std::string::npos) break;
      p = d + 1;
    }
    return out;
  };
  std::size_t n = fields.size();
  std::optional<int> best;
  for (const auto& a : split(fields[n - 3]))
    for (const auto& b : split(fields[n - 2]))
      for (const auto& c : split(fields[n - 1])) {
        auto it = tags.find(std::make_tuple(a, b, c));
        if (it != tags.end() && (!best || it->second < *best)) best = it->second;
      }
  return best;
}

}  // namespace qv
