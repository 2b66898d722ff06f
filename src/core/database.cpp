#include "core/database.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <zlib.h>

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <deque>
#include <unordered_set>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <set>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/clock.hpp"
#include "core/context.hpp"
#include "core/faq_record.hpp"
#include "core/fileio.hpp"
#include "core/identity.hpp"
#include "core/log.hpp"
#include "core/paths.hpp"
#include "core/secrets.hpp"
#include "core/settings_lookup.hpp"
#include "core/settings_table.hpp"
#include "core/values.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::size_t kSpamLogMax = 2000;
constexpr std::size_t kHistoryMax = 300;
constexpr std::size_t kStatsDays = 60;
// Deeper documents are refused at load: copying and writing them would need
// more stack than a thread has. Real documents nest a handful of levels.
constexpr int kMaxDepth = 512;

// Former default texts of the website login-code message.
const std::array<std::string_view, 1> OLD_WEB_OTP_DEFAULTS{
    "🔐 *{site}* website login code: *{otp}*\n\n"
    "Yeh code kisi ko na batayein. 10 minute mein expire ho jayega."};

// A document that exists but cannot be used as one (not JSON, not UTF-8, too deep).
struct DamagedDocument : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The machine's local time now, in a strftime form (statistics days, stamps).
std::string machine_stamp(std::string_view fmt) {
  return format_datetime(machine_local(clock_now()), fmt);
}

// Whole file, or nullopt when it does not exist. Throws std::system_error for any
// other reason it cannot be read.
std::optional<std::string> read_bytes(const fs::path& p) {
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), p.filename().string());
  }
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), p.filename().string());
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

// _read_file over bytes already read: the parsed value of any JSON type.
// DamagedDocument for bad content.
Json parse_document(const std::string& bytes) {
  if (json_nesting_depth(bytes) > kMaxDepth)
    throw DamagedDocument("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
  try {
    return Json::parse(bytes);  // the parser rejects text that is not UTF-8
  } catch (const Json::exception& e) {
    throw DamagedDocument(e.what());
  }
}

fs::path backup_dir_for(const fs::path& doc) {
  const fs::path& dir = paths().BACKUP_DIR;
  return dir.empty() ? doc.parent_path() / "backups" : dir;
}

// The account a store belongs to, for log lines: the account bound while it
// loads, else the folder the document lives in (accounts/<id>).
std::string account_label(const fs::path& doc) {
  if (AccountCore* acc = bound_account()) {
    std::string name = acc->name();
    return name.empty() || name == acc->id() ? "account " + acc->id()
                                             : "account " + acc->id() + " (" + name + ")";
  }
  return "account " + doc.parent_path().filename().string();
}

// The same account as a file-name part: the id, letters, digits, '-' and '_' only.
std::string account_tag(const fs::path& doc) {
  AccountCore* acc = bound_account();
  std::string raw = acc ? acc->id() : doc.parent_path().filename().string();
  std::string tag;
  for (char c : raw)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') tag += c;
  return tag.empty() ? "account" : tag;
}

// Keeps `bytes` (a document about to be replaced) as a private file in the
// backups folder, under a name no other copy has (two accounts damaged in the
// same second keep both), and makes sure it is on disk. Returns its path; throws
// std::system_error when the copy is not whole and safely written, leaving no
// partial copy behind.
fs::path keep_damaged_copy(const fs::path& doc, const std::string& bytes) {
  return write_new_file(backup_dir_for(doc),
                        "bot_data.corrupt-" + machine_stamp("%Y%m%d-%H%M%S") + "-" + account_tag(doc),
                        ".json", bytes, 0600);
}

// The highest number of an automatic member name ("<prefix> <n>") in use; 0
// when there is none.
std::int64_t highest_automatic_name(const Json& members, const std::string& prefix) {
  std::int64_t best = 0;
  const std::string head = prefix + " ";
  for (const Json& m : members) {
    auto name = m.find("name");
    if (name == m.end() || !name->is_string()) continue;
    std::string_view text = name->get_ref<const std::string&>();
    if (text.size() <= head.size() || text.substr(0, head.size()) != head) continue;
    std::string_view digits = text.substr(head.size());
    // At most 18 digits: the number and the next one stay within range.
    if (digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    best = std::max<std::int64_t>(best, std::stoll(std::string(digits)));
  }
  return best;
}

bool same_kind(const Json& value, const Json& reference) {
  if (reference.is_number_integer()) return value.is_number_integer() || value.is_boolean();
  if (reference.is_object()) return value.is_object();
  if (reference.is_array()) return value.is_array();
  if (reference.is_string()) return value.is_string();
  return value.type() == reference.type();
}

std::mutex& save_hook_mutex() {
  static std::mutex mu;
  return mu;
}
std::function<void(std::string_view)>& save_hook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}
void save_step(std::string_view step) {
  std::function<void(std::string_view)> hook;
  {
    std::lock_guard lock(save_hook_mutex());
    hook = save_hook();
  }
  if (hook) hook(step);
}

// Why a save failed, in the owner's words, for the errors a full or failing
// disk gives; empty for others.
std::string cause_of(const std::error_code& code) {
  if (code == std::errc::no_space_on_device) return "the disk is full";
  if (code.value() == EDQUOT && code.category() == std::generic_category())
    return "the disk quota is used up";
  if (code == std::errc::io_error) return "an I/O error";
  return {};
}

}  // namespace

void Database::set_save_step_hook(std::function<void(std::string_view step)> hook) {
  std::lock_guard lock(save_hook_mutex());
  save_hook() = std::move(hook);
}

// ---- new documents ------------------------------------------------------------

Json _lang_settings() {
  Json doc = Json::object();
  doc["settings"] = DEFAULT_SETTINGS;
  apply_new_document_texts(doc);
  Json settings = std::move(doc["settings"]);
  return settings.is_object() ? settings : Json(DEFAULT_SETTINGS);
}

Json default_db() {
  Json d = Json::object();
  d["faqs"] = Json::array({Json{{"emoji", "📌"},
                                {"question", "Sample Question"},
                                {"answer", "Sample Answer"},
                                {"target_url", ""},
                                {"json_key", ""},
                                {"keywords", ""}}});
  d["delay_seconds"] = 5;
  d["spam_delay"] = 15;
  d["spam_logs"] = Json::array();
  d["registered_users"] = Json::array();
  d["pending_verifications"] = Json::object();
  d["blocked_users"] = Json::array();
  d["pending_outgoing_messages"] = Json::array();
  d["outgoing_history"] = Json::array();
  d["settings"] = _lang_settings();
  d["stats"] = Json::object();
  d["broadcast_lists"] = Json::array();
  d["wa_broadcast_lists"] = Json::array();
  d["campaigns"] = Json::array();
  d["pending_contact_saves"] = Json::array();
  d["web_blocked"] = Json::array();
  d["complaints"] = Json::array();
  d["credit_log"] = Json::array();
  d["orders"] = Json::array();
  d["topic_rules"] = Json::object();
  d["wa_admins"] = Json::array();
  d["web_sessions"] = Json::object();
  d["web_chats"] = Json::object();
  d["app"] = Json{{"installed_at", fmt_datetime()}, {"customer_seq", 0}};
  return d;
}

// ---- repair and trimming ------------------------------------------------------

Json& Database::_normalize(Json& d, std::vector<std::string>* replaced) {
  if (!d.is_object()) d = Json::object();
  Json base = default_db();

  for (auto& [key, value] : base.items()) {
    auto it = d.find(key);
    if (it != d.end() && !same_kind(*it, value) && replaced && truthy(*it))
      replaced->push_back(key);
    if (it == d.end() || !same_kind(*it, value)) d[key] = value;
  }

  Json& settings = d["settings"];
  for (const auto& [key, value] : DEFAULT_SETTINGS.items())
    if (settings.find(key) == settings.end()) settings[key] = value;
  hide_plain_secrets(settings);  // the save after a load then holds no secret in the clear
  if (auto otp = settings.find("web_otp_msg"); otp != settings.end() && otp->is_string()) {
    const auto& text = otp->get_ref<const std::string&>();
    if (std::find(OLD_WEB_OTP_DEFAULTS.begin(), OLD_WEB_OTP_DEFAULTS.end(), text) !=
        OLD_WEB_OTP_DEFAULTS.end())
      *otp = DEFAULT_SETTINGS["web_otp_msg"];
  }

  for (const char* key : {"delay_seconds", "spam_delay"})
    d[key] = clamp_int(d[key], base[key].get<std::int64_t>(), 0, INT64_MAX);

  Json rules = Json::array();
  for (const Json& f : d["faqs"])
    if (f.is_object() && !trimmed_text(f.contains("question") ? f["question"] : Json()).empty())
      rules.push_back(clean_faq_input(f));
  d["faqs"] = std::move(rules);

  Json& members = d["registered_users"];
  members.erase(std::remove_if(members.begin(), members.end(),
                               [](const Json& m) {
                                 return !m.is_object() || !m.contains("jid") || !truthy(m["jid"]);
                               }),
                members.end());

  const Json& prefix_value =
      settings.contains("customer_prefix") ? settings["customer_prefix"] : Json();
  const std::string prefix = truthy(prefix_value) ? text_of(prefix_value) : "Customer";

  Json& app = d["app"];
  if (!app.contains("customer_seq")) {
    app["customer_seq"] = 0;
  } else {
    // A counter that cannot count on (not a number, negative, or at the end of
    // the range) would repeat names: it goes on from the highest name in use.
    const std::int64_t seq = clamp_int(app["customer_seq"], -1, -1, INT64_MAX);
    if (seq < 0 || seq == INT64_MAX)
      app["customer_seq"] = highest_automatic_name(members, prefix);
    else if (!app["customer_seq"].is_number_integer())
      app["customer_seq"] = seq;
  }
  for (Json& m : members) {
    if (m.contains("wa_name")) continue;
    m["wa_name"] = m.contains("name") ? m["name"] : Json("");
    std::int64_t seq = clamp_int(app["customer_seq"], 0, INT64_MIN, INT64_MAX - 1) + 1;
    app["customer_seq"] = seq;
    m["name"] = prefix + " " + std::to_string(seq);
  }

  std::set<std::string, std::less<>> pending_ids;
  for (const Json& msg : d["pending_outgoing_messages"])
    if (msg.is_object() && msg.contains("id")) pending_ids.insert(text_of(msg["id"]));
  const std::string month = machine_stamp("%Y-%m");
  for (Json& c : d["campaigns"]) {
    if (!c.is_object()) continue;  // left as found: not ours to judge
    if (!c.contains("kind")) c["kind"] = "send_all";
    if (!c.contains("month")) c["month"] = month;
    auto recipients = c.find("recipients");
    if (recipients == c.end() || !recipients->is_array()) continue;
    // A list message names no recipient by id: while it waits in the queue, its
    // recipients wait with it.
    if (c.value("kind", Json()) == "broadcast" && c.contains("msg_id") &&
        pending_ids.count(text_of(c["msg_id"])))
      continue;
    for (Json& r : *recipients) {
      if (!r.is_object()) continue;
      auto status = r.find("status");
      if (status == r.end() || *status != "queued") continue;
      auto msg_id = r.find("msg_id");
      if (msg_id == r.end() || msg_id->is_null() || !pending_ids.count(text_of(*msg_id)))
        *status = "unknown";
    }
  }

  Json& blocked = d["blocked_users"];
  blocked.erase(
      std::remove_if(blocked.begin(), blocked.end(), [](const Json& b) { return !b.is_string(); }),
      blocked.end());

  _clean(d);
  return d;
}

void Database::_clean(Json& d) { clean_doc(d, nullptr); }

void Database::clean_doc(Json& d, PendingScan* scan) {
  if (!d.is_object()) return;
  const std::int64_t cutoff = now_ms() - kDayMs;
  // Everything is looked at through the const map first: a save only rewrites
  // the entries this actually changes.
  const auto& root = std::as_const(d).get_ref<const Json::object_t&>();
  auto peek = [&](std::string_view key) -> const Json* {
    auto it = root.find(key);
    return it == root.end() ? nullptr : &it->second;
  };
  // A stamp that cannot be read as a number cannot be aged; it counts as too old.
  auto stamp = [](const Json& v) { return clamp_int(v, INT64_MIN, INT64_MIN, INT64_MAX); };

  auto spam_goes = [&](const Json& e) {
    if (!e.is_object()) return true;
    auto ts = e.find("timestamp");
    return ts == e.end() || stamp(*ts) < cutoff;
  };
  const Json* spam = peek("spam_logs");
  if (!spam || !spam->is_array()) {
    d["spam_logs"] = Json::array();
  } else if (spam->size() > kSpamLogMax || std::any_of(spam->begin(), spam->end(), spam_goes)) {
    auto& arr = d["spam_logs"].get_ref<Json::array_t&>();
    arr.erase(std::remove_if(arr.begin(), arr.end(), spam_goes), arr.end());
    if (arr.size() > kSpamLogMax) arr.erase(arr.begin() + kSpamLogMax, arr.end());
  }

  if (const Json* pv = peek("pending_verifications"); pv && pv->is_object()) {
    const auto& map = pv->get_ref<const Json::object_t&>();
    // Entries no transaction reached since the last full look are all at least
    // as young as the oldest seen then: while that one is in time, only the
    // entries reached since need a look (a busy shop has thousands waiting).
    const JsonMapTouches* reached = map.touches();
    const bool full =
        !scan || scan->map != &map || cutoff >= scan->oldest || !reached || reached->all;
    std::vector<std::string> gone;
    std::int64_t oldest = full ? INT64_MAX : scan->oldest;
    auto look = [&](const std::string& key, const Json& entry) {
      if (!entry.is_object()) {
        gone.push_back(key);
        return;
      }
      auto created = entry.find("created");
      if (created == entry.end() || created->is_null()) return;  // counts as now
      const std::int64_t t = stamp(*created);
      if (t < cutoff)
        gone.push_back(key);
      else
        oldest = std::min(oldest, t);
    };
    {
      JsonQuietReads quiet;
      if (full) {
        for (const auto& [key, entry] : map.entries()) look(key, entry);
      } else {
        for (const auto& key : reached->keys)
          if (auto it = map.find(key); it != map.end()) look(key, it->second);
      }
    }
    if (!gone.empty()) {
      Json& live = d["pending_verifications"];
      for (const auto& key : gone) live.erase(key);
    }
    if (scan) {
      scan->map = &map;
      scan->oldest = oldest;
    }
  }

  const Json* history = peek("outgoing_history");
  if (!history || !history->is_array()) {
    d["outgoing_history"] = Json::array();
  } else if (history->size() > kHistoryMax) {
    auto& arr = d["outgoing_history"].get_ref<Json::array_t&>();
    arr.erase(arr.begin() + kHistoryMax, arr.end());
  }

  if (const Json* stats = peek("stats");
      stats && stats->is_object() && stats->size() > kStatsDays) {
    std::vector<std::string> days;
    for (const auto& [key, _] : stats->get_ref<const Json::object_t&>().entries())
      days.push_back(key);
    std::sort(days.begin(), days.end());
    Json& live = d["stats"];
    for (std::size_t i = 0; i + kStatsDays < days.size(); ++i) live.erase(days[i]);
  }
}

// ---- the store ------------------------------------------------------------

// The file as it stands becomes its ".bak" copy: a hard link is instant; where
// links are not possible the bytes are copied. Either way the copy is made
// beside it and renamed, so ".bak" is always whole. Failures are not fatal.
static void keep_backup_copy(const fs::path& file) {
  fs::path bak = file;
  bak += ".bak";
  fs::path bak_tmp = file;
  bak_tmp += ".bak.tmp";
  ::unlink(bak_tmp.c_str());
  bool kept = ::link(file.c_str(), bak_tmp.c_str()) == 0;
  if (!kept) {
    std::error_code ec;
    kept = fs::copy_file(file, bak_tmp, ec);
  }
  if (!kept || ::rename(bak_tmp.c_str(), bak.c_str()) != 0) ::unlink(bak_tmp.c_str());
}

Json Database::_load() {
  const std::string who = account_label(path_);
  // Whatever goes wrong below, the file is only ever replaced once its bytes
  // are safely kept: a copy that cannot be made stops the load.
  auto keep_or_refuse = [&](const std::string& bytes, const std::string& why) {
    try {
      return keep_damaged_copy(path_, bytes);
    } catch (const std::system_error& e) {
      add_log("db",
              "bot_data.json of " + who + " " + why + ", and no copy of it could be kept (" +
                  e.what() +
                  "). The account is not loaded; its file is left untouched: " + path_.string(),
              "error");
      throw std::runtime_error("cannot keep a copy of " + path_.string() + ": " + e.what());
    }
  };

  std::optional<std::string> bytes;
  try {
    bytes = read_bytes(path_);
  } catch (const std::system_error& e) {
    add_log("db",
            "bot_data.json of " + who + " could not be read (" + e.code().message() +
                "): " + path_.string() + ". The account is not loaded; its file is left untouched.",
            "error");
    throw std::runtime_error("cannot read " + path_.string() + ": " + e.code().message());
  }

  std::optional<Json> doc;
  std::optional<std::string> bak_bytes;
  const std::string* source = nullptr;  // the bytes the document was read from
  if (bytes) {
    try {
      doc = parse_document(*bytes);
      if (!doc->is_object())
        throw DamagedDocument(std::string("not a JSON object but ") + doc->type_name());
      source = &*bytes;
    } catch (const DamagedDocument& e) {
      doc.reset();
      const std::string why = std::string("was damaged (") + e.what() + ")";
      fs::path copy = keep_or_refuse(*bytes, why);
      add_log("db", "bot_data.json of " + who + " " + why + ". Copy saved: " + copy.string(),
              "error");
      fs::path bak = path_;
      bak += ".bak";
      try {
        bak_bytes = read_bytes(bak);
        if (bak_bytes) {
          doc = parse_document(*bak_bytes);
          source = &*bak_bytes;
          add_log("db", "Data restored from bot_data.json.bak of " + who, "warn");
        }
      } catch (const std::exception&) {
        doc.reset();
      }
    }
  }
  if (!doc || !doc->is_object()) {
    doc = default_db();
    source = nullptr;
  }
  replay_journal(*doc);

  if (auto s = doc->find("settings"); s != doc->end() && s->is_object())
    for (std::string_view key : SECRET_SETTINGS)
      if (auto v = s->find(key); v != s->end() && !text_or_empty(*v).empty() &&
                                 !text_or_empty(*v).starts_with(SECRET_PREFIX))
        plain_secrets_loaded_ = true;

  std::vector<std::string> replaced;
  _normalize(*doc, &replaced);
  if (source && !replaced.empty()) {
    std::string keys;
    for (const auto& k : replaced) keys += (keys.empty() ? "\"" : ", \"") + k + "\"";
    fs::path copy = keep_or_refuse(*source, "held values of the wrong type (" + keys + ")");
    for (const auto& k : replaced)
      add_log("db",
              "bot_data.json of " + who + ": \"" + k +
                  "\" held a value of the wrong type and was reset to its default. Copy saved: " +
                  copy.string(),
              "warn");
  }
  return std::move(*doc);
}

// ---- saved text -------------------------------------------------------------

namespace {

constexpr std::size_t kBlock = 256;  // items per block of an entry's saved text
constexpr int kItemLevel = 2;        // depth of a list item or map entry under the root
// More single-item changes than this in one list are saved as the whole list.
constexpr std::size_t kMaxItemOps = 64;

std::atomic<std::size_t> g_bound_bytes{8u << 20};
std::atomic<std::size_t> g_bound_records{5000};
std::atomic<std::uint64_t> g_generation{0};

using TextPtr = std::shared_ptr<const std::string>;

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

inline const void* map_id(const Json& v) {
  return v.get_ptr<const Json::object_t*>();  // nullptr unless a map
}

// Maps reached for writing since the transaction began, for quick "may it have
// changed?" questions while walking thousands of records.
class MapSet {
 public:
  explicit MapSet(const std::vector<const void*>& maps) : maps_(maps) {
    for (const void* p : maps_) bits_[slot(p) / 64] |= std::uint64_t{1} << (slot(p) % 64);
  }
  bool has(const void* p) const {
    if (maps_.empty()) return false;
    if (!(bits_[slot(p) / 64] & (std::uint64_t{1} << (slot(p) % 64)))) return false;
    if (!sorted_) {
      std::sort(maps_.begin(), maps_.end());
      sorted_ = true;
    }
    return std::binary_search(maps_.begin(), maps_.end(), p);
  }

 private:
  static constexpr std::size_t kSlots = 1 << 16;
  static std::size_t slot(const void* p) {
    auto v = reinterpret_cast<std::uintptr_t>(p) >> 4;
    return (v ^ (v >> 16)) & (kSlots - 1);
  }
  mutable std::vector<const void*> maps_;
  mutable bool sorted_ = false;
  std::vector<std::uint64_t> bits_ = std::vector<std::uint64_t>(kSlots / 64);
};

// The bytes of a whole document, as pieces for writev, with their CRC-32.
struct Pieces {
  std::vector<iovec> parts;
  std::deque<std::string> owned;
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t size = 0;
  void add(const std::string& s) {
    if (s.empty()) return;
    parts.push_back(iovec{const_cast<char*>(s.data()), s.size()});
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(s.data()), s.size());
    size += s.size();
  }
  void own(std::string s) {
    owned.push_back(std::move(s));
    add(owned.back());
  }
};

const std::string kItemFirst = "\n        ", kItemNext = ",\n        ";

// The value of one entry as JSON text (level 1), into `out` or as pieces.
template <class Sink>
void entry_value(const Database::Entry& e, Sink&& sink) {
  if (e.kind == 'v') {
    sink(*e.text, false);
    return;
  }
  static const std::string open_a = "[", close_a = "\n    ]", empty_a = "[]";
  static const std::string open_o = "{", close_o = "\n    }", empty_o = "{}";
  const bool list = e.kind == 'a';
  if (e.count == 0) {
    sink(list ? empty_a : empty_o, false);
    return;
  }
  sink(list ? open_a : open_o, false);
  std::size_t i = 0;
  for (const auto& block : e.blocks)
    for (const auto& item : *block) {
      sink(i++ ? kItemNext : kItemFirst, false);
      if (!list) sink(json_quoted(item.key) + ": ", true);
      sink(*item.text, false);
    }
  sink(list ? close_a : close_o, false);
}

std::string entry_value_text(const Database::Entry& e) {
  std::string out;
  entry_value(e, [&](const std::string& s, bool) { out += s; });
  return out;
}

Pieces pieces_of(const Database::State& state) {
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

void write_pieces(int fd, Pieces& p, const fs::path& path) {
  auto& parts = p.parts;
  std::size_t at = 0;
  while (at < parts.size()) {
    int n = static_cast<int>(std::min<std::size_t>(parts.size() - at, IOV_MAX));
    ssize_t w = ::writev(fd, parts.data() + at, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
    }
    auto done = static_cast<std::size_t>(w);
    while (at < parts.size() && done >= parts[at].iov_len) done -= parts[at++].iov_len;
    if (at < parts.size() && done) {
      parts[at].iov_base = static_cast<char*>(parts[at].iov_base) + done;
      parts[at].iov_len -= done;
    }
  }
}

void sync_dir(const fs::path& file) {
  fs::path dir = file.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void pwrite_all(int fd, const std::string& bytes, std::uint64_t at, const fs::path& path) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                         static_cast<off_t>(at + done));
    if (w < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot write " + path.string());
    }
    done += static_cast<std::size_t>(w);
  }
}

// ---- the journal's format ----
//
// Header (32 bytes): "QVJ1", CRC-32 of the next 24 bytes, the size (8 bytes) and
// CRC-32 (4) of the document it belongs to, 4 zero bytes, and the sequence
// number of that document's state (8). Then records: payload length (4), CRC-32
// (4) over the header's document CRC, the sequence number and the payload,
// sequence number (8), payload. A payload is JSON: {"ops": [...]} (the changes
// of one save) or {"fold": {"size", "crc", "seq"}} (a full save of that state
// is about to replace the document). Numbers are little-endian.
constexpr char kMagic[4] = {'Q', 'V', 'J', '1'};
constexpr std::size_t kHeaderSize = 32, kRecordHead = 16;
constexpr std::size_t kMaxRecord = std::size_t{1} << 31;

template <class T>
void put(std::string& out, T v) {
  char b[sizeof(T)];
  for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  out.append(b, sizeof(T));
}
template <class T>
T get(std::string_view in, std::size_t at) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i)
    v |= static_cast<T>(static_cast<unsigned char>(in[at + i])) << (8 * i);
  return v;
}

std::uint32_t crc_of(std::string_view bytes, uLong crc = crc32(0L, Z_NULL, 0)) {
  return static_cast<std::uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::string journal_header(std::uint64_t size, std::uint32_t crc, std::uint64_t seq) {
  std::string body;
  put(body, size);
  put(body, crc);
  put<std::uint32_t>(body, 0);
  put(body, seq);
  std::string out(kMagic, 4);
  put(out, crc_of(body));
  return out + body;
}

std::uint32_t record_crc(std::uint32_t base_crc, std::uint64_t seq, std::string_view payload) {
  std::string head;
  put(head, base_crc);
  put(head, seq);
  return crc_of(payload, crc_of(head));
}

std::string journal_record(std::uint32_t base_crc, std::uint64_t seq, const std::string& payload) {
  std::string out;
  out.reserve(kRecordHead + payload.size());
  put(out, static_cast<std::uint32_t>(payload.size()));
  put(out, record_crc(base_crc, seq, payload));
  put(out, seq);
  return out + payload;
}

// What a journal holds for the document beside it.
struct JournalScan {
  bool header_ok = false;
  std::uint32_t base_crc = 0;
  bool matches = false;       // its records belong to the document
  std::uint64_t from_seq = 0; // the document's state: records after it apply
  std::uint64_t last_seq = 0;
  std::vector<std::pair<std::uint64_t, std::string>> ops;  // payloads to apply, in order
  std::size_t records = 0;
  std::size_t good_end = 0;   // bytes up to the end of the last whole record
  std::string problem;        // why the replay stopped early, if it did
  bool damaged = false;       // the stop is damage inside the journal, not a cut-short end
  std::size_t unread = 0;     // records from the stop on (as far as their lengths tell)
  bool header_damaged = false;  // the records were checked against the document instead
};

// The records from `at` on, as far as their lengths tell.
std::size_t records_from(std::string_view j, std::size_t at) {
  std::size_t n = 0;
  while (j.size() - at >= kRecordHead) {
    const auto len = get<std::uint32_t>(j, at);
    ++n;
    if (len > kMaxRecord || j.size() - at - kRecordHead < len) break;
    at += kRecordHead + len;
  }
  return n + (n == 0 && at < j.size());
}

JournalScan scan_journal(std::string_view j, std::uint64_t doc_size, std::uint32_t doc_crc) {
  JournalScan s;
  if (j.size() < kHeaderSize) {
    s.problem = "its header is incomplete";
    return s;
  }
  if (std::memcmp(j.data(), kMagic, 4) != 0 ||
      get<std::uint32_t>(j, 4) != crc_of(j.substr(8, kHeaderSize - 8))) {
    // Every record's checksum covers the CRC of the document it follows: when
    // the first one checks against this document, they all belong to it.
    s.problem = "its header is damaged";
    s.header_damaged = true;
    if (j.size() - kHeaderSize < kRecordHead) return s;
    const auto len = get<std::uint32_t>(j, kHeaderSize);
    if (len > kMaxRecord || j.size() - kHeaderSize - kRecordHead < len ||
        record_crc(doc_crc, get<std::uint64_t>(j, kHeaderSize + 8),
                   j.substr(kHeaderSize + kRecordHead, len)) !=
            get<std::uint32_t>(j, kHeaderSize + 4))
      return s;
    s.problem.clear();
  }
  s.header_ok = true;
  const auto base_size = s.header_damaged ? doc_size : get<std::uint64_t>(j, 8);
  s.base_crc = s.header_damaged ? doc_crc : get<std::uint32_t>(j, 16);
  const auto base_seq = s.header_damaged ? 0 : get<std::uint64_t>(j, 24);
  s.matches = base_size == doc_size && s.base_crc == doc_crc;
  s.from_seq = base_seq;
  std::vector<std::pair<std::uint64_t, std::string>> all;
  std::size_t at = kHeaderSize;
  s.good_end = at;
  while (at < j.size()) {
    if (j.size() - at < kRecordHead) {
      s.problem = "the last record is incomplete";
      break;
    }
    const auto len = get<std::uint32_t>(j, at);
    const auto crc = get<std::uint32_t>(j, at + 4);
    const auto seq = get<std::uint64_t>(j, at + 8);
    if (len > kMaxRecord || j.size() - at - kRecordHead < len) {
      s.problem = "the last record is incomplete";
      break;
    }
    std::string_view payload = j.substr(at + kRecordHead, len);
    if (record_crc(s.base_crc, seq, payload) != crc) {
      // The last record failing is a write the crash cut short; anything
      // after it means damage, and the records behind it are kept aside.
      const bool last = at + kRecordHead + len == j.size();
      s.problem = last ? "the last record is incomplete"
                       : "a record fails its checksum at byte " + std::to_string(at);
      s.damaged = !last;
      s.unread = records_from(j, at);
      break;
    }
    at += kRecordHead + len;
    s.good_end = at;
    ++s.records;
    // A fold marker naming this document: it holds every record up to the
    // marker's state, the records after it still apply.
    if (!s.matches && payload.rfind("{\"fold\":", 0) == 0) {
      try {
        Json m = Json::parse(payload).at("fold");
        if (m.at("size").get<std::uint64_t>() == doc_size &&
            m.at("crc").get<std::uint32_t>() == doc_crc) {
          s.matches = true;
          s.from_seq = m.at("seq").get<std::uint64_t>();
        }
      } catch (const std::exception&) {
      }
      continue;
    }
    if (payload.rfind("{\"ops\":", 0) == 0) all.emplace_back(seq, std::string(payload));
  }
  if (s.matches) {
    s.last_seq = s.from_seq;
    for (auto& [seq, payload] : all)
      if (seq > s.from_seq) {
        s.last_seq = std::max(s.last_seq, seq);
        s.ops.emplace_back(seq, std::move(payload));
      }
  }
  return s;
}

// Applies one record's operations to a document (see sync_entry for their forms).
void apply_ops(Json& doc, Json ops) {
  for (Json& op : ops) {
    if (auto order = op.find("order"); order != op.end()) {
      Json next = Json::object();
      for (const Json& k : *order) {
        const std::string& key = k.get_ref<const std::string&>();
        auto it = doc.find(key);
        if (it == doc.end()) throw std::runtime_error("unknown key " + key);
        next[key] = std::move(*it);
      }
      doc = std::move(next);
      continue;
    }
    const std::string key = op.at("k").get<std::string>();
    if (op.contains("v") && !op.contains("i")) {
      doc[key] = std::move(op["v"]);
      continue;
    }
    Json& target = doc.at(key);
    if (op.contains("i")) {
      auto& arr = target.get_ref<Json::array_t&>();
      auto i = op["i"].get<std::size_t>();
      if (i < arr.size())
        arr[i] = std::move(op["v"]);
      else if (i == arr.size())
        arr.push_back(std::move(op["v"]));
      else
        throw std::runtime_error("position past the end of " + key);
    } else if (op.contains("at")) {
      auto& arr = target.get_ref<Json::array_t&>();
      auto at = op["at"].get<std::size_t>(), del = op["del"].get<std::size_t>();
      if (at > arr.size() || del > arr.size() - at)
        throw std::runtime_error("range past the end of " + key);
      auto pos = arr.erase(arr.begin() + static_cast<std::ptrdiff_t>(at),
                           arr.begin() + static_cast<std::ptrdiff_t>(at + del));
      auto& ins = op["ins"].get_ref<Json::array_t&>();
      arr.insert(pos, std::make_move_iterator(ins.begin()), std::make_move_iterator(ins.end()));
    } else if (op.contains("drop") || op.contains("set")) {
      if (!target.is_object()) throw std::runtime_error(key + " is not a map");
      if (auto drop = op.find("drop"); drop != op.end())
        for (const Json& k : *drop) target.erase(k.get<std::string>());
      if (auto set = op.find("set"); set != op.end())
        for (auto& [k, v] : set->items()) target[k] = std::move(v);
    } else {
      throw std::runtime_error("unknown operation");
    }
  }
}

}  // namespace

const Database::Item& Database::Entry::item(std::size_t i) const {
  return (*blocks[i / kBlock])[i % kBlock];
}

void Database::set_journal_bounds(std::size_t bytes, std::size_t records) {
  g_bound_bytes = bytes;
  g_bound_records = records;
}

fs::path Database::journal_path() const {
  fs::path p = path_;
  p += ".journal";
  return p;
}

// ---- bringing the saved text up to the document ------------------------------
//
// The operations of a record, as JSON (values as the document's own text):
//   {"k": key, "v": value}               the whole entry
//   {"k": key, "i": n, "v": value}       list item n (n = length: appended)
//   {"k": key, "at": a, "del": d, "ins": [values]}   list items a..a+d replaced
//   {"k": key, "drop": [keys]}           map entries removed
//   {"k": key, "set": {key: value}}      map entries set (new ones at the end)
//   {"order": [keys]}                    the top-level keys, in order

namespace {

void op_start(std::string& ops, std::string_view key) {
  if (!ops.empty()) ops += ',';
  ops += "{\"k\":";
  ops += json_quoted(key);
}

void op_whole(std::string& ops, const Database::Entry& e) {
  op_start(ops, e.key);
  ops += ",\"v\":";
  entry_value(e, [&](const std::string& s, bool) { ops += s; });
  ops += '}';
}

}  // namespace

const Database::KeyPos& Database::key_pos(const Entry& e) {
  KeyPos& kp = key_pos_[e.key];
  if (kp.entry != &e) {
    kp.pos.clear();
    kp.pos.reserve(e.count);
    std::size_t i = 0;
    for (const auto& block : e.blocks)
      for (const auto& item : *block) kp.pos.emplace(item.key, i++);
    kp.entry = &e;
  }
  return kp;
}

class Database::DirtySet : public MapSet {
 public:
  using MapSet::MapSet;
};

bool Database::sync_locked(std::string& ops) {
  if (!data_.is_object()) throw std::runtime_error("the account document must stay a JSON object");
  auto& root = data_.get_ref<Json::object_t&>();
  const bool fresh = !head_ || &root != tracked_root_ || !root.touches() || root.touches()->all;
  if (&root != tracked_root_ || !root.touches()) {
    root.track_touches(true);
    root.touches()->owner = this;
    tracked_root_ = &root;
  }
  const JsonMapTouches& reached = *root.touches();
  if (!fresh && reached.keys.empty()) return false;

  const DirtySet dirty(log_.maps);
  const State* old = head_.get();
  auto next = std::make_shared<State>();
  const auto& entries = root.entries();
  next->reserve(entries.size());
  bool changed = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& key = entries[i].first;
    const EntryPtr* prev = nullptr;
    if (old) {
      if (i < old->size() && (*old)[i]->key == key) {
        prev = &(*old)[i];
      } else {
        for (const auto& e : *old)
          if (e->key == key) {
            prev = &e;
            break;
          }
      }
    }
    if (prev && !fresh && !reached.touched(key)) {
      next->push_back(*prev);
      continue;
    }
    EntryPtr e = sync_entry(key, const_cast<Json&>(entries[i].second), prev, dirty, ops);
    if (!prev || e != *prev) changed = true;
    next->push_back(std::move(e));
  }
  bool same_keys = old && old->size() == next->size();
  for (std::size_t i = 0; same_keys && i < next->size(); ++i)
    same_keys = (*old)[i]->key == (*next)[i]->key;
  if (!same_keys) {
    if (!ops.empty()) ops += ',';
    ops += "{\"order\":[";
    for (std::size_t i = 0; i < next->size(); ++i) {
      if (i) ops += ',';
      ops += json_quoted((*next)[i]->key);
    }
    ops += "]}";
    changed = true;
  }
  if (!changed) return false;
  if (members_) {
    const EntryPtr* was = nullptr;
    const EntryPtr* now = nullptr;
    if (old)
      for (const auto& e : *old)
        if (e->key == "registered_users") was = &e;
    for (const auto& e : *next)
      if (e->key == "registered_users") now = &e;
    if (!now || (*now)->kind != 'a') {
      members_.reset();
    } else if (!was || *was != *now) {
      auto it = std::as_const(root).find("registered_users");
      mend_members(was ? was->get() : nullptr, **now, it->second);
    }
  }
  head_ = std::move(next);
  return true;
}

Database::EntryPtr Database::sync_entry(const std::string& key, Json& value, const EntryPtr* prev,
                                        const DirtySet& dirty, std::string& ops) {
  const Entry* old = prev ? prev->get() : nullptr;
  auto e = std::make_shared<Entry>();
  e->key = key;

  if (value.is_array()) {
    // List items that are maps keep their saved text while the map is the same
    // one and nobody reached it for writing; the rest is written again.
    const auto& arr = value.get_ref<const Json::array_t&>();
    const Entry* o = old && old->kind == 'a' ? old : nullptr;
    const std::size_t n = arr.size(), c = o ? o->count : 0;
    e->kind = 'a';
    e->count = n;
    e->blocks.reserve((n + kBlock - 1) / kBlock);
    std::unordered_map<const void*, std::size_t> moved;
    bool moved_built = false;
    std::vector<std::size_t> changed;
    bool new_ids = false;  // same texts, other maps: the entry must learn them
    for (std::size_t b = 0; b * kBlock < n; ++b) {
      const std::size_t from = b * kBlock, to = std::min(n, from + kBlock);
      if (o && b < o->blocks.size() && o->blocks[b]->size() == to - from) {
        const Block& ob = *o->blocks[b];
        bool same = true;
        for (std::size_t i = from; same && i < to; ++i) {
          const void* id = map_id(arr[i]);
          same = id && id == ob[i - from].id && !dirty.has(id);
        }
        if (same) {
          e->blocks.push_back(o->blocks[b]);
          continue;
        }
      }
      auto block = std::make_shared<Block>();
      block->reserve(to - from);
      for (std::size_t i = from; i < to; ++i) {
        const void* id = map_id(arr[i]);
        const Item* reuse = nullptr;
        if (o && id && !dirty.has(id)) {
          if (i < c && o->item(i).id == id) {
            reuse = &o->item(i);
          } else {
            if (!moved_built) {
              moved_built = true;
              for (std::size_t j = 0; j < c; ++j)
                if (o->item(j).id) moved.emplace(o->item(j).id, j);
            }
            if (auto it = moved.find(id); it != moved.end()) reuse = &o->item(it->second);
          }
        }
        Item item;
        if (reuse) {
          item = *reuse;
        } else {
          item.id = id;
          item.text = make_text(arr[i], kItemLevel);
          if (o && i < c && *o->item(i).text == *item.text) item.text = o->item(i).text;
        }
        if (!o || i >= c || item.text != o->item(i).text)
          changed.push_back(i);
        else if (item.id != o->item(i).id)
          new_ids = true;
        block->push_back(std::move(item));
      }
      e->blocks.push_back(std::move(block));
    }
    if (!o) {
      op_whole(ops, *e);
      return e;
    }
    if (n == c) {
      if (changed.empty()) return new_ids ? e : *prev;
      if (changed.size() > kMaxItemOps) {
        op_whole(ops, *e);
        return e;
      }
      for (std::size_t i : changed) {
        op_start(ops, key);
        ops += ",\"i\":" + std::to_string(i) + ",\"v\":";
        ops += *e->item(i).text;
        ops += '}';
      }
      return e;
    }
    // Items added or removed: one replaced range between the unchanged ends.
    const std::size_t m = std::min(n, c);
    std::size_t a = 0, z = 0;
    while (a < m && e->item(a).text == o->item(a).text) ++a;
    while (z < m - a && e->item(n - 1 - z).text == o->item(c - 1 - z).text) ++z;
    op_start(ops, key);
    ops += ",\"at\":" + std::to_string(a) + ",\"del\":" + std::to_string(c - a - z) + ",\"ins\":[";
    for (std::size_t i = a; i < n - z; ++i) {
      if (i > a) ops += ',';
      ops += *e->item(i).text;
    }
    ops += "]}";
    return e;
  }

  if (value.is_object()) {
    // Map entries: the map marks which keys were reached since the last save.
    auto& map = value.get_ref<Json::object_t&>();
    const Entry* o = old && old->kind == 'o' ? old : nullptr;
    JsonMapTouches* marks = map.touches();
    const bool incremental = o && o->container == &map && marks && !marks->all;
    if (incremental && marks->keys.empty()) return *prev;
    if (!marks) map.track_touches(true);
    e->kind = 'o';
    e->container = &map;
    const auto& live = map.entries();
    const std::size_t m = live.size();

    if (incremental) {
      const KeyPos& kp = key_pos(*o);
      // New keys (and keys removed and added again) stand at the end, after every
      // key that stayed: the tail of reached keys is saved as removed and set.
      std::size_t t = m;
      while (t > 0 && marks->touched(live[t - 1].first)) --t;
      std::vector<std::string> drops;
      std::vector<std::pair<std::size_t, std::size_t>> in_place;  // old position, live position
      bool ok = true;
      for (const auto& k : marks->keys) {
        auto at = std::as_const(map).find(k);
        auto was = kp.pos.find(k);
        const bool in_old = was != kp.pos.end();
        if (at == map.cend()) {
          if (in_old) drops.push_back(k);
          continue;
        }
        auto lp = static_cast<std::size_t>(at - map.cbegin());
        if (lp >= t) {
          if (in_old) drops.push_back(k);
          continue;
        }
        if (!in_old) {
          ok = false;
          break;
        }
        in_place.emplace_back(was->second, lp);
      }
      if (ok && o->count - drops.size() == t) {
        std::string sets;
        auto add_set = [&](const std::string& k, const std::string& text) {
          sets += sets.empty() ? "" : ",";
          sets += json_quoted(k) + ":" + text;
        };
        std::unordered_map<std::size_t, Item> replaced;  // old position -> new item
        for (auto [op, lp] : in_place) {
          TextPtr text = make_text(live[lp].second, kItemLevel);
          if (*text == *o->item(op).text) continue;
          add_set(live[lp].first, *text);
          replaced[op] = Item{live[lp].first, nullptr, std::move(text)};
        }
        std::vector<Item> tail;
        for (std::size_t i = t; i < m; ++i) {
          tail.push_back(Item{live[i].first, nullptr, make_text(live[i].second, kItemLevel)});
          add_set(live[i].first, *tail.back().text);
        }
        if (drops.empty() && replaced.empty() && tail.empty()) return *prev;
        if (!drops.empty()) {
          op_start(ops, key);
          ops += ",\"drop\":[";
          for (std::size_t i = 0; i < drops.size(); ++i) ops += (i ? "," : "") + json_quoted(drops[i]);
          ops += "]}";
        }
        if (!sets.empty()) {
          op_start(ops, key);
          ops += ",\"set\":{" + sets + "}}";
        }
        if (drops.empty()) {
          // Copy on write: only the blocks that changed are new.
          e->blocks = o->blocks;
          for (auto& [op, item] : replaced) {
            auto& block = e->blocks[op / kBlock];
            auto copy = std::make_shared<Block>(*block);
            (*copy)[op % kBlock] = std::move(item);
            block = std::move(copy);
          }
          std::size_t count = o->count;
          for (auto& item : tail) {
            if (count % kBlock == 0) {
              e->blocks.push_back(std::make_shared<Block>());
            } else if (!o->blocks.empty() && e->blocks.back() == o->blocks.back()) {
              e->blocks.back() = std::make_shared<Block>(*e->blocks.back());
            }
            std::const_pointer_cast<Block>(e->blocks.back())->push_back(std::move(item));
            ++count;
          }
          e->count = count;
          KeyPos& kp2 = key_pos_[key];
          if (kp2.entry == o) {
            for (std::size_t i = 0; i < tail.size(); ++i)
              kp2.pos.emplace(live[t + i].first, o->count + i);
            kp2.entry = e.get();
          }
        } else {
          std::unordered_set<std::string_view> gone(drops.begin(), drops.end());
          auto block = std::make_shared<Block>();
          auto push = [&](Item item) {
            if (block->size() == kBlock) {
              e->blocks.push_back(std::move(block));
              block = std::make_shared<Block>();
            }
            block->push_back(std::move(item));
            ++e->count;
          };
          for (std::size_t i = 0; i < o->count; ++i) {
            const Item& item = o->item(i);
            if (gone.count(item.key)) continue;
            auto r = replaced.find(i);
            push(r == replaced.end() ? item : std::move(r->second));
          }
          for (auto& item : tail) push(std::move(item));
          if (!block->empty()) e->blocks.push_back(std::move(block));
        }
        return e;
      }
    }

    // The map itself is new or was replaced whole: every entry written again.
    const KeyPos* kp = o ? &key_pos(*o) : nullptr;
    bool same = o && o->count == m;
    auto block = std::make_shared<Block>();
    for (std::size_t i = 0; i < m; ++i) {
      Item item{live[i].first, nullptr, make_text(live[i].second, kItemLevel)};
      if (kp) {
        auto was = kp->pos.find(item.key);
        if (was != kp->pos.end() && *o->item(was->second).text == *item.text)
          item.text = o->item(was->second).text;
        same = same && was != kp->pos.end() && was->second == i &&
               item.text == o->item(i).text;
      }
      if (block->size() == kBlock) {
        e->blocks.push_back(std::move(block));
        block = std::make_shared<Block>();
      }
      block->push_back(std::move(item));
    }
    if (!block->empty()) e->blocks.push_back(std::move(block));
    e->count = m;
    if (!same) op_whole(ops, *e);
    return e;
  }

  e->kind = 'v';
  e->text = make_text(value, 1);
  if (old && old->kind == 'v' && *old->text == *e->text) return *prev;
  op_whole(ops, *e);
  return e;
}

void Database::reset_marks_locked() {
  if (!data_.is_object()) return;
  auto& root = data_.get_ref<Json::object_t&>();
  if (JsonMapTouches* reached = root.touches()) {
    for (const auto& [key, value] : root.entries())
      if (reached->touched(key) && value.is_object())
        if (JsonMapTouches* marks = value.get_ref<const Json::object_t&>().touches())
          marks->reset();
    reached->reset();
  }
}

void Database::restore_locked(const StatePtr& target, std::string& ops) {
  // Maps read back stand where saved ones stood and often take their freed
  // addresses: they are listed as changed, so no saved text is reused for them.
  // (A revert after a failed save runs outside any transaction.)
  JsonChangeLog* const outer = json_marks::log;
  if (outer != &log_) {
    log_.generation = ++g_generation;
    log_.maps.clear();
    json_marks::log = &log_;
  }
  struct Back {
    JsonChangeLog* log;
    ~Back() { json_marks::log = log; }
  } back{outer};
  if (!data_.is_object()) {
    // The block left something that is no document: it is read back whole.
    Json doc = Json::object();
    for (const auto& te : *target) doc[te->key] = Json::parse(entry_value_text(*te));
    data_ = std::move(doc);
    sync_locked(ops);
    return;
  }
  sync_locked(ops);
  if (head_ == target) return;
  auto& root = data_.get_ref<Json::object_t&>();
  auto head_entry = [&](const std::string& key) -> const Entry* {
    for (const auto& e : *head_)
      if (e->key == key) return e.get();
    return nullptr;
  };
  auto parse = [](const std::string& text) { return Json::parse(text); };
  for (const auto& te : *target) {
    const Entry* he = head_entry(te->key);
    if (he == te.get()) continue;
    Json& live = root[te->key];
    if (he && he->kind == te->kind && he->count == te->count && te->kind == 'a' &&
        live.is_array() && live.size() == te->count) {
      // Only the items that differ are read back: the others stay as they are.
      for (std::size_t i = 0; i < te->count; ++i)
        if (he->item(i).text != te->item(i).text) live[i] = parse(*te->item(i).text);
      continue;
    }
    if (he && he->kind == 'o' && te->kind == 'o' && he->count == te->count && live.is_object() &&
        live.size() == te->count) {
      bool keys_same = true;
      for (std::size_t i = 0; keys_same && i < te->count; ++i)
        keys_same = he->item(i).key == te->item(i).key;
      if (keys_same) {
        for (std::size_t i = 0; i < te->count; ++i)
          if (he->item(i).text != te->item(i).text)
            live[te->item(i).key] = parse(*te->item(i).text);
        continue;
      }
    }
    live = parse(entry_value_text(*te));
  }
  std::vector<std::string> extra;
  for (const auto& [key, _] : root.entries()) {
    bool known = false;
    for (const auto& te : *target) known = known || te->key == key;
    if (!known) extra.push_back(key);
  }
  for (const auto& key : extra) root.erase(key);
  bool order_ok = root.size() == target->size();
  for (std::size_t i = 0; order_ok && i < target->size(); ++i)
    order_ok = root.entries()[i].first == (*target)[i]->key;
  if (!order_ok) {
    Json doc = Json::object();
    for (const auto& te : *target) doc[te->key] = std::move(root[te->key]);
    data_ = std::move(doc);
  }
  sync_locked(ops);
}

// ---- the store ------------------------------------------------------------

Database::Database(fs::path file) : path_(std::move(file)), who_(account_label(path_)) {
  std::error_code ec;
  if (!path_.parent_path().empty()) create_private_dirs(path_.parent_path(), ec);
  data_ = _load();
  {
    std::lock_guard lock(mu_);
    std::string ops;
    sync_locked(ops);
    reset_marks_locked();
    disk_ = head_;
  }
  last_ticket_ = saved_ticket_ = pending_ticket_;
  {
    std::unique_lock w(wmu_);
    take_turn(w);
  }
  bool saved = true;
  try {
    full_save(head_, saved_ticket_, ".tmp");
  } catch (const std::system_error& e) {
    const bool full = e.code() == std::errc::no_space_on_device || e.code().value() == EDQUOT;
    if (!full) {
      give_turn();
      if (jfd_ >= 0) ::close(jfd_);
      throw;
    }
    // What loaded is on disk (the document and a valid journal): the account is
    // served, and the next save writes the document whole, since the repaired
    // state may differ from the files. The folder tries again meanwhile.
    saved = false;
    jbroken_ = true;
    fold_owed_ = true;
    add_log("db",
            "bot_data.json of " + who_ +
                " was loaded but cannot be saved whole: the disk is full (" + e.what() +
                "). The account is served from its files; the save is tried again later.",
            "warn");
  } catch (...) {
    give_turn();
    if (jfd_ >= 0) ::close(jfd_);
    throw;
  }
  give_turn();
  // A document written before files were made private keeps its old mode in the
  // ".bak" copy the first save made of it.
  fs::path bak = path_;
  bak += ".bak";
  narrow_to_owner(path_);
  narrow_to_owner(bak);
  // The old file, now the backup copy, held a secret in the clear: the repaired
  // document becomes the backup as well.
  if (plain_secrets_loaded_ && saved) keep_backup_copy(path_);
  folder_ = std::thread([this] { fold_loop(); });
}

Database::~Database() {
  {
    std::lock_guard f(fmu_);
    stopping_ = true;
  }
  fold_cv_.notify_all();
  if (folder_.joinable()) folder_.join();
  {
    std::lock_guard w(wmu_);
    if (spell_failures_)
      add_log("db",
              "Saving bot_data.json of " + who_ + " was still failing at the stop, after " +
                  std::to_string(spell_failures_) + " failed saves that refused " +
                  std::to_string(spell_refused_) + " changes.",
              "error");
  }
  try {
    fold_now();
  } catch (const std::exception& e) {
    add_log("db", "Folding the journal into bot_data.json of " + who_ + " failed: " + e.what(),
            "error");
  }
  if (jfd_ >= 0) ::close(jfd_);
}


void Database::replay_journal(Json& doc) {
  const fs::path jp = journal_path();
  const std::string who = account_label(path_);
  const std::string journal_of = "The journal of bot_data.json of " + who;
  std::optional<std::string> journal;
  std::optional<std::string> bytes;
  try {
    journal = read_bytes(jp);
    if (journal && !journal->empty()) bytes = read_bytes(path_);
  } catch (const std::system_error& e) {
    add_log("db",
            "bot_data.json or its journal of " + who + " could not be read (" + e.code().message() +
                "): " + path_.string() +
                ". The account is not loaded; its files are left untouched.",
            "error");
    throw std::runtime_error("cannot read " + path_.string() + ": " + e.code().message());
  }
  // Nothing saved there: empty, cut at its creation, or a header alone.
  if (!journal || journal->size() <= kHeaderSize) return;
  if (!bytes) {
    add_log("db",
            "bot_data.json of " + who + " is missing but its journal is there: " + jp.string() +
                ". The account is not loaded; its files are left untouched.",
            "error");
    throw std::runtime_error("bot_data.json is missing beside its journal " + jp.string());
  }
  // Records that will not be replayed are gone once the start-up save writes a
  // new journal: the whole journal is kept first, or nothing is touched.
  auto keep_journal = [&](const std::string& why) {
    try {
      return write_new_file(
          backup_dir_for(path_),
          "bot_data.journal-" + machine_stamp("%Y%m%d-%H%M%S") + "-" + account_tag(path_), "",
          *journal, 0600);
    } catch (const std::system_error& e) {
      add_log("db",
              journal_of + " " + why + ", and no copy of it could be kept (" + e.what() +
                  "). The account is not loaded; bot_data.json and its journal are left "
                  "untouched: " +
                  path_.string() + ", " + jp.string(),
              "error");
      throw std::runtime_error("cannot keep a copy of " + jp.string() + ": " + e.what());
    }
  };
  JournalScan scan = scan_journal(*journal, bytes->size(), crc_of(*bytes));
  if (!scan.header_ok || !scan.matches) {
    // Never replayed onto another document: kept aside, the document loads alone.
    const std::string why =
        scan.header_ok ? "belongs to another version of the document" : scan.problem;
    fs::path copy = keep_journal(why);
    add_log("db", journal_of + " " + why + "; it was not replayed. Copy saved: " + copy.string(),
            "warn");
    return;
  }
  if (scan.header_damaged) {
    fs::path copy = keep_journal("has a damaged header");
    add_log("db",
            journal_of +
                " has a damaged header; its records check against the document and "
                "were replayed. Copy saved: " +
                copy.string(),
            "warn");
  }
  if (scan.damaged) {
    const std::string why = "is damaged (" + scan.problem + ")";
    fs::path copy = keep_journal(why);
    add_log("db",
            journal_of + " " + why + "; " + std::to_string(scan.unread) +
                " records from there on were not replayed. Copy saved: " + copy.string(),
            "error");
  } else if (!scan.problem.empty()) {
    add_log("db",
            journal_of + " ends early (" + scan.problem + "); replayed up to byte " +
                std::to_string(scan.good_end) + " and cut there.",
            "warn");
  }
  if (!scan.problem.empty() && ::truncate(jp.c_str(), static_cast<off_t>(scan.good_end)) != 0)
    add_log("db", "Cutting " + jp.string() + " failed: " + std::strerror(errno), "error");
  std::uint64_t applied = scan.from_seq;
  for (std::size_t i = 0; i < scan.ops.size(); ++i) {
    auto& [seq, payload] = scan.ops[i];
    try {
      apply_ops(doc, std::move(Json::parse(payload).at("ops")));
      applied = seq;
    } catch (const std::exception& e) {
      const std::string why =
          "holds a record that could not be applied (" + std::string(e.what()) + ")";
      fs::path copy = keep_journal(why);
      add_log("db",
              journal_of + " " + why + "; " + std::to_string(scan.ops.size() - i) +
                  " records from there on were not replayed. Copy saved: " + copy.string(),
              "error");
      break;
    }
  }
  pending_ticket_ = applied;
  int fd = ::open(jp.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0) {
    jfd_ = fd;
    jbase_crc_ = scan.base_crc;
    jsize_ = scan.good_end;
  }
}

std::optional<Json> Database::saved_state(const fs::path& file) {
  fs::path jp = file;
  jp += ".journal";
  // A whole save going on may swap the two files between the reads: read again.
  for (int attempt = 0;; ++attempt) {
    auto bytes = read_bytes(file);
    if (!bytes) return std::nullopt;
    auto journal = read_bytes(jp);
    Json doc = Json::parse(*bytes);
    if (!journal || journal->empty()) return doc;
    JournalScan scan = scan_journal(*journal, bytes->size(), crc_of(*bytes));
    if ((!scan.header_ok || !scan.matches) && attempt < 20) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      continue;
    }
    if (scan.header_ok && scan.matches)
      for (auto& [seq, payload] : scan.ops) apply_ops(doc, std::move(Json::parse(payload).at("ops")));
    return doc;
  }
}

Database::StatePtr Database::saved_text() const {
  std::lock_guard lock(mu_);
  return head_;
}

Json Database::snapshot() const {
  std::lock_guard lock(mu_);
  return data_;
}

void Database::replace_all(Json doc) {
  std::uint64_t ticket;
  {
    std::lock_guard lock(mu_);
    _normalize(doc);
    data_ = std::move(doc);
    ticket = stage_locked(depth_ == 0);
  }
  wait_saved(ticket);
  fold_now();
}

void Database::fold() { fold_now(); }

const Database* Database::owner_of(const Json& d) {
  if (!d.is_object()) return nullptr;
  const JsonMapTouches* marks = d.get_ref<const Json::object_t&>().touches();
  return marks ? static_cast<const Database*>(marks->owner) : nullptr;
}

std::uint64_t Database::stage_locked(bool outermost) {
  clean_doc(data_, &pv_scan_);
  sync_locked(carry_);
  if (outermost) reset_marks_locked();
  {
    // Whether a save failed and the ticket are taken under one hold: a save
    // that fails after this either covers the ticket or came after it, so no
    // change built on a failed state ever gets a ticket of its own.
    std::lock_guard w(wmu_);
    if (!revert_pending_) {
      if (!carry_.empty()) {
        last_ticket_ = ++pending_ticket_;
        queue_.push_back(Staged{last_ticket_, std::move(carry_), head_});
        carry_.clear();
        staged_cv_.notify_all();
      }
      // Claimed here, not when its caller starts waiting: until then the failed
      // range holding it must be kept.
      waiting_.push_back(last_ticket_);
      return last_ticket_;
    }
  }
  // The block ran on changes a failed save took back: it fails with them.
  revert_if_failed_locked();
  std::lock_guard w(wmu_);
  ++spell_refused_;
  throw SaveFailed(failed_error_);
}

void Database::take_turn(std::unique_lock<std::mutex>& w) {
  saved_cv_.wait(w, [&] { return !writing_; });
  writing_ = true;
}

void Database::give_turn() {
  {
    std::lock_guard w(wmu_);
    writing_ = false;
  }
  saved_cv_.notify_all();
}

void Database::wait_saved(std::uint64_t ticket) {
  // Callers that a save just released usually come back with their next change
  // within a moment; the next save waits that moment for them (at most 2 ms) so
  // one write carries them all instead of every other one.
  constexpr auto kGather = std::chrono::milliseconds(2);
  constexpr auto kQuiet = std::chrono::microseconds(300);
  std::unique_lock w(wmu_);
  auto leave = [&] { waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket)); };
  auto failed = [&] {
    for (const auto& [from, to] : failed_ranges_)
      if (ticket > from && ticket <= to) return true;
    return false;
  };
  for (;;) {
    if (failed()) {
      leave();
      ++spell_refused_;
      std::string error = failed_error_;
      w.unlock();
      {
        std::lock_guard lock(mu_);
        revert_if_failed_locked();
      }
      throw SaveFailed(error);
    }
    if (saved_ticket_ >= ticket) return leave();
    if (writing_) {
      saved_cv_.wait(w);
      continue;
    }
    // Nobody is writing: this caller saves every staged change, its own among them.
    writing_ = true;
    // Stop early once they are all in, or once none came for a short while.
    for (auto end = std::chrono::steady_clock::now() + kGather;
         pending_ticket_ < gather_until_ && std::chrono::steady_clock::now() < end;) {
      std::uint64_t seen = pending_ticket_;
      staged_cv_.wait_for(w, kQuiet, [&] { return pending_ticket_ != seen; });
      if (pending_ticket_ == seen) break;
    }
    if (queue_.empty()) {  // not expected: the ticket was staged, so saved or failed
      writing_ = false;
      saved_cv_.notify_all();
      saved_cv_.wait_for(w, std::chrono::milliseconds(10));
      continue;
    }
    std::vector<Staged> group;
    group.swap(queue_);
    const std::uint64_t t = group.back().ticket;
    StatePtr state = group.back().state;
    std::string payload = "{\"ops\":[";
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (i) payload += ',';
      payload += group[i].ops;
    }
    payload += "]}";
    const bool whole = jbroken_ || jfd_ < 0;
    w.unlock();
    std::string error, cause;
    try {
      if (whole)
        full_save(state, t, ".tmp");
      else
        append_record(t, payload);
    } catch (const std::system_error& e) {
      error = e.what();
      cause = cause_of(e.code());
    } catch (const std::exception& e) {
      error = e.what();
    }
    if (!error.empty()) {
      fail_staged(error, cause);
      w.lock();
      continue;
    }
    w.lock();
    if (spell_failures_) {
      add_log("db",
              "Saving bot_data.json of " + who_ + " works again, after " +
                  std::to_string(spell_failures_) + " failed saves that refused " +
                  std::to_string(spell_refused_) + " changes.",
              "warn");
      spell_failures_ = 0;
      spell_refused_ = 0;
    }
    writing_ = false;
    saved_ticket_ = std::max(saved_ticket_, t);
    disk_ = std::move(state);
    // Every caller this save covers (this one too) may come back at once.
    std::uint64_t released = 0;
    for (auto other : waiting_)
      if (other <= t) ++released;
    gather_until_ = pending_ticket_ + released;
    const bool fold_due = jsize_ > g_bound_bytes || jrecords_ > g_bound_records;
    saved_cv_.notify_all();
    if (fold_due) {
      std::lock_guard f(fmu_);
      fold_wanted_ = true;
      fold_cv_.notify_all();
    }
  }
}

void Database::fail_staged(const std::string& error, const std::string& cause) {
  // Every change staged so far was built on the one that failed: they all fail,
  // and the document goes back to what the disk holds before any caller hears
  // of it (revert_if_failed_locked, by whoever holds the lock next).
  std::lock_guard w(wmu_);
  // A full disk fails every save for as long as it lasts: said once per spell,
  // then counted (the line when saves work again gives the count).
  if (spell_failures_++ == 0)
    add_log("db",
            "Saving bot_data.json of " + who_ +
                " failed: " + (cause.empty() ? error : cause + " (" + error + ")") +
                ". Changes are refused until a save succeeds; further failures are counted.",
            "error");
  failed_ranges_.emplace_back(saved_ticket_, pending_ticket_);
  std::uint64_t lowest = UINT64_MAX;
  for (auto t : waiting_) lowest = std::min(lowest, t);
  failed_ranges_.erase(std::remove_if(failed_ranges_.begin(), failed_ranges_.end() - 1,
                                      [&](const auto& r) { return r.second < lowest; }),
                       failed_ranges_.end() - 1);
  failed_error_ = error;
  queue_.clear();
  revert_pending_ = true;
  writing_ = false;
  saved_cv_.notify_all();
}

void Database::revert_if_failed_locked() {
  StatePtr disk;
  {
    std::lock_guard w(wmu_);
    if (!revert_pending_) return;
    revert_pending_ = false;
    disk = disk_;
    last_ticket_ = saved_ticket_;
  }
  try {
    std::string scratch;
    restore_locked(disk, scratch);
  } catch (const std::exception& e) {
    add_log("db", std::string("Undoing a failed save of bot_data.json failed: ") + e.what(),
            "error");
  }
  carry_.clear();
  ++revert_epoch_;
  if (depth_ == 0) reset_marks_locked();
}

void Database::append_record(std::uint64_t seq, const std::string& payload) {
  const fs::path jp = journal_path();
  const std::string rec = journal_record(jbase_crc_, seq, payload);
  try {
    pwrite_all(jfd_, rec, jsize_, jp);
    save_step("appended");
    if (::fdatasync(jfd_) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
      throw std::system_error(errno, std::generic_category(), "cannot flush " + jp.string());
  } catch (...) {
    // The record must not stay half there: a later one would sit behind it.
    if (::ftruncate(jfd_, static_cast<off_t>(jsize_)) != 0 || ::fdatasync(jfd_) != 0)
      jbroken_ = true;
    throw;
  }
  jsize_ += rec.size();
  if (payload.rfind("{\"ops\":", 0) == 0) {
    ++jrecords_;
    jpayloads_.emplace_back(seq, payload);
  }
}

void Database::full_save(const StatePtr& state, std::uint64_t seq, const char* tmp_suffix) {
  install_doc(write_doc(*state, tmp_suffix), seq);
}

Database::DocFile Database::write_doc(const State& state, const char* tmp_suffix) {
  DocFile f;
  f.tmp = path_;
  f.tmp += tmp_suffix;
  // Every save writes a new file. A file that has been the document (now the
  // backup copy) is never written again: a reader that opened it, in this
  // process or another, must go on reading the whole state it opened.
  ::unlink(f.tmp.c_str());  // left by a save that did not finish
  int fd = ::open(f.tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot write " + f.tmp.string());
  try {
    Pieces p = pieces_of(state);
    write_pieces(fd, p, f.tmp);
    f.size = p.size;
    f.crc = static_cast<std::uint32_t>(p.crc);
    save_step("written");
    // A file system without fsync still gets the save; a real failure to reach
    // the disk stops it, so the old file stays the document.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
      throw std::system_error(errno, std::generic_category(), "cannot flush " + f.tmp.string());
    if (::close(fd) != 0) {
      fd = -1;
      throw std::system_error(errno, std::generic_category(), "cannot write " + f.tmp.string());
    }
    fd = -1;
    save_step("synced");
  } catch (...) {
    if (fd >= 0) ::close(fd);
    ::unlink(f.tmp.c_str());
    throw;
  }
  return f;
}

void Database::install_doc(const DocFile& f, std::uint64_t seq) {
  // The journal first learns which file is coming: a crash after the rename
  // then still finds the records the new file does not hold.
  if (jfd_ >= 0 && !jbroken_) {
    try {
      append_record(seq, "{\"fold\":{\"size\":" + std::to_string(f.size) +
                             ",\"crc\":" + std::to_string(f.crc) + ",\"seq\":" +
                             std::to_string(seq) + "}}");
    } catch (...) {
      ::unlink(f.tmp.c_str());
      throw;
    }
  }
  // The file as it stands becomes the backup copy.
  if (::access(path_.c_str(), F_OK) == 0) keep_backup_copy(path_);
  save_step("backed_up");
  if (::rename(f.tmp.c_str(), path_.c_str()) != 0) {
    int err = errno;
    ::unlink(f.tmp.c_str());
    throw std::system_error(err, std::generic_category(), "cannot replace " + path_.string());
  }
  save_step("replaced");
  sync_dir(path_);

  // A new journal for the new file, holding the records it does not have yet.
  // If that fails the old journal goes on: its marker names the new file.
  const fs::path jp = journal_path();
  fs::path jtmp = jp;
  jtmp += ".tmp";
  try {
    std::vector<std::pair<std::uint64_t, std::string>> keep;
    for (auto& r : jpayloads_)
      if (r.first > seq) keep.push_back(r);
    std::string bytes = journal_header(f.size, f.crc, seq);
    for (const auto& [s, payload] : keep) bytes += journal_record(f.crc, s, payload);
    ::unlink(jtmp.c_str());
    int fd = ::open(jtmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot write " + jtmp.string());
    try {
      pwrite_all(fd, bytes, 0, jtmp);
      if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
        throw std::system_error(errno, std::generic_category(), "cannot flush " + jtmp.string());
      if (::rename(jtmp.c_str(), jp.c_str()) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot replace " + jp.string());
    } catch (...) {
      ::close(fd);
      ::unlink(jtmp.c_str());
      throw;
    }
    sync_dir(jp);
    if (jfd_ >= 0) ::close(jfd_);
    jfd_ = fd;
    jbase_crc_ = f.crc;
    jsize_ = bytes.size();
    jrecords_ = keep.size();
    jpayloads_ = std::move(keep);
    jbroken_ = false;
    save_step("journal_replaced");
  } catch (const std::exception& e) {
    add_log("db", "Starting a new journal for bot_data.json of " + who_ + " failed: " + e.what(),
            "error");
  }
}

void Database::fold_now() {
  std::lock_guard run(fold_run_mu_);
  StatePtr state;
  std::uint64_t seq;
  {
    std::unique_lock w(wmu_);
    take_turn(w);
    const bool nothing = jfd_ >= 0 && !jbroken_ && jrecords_ == 0;  // the document holds it all
    state = disk_;
    seq = saved_ticket_;
    writing_ = false;
    saved_cv_.notify_all();
    if (nothing) return;
  }
  // The long part (writing the whole document) runs while appends go on.
  DocFile f = write_doc(*state, ".fold.tmp");
  {
    std::unique_lock w(wmu_);
    take_turn(w);
  }
  try {
    install_doc(f, seq);
  } catch (...) {
    give_turn();
    throw;
  }
  give_turn();
}

void Database::fold_loop() {
  // A start-up save the full disk refused is tried again this often.
  constexpr auto kRetry = std::chrono::seconds(10);
  std::unique_lock f(fmu_);
  for (;;) {
    auto due = [&] { return fold_wanted_ || stopping_; };
    if (fold_owed_)
      fold_cv_.wait_for(f, kRetry, due);
    else
      fold_cv_.wait(f, due);
    if (stopping_) return;
    fold_wanted_ = false;
    const bool retry = fold_owed_;
    f.unlock();
    try {
      fold_now();
      f.lock();
      fold_owed_ = false;
      continue;
    } catch (const std::exception& e) {
      // While the start-up save is owed its failure was said once already.
      if (!retry)
        add_log("db", "Folding the journal into bot_data.json of " + who_ + " failed: " + e.what(),
                "error");
    }
    f.lock();
  }
}

// ---- transactions ---------------------------------------------------------

Database::TxScope::TxScope(Database& db) : db_(db) {
  db_.mu_.lock();
  ++db_.depth_;
  try {
    if (db_.depth_ == 1) {
      db_.revert_if_failed_locked();
      db_.log_.generation = ++g_generation;
      db_.log_.maps.clear();
      outer_log_ = json_marks::log;
      json_marks::log = &db_.log_;
      ticket_mark_ = db_.last_ticket_;
      epoch_ = db_.revert_epoch_;
    } else {
      // The outer block's changes so far become the point this one goes back to.
      db_.sync_locked(db_.carry_);
    }
    base_ = db_.head_;
  } catch (...) {
    if (db_.depth_ == 1) json_marks::log = outer_log_;
    --db_.depth_;
    db_.mu_.unlock();
    throw;
  }
}

std::uint64_t Database::TxScope::commit() {
  std::uint64_t ticket = db_.stage_locked(db_.depth_ == 1);
  done_ = true;
  return ticket;
}

Database::TxScope::~TxScope() {
  std::optional<std::uint64_t> resave;
  const bool outermost = db_.depth_ == 1;
  if (!done_) {
    try {
      // After a failed save the document already went back to the disk's state.
      StatePtr target = base_;
      if (db_.revert_epoch_ != epoch_) {
        std::lock_guard w(db_.wmu_);
        target = db_.disk_;
      }
      db_.restore_locked(target, db_.carry_);
      if (outermost) {
        if (db_.last_ticket_ == ticket_mark_) {
          db_.carry_.clear();  // nothing of it left memory
        } else if (!db_.carry_.empty()) {
          // An inner transaction saved meanwhile: the disk goes back too.
          resave = db_.stage_locked(true);
        }
        db_.reset_marks_locked();
      }
    } catch (const std::exception& e) {
      add_log("db", std::string("Undoing a failed change of bot_data.json failed: ") + e.what(),
              "error");
    }
  }
  if (outermost) {
    if (outer_log_) {
      // A transaction of another store around this one: it must see these changes too.
      outer_log_->maps.insert(outer_log_->maps.end(), db_.log_.maps.begin(), db_.log_.maps.end());
    }
    json_marks::log = outer_log_;
  }
  --db_.depth_;
  db_.mu_.unlock();
  if (resave) {
    try {
      db_.wait_saved(*resave);
    } catch (const std::exception&) {
      // Logged by the save; the caller already has the block's own error.
    }
  }
}

// ---- finding members ---------------------------------------------------------
//
// Where each id of each member record stands in registered_users, for the
// store's live document. It is brought up to date whenever a save's text of the
// list changes; inside a transaction that reached the list, the records that
// may have changed since (another map in the place, or a map reached for
// writing) are looked at directly, so an answer is always that of a full walk.

struct Database::MemberIds {
  const void* list = nullptr;        // the list the positions are of
  std::vector<const void*> maps;     // the record at each position when indexed
  std::vector<std::string> jid_at;   // its `jid` text
  std::vector<std::vector<std::string>> ids_at;  // its member_ids
  // Positions of each id, ascending; nearly always one, kept in place.
  using Positions = boost::container::small_vector<std::uint32_t, 2>;
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Table = std::unordered_map<std::string, Positions, Hash, std::equal_to<>>;
  Table by_jid, by_id;

  static void add(Positions& v, std::uint32_t i) {
    auto it = std::lower_bound(v.begin(), v.end(), i);
    if (it == v.end() || *it != i) v.insert(it, i);
  }
  static void remove(Table& m, const std::string& key, std::uint32_t i) {
    auto it = m.find(key);
    if (it == m.end()) return;
    auto& v = it->second;
    auto at = std::lower_bound(v.begin(), v.end(), i);
    if (at != v.end() && *at == i) v.erase(at);
    if (v.empty()) m.erase(it);
  }
  void set(std::size_t i, const Json& u) {
    const auto pos = static_cast<std::uint32_t>(i);
    if (i >= maps.size()) {
      maps.resize(i + 1);
      jid_at.resize(i + 1);
      ids_at.resize(i + 1);
    } else {
      if (!jid_at[i].empty()) remove(by_jid, jid_at[i], pos);
      for (const auto& id : ids_at[i]) remove(by_id, id, pos);
    }
    maps[i] = map_id(u);
    jid_at[i].clear();
    ids_at[i].clear();
    if (!u.is_object()) return;
    if (auto j = u.find("jid"); j != u.end() && j->is_string()) {
      jid_at[i] = j->get<std::string>();
      if (!jid_at[i].empty()) add(by_jid[jid_at[i]], pos);
    }
    ids_at[i] = member_ids(u);
    for (const auto& id : ids_at[i]) add(by_id[id], pos);
  }
  static bool matches(const Json& u, std::string_view key, bool exact) {
    if (!u.is_object()) return false;
    if (exact) {
      auto j = u.find("jid");
      return j != u.end() && j->is_string() && j->get_ref<const std::string&>() == key;
    }
    auto ids = member_ids(u);
    return std::find(ids.begin(), ids.end(), key) != ids.end();
  }
};

void Database::mend_members(const Entry* old, const Entry& now, const Json& users) {
  JsonQuietReads quiet;
  MemberIds& ix = *members_;
  const auto& arr = users.get_ref<const Json::array_t&>();
  if (!old || old->kind != 'a' || now.count < old->count || ix.maps.size() < old->count) {
    members_.reset();  // learnt anew when next asked
    return;
  }
  ix.list = &arr;
  for (std::size_t b = 0; b < now.blocks.size(); ++b) {
    if (b < old->blocks.size() && now.blocks[b] == old->blocks[b]) continue;
    const std::size_t from = b * kBlock, to = std::min(now.count, from + kBlock);
    for (std::size_t i = from; i < to; ++i)
      if (i >= old->count || i >= ix.maps.size() || now.item(i).text != old->item(i).text ||
          now.item(i).id != ix.maps[i])
        ix.set(i, arr[i]);
  }
}

std::ptrdiff_t Database::find_member(const Json& d, std::string_view jid, bool exact) const {
  if (&d != &data_ || jid.empty()) return find_member_scan(d, jid, exact);
  JsonQuietReads quiet;
  const auto& root = d.get_ref<const Json::object_t&>();
  auto list = root.find("registered_users");
  if (list == root.end() || !list->second.is_array()) return -1;
  const auto& arr = list->second.get_ref<const Json::array_t&>();
  auto* self = const_cast<Database*>(this);
  if (!members_ || members_->list != &arr) {
    members_ = std::make_unique<MemberIds>();
    members_->list = &arr;
    for (std::size_t i = 0; i < arr.size(); ++i) members_->set(i, arr[i]);
  }
  const MemberIds& ix = *members_;
  const auto& table = exact ? ix.by_jid : ix.by_id;
  auto hit = table.find(jid);
  const JsonMapTouches* reached = root.touches();
  if (!reached || !reached->touched("registered_users")) {
    // Nothing reached the list since the index was brought up to date.
    return hit == table.end() ? -1 : static_cast<std::ptrdiff_t>(hit->second.front());
  }
  if (arr.size() < ix.maps.size()) return find_member_scan(d, jid, exact);
  const DirtySet dirty(self->log_.maps);
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < arr.size(); ++i) {
    const void* id = map_id(arr[i]);
    if (i >= ix.maps.size() || id != ix.maps[i] || (id && dirty.has(id))) changed.push_back(i);
  }
  std::ptrdiff_t best = -1;
  if (hit != table.end())
    for (std::uint32_t pos : hit->second)
      if (!std::binary_search(changed.begin(), changed.end(), pos)) {
        best = pos;
        break;
      }
  for (std::size_t i : changed) {
    if (best >= 0 && static_cast<std::ptrdiff_t>(i) >= best) break;
    if (MemberIds::matches(arr[i], jid, exact)) return static_cast<std::ptrdiff_t>(i);
  }
  return best;
}

std::ptrdiff_t Database::find_member_scan(const Json& d, std::string_view jid, bool exact) {
  if (!d.is_object()) return -1;
  JsonQuietReads quiet;
  const auto& root = d.get_ref<const Json::object_t&>();
  auto list = root.find("registered_users");
  if (list == root.end() || !list->second.is_array()) return -1;
  const auto& arr = list->second.get_ref<const Json::array_t&>();
  for (std::size_t i = 0; i < arr.size(); ++i)
    if (MemberIds::matches(arr[i], jid, exact)) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

}  // namespace qv
