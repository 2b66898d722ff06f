#include "base/regex.hpp"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <map>
#include <mutex>

namespace qv {

namespace {

std::string pcre2_message(int code) {
  PCRE2_UCHAR buf[256];
  int n = pcre2_get_error_message(code, buf, sizeof buf);
  if (n < 0) return "error " + std::to_string(code);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<std::size_t>(n));
}

// One match-data block per thread, grown to the largest pattern seen, so a match
// does not allocate.
struct ThreadMatchData {
  pcre2_match_data* md = nullptr;
  std::uint32_t pairs = 0;
  ~ThreadMatchData() {
    if (md) pcre2_match_data_free(md);
  }
  pcre2_match_data* get(std::uint32_t need) {
    if (!md || pairs < need) {
      if (md) pcre2_match_data_free(md);
      pairs = need < 16 ? 16 : need;
      md = pcre2_match_data_create(pairs, nullptr);
      if (!md) throw std::bad_alloc();
    }
    return md;
  }
};

thread_local ThreadMatchData t_match_data;

// Byte offset of the next code point after `pos` (invalid bytes count as one each).
std::size_t next_char(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return pos + 1;
  ++pos;
  while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
  return pos;
}

}  // namespace

struct Regex::Impl {
  std::string pattern;
  pcre2_code* code = nullptr;
  bool jit = false;
  std::uint32_t groups = 0;
  std::shared_ptr<const std::vector<std::pair<std::string, int>>> names;

  ~Impl() {
    if (code) pcre2_code_free(code);
  }
};

Regex::Regex(std::string_view pattern, std::uint32_t flags) {
  auto impl = std::make_shared<Impl>();
  impl->pattern = std::string(pattern);
  std::uint32_t opts = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF;
  if (flags & kCaseless) opts |= PCRE2_CASELESS;
  if (flags & kMultiline) opts |= PCRE2_MULTILINE;
  if (flags & kDotAll) opts |= PCRE2_DOTALL;
  if (flags & kExtended) opts |= PCRE2_EXTENDED;
  int err = 0;
  PCRE2_SIZE off = 0;
  impl->code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(impl->pattern.data()),
                             impl->pattern.size(), opts, &err, &off, nullptr);
  if (!impl->code) {
    throw RegexError("bad pattern at offset " + std::to_string(off) + ": " + pcre2_message(err) +
                     " (" + impl->pattern + ")");
  }
  impl->jit = pcre2_jit_compile(impl->code, PCRE2_JIT_COMPLETE) == 0;
  pcre2_pattern_info(impl->code, PCRE2_INFO_CAPTURECOUNT, &impl->groups);

  auto names = std::make_shared<std::vector<std::pair<std::string, int>>>();
  std::uint32_t count = 0, entry = 0;
  PCRE2_SPTR table = nullptr;
  pcre2_pattern_info(impl->code, PCRE2_INFO_NAMECOUNT, &count);
  pcre2_pattern_info(impl->code, PCRE2_INFO_NAMEENTRYSIZE, &entry);
  pcre2_pattern_info(impl->code, PCRE2_INFO_NAMETABLE, &table);
  for (std::uint32_t i = 0; i < count; ++i) {
    PCRE2_SPTR row = table + static_cast<std::size_t>(i) * entry;
    int index = (row[0] << 8) | row[1];
    names->emplace_back(reinterpret_cast<const char*>(row + 2), index);
  }
  impl->names = std::move(names);
  impl_ = std::move(impl);
}

Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

const Regex& Regex::cached(std::string_view pattern, std::uint32_t flags) {
  // Entries are never removed, so references stay valid; leaked on purpose because
  // detached threads may still use them while the process exits.
  static auto* mu = new std::mutex;
  static auto* cache = new std::map<std::pair<std::string, std::uint32_t>, Regex, std::less<>>;
  std::lock_guard lock(*mu);
  auto key = std::make_pair(std::string(pattern), flags);
  auto it = cache->find(key);
  if (it != cache->end()) return it->second;
  Regex re(pattern, flags);  // throws before anything is stored
  return cache->emplace(std::move(key), std::move(re)).first->second;
}

const std::string& Regex::pattern() const { return impl_->pattern; }
std::size_t Regex::group_count() const { return impl_->groups; }

std::optional<RegexMatch> Regex::run(std::string_view subject, std::size_t pos,
                                     std::uint32_t options) const {
  if (pos > subject.size()) return std::nullopt;
  pcre2_match_data* md = t_match_data.get(impl_->groups + 1);
  auto s = reinterpret_cast<PCRE2_SPTR>(subject.data());
  int rc = pcre2_match(impl_->code, s, subject.size(), pos, options, md, nullptr);
  if (rc == PCRE2_ERROR_JIT_STACKLIMIT) {
    // The interpreter keeps its backtracking on the heap: slower but no stack limit.
    rc = pcre2_match(impl_->code, s, subject.size(), pos, options | PCRE2_NO_JIT, md, nullptr);
  }
  if (rc == PCRE2_ERROR_NOMATCH) return std::nullopt;
  if (rc < 0) throw RegexError("match failed: " + pcre2_message(rc) + " (" + impl_->pattern + ")");

  RegexMatch m;
  PCRE2_SIZE* ov = pcre2_get_ovector_pointer(md);
  std::size_t n = impl_->groups + 1;
  m.spans_.resize(n);
  m.texts_.resize(n);
  for (std::size_t i = 0; i < n && i < static_cast<std::size_t>(rc); ++i) {
    if (ov[2 * i] == PCRE2_UNSET) continue;
    m.spans_[i] = {ov[2 * i], ov[2 * i + 1]};
    m.texts_[i] = std::string(subject.substr(ov[2 * i], ov[2 * i + 1] - ov[2 * i]));
  }
  m.names_ = impl_->names;
  return m;
}

std::optional<RegexMatch> Regex::full_match(std::string_view subject) const {
  return run(subject, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED);
}

std::optional<RegexMatch> Regex::match(std::string_view subject, std::size_t pos) const {
  return run(subject, pos, PCRE2_ANCHORED);
}

std::optional<RegexMatch> Regex::search(std::string_view subject, std::size_t pos) const {
  return run(subject, pos, 0);
}

// Walks the non-overlapping matches the way Python's re does: after an empty
// match the next one must not be empty at the same place.
void Regex::for_each_match(std::string_view subject, std::size_t limit,
                           const std::function<void(const RegexMatch&)>& fn) const {
  std::size_t pos = 0, found = 0;
  bool after_empty = false;
  while (pos <= subject.size() && (limit == 0 || found < limit)) {
    auto m = run(subject, pos, after_empty ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0);
    if (!m) {
      if (!after_empty) break;
      pos = next_char(subject, pos);
      after_empty = false;
      continue;
    }
    ++found;
    fn(*m);
    after_empty = m->start() == m->end();
    pos = m->end();
  }
}

std::vector<RegexMatch> Regex::find_all(std::string_view subject) const {
  std::vector<RegexMatch> out;
  for_each_match(subject, 0, [&](const RegexMatch& m) { out.push_back(m); });
  return out;
}

std::string Regex::replace(std::string_view subject,
                           const std::function<std::string(const RegexMatch&)>& fn,
                           std::size_t count) const {
  std::string out;
  std::size_t last = 0;
  for_each_match(subject, count, [&](const RegexMatch& m) {
    out.append(subject.substr(last, m.start() - last));
    out += fn(m);
    last = m.end();
  });
  out.append(subject.substr(last));
  return out;
}

std::string Regex::replace(std::string_view subject, std::string_view replacement,
                           std::size_t count) const {
  if (replacement.find('$') == std::string_view::npos) {
    std::string fixed(replacement);
    return replace(
        subject, [&](const RegexMatch&) { return fixed; }, count);
  }
  auto expand = [replacement](const RegexMatch& m) {
    std::string r;
    for (std::size_t i = 0; i < replacement.size(); ++i) {
      char c = replacement[i];
      if (c != '$' || i + 1 >= replacement.size()) {
        r += c;
        continue;
      }
      char n = replacement[i + 1];
      if (n == '$') {
        r += '$';
        ++i;
      } else if (n >= '0' && n <= '9') {
        std::size_t j = i + 1, g = 0;
        while (j < replacement.size() && replacement[j] >= '0' && replacement[j] <= '9' && g < 1000)
          g = g * 10 + static_cast<std::size_t>(replacement[j++] - '0');
        r += m.group(g);
        i = j - 1;
      } else if (n == '{') {
        auto close = replacement.find('}', i + 2);
        if (close == std::string_view::npos) {
          r += c;
          continue;
        }
        std::string_view ref = replacement.substr(i + 2, close - i - 2);
        bool numeric = !ref.empty() && ref.size() <= 4 &&
                       ref.find_first_not_of("0123456789") == std::string_view::npos;
        r += numeric ? m.group(static_cast<std::size_t>(std::stoul(std::string(ref))))
                     : m.group(ref);
        i = close;
      } else {
        r += c;
      }
    }
    return r;
  };
  return replace(subject, expand, count);
}

std::vector<std::string> Regex::split(std::string_view subject, std::size_t maxsplit) const {
  std::vector<std::string> out;
  std::size_t last = 0;
  for_each_match(subject, maxsplit, [&](const RegexMatch& m) {
    out.emplace_back(subject.substr(last, m.start() - last));
    for (std::size_t g = 1; g < m.size(); ++g) out.push_back(m.group(g));
    last = m.end();
  });
  out.emplace_back(subject.substr(last));
  return out;
}

std::string Regex::escape(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    bool plain = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                 (c >= '0' && c <= '9') || c == '_';
    if (c == '\0') {
      out += "\\x{0}";
      continue;
    }
    if (!plain) out += '\\';
    out += c;
  }
  return out;
}

// --- RegexMatch ---

int RegexMatch::index_of(std::string_view name) const {
  if (!names_) return -1;
  for (const auto& [n, i] : *names_)
    if (n == name) return i;
  return -1;
}

std::string RegexMatch::group(std::size_t i) const {
  return i < texts_.size() ? texts_[i] : std::string();
}

std::string RegexMatch::group(std::string_view name) const {
  int i = index_of(name);
  return i < 0 ? std::string() : group(static_cast<std::size_t>(i));
}

bool RegexMatch::matched(std::size_t i) const {
  return i < spans_.size() && spans_[i].begin != std::string::npos;
}

bool RegexMatch::matched(std::string_view name) const {
  int i = index_of(name);
  return i >= 0 && matched(static_cast<std::size_t>(i));
}

std::size_t RegexMatch::start(std::size_t i) const {
  return i < spans_.size() ? spans_[i].begin : std::string::npos;
}

std::size_t RegexMatch::end(std::size_t i) const {
  return i < spans_.size() ? spans_[i].end : std::string::npos;
}

}  // namespace qv
