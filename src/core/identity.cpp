#include "core/identity.hpp"

#include <algorithm>
#include <iterator>

#include "core/regex.hpp"
#include "core/unicode.hpp"
#include "core/values.hpp"

namespace qv {

// The device part is ASCII digits only: an id is compared byte for byte later on.
const Regex& JID_RE() {
  static const Regex re(R"([A-Za-z0-9._-]{3,40}(?::[0-9]+)?@(?:s\.whatsapp\.net|c\.us|lid))");
  return re;
}

namespace {

std::string_view text_field(const Json& u, const char* key) {
  if (!u.is_object()) return {};
  auto it = u.find(key);
  if (it == u.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

// True when the key is missing, null or an empty text (a value to fill).
bool field_empty(const Json& u, const char* key) {
  auto it = u.find(key);
  return it == u.end() || !truthy(*it);
}

std::string number_jid(const Json& u) {
  auto it = u.find("mobile_number");
  std::string digits = it == u.end() ? std::string() : digits_of(text_of(*it));
  return digits.size() >= MIN_NUMBER_DIGITS ? phone_jid(digits) : std::string();
}

void add_unique(std::vector<std::string>& ids, std::string id) {
  if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end())
    ids.push_back(std::move(id));
}

}  // namespace

bool matches_jid_re(std::string_view id) { return JID_RE().matches(id); }

std::string bare_jid(std::string_view j) {
  std::string s = trim_unicode(j);
  auto at = s.find('@');
  if (at == std::string::npos) return {};
  std::string user = s.substr(0, at);
  std::string server = s.substr(at + 1);
  if (server == OLD_PN_SERVER) server = PN_SERVER;
  auto colon = user.find(':');
  if (colon != std::string::npos) user.resize(colon);
  return user + "@" + server;
}

std::string bare_jid(const Json& j) { return truthy(j) ? bare_jid(text_of(j)) : std::string(); }

std::string phone_jid(std::string_view digits) {
  return std::string(digits) + "@" + std::string(PN_SERVER);
}

std::string digits_of(std::string_view text) {
  std::string out;
  for (char c : ascii_digits(text))
    if (c >= '0' && c <= '9') out += c;
  return out;
}

bool is_phone_jid(std::string_view bare) {
  auto at = bare.find('@');
  return at != std::string_view::npos && bare.substr(at + 1) == PN_SERVER;
}

bool is_lid_jid(std::string_view bare) {
  auto at = bare.find('@');
  return at != std::string_view::npos && bare.substr(at + 1) == LID_SERVER;
}

std::vector<std::string> member_ids(const Json& u) {
  std::vector<std::string> ids;
  if (!u.is_object()) return ids;
  for (const char* key : {"jid", "lid", "pn_jid"}) {
    auto it = u.find(key);
    if (it != u.end()) add_unique(ids, bare_jid(*it));
  }
  add_unique(ids, number_jid(u));
  return ids;
}

bool fill_member_ids(Json& u, const std::vector<std::string>& extra) {
  if (!u.is_object()) return false;
  bool changed = false;
  std::vector<std::string> sources{std::string(text_field(u, "jid"))};
  sources.insert(sources.end(), extra.begin(), extra.end());
  for (const auto& id : sources) {
    std::string b = bare_jid(id);
    if (b.empty()) continue;
    if (is_lid_jid(b)) {
      if (field_empty(u, "lid")) {
        u["lid"] = b;
        changed = true;
      }
    } else if (is_phone_jid(b) && field_empty(u, "pn_jid")) {
      u["pn_jid"] = b;
      changed = true;
    }
  }
  if (field_empty(u, "pn_jid")) {
    std::string pn = number_jid(u);
    if (!pn.empty()) {
      u["pn_jid"] = pn;
      changed = true;
    }
  }
  return changed;
}

std::vector<std::string> clean_alts(const Json& alts) {
  std::vector<std::string> out;
  if (!alts.is_array()) return out;
  std::size_t n = std::min(alts.size(), MAX_ALTS);
  for (std::size_t i = 0; i < n; ++i) {
    const Json& item = alts[i];
    std::string s = truthy(item) ? trim_unicode(text_of(item)) : std::string();
    if (s.size() <= MAX_ALT_CHARS && matches_jid_re(s)) out.push_back(std::move(s));
  }
  return out;
}

namespace {

// The ids of a message: its own id first, then its alternatives, bare and without repeats.
std::vector<std::string> message_ids(std::string_view jid, const std::vector<std::string>& alts) {
  std::vector<std::string> ids;
  add_unique(ids, bare_jid(jid));
  for (const auto& a : alts) add_unique(ids, bare_jid(a));
  return ids;
}

// Position of the first member holding one of the ids, or -1.
std::ptrdiff_t member_meeting(const Json& d, const std::vector<std::string>& ids) {
  auto users = d.find("registered_users");
  if (users == d.end() || !users->is_array()) return -1;
  for (std::size_t i = 0; i < users->size(); ++i) {
    const Json& u = (*users)[i];
    if (!u.is_object()) continue;
    auto mine = member_ids(u);
    if (std::any_of(mine.begin(), mine.end(), [&](const std::string& id) {
          return std::find(ids.begin(), ids.end(), id) != ids.end();
        }))
      return static_cast<std::ptrdiff_t>(i);
  }
  return -1;
}

// The target of the first id that is an alias.
std::optional<std::string> alias_target(const Json& alias, const std::vector<std::string>& ids) {
  for (const auto& id : ids) {
    auto t = alias.find(id);
    if (t != alias.end()) return text_of(*t);
  }
  return std::nullopt;
}

}  // namespace

std::string resolve_identity(Json& d, std::string_view jid, const std::vector<std::string>& alts) {
  // The message's own id first, then its alternatives: a fixed order makes the
  // choice between several alias targets the same every time.
  const std::vector<std::string> ids = message_ids(jid, alts);
  if (ids.empty()) return std::string(jid);

  std::string result;
  bool found = false;
  if (std::ptrdiff_t at = member_meeting(d, ids); at >= 0) {
    Json& u = d["registered_users"][static_cast<std::size_t>(at)];
    fill_member_ids(u, ids);
    result = std::string(text_field(u, "jid"));
    found = true;
  }

  auto alias_it = d.find("jid_alias");
  if (!found && alias_it != d.end() && alias_it->is_object()) {
    if (auto target = alias_target(*alias_it, ids)) {
      result = std::move(*target);
      found = true;
    }
  }
  if (!found) result = std::string(jid);

  if (alias_it == d.end() || !alias_it->is_object()) d["jid_alias"] = Json::object();
  Json& alias = d["jid_alias"];
  for (const auto& id : ids) {
    if (id == result) continue;
    auto t = alias.find(id);
    if (t != alias.end() && t->is_string() && t->get_ref<const std::string&>() == result) continue;
    alias[id] = result;
  }
  if (alias.size() > ALIAS_CAP)
    alias.erase(alias.begin(), std::next(alias.begin(), static_cast<std::ptrdiff_t>(ALIAS_TRIM)));
  return result;
}

std::optional<std::string> resolve_identity_unchanged(const Json& d, std::string_view jid,
                                                      const std::vector<std::string>& alts) {
  const std::vector<std::string> ids = message_ids(jid, alts);
  if (ids.empty()) return std::string(jid);
  if (!d.is_object()) return std::nullopt;
  auto alias = d.find("jid_alias");
  if (alias == d.end() || !alias->is_object() || alias->size() > ALIAS_CAP) return std::nullopt;

  std::optional<std::string> result;
  if (std::ptrdiff_t at = member_meeting(d, ids); at >= 0) {
    const Json& u = d["registered_users"][static_cast<std::size_t>(at)];
    Json probe = u;
    if (fill_member_ids(probe, ids)) return std::nullopt;
    result = std::string(text_field(u, "jid"));
  }
  if (!result) result = alias_target(*alias, ids);
  if (!result) result = std::string(jid);
  for (const auto& id : ids) {
    if (id == *result) continue;
    auto t = alias->find(id);
    if (t == alias->end() || !t->is_string() || t->get_ref<const std::string&>() != *result)
      return std::nullopt;
  }
  return result;
}

Json* member_of(Json& d, std::string_view jid) {
  const Json* found = member_of(static_cast<const Json&>(d), jid);
  // The caller may change the record: mark the member list for the next save.
  if (found) (void)d.find("registered_users")->is_array();
  return const_cast<Json*>(found);
}

const Json* member_of(const Json& d, std::string_view jid) {
  if (!d.is_object()) return nullptr;
  // The map's own const lookup: the library's find would mark the member list
  // as changed, and the next save of the document would write it all again.
  const auto& root = d.get_ref<const Json::object_t&>();
  auto users = root.find(std::string_view("registered_users"));
  if (users == root.end() || !users->second.is_array()) return nullptr;
  for (const Json& u : users->second) {
    if (!u.is_object()) continue;
    auto it = u.find("jid");
    if (it != u.end() && it->is_string() && it->get_ref<const std::string&>() == jid) return &u;
  }
  return nullptr;
}

}  // namespace qv
