#include "core/database.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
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
#include "core/log.hpp"
#include "core/paths.hpp"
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

// The document from its chunks: "{", the chunks joined by ",\n", "}".
template <class Rope>
void write_rope(int fd, const Rope& rope, const fs::path& p) {
  static const std::string open = "{\n", sep = ",\n", close = "\n}", empty = "{}";
  std::vector<iovec> parts;
  parts.reserve(rope.size() * 2 + 2);
  auto add = [&](const std::string& s) {
    parts.push_back(iovec{const_cast<char*>(s.data()), s.size()});
  };
  if (rope.empty()) {
    add(empty);
  } else {
    add(open);
    for (std::size_t i = 0; i < rope.size(); ++i) {
      if (i) add(sep);
      add(rope[i]->text);
    }
    add(close);
  }
  std::size_t at = 0;
  while (at < parts.size()) {
    int n = static_cast<int>(std::min<std::size_t>(parts.size() - at, IOV_MAX));
    ssize_t w = ::writev(fd, parts.data() + at, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "cannot write " + p.string());
    }
    auto done = static_cast<std::size_t>(w);
    while (at < parts.size() && done >= parts[at].iov_len) done -= parts[at++].iov_len;
    if (at < parts.size() && done) {
      parts[at].iov_base = static_cast<char*>(parts[at].iov_base) + done;
      parts[at].iov_len -= done;
    }
  }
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

void Database::_clean(Json& d) {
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
    std::vector<std::string> gone;
    for (const auto& [key, entry] : pv->get_ref<const Json::object_t&>().entries()) {
      if (!entry.is_object()) {
        gone.push_back(key);
        continue;
      }
      auto created = entry.find("created");
      if (created == entry.end() || created->is_null()) continue;  // counts as now
      if (stamp(*created) < cutoff) gone.push_back(key);
    }
    if (!gone.empty()) {
      Json& live = d["pending_verifications"];
      for (const auto& key : gone) live.erase(key);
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

Database::Database(fs::path file) : path_(std::move(file)) {
  std::error_code ec;
  if (!path_.parent_path().empty()) create_private_dirs(path_.parent_path(), ec);
  data_ = _load();
  std::uint64_t ticket;
  {
    std::lock_guard lock(mu_);
    ticket = stage_locked(true);
  }
  wait_saved(ticket);
  // A document written before files were made private keeps its old mode in the
  // ".bak" copy the first save made of it.
  fs::path bak = path_;
  bak += ".bak";
  narrow_to_owner(path_);
  narrow_to_owner(bak);
}

Database::~Database() = default;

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
}

Database::RopePtr Database::build_rope_locked() {
  if (!data_.is_object()) throw std::runtime_error("the account document must stay a JSON object");
  auto& root = data_.get_ref<Json::object_t&>();
  const JsonMapTouches* touches = root.touches();
  // A new root (first save, restore, or a block that replaced the whole
  // document) starts over: nothing of the old text is trusted.
  const bool fresh = &root != tracked_root_ || !touches || touches->all || !cache_;
  if (&root != tracked_root_ || !touches) {
    root.track_touches(true);
    tracked_root_ = &root;
  }

  const auto& entries = root.entries();
  const Rope* old = fresh ? nullptr : cache_.get();
  auto rope = std::make_shared<Rope>();
  rope->reserve(entries.size());
  bool same = old && old->size() == entries.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [key, value] = entries[i];
    std::shared_ptr<const Chunk> prev;
    if (old) {
      if (i < old->size() && (*old)[i]->key == key) {
        prev = (*old)[i];
      } else {
        for (const auto& c : *old)
          if (c->key == key) {
            prev = c;
            break;
          }
      }
    }
    if (prev && !touches->touched(key)) {
      rope->push_back(prev);
      same = same && prev == (*old)[i];
      continue;
    }
    auto chunk = std::make_shared<Chunk>();
    chunk->key = key;
    chunk->text = "    ";
    write_json(chunk->text, Json(key));
    chunk->text += ": ";
    chunk->value_at = chunk->text.size();
    write_json(chunk->text, value, 4, 1, kMaxDepth);
    if (prev && prev->text == chunk->text) {
      rope->push_back(prev);
      same = same && prev == (*old)[i];
    } else {
      rope->push_back(std::move(chunk));
      same = false;
    }
  }
  if (same) return cache_;
  cache_ = std::move(rope);
  return cache_;
}

std::uint64_t Database::stage_locked(bool outermost) {
  _clean(data_);
  RopePtr rope = build_rope_locked();
  // Entries reached inside an outer transaction stay marked until it ends: the
  // outer block may still change them through references it holds.
  if (outermost) data_.get_ref<Json::object_t&>().touches()->reset();
  return stage_rope_locked(std::move(rope));
}

std::uint64_t Database::stage_rope_locked(RopePtr rope) {
  if (last_ == rope) return last_ticket_;
  std::lock_guard w(wmu_);
  last_ = rope;
  last_ticket_ = ++pending_ticket_;
  pending_ = std::move(rope);
  staged_cv_.notify_all();
  return last_ticket_;
}

void Database::restore_locked(const RopePtr& base) {
  auto parse_value = [](const Chunk& c) {
    return Json::parse(std::string_view(c.text).substr(c.value_at));
  };
  if (data_.is_object()) {
    auto& root = data_.get_ref<Json::object_t&>();
    const JsonMapTouches* touches = root.touches();
    if (&root == tracked_root_ && touches && !touches->all) {
      // Only the reached entries can differ from `base`; they are put back in
      // place, so the others (and references to them) stay as they are.
      std::vector<std::string> reached = touches->keys;
      for (const auto& key : reached) {
        const Chunk* c = nullptr;
        for (const auto& chunk : *base)
          if (chunk->key == key) c = chunk.get();
        if (c)
          root[key] = parse_value(*c);
        else
          root.erase(key);
      }
      bool order_ok = root.size() == base->size();
      for (std::size_t i = 0; order_ok && i < base->size(); ++i)
        order_ok = root.entries()[i].first == (*base)[i]->key;
      if (order_ok) return;
    }
  }
  // Whole document: rebuilt from the text, which then describes it exactly.
  Json doc = Json::object();
  for (const auto& c : *base) doc[c->key] = parse_value(*c);
  data_ = std::move(doc);
  auto& root = data_.get_ref<Json::object_t&>();
  root.track_touches(true);
  tracked_root_ = &root;
  cache_ = base;
}

void Database::wait_saved(std::uint64_t ticket) {
  // Callers that a save just released usually come back with their next change
  // within a moment; the next save waits that moment for them (at most 2 ms) so
  // one write carries them all instead of every other one.
  constexpr auto kGather = std::chrono::milliseconds(2);
  constexpr auto kQuiet = std::chrono::microseconds(300);
  std::unique_lock w(wmu_);
  waiting_.push_back(ticket);
  auto leave = [&] { waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket)); };
  for (;;) {
    if (saved_ticket_ >= ticket) return leave();
    if (failed_ticket_ >= ticket) {
      leave();
      throw std::runtime_error(failed_error_);
    }
    if (writing_) {
      saved_cv_.wait(w);
      continue;
    }
    // Nobody is writing: this caller saves the newest staged state, which holds
    // its own change and every earlier one.
    writing_ = true;
    // Stop early once they are all in, or once none came for a short while.
    for (auto end = std::chrono::steady_clock::now() + kGather;
         pending_ticket_ < gather_until_ && std::chrono::steady_clock::now() < end;) {
      std::uint64_t seen = pending_ticket_;
      staged_cv_.wait_for(w, kQuiet, [&] { return pending_ticket_ != seen; });
      if (pending_ticket_ == seen) break;
    }
    RopePtr rope = pending_;
    std::uint64_t t = pending_ticket_;
    w.unlock();
    std::string error;
    try {
      _write(*rope);
    } catch (const std::exception& e) {
      error = e.what();
    }
    w.lock();
    writing_ = false;
    if (error.empty()) {
      saved_ticket_ = std::max(saved_ticket_, t);
    } else {
      failed_ticket_ = std::max(failed_ticket_, t);
      failed_error_ = error;
      add_log("db", "Saving bot_data.json failed: " + error, "error");
    }
    // Every caller this save covers (this one too) may come back at once.
    std::uint64_t released = 0;
    for (auto other : waiting_)
      if (other <= t) ++released;
    gather_until_ = pending_ticket_ + released;
    saved_cv_.notify_all();
  }
}

void Database::_write(const Rope& rope) {
  fs::path tmp = path_;
  tmp += ".tmp";
  fs::path bak = path_;
  bak += ".bak";
  // Every save writes a new file. A file that has been the document (now the
  // backup copy) is never written again: a reader that opened it, in this
  // process or another, must go on reading the whole state it opened.
  ::unlink(tmp.c_str());  // left by a save that did not finish
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0)
    throw std::system_error(errno, std::generic_category(), "cannot write " + tmp.string());
  try {
    write_rope(fd, rope, tmp);
    save_step("written");
    // A file system without fsync still gets the save; a real failure to reach
    // the disk stops it, so the old file stays the document.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != EROFS)
      throw std::system_error(errno, std::generic_category(), "cannot flush " + tmp.string());
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot write " + tmp.string());
  save_step("synced");

  // The file as it stands becomes the backup copy: a hard link is instant; where
  // links are not possible the bytes are copied. Either way the copy is made
  // beside it and renamed, so ".bak" is always whole. A failure here is not fatal.
  if (::access(path_.c_str(), F_OK) == 0) {
    fs::path bak_tmp = path_;
    bak_tmp += ".bak.tmp";
    ::unlink(bak_tmp.c_str());
    bool kept = ::link(path_.c_str(), bak_tmp.c_str()) == 0;
    if (!kept) {
      std::error_code ec;
      kept = fs::copy_file(path_, bak_tmp, ec);
    }
    if (!kept || ::rename(bak_tmp.c_str(), bak.c_str()) != 0) ::unlink(bak_tmp.c_str());
  }
  save_step("backed_up");

  if (::rename(tmp.c_str(), path_.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(), "cannot replace " + path_.string());
  save_step("replaced");
  fs::path dir = path_.parent_path();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

// ---- transactions ---------------------------------------------------------

Database::TxScope::TxScope(Database& db) : db_(db) {
  db_.mu_.lock();
  ++db_.depth_;
  try {
    base_ = db_.build_rope_locked();
  } catch (...) {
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
  std::uint64_t resave = 0;
  if (!done_) {
    try {
      db_.restore_locked(base_);
      // An inner transaction saved meanwhile: the disk goes back too.
      if (db_.last_ != base_) resave = db_.stage_rope_locked(base_);
    } catch (const std::exception& e) {
      add_log("db", std::string("Undoing a failed change of bot_data.json failed: ") + e.what(),
              "error");
    }
  }
  --db_.depth_;
  db_.mu_.unlock();
  if (resave) {
    try {
      db_.wait_saved(resave);
    } catch (const std::exception&) {
      // Logged by the save; the caller already has the block's own error.
    }
  }
}

}  // namespace qv
