/*
 * Reduces the different spellings of a WhatsApp id to one bare form, so that ids can be compared
 * as plain text. bare_jid does the reduction; member_ids and message_ids build lists from it
 * without repeats, and fill_member_ids uses it to complete a member record. clean_alts filters raw
 * alternatives but leaves them unreduced, which message_ids then does.
 */
#include "records/identity.hpp"

#include <algorithm>
#include <iterator>

#include "base/regex.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"

namespace qv {

// The device part is ASCII digits only: an id is compared byte for byte later on.
const Regex& JID_RE() {
  static const Regex& re =
      Regex::cached(R"([A-Za-z0-9._-]{3,40}(?::[0-9]+)?@(?:s\.whatsapp\.net|c\.us|lid))");
  return re;
}

namespace {

// The view points into the text held by `u`, so it must be copied before that record is changed.
std::string_view text_field(const Json& u, const char* key) {
  if (!u.is_object()) return {};
  auto it = u.find(key);
  if (it == u.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

// True when the key is missing, null or an empty text (a value to fill).
bool field_empty(const Json& u, const char* key) {
  // Needs `u` to be an object, which fill_member_ids checks before calling.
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
  // The jid is copied, because adding a key to `u` below could leave a view into it dangling.
  std::vector<std::string> sources{std::string(text_field(u, "jid"))};
  sources.insert(sources.end(), extra.begin(), extra.end());
  for (const auto& id : sources) {
    std::string b = bare_jid(id);
    if (b.empty()) continue;
    if (is_lid_jid(b)) {
      // Emptiness is tested again for each source, so the first linked id found wins and later
      // ones are ignored.
      if (field_empty(u, "lid")) {
        u["lid"] = b;
        changed = true;
      }
    } else if (is_phone_jid(b) && field_empty(u, "pn_jid")) {
      u["pn_jid"] = b;
      changed = true;
    }
  }
  // The mobile number comes last: it counts only when neither the record nor any source gave a
  // phone-number id.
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
  // The limit counts items looked at, not items kept: a valid ninth item is ignored even if the
  // first eight were all rejected.
  std::size_t n = std::min(alts.size(), MAX_ALTS);
  for (std::size_t i = 0; i < n; ++i) {
    const Json& item = alts[i];
    std::string s = truthy(item) ? trim_unicode(text_of(item)) : std::string();
    // The length test is needed besides the pattern, which sets no limit on the digits of the
    // device part.
    if (s.size() <= MAX_ALT_CHARS && matches_jid_re(s)) out.push_back(std::move(s));
  }
  return out;
}

std::vector<std::string> message_ids(std::string_view jid, const std::vector<std::string>& alts) {
  std::vector<std::string> ids;
  add_unique(ids, bare_jid(jid));
  // Alternatives that differ only by device, such as "12345:1@lid" and "12345:2@lid", fall
  // together here as "12345@lid".
  for (const auto& a : alts) add_unique(ids, bare_jid(a));
  return ids;
}

// Returned as stored, not made bare.
std::string member_jid(const Json& u) { return std::string(text_field(u, "jid")); }

}  // namespace qv
