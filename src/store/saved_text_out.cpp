// The saved text written out: a value at its depth, an entry's whole value, and
// a whole document as pieces for writev.
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "store/document.hpp"
#include "store/saved_tree.hpp"
#include "store/tracking.hpp"

namespace qv {
namespace store {

TextPtr make_text(const Json& v, int level) {
  auto t = std::make_shared<std::string>();
  write_json(*t, v, 4, level, kMaxDepth);
  return t;
}

std::string json_quoted(std::string_view s) {
  std::string out = "\"";
  append_json_string_inside(out, s);
  out += '"';
  return out;
}

namespace {

// Line breaks and closing brackets around the items of a container at `level`.
struct Seps {
  std::string first, next, close_a, close_o;
};
Seps make_seps(int level) {
  const std::string in(static_cast<std::size_t>(4 * (level + 1)), ' ');
  const std::string out(static_cast<std::size_t>(4 * level), ' ');
  return Seps{"\n" + in, ",\n" + in, "\n" + out + "]", "\n" + out + "}"};
}
constexpr int kSepLevels = 32;
const Seps* seps_of(int level) {
  static const std::vector<Seps> table = [] {
    std::vector<Seps> t;
    for (int l = 0; l < kSepLevels; ++l) t.push_back(make_seps(l));
    return t;
  }();
  return level >= 0 && level < kSepLevels ? &table[static_cast<std::size_t>(level)] : nullptr;
}

// The value of one entry as JSON text, into `out` or as pieces; items kept item
// by item are written out in place.
template <class Sink>
void entry_value(const Entry& e, Sink&& sink) {
  if (e.kind == 'v') {
    sink(*e.text, false);
    return;
  }
  static const std::string open_a = "[", empty_a = "[]", open_o = "{", empty_o = "{}";
  const bool list = e.kind == 'a';
  if (e.count == 0) {
    sink(list ? empty_a : empty_o, false);
    return;
  }
  sink(list ? open_a : open_o, false);
  const Seps* shared = seps_of(e.level);
  const Seps local = shared ? Seps{} : make_seps(e.level);
  const Seps& sp = shared ? *shared : local;
  const bool temp = !shared;
  std::size_t i = 0;
  for (const auto& block : e.blocks)
    for (const auto& item : *block) {
      sink(i++ ? sp.next : sp.first, temp);
      if (!list) sink(json_quoted(item.key) + ": ", true);
      if (item.sub)
        entry_value(*item.sub, sink);
      else
        sink(*item.text, false);
    }
  sink(list ? sp.close_a : sp.close_o, temp);
}

}  // namespace

std::string entry_value_text(const Entry& e) {
  std::string out;
  entry_value(e, [&](const std::string& s, bool) { out += s; });
  return out;
}

void append_entry_value(std::string& out, const Entry& e) {
  entry_value(e, [&](const std::string& s, bool) { out += s; });
}

Pieces pieces_of(const State& state) {
  static const std::string open = "{\n", sep = ",\n", close = "\n}", empty = "{}";
  Pieces p;
  if (state.empty()) {
    p.add(empty);
    return p;
  }
  p.add(open);
  for (std::size_t i = 0; i < state.size(); ++i) {
    if (i) p.add(sep);
    p.own("    " + json_quoted(state[i]->key) + ": ");
    entry_value(*state[i], [&](const std::string& s, bool temp) {
      if (temp)
        p.own(s);
      else
        p.add(s);
    });
  }
  p.add(close);
  return p;
}

}  // namespace store
}  // namespace qv
