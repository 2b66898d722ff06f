#include "rules/rule_services.hpp"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "records/faq_record.hpp"
#include "store/database.hpp"
#include "store/saved_view.hpp"
#include "text/strings.hpp"

namespace qv {

namespace {

bool answers_by_http(const std::string& source) { return source == "get" || source == "post"; }

// Puts the saved rule in the place of the stored one. A rule whose keys stand as
// they did keeps its record and has only its changed fields set, so the save
// writes what changed; else the record is replaced.
void put_rule(Json& stored, Json rule) {
  bool same_keys = stored.is_object() && rule.is_object() && stored.size() == rule.size();
  if (same_keys) {
    auto a = std::as_const(stored).items().begin();
    for (const auto& [k, v] : std::as_const(rule).items()) {
      (void)v;
      if (a.key() != k) {
        same_keys = false;
        break;
      }
      ++a;
    }
  }
  if (!same_keys) {
    stored = std::move(rule);
    return;
  }
  for (auto& [k, v] : rule.items()) set_if_moved(stored, k, std::move(v));
}

// The rule facts a save read last, with the saved text of the list they were
// read from: the next save reads again only the rules whose saved text moved.
// One store at a time; taken under that store's lock.
struct KeptFacts {
  std::mutex mu;
  const Database* db = nullptr;
  SavedEntry list;  // held, so no later text can take its addresses
  RuleFacts facts;
};
KeptFacts g_kept;

// The facts of the live rule list `faqs` of `db`, at the start of a transaction
// that has changed nothing yet (the saved text is then that of the live list).
const RuleFacts& kept_facts(const Database& db, const Json& faqs) {
  KeptFacts& k = g_kept;
  SavedEntry now = SavedState(db).entry("faqs");
  if (now.kind() != SavedKind::list || now.size() != faqs.size()) {
    k.db = nullptr;
    k.list = {};
    k.facts = rule_facts(faqs);
    return k.facts;
  }
  if (k.db == &db && k.list.same(now)) return k.facts;
  const SavedEntry was = k.db == &db ? k.list : SavedEntry();
  if (was.kind() != SavedKind::list || was.size() != k.facts.rules.size()) {
    k.facts = rule_facts(faqs);
  } else {
    JsonQuietReads quiet;
    const std::size_t n = now.size();
    bool links_moved = n != was.size();
    // A rule whose saved text the store kept keeps its facts: where it stood, or
    // (rules went to the list's head) at its new place, the places then moved.
    const std::vector<SavedRun> runs = now.runs_since(was);
    std::vector<RuleFacts::Rule> before;
    for (const SavedRun& r : runs)
      if (r.was != r.from) {
        before = k.facts.rules;
        links_moved = true;
        break;
      }
    k.facts.rules.resize(n);
    std::size_t i = 0;
    auto read_up_to = [&](std::size_t to) {
      for (; i < to; ++i) {
        RuleFacts::Rule r = RuleFacts::read(faqs[i]);
        if (!r.same_links(k.facts.rules[i])) links_moved = true;
        k.facts.rules[i] = std::move(r);
      }
    };
    for (const SavedRun& r : runs) {
      read_up_to(r.from);
      if (r.was != r.from)
        std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(r.was), r.size,
                    k.facts.rules.begin() + static_cast<std::ptrdiff_t>(r.from));
      i = r.from + r.size;
    }
    read_up_to(n);
    if (links_moved) k.facts.settle();
  }
  k.db = &db;
  k.list = std::move(now);
  return k.facts;
}

// The cleaned rule of a form, with any invalid UTF-8 of its texts replaced, so
// what is compared here is what the document file will hold.
Json clean_rule(const Json& data) {
  static const Json empty = Json::object();
  Json faq = clean_faq_input(data.is_object() ? data : empty);
  for (auto& [key, value] : faq.items()) {
    (void)key;
    if (value.is_string() && !is_valid_utf8(value.get_ref<const std::string&>()))
      value = sanitize_utf8(value.get_ref<const std::string&>());
    if (value.is_object())
      for (auto& [hk, hv] : value.items()) {
        (void)hk;
        if (hv.is_string() && !is_valid_utf8(hv.get_ref<const std::string&>()))
          hv = sanitize_utf8(hv.get_ref<const std::string&>());
      }
  }
  return faq;
}

// A rule needs a question, and an answer unless an HTTP lookup makes it.
bool lacks_question_or_answer(const Json& faq) {
  return rule_field(faq, "question").empty() ||
         (trim(rule_field(faq, "answer")).empty() && !answers_by_http(rule_field(faq, "source")));
}

// The key under which two rules count as the same question of one menu.
std::string question_key(const std::string& parent, const std::string& lower_question) {
  std::string k;
  k.reserve(parent.size() + 1 + lower_question.size());
  k += parent;
  k += '\x1f';  // never part of an id
  k += lower_question;
  return k;
}

Json& rule_list(Json& d) {
  Json& faqs = d["faqs"];
  if (!faqs.is_array()) faqs = Json::array();
  return faqs;
}

std::size_t list_size(const Json& d) {
  if (!d.is_object()) return 0;
  auto it = d.find("faqs");
  return (it != d.end() && it->is_array()) ? it->size() : 0;
}

// A position read as a whole number; nullopt when it is no place in a list of n.
std::optional<std::size_t> list_position(const Json& v, std::size_t n) {
  std::int64_t p = clamp_int(v, -1, -1, INT64_MAX);
  if (p < 0 || static_cast<std::uint64_t>(p) >= n) return std::nullopt;
  return static_cast<std::size_t>(p);
}

bool moves_down(const Json& direction) {
  if (direction.is_number()) return direction.get<double>() > 0;
  return clamp_int(direction, 1, -1, 1) > 0;
}

}  // namespace

// ---- import -----------------------------------------------------------------

SvcResult svc_import_faqs(const Json& data) {
  const Json* items = nullptr;
  if (data.is_array()) {
    items = &data;
  } else if (data.is_object()) {
    auto it = data.find("faqs");
    if (it != data.end() && it->is_array()) items = &*it;
  }
  if (!items) return {false, tr("m_import_bad")};

  struct Counts {
    std::int64_t added = 0, updated = 0, skipped = 0;
  };
  Counts c = DB().tx([&](Json& d) {
    Counts n;
    ensure_rule_ids(d);
    Json& faqs = rule_list(d);
    // One index of the stored questions and ids for the whole import.
    std::unordered_map<std::string, std::size_t> by_question;
    std::unordered_set<std::string> ids;
    by_question.reserve(faqs.size() + items->size());
    ids.reserve(faqs.size() + items->size());
    for (std::size_t i = 0; i < faqs.size(); ++i) {
      by_question.emplace(question_key(rule_field(faqs[i], "parent"), rule_question_key(faqs[i])),
                          i);
      ids.insert(rule_field(faqs[i], "id"));
    }
    for (const Json& item : *items) {
      if (!item.is_object()) {
        ++n.skipped;
        continue;
      }
      Json faq = clean_rule(item);
      if (lacks_question_or_answer(faq)) {
        ++n.skipped;
        continue;
      }
      std::string key = question_key(faq["parent"].get<std::string>(),
                                     to_lower(faq["question"].get<std::string>()));
      auto found = by_question.find(key);
      if (found != by_question.end()) {
        Json& old = faqs[found->second];
        faq["id"] = rule_field(old, "id");
        old = std::move(faq);
        ++n.updated;
        continue;
      }
      const std::string& id = faq["id"].get_ref<const std::string&>();
      if (id.empty() || ids.count(id)) faq["id"] = new_rule_id(ids);
      ids.insert(faq["id"].get<std::string>());
      by_question.emplace(std::move(key), faqs.size());
      faqs.push_back(std::move(faq));
      ++n.added;
    }
    ensure_rule_ids(d);
    return n;
  });
  log_activity("Rules imported: " + std::to_string(c.added) + " new, " + std::to_string(c.updated) +
               " updated, " + std::to_string(c.skipped) + " skipped");
  std::string msg = tr("m_import_done", {{"a", c.added}, {"u", c.updated}});
  if (c.skipped) msg += " " + tr("m_import_skipped", {{"s", c.skipped}});
  return {true, msg};
}

// ---- save -------------------------------------------------------------------

SvcResult svc_save_faq(const Json& data, const Json& index, std::string_view expected_id) {
  Json faq = clean_rule(data);
  const std::string source = faq["source"].get<std::string>();
  const std::string url = faq["target_url"].get<std::string>();
  if (lacks_question_or_answer(faq)) return {false, tr("m_q_a_required")};
  static const Regex& kHttp = Regex::cached("^https?://", Regex::kCaseless);
  if (!url.empty() && !kHttp.found_in(url)) return {false, tr("m_bad_url")};
  if ((source == "api" || answers_by_http(source)) && url.empty()) return {false, tr("m_bad_url")};
  if (source == "mysql" &&
      (rule_field(faq, "mysql_db").empty() || rule_field(faq, "mysql_table").empty() ||
       rule_field(faq, "mysql_column").empty()))
    return {false, tr("m_mysql_rule_fields")};

  enum class Done { changed, bad_parent, duplicate, updated, merged, added };
  struct Outcome {
    Done done;
    std::size_t other = 0;  // the duplicate's position
  };
  const std::string question = faq["question"].get<std::string>();
  const std::string lower = to_lower(question);
  Outcome out = DB().tx([&](Json& d) -> Outcome {
    Json& faqs = rule_list(d);
    std::unique_lock hold(g_kept.mu);
    const RuleFacts* facts = &kept_facts(DB(), faqs);
    RuleFacts repaired;
    if (!facts->sound) {
      ensure_rule_ids(d);
      repaired = rule_facts(faqs);
      facts = &repaired;
    }
    std::optional<std::size_t> edit;
    if (index.is_number_integer()) {
      bool neg = index.is_number_unsigned() ? false : index.get<std::int64_t>() < 0;
      if (!neg && index.get<std::uint64_t>() < faqs.size()) edit = index.get<std::size_t>();
      if (!expected_id.empty() && (!edit || facts->rules[*edit].id != expected_id))
        return {Done::changed};
    }
    if (edit) {
      faq["id"] = facts->rules[*edit].id;
    } else {
      const std::string& sent = faq["id"].get_ref<const std::string&>();
      if (sent.empty() || facts->by_id.count(sent)) faq["id"] = facts->fresh_id();
    }
    const std::string id = faq["id"].get<std::string>();
    const std::string parent = faq["parent"].get<std::string>();
    if (!parent.empty() && (!facts->by_id.count(parent) || facts->reaches(parent, id)))
      return {Done::bad_parent};
    std::optional<std::size_t> same;
    for (std::size_t i = 0; i < facts->rules.size() && !same; ++i)
      if (facts->rules[i].parent == parent && facts->rules[i].question == lower) same = i;
    if (edit) {
      if (same && *same != *edit) return {Done::duplicate, *same};
      put_rule(faqs[*edit], std::move(faq));
      return {Done::updated};
    }
    if (same) {
      faq["id"] = facts->rules[*same].id;
      put_rule(faqs[*same], std::move(faq));
      return {Done::merged};
    }
    faqs.push_back(std::move(faq));
    return {Done::added};
  });
  switch (out.done) {
    case Done::changed:
      return {false, tr("m_rule_changed")};
    case Done::bad_parent:
      return {false, tr("m_bad_parent")};
    case Done::duplicate:
      return {false, tr("m_dup_rule", {{"n", static_cast<std::int64_t>(out.other + 1)}})};
    case Done::updated:
      log_activity("Rule updated: " + question);
      return {true, tr("m_rule_updated")};
    case Done::merged:
      return {true, tr("m_rule_merged")};
    case Done::added:
      log_activity("Rule added: " + question);
      return {true, tr("m_rule_added")};
  }
  return {false, "?"};
}

// ---- delete and move --------------------------------------------------------

SvcResult svc_delete_faq(const Json& index, std::string_view expected_id) {
  bool changed = false;
  std::optional<std::string> removed = DB().tx([&](Json& d) -> std::optional<std::string> {
    auto pos = list_position(index, list_size(d));
    changed = !expected_id.empty() && (!pos || rule_field(d["faqs"][*pos], "id") != expected_id);
    if (!pos || changed) return std::nullopt;
    ensure_rule_ids(d);
    Json& faqs = d["faqs"];
    Json gone = std::move(faqs[*pos]);
    faqs.erase(faqs.begin() + static_cast<std::ptrdiff_t>(*pos));
    const std::string id = rule_field(gone, "id");
    const std::string up = rule_field(gone, "parent");
    for (Json& f : faqs)
      if (f.is_object() && rule_field(f, "parent") == id) f["parent"] = up;
    return rule_field(gone, "question");
  });
  if (changed) return {false, tr("m_rule_changed")};
  if (!removed) return {false, "?"};
  log_activity("Rule deleted: " + *removed);
  return {true, tr("m_rule_deleted")};
}

SvcResult svc_move_faq(const Json& index, const Json& direction, std::string_view expected_id) {
  const bool down = moves_down(direction);
  bool changed = false;
  bool moved = DB().tx([&](Json& d) {
    auto pos = list_position(index, list_size(d));
    changed = !expected_id.empty() && (!pos || rule_field(d["faqs"][*pos], "id") != expected_id);
    if (!pos || changed) return false;
    Json& faqs = d["faqs"];
    const std::string par = rule_field(faqs[*pos], "parent");
    std::optional<std::size_t> other;
    if (down) {
      for (std::size_t i = *pos + 1; i < faqs.size() && !other; ++i)
        if (rule_field(faqs[i], "parent") == par) other = i;
    } else {
      for (std::size_t i = *pos; i-- > 0 && !other;)
        if (rule_field(faqs[i], "parent") == par) other = i;
    }
    if (!other) return false;
    std::swap(faqs[*pos], faqs[*other]);
    return true;
  });
  if (changed) return {false, tr("m_rule_changed")};
  return {moved, ""};
}

}  // namespace qv
