/*
 * Cleans, reads and repairs the list of rules that form a menu tree, each rule naming its parent
 * by id. clean_faq_input turns raw input into one full record. The tree walks come in two kinds:
 * rule_ancestors and rule_levels work on the JSON list directly, while rule_facts first copies the
 * needed fields into RuleFacts, whose settle() must have run before by_id, sound, reaches() or
 * fresh_id() mean anything. ensure_rule_ids uses those facts to leave a sound list alone and
 * otherwise rewrites ids first and parent links second. Stored lists may hold duplicate ids,
 * missing parents and loops, so the walks here are built to end on them.
 */
#include "records/faq_record.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/random.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/hours_group.hpp"
#include "records/price.hpp"

namespace qv {

namespace {

// A key that is present with a null or false value still counts, which lets callers tell an absent
// setting from one switched off.
bool has_field(const Json& data, std::string_view key) {
  return data.is_object() && data.find(key) != data.end();
}

bool one_of(std::string_view v, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), v) != options.end();
}

bool is_safe_file_name(std::string_view s) {
  if (s.empty() || s.size() > 120) return false;
  return std::all_of(s.begin(), s.end(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '.' || c == '-';
  });
}

// Other characters are skipped, not treated as an end: "ab-12" gives "ab12". Only kept characters
// count towards max.
std::string ascii_alnum_only(const Json& v, std::size_t max) {
  std::string out;
  for (unsigned char c : text_or_empty(v))
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      if (out.size() == max) break;
      out += static_cast<char>(c);
    }
  return out;
}

// Only line feeds at the two ends go; spaces and inner line breaks stay, which an ordinary trim
// would not promise.
std::string strip_line_feeds(std::string s) {
  auto b = s.find_first_not_of('\n');
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of('\n');
  return s.substr(b, e - b + 1);
}

}  // namespace

std::string rule_field(const Json& faq, std::string_view key) {
  return text_of(member_or_null(faq, key));
}

// A record without a source is judged by its target_url: filled means "api", blank means "text". A
// source that is named but not in RULE_SOURCES becomes "text", even with a target_url.
std::string rule_source(const Json& faq) {
  if (!faq.is_object() || faq.empty()) return "text";
  std::string src = rule_field(faq, "source");
  if (src.empty()) src = rule_field(faq, "target_url").empty() ? "text" : "api";
  return std::find(RULE_SOURCES.begin(), RULE_SOURCES.end(), src) != RULE_SOURCES.end() ? src
                                                                                        : "text";
}

// True when the answer depends on what the visitor types: for mysql in every case, for web sources
// only if {query} stands in the address, the body or a header. clean_faq_input allows sticky only
// for such rules.
bool rule_asks(const Json& faq) {
  std::string src = rule_source(faq);
  if (src == "mysql") return true;
  if (src != "api" && src != "get" && src != "post") return false;
  constexpr std::string_view kQuery = "{query}";
  for (const char* key : {"target_url", "http_body", "http_custom_headers"})
    if (rule_field(faq, key).find(kQuery) != std::string::npos) return true;
  // Calling find on faq is fine here: rule_source answers "text" for anything but an object, so
  // those have already returned.
  auto it = faq.find("http_headers");
  if (it != faq.end() && it->is_object())
    for (const Json& v : *it)
      if (text_of(v).find(kQuery) != std::string::npos) return true;
  return false;
}

// The map points into faqs, so the list must outlive it and must not grow or shrink meanwhile. Of
// several rules with one id, the last wins.
RulesById rules_by_id(const Json& faqs) {
  RulesById by_id;
  if (faqs.is_array())
    for (const Json& f : faqs)
      if (f.is_object()) by_id[rule_field(f, "id")] = &f;
  return by_id;
}

// The list starts with rid itself, then its parent and so on upwards. It is empty for an unknown
// rid, and stops before a missing parent or an id already listed. With A under B and B under A,
// asking for A gives A, B.
std::vector<std::string> rule_ancestors(const RulesById& by_id, std::string_view rid) {
  std::vector<std::string> out;
  std::unordered_set<std::string> listed;  // a long chain stays linear
  std::string cur(rid);
  while (!cur.empty()) {
    auto it = by_id.find(cur);
    if (it == by_id.end() || !listed.insert(cur).second) break;
    out.push_back(cur);
    cur = rule_field(*it->second, "parent");
  }
  return out;
}

// Builds the whole map for each call; for many lookups in one list, build it once and use the
// other overload.
std::vector<std::string> rule_ancestors(const Json& faqs, std::string_view rid) {
  return rule_ancestors(rules_by_id(faqs), rid);
}

// Gives for each rule the length of its parent's rule_ancestors list (depth) and whether its own
// list contains id (under). Each standing rule is settled once, so the walks do not repeat shared
// ancestors.
RuleLevels rule_levels(const Json& faqs, std::string_view id) {
  RuleLevels out;
  if (!faqs.is_array()) return out;
  const std::size_t n = faqs.size();
  std::vector<std::string>& ids = out.id;
  // Sized once up front because node keeps string views into these strings; growing the vector
  // later could leave the views dangling.
  ids.resize(n);
  std::vector<std::string> parents(n);
  // Id -> the rule that stands for it in a walk (the last one, as in rules_by_id).
  std::unordered_map<std::string_view, std::size_t> node;
  node.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Json& f = faqs[i];
    auto [id_text, parent] = rule_fields<2>(f, {"id", "parent"});
    ids[i] = std::move(id_text);
    parents[i] = std::move(parent);
    if (f.is_object()) node.insert_or_assign(std::string_view(ids[i]), i);
  }
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  // An empty key never matches, even if a rule with an empty id is in the map; rule_ancestors
  // stops at an empty id in the same way.
  auto find = [&](const std::string& key) {
    if (key.empty()) return none;
    auto it = node.find(key);
    return it == node.end() ? none : it->second;
  };
  // Per standing rule, the walk from its id: how many ids it lists and whether
  // `id` is among them. A walk that meets a settled rule adds to its answer; one
  // that comes back to itself ends on a cycle, whose rules all list the cycle.
  std::vector<std::size_t> len(n, 0);
  std::vector<char> has(n, 0), state(n, 0);  // state: 0 new, 1 on the walk, 2 settled
  std::vector<std::size_t> path;
  // Walks up from start until there is no parent, a settled rule or a rule of this same walk, then
  // fills in the answers from the top down. For A under B under C, the path is A, B, C and the
  // lengths become C 1, B 2, A 3.
  auto settle = [&](std::size_t start) {
    path.clear();
    std::size_t v = start;
    while (v != none && state[v] == 0) {
      state[v] = 1;
      path.push_back(v);
      v = find(parents[v]);
    }
    std::size_t stop = path.size(), count = 0;
    char in = 0;
    // The walk met itself, so the path from v onwards is a cycle and each of its rules lists all
    // the others. With X under A, A under B and B under A, the path is X, A, B: stop is 1, count
    // is 2, A and B get 2, and X gets 3 below.
    if (v != none && state[v] == 1) {
      stop = static_cast<std::size_t>(std::find(path.begin(), path.end(), v) - path.begin());
      count = path.size() - stop;
      // The whole cycle is searched for id before any answer is stored, since its rules share one
      // result.
      for (std::size_t p = stop; p < path.size(); ++p) in |= !id.empty() && ids[path[p]] == id;
      for (std::size_t p = stop; p < path.size(); ++p) {
        len[path[p]] = count;
        has[path[p]] = in;
        state[path[p]] = 2;
      }
    } else if (v != none) {
      count = len[v];
      in = has[v];
    }
    // Handles what lies below the cycle, the settled rule or the top, nearest first, so count and
    // in already hold the parent's answer when a rule adds itself.
    while (stop > 0) {
      const std::size_t u = path[--stop];
      in |= !id.empty() && ids[u] == id;
      len[u] = ++count;
      has[u] = in;
      state[u] = 2;
    }
  };
  out.depth.resize(n, 0);
  out.under.resize(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    // A rule with no parent, or one whose parent is not in the list, keeps depth 0; a child of a
    // top rule gets 1.
    if (const std::size_t up = find(parents[i]); up != none) {
      if (state[up] != 2) settle(up);
      out.depth[i] = len[up];
    }
    // Looked up by id rather than by i, so duplicates share the answer of the rule that stands for
    // them. The rule whose id is asked for counts as under itself.
    if (const std::size_t self = find(ids[i]); self != none && !id.empty()) {
      if (state[self] != 2) settle(self);
      out.under[i] = has[self];
    }
  }
  return out;
}

// Builds a new record key by key, so unknown keys in the input are not carried over. Bad values
// are replaced or blanked rather than reported.
Json clean_faq_input(const Json& data) {
  // The written return type matters: with a deduced one the lambda would copy the member on each
  // call.
  auto in = [&](std::string_view key) -> const Json& { return member_or_null(data, key); };
  auto text = [&](std::string_view key, std::size_t max) { return trimmed_text(in(key), max); };

  std::string source = trim(text_or_empty(in("source")));
  // Differs from rule_source for an unknown name: here target_url decides between "api" and
  // "text".
  if (std::find(RULE_SOURCES.begin(), RULE_SOURCES.end(), source) == RULE_SOURCES.end())
    source = trimmed_text(in("target_url")).empty() ? "text" : "api";
  // These flags blank the fields that do not belong to the chosen source, so settings left from
  // another source are not stored with the rule.
  const bool web = source == "api" || source == "get" || source == "post";
  const bool http = source == "get" || source == "post";
  const bool mysql = source == "mysql";

  Json headers = Json::object();
  const Json& header_in = in("http_headers");
  for (const auto& h : HTTP_HEADER_FIELDS) {
    std::string v = trimmed_text(member_or_null(header_in, h.key), 4000);
    if (!v.empty()) headers[std::string(h.key)] = v;
  }

  std::string image = trim(text_or_empty(in("image")));
  // A name that fails the check is dropped whole, not repaired.
  if (!image.empty() && !is_safe_file_name(image)) image.clear();

  std::string emoji = trim(text_or_empty(in("emoji")));
  if (emoji.empty()) emoji = "📌";

  Json r = Json::object();
  r["emoji"] = cut_chars(emoji, 16);
  r["question"] = text("question", 300);
  // Cut but not trimmed, so spaces and line breaks around the answer survive.
  r["answer"] = cut_chars(text_or_empty(in("answer")), 4000);
  r["target_url"] = web ? text("target_url", 2000) : "";
  r["json_key"] = web ? text("json_key", 300) : "";
  r["keywords"] = text("keywords", KEYWORDS_MAX);
  r["image"] = image;
  r["source"] = source;
  r["mysql_db"] = mysql ? text("mysql_db", 64) : "";
  r["mysql_table"] = mysql ? text("mysql_table", 64) : "";
  r["mysql_column"] = mysql ? text("mysql_column", 64) : "";
  r["mysql_match"] = in("mysql_match") == "contains" ? "contains" : "exact";
  r["mysql_show"] = mysql ? text("mysql_show", 500) : "";
  r["mysql_skip"] = mysql ? text("mysql_skip", 500) : "";
  r["mysql_limit"] = clamp_int(in("mysql_limit"), 5, 1, 50);
  r["mysql_counter"] = mysql && truthy(in("mysql_counter"));
  r["mysql_counter_text"] =
      mysql ? cut_chars(strip_line_feeds(text_or_empty(in("mysql_counter_text"))), 120) : "";
  r["sticky"] = false;
  r["credit_on"] = source != "text" && truthy(in("credit_on"));
  r["credit_cost"] = clamp_int(in("credit_cost"), 1, 0, 1000000);
  r["credit_match"] = source != "text" ? text("credit_match", 200) : "";
  r["http_headers"] = http ? headers : Json::object();
  r["http_custom_headers"] = http ? text("http_custom_headers", 4000) : "";
  r["http_body"] = source == "post" ? cut_chars(text_or_empty(in("http_body")), 20000) : "";
  const Json& body_type = in("http_body_type");
  // The type test must come first, because get_ref throws on a value that is not a string.
  r["http_body_type"] = body_type.is_string() && one_of(body_type.get_ref<const std::string&>(),
                                                        {"json", "form", "raw"})
                            ? body_type
                            : Json("json");
  const Json& mode = in("http_mode");
  if (mode.is_string() && one_of(mode.get_ref<const std::string&>(), {"full", "json", "match"}))
    r["http_mode"] = mode;
  else
    r["http_mode"] = trimmed_text(in("json_key")).empty() ? "full" : "json";
  r["http_match"] = http ? text("http_match", 300) : "";

  // Must follow the source, target_url and http fields, because rule_asks reads them from the
  // cleaned record. A sticky "get" rule without {query} anywhere therefore ends up not sticky.
  r["sticky"] = truthy(in("sticky")) && rule_asks(r);
  r["id"] = ascii_alnum_only(in("id"), 16);
  r["parent"] = ascii_alnum_only(in("parent"), 16);
  // Absent means true, the same default ensure_rule_ids writes into stored rules.
  r["submenu_stay"] = !has_field(data, "submenu_stay") || truthy(in("submenu_stay"));
  r["orderable"] = truthy(in("orderable"));
  // Kept in a named variable because items() only refers to the object it walks.
  Json order_hours = hours_values(hours_clean(data, "order_hours"), "order_hours");
  for (auto& [key, value] : order_hours.items()) r[key] = std::move(value);
  r["price_on"] = truthy(in("price_on"));
  r["price"] = price_value(in("price"));
  std::string currency = to_upper(text_or_empty(in("currency")));
  r["currency"] = is_currency_code(currency) ? currency : "";
  r["qty_ask"] = truthy(in("qty_ask"));
  r["qty_max"] = clamp_int(in("qty_max"), 20, 1, 99);
  return r;
}

std::string new_rule_id(const Json& faqs) {
  std::unordered_set<std::string> taken;
  if (faqs.is_array())
    for (const auto& f : faqs) {
      const Json& id = member_or_null(f, "id");
      // Only string ids are collected; ensure_rule_ids replaces ids of other types anyway.
      if (id.is_string()) taken.insert(id.get<std::string>());
    }
  return new_rule_id(taken);
}

std::string new_rule_id(const std::unordered_set<std::string>& taken) {
  return new_rule_id_unless([&](const std::string& id) { return taken.count(id) > 0; });
}

// Draws until taken says no, so taken must not refuse every id. Nothing is reserved: a caller
// needing several ids has to record each before drawing the next.
std::string new_rule_id_unless(const std::function<bool(const std::string&)>& taken) {
  for (;;) {
    std::string id = random_hex(4);
    if (!taken(id)) return id;
  }
}

std::string rule_question_key(const Json& faq) {
  return to_lower(trim(rule_field(faq, "question")));
}

std::string RuleFacts::fresh_id() const {
  return new_rule_id_unless([&](const std::string& id) { return by_id.count(id) > 0; });
}

// Id and parent are read as text whatever their type, so walks still work on a malformed rule,
// while well_formed demands real strings, a non-empty id and a submenu_stay key. An empty parent
// is well formed: it marks a top rule.
RuleFacts::Rule RuleFacts::read(const Json& f) {
  Rule r;
  if (!f.is_object()) return r;
  r.object = true;
  const Json& id = member_or_null(f, "id");
  const Json& parent = member_or_null(f, "parent");
  r.id = text_of(id);
  r.parent = text_of(parent);
  r.well_formed =
      id.is_string() && !r.id.empty() && parent.is_string() && has_field(f, "submenu_stay");
  r.question = rule_question_key(f);
  return r;
}

// Sound when every rule is well formed, no two share an id and the parents form
// a tree: the repair below would change nothing then.
void RuleFacts::settle() {
  by_id.clear();
  by_id.reserve(rules.size());
  sound = true;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const Rule& r = rules[i];
    if (!r.object) continue;
    if (!r.well_formed) sound = false;
    auto [it, fresh] = by_id.try_emplace(r.id, i);
    if (!fresh) {
      sound = false;
      // The last duplicate stands for the id, as in rules_by_id. The loop goes on after a fault so
      // that by_id is complete even for an unsound list.
      it->second = i;
    }
  }
  if (!sound) return;
  // 0: not seen, 1: on the walk being made, 2: reaches the main menu.
  std::vector<char> state(rules.size(), 0);
  std::vector<std::size_t> walk;
  for (std::size_t start = 0; start < rules.size(); ++start) {
    if (!rules[start].object) continue;
    walk.clear();
    std::size_t cur = start;
    for (;;) {
      if (state[cur] == 2) break;
      // Finished walks are marked 2 before the next begins, so a 1 can only come from the current
      // walk. With A under B and B under A, the walk marks A, then B, and finds A again.
      if (state[cur] == 1) {  // a loop
        sound = false;
        return;
      }
      state[cur] = 1;
      walk.push_back(cur);
      if (rules[cur].parent.empty()) break;
      auto up = by_id.find(rules[cur].parent);
      if (up == by_id.end()) {  // a missing parent
        sound = false;
        return;
      }
      cur = up->second;
    }
    // Later walks stop at these rules, which keeps the whole check linear in the number of rules.
    for (std::size_t w : walk) state[w] = 2;
  }
}

// A rule reaches itself, and from equal to id is true even if no rule has that id. Works on
// unsound lists too.
bool RuleFacts::reaches(std::string_view from, std::string_view id) const {
  std::string cur(from);
  // A stored loop ends the walk after as many steps as there are rules.
  for (std::size_t steps = 0; !cur.empty() && steps <= rules.size(); ++steps) {
    if (cur == id) return true;
    auto it = by_id.find(cur);
    if (it == by_id.end()) return false;
    cur = rules[it->second].parent;
  }
  return false;
}

RuleFacts rule_facts(const Json& faqs) {
  JsonQuietReads quiet;
  RuleFacts facts;
  if (faqs.is_array()) {
    facts.rules.reserve(faqs.size());
    // Entries that are not objects get a blank Rule too, so an index in rules is also the position
    // in faqs.
    for (const Json& f : faqs) facts.rules.push_back(RuleFacts::read(f));
  }
  facts.settle();
  return facts;
}

// Returns true only when d was changed. Anything without a faqs array is left as it is.
bool ensure_rule_ids(Json& d) {
  if (!d.is_object()) return false;
  auto it = d.find("faqs");
  if (it == d.end() || !it->is_array()) return false;
  Json& faqs = *it;
  // The check reads every rule and changes none: no rule counts as reached.
  if (rule_facts(std::as_const(faqs)).sound) return false;
  bool changed = false;

  std::set<std::string, std::less<>> seen;
  for (Json& f : faqs) {
    if (!f.is_object()) continue;
    const Json& id = member_or_null(f, "id");
    if (!id.is_string() || id.get_ref<const std::string&>().empty() ||
        seen.count(id.get_ref<const std::string&>())) {
      // The new id avoids the string ids of the whole list, later rules included. Of duplicates
      // the first keeps its id, so children naming that id now belong to the first.
      f["id"] = new_rule_id(faqs);
      changed = true;
    }
    seen.insert(f["id"].get<std::string>());
    const Json& parent = member_or_null(f, "parent");
    if (!parent.is_string()) {
      // A parent of another type is read by its text (none for a false value).
      f["parent"] = text_or_empty(parent);
      changed = true;
    }
    if (!has_field(f, "submenu_stay")) {
      f["submenu_stay"] = true;
      changed = true;
    }
  }

  // Ids are unique now. The walks read the parents as this loop clears them.
  const RulesById by_id = rules_by_id(faqs);
  for (Json& f : faqs) {
    if (!f.is_object()) continue;
    // The first pass made id and parent strings in every object, so these reads cannot throw. Both
    // are copies because the parent may be overwritten below.
    const std::string parent = f["parent"].get<std::string>();
    if (parent.empty()) continue;
    const std::string id = f["id"].get<std::string>();
    // Since by_id points at the live rules, each cut is seen by the next walk and a loop loses
    // just one link. With A under B and B under A, A is cleared first; B's walk then lists only A,
    // so B stays under A.
    const auto above = rule_ancestors(by_id, parent);  // following the links reaches f: a loop
    if (!by_id.count(parent) || parent == id ||
        std::find(above.begin(), above.end(), id) != above.end()) {
      f["parent"] = "";
      changed = true;
    }
  }
  return changed;
}

}  // namespace qv
