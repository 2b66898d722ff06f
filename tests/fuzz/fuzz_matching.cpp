// The menu matcher and its word tools on any bytes (valid and invalid UTF-8):
// understand() gives one of its answers, and every fast path agrees with the full
// computation it stands in for.
#include <set>

#include "base/unicode.hpp"
#include "fuzz_support.hpp"
#include "text/match_chars.hpp"
#include "text/matching.hpp"
#include "text/understand.hpp"

using qv::Json;

namespace {

// Every input is used twice: two short strings and a threshold compare the shortcut functions with
// their full versions here, then a small tree of rules and a customer text go through one
// understand() call. The rule tree, the menu view and the list of visible rules are built to match
// each other before that call, and the answer is then checked by its kind. No input leaves state
// behind for the next.
void tools_agree(const std::string& a, const std::string& b, double t) {
  const double r = qv::match_ratio(a, b);
  qvfuzz::check(r >= 0.0 && r <= 1.0, "ratio outside 0..1", a + " | " + b);
  qvfuzz::check(qv::match_ratio_at_least(a, b, t) == (r >= t),
                "match_ratio_at_least disagrees with match_ratio",
                a + " | " + b + " at " + std::to_string(t) + ": " + std::to_string(r));
  // The bound is one-sided. A "yes" may still end below t, but a "no" must hold in both argument
  // orders: with t at 0.8, excluding a pair whose ratio is 0.85 fails.
  if (!qv::ratio_can_reach(qv::ratio_text(a), qv::ratio_text(b), t))
    qvfuzz::check(r < t && qv::match_ratio(b, a) < t, "ratio bound excluded a reachable ratio",
                  a + " | " + b + " at " + std::to_string(t));
  qvfuzz::check(qv::word_like(qv::like_word(a), qv::like_word(b)) == qv::word_like(a, b),
                "prepared word likeness disagrees", a + " | " + b);

  std::string buf;
  std::vector<std::string_view> views;
  // The views own no bytes, so a and buf must stay unchanged until they are copied for the
  // comparison.
  qv::norm_words_into(a, buf, views);
  const auto words = qv::norm_words(a);
  qvfuzz::check(std::vector<std::string>(views.begin(), views.end()) == words,
                "norm_words_into disagrees with norm_words", a);
  qvfuzz::check(qv::matchchars::lower_text(a) == qv::to_lower(a),
                "fast lower-casing disagrees with the full mapping", a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const double thresholds[] = {0.5, 0.6, 0.75, 0.8, 0.85, 0.9};
  // Half the choices land on fixed thresholds, the rest anywhere from 0 to 1.
  const double t =
      in.ConsumeBool() ? in.PickValueInArray(thresholds) : in.ConsumeFloatingPointInRange(0.0, 1.0);
  const std::string a = in.ConsumeRandomLengthString(64);
  const std::string b = in.ConsumeRandomLengthString(64);
  tools_agree(a, b, t);

  // A small shop: rules at the top level and under the first one.
  Json d = {{"faqs", Json::array()}};
  const int rules = in.ConsumeIntegralInRange(0, 6);
  for (int i = 0; i < rules; ++i)
    d["faqs"].push_back({{"id", "r" + std::to_string(i)},
                         // The store holds UTF-8; the customer's text may be anything.
                         {"question", qv::sanitize_utf8(in.ConsumeRandomLengthString(40))},
                         {"keywords", qv::sanitize_utf8(in.ConsumeRandomLengthString(24))},
                         {"parent", i > 0 && in.ConsumeBool() ? "r0" : ""}});
  qv::MenuView menu;
  // With no rules, "r0" names a rule that does not exist and the level is simply empty.
  menu.ctx = in.ConsumeBool() ? "" : "r0";
  std::vector<const Json*> level;
  for (const Json& f : d["faqs"])
    if (f["parent"] == menu.ctx) {
      // Points into d, so the rules must all be added before this loop. With r1 under r0 and r2 at
      // the top, an empty ctx lists r0 and r2, while "r0" lists r1; tokens keep the same order.
      level.push_back(&f);
      menu.tokens.push_back("#r:" + f["id"].get<std::string>());
    }
  menu.orders_on = in.ConsumeBool();
  menu.complaints_on = in.ConsumeBool();
  // The complaint entry belongs to the top level only and follows the rules.
  if (menu.ctx.empty() && menu.complaints_on) menu.tokens.push_back("#c");
  // Takes all that is left, so it has to be the last read from the input.
  const std::string text = in.ConsumeRemainingBytesAsString();

  const qv::Understanding u = qv::understand(d, text, level, menu);
  // A new answer kind in understand() has to be added here, or this target stops on it.
  static const std::set<std::string> kinds = {
      "none", "open", "token", "complaint", "complaint_detail", "ask", "menu"};
  qvfuzz::check(kinds.count(u.kind) == 1, "unknown answer kind", u.kind);
  if (u.kind == "ask")
    qvfuzz::check(!u.options.empty() && u.options.size() <= 5, "ask without 1 to 5 options",
                  qvfuzz::shown(u.to_json()));
  if (u.kind == "open") qvfuzz::check(u.faq.is_object(), "open without a rule");
  if (u.kind == "token") qvfuzz::check(!u.token.empty(), "token answer without a token");
  (void)qvfuzz::shown(u.to_json());
  return 0;
}
