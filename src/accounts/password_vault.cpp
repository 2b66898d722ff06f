/*
 * Loads the user store from its sealed copies, keeps it as one JSON document in memory and writes
 * it back at a save. The constructor takes the usable copy with the highest save number, settles
 * which record is the master and publishes a snapshot. From then on a change edits `data` under
 * `lock` and calls a save method, which publishes again before it touches the disk. Queries walk
 * the latest snapshot, so a change not yet published is invisible to them. Password hashing, the
 * process-wide store and the window's signed-in user are handled here too.
 */
#include "accounts/password_vault.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "accounts/permissions.hpp"
#include "accounts/vault_internal.hpp"
#include "base/clock.hpp"
#include "base/digest.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/random.hpp"
#include "base/seal.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "text/strings.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

using namespace vault_detail;

std::atomic<std::int64_t> g_iter{PasswordVault::DEFAULT_ITER};

std::string env_value(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool is_record(const Json& u) {
  return u.is_object() && u.contains("username") && u["username"].is_string();
}

std::string lower_name(std::string_view name) { return ascii_lower(trim(name)); }

const Json& users_of(const Json& doc) {
  static const Json empty = Json::array();
  const Json& u = member_or_null(doc, "users");
  return u.is_array() ? u : empty;
}

Json fresh_document() {
  Json d = Json::object();
  d["v"] = 2;
  d["users"] = Json::array();
  d["cfg"] = Json::object();
  return d;
}

// Folders made here are private; existing ones are used as they are.
void make_private_dirs(const fs::path& dir) {
  if (dir.empty()) return;
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return;
  make_private_dirs(dir.parent_path());
  // EEXIST is no failure: something else may have made the folder since the test above. The check
  // that follows still catches a plain file of that name.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
    throw std::runtime_error(std::string("cannot make folder: ") + std::strerror(errno));
  if (!fs::is_directory(dir, ec)) throw std::runtime_error("not a folder: " + dir.string());
}

std::int64_t seq_of(const Json& doc) {
  const Json& s = member_or_null(doc, "seq");
  return s.is_number_integer() ? s.get<std::int64_t>() : 0;
}

std::string stamp_now() { return format_datetime(now_local(), "%Y%m%d-%H%M%S"); }

}  // namespace

// ---- snapshot ----------------------------------------------------------------

struct PasswordVault::Snapshot {
  Json doc;
  bool unreadable = false;
};

struct PasswordVault::CopyRead {
  fs::path path;
  std::optional<Json> doc;  // a usable document
  std::int64_t seq = 0;
};

std::int64_t PasswordVault::ITER() { return g_iter.load(std::memory_order_relaxed); }
void PasswordVault::set_iter(std::int64_t iter) { g_iter.store(iter, std::memory_order_relaxed); }

// The document is copied before snap_mu_ is taken, so readers wait for a pointer swap at most,
// however large the store is.
void PasswordVault::publish() {
  auto s = std::make_shared<Snapshot>();
  s->doc = data;
  s->unreadable = unreadable_;
  std::shared_ptr<const Snapshot> old;
  std::lock_guard lk(snap_mu_);
  old = std::exchange(snap_, std::move(s));  // the old one is freed after the unlock
}

std::shared_ptr<const PasswordVault::Snapshot> PasswordVault::snap() const {
  std::lock_guard lk(snap_mu_);
  return snap_;
}

// ---- hashing -------------------------------------------------------------------

std::string PasswordVault::hash_password(std::string_view password, std::string_view salt_hex,
                                         std::int64_t iterations) {
  return pbkdf2_sha256_hex(password, hex_decode(salt_hex), iterations);
}

bool PasswordVault::password_matches(const Json& rec, std::string_view password) {
  const Json& salt = member_or_null(rec, "salt");
  const Json& hash = member_or_null(rec, "hash");
  if (!salt.is_string() || !hash.is_string())
    throw std::runtime_error("password record without salt or hash");
  // A record without a count was derived with STORED_ITER, so this default has to stay at 300000
  // or those passwords stop matching.
  std::int64_t iter = clamp_int(member_or_null(rec, "iter"), STORED_ITER, 1, INT32_MAX);
  std::string got;
  try {
    got = hash_password(password, salt.get<std::string>(), iter);
  } catch (const std::invalid_argument&) {
    throw std::runtime_error("password record with a salt that is not hexadecimal");
  }
  // Not ==, which may stop at the first difference and let the time taken depend on the stored
  // hash.
  return equal_constant_time(got, hash.get<std::string>());
}

// ---- files -------------------------------------------------------------------

std::vector<fs::path> PasswordVault::vault_file_paths() {
  // The order counts: on equal save numbers load_newest_copy takes the earlier path.
  std::vector<fs::path> out;
  std::string appdata = env_value("APPDATA");
  if (!appdata.empty() || IS_WINDOWS) {
    fs::path base = appdata;
    if (appdata.empty()) {
      std::string home = env_value("HOME");
      base = fs::path(home.empty() ? "~" : home) / ".config";
    }
    out.push_back(base / "Microsoft" / "Crypto" / "QEL" / "sv.dat");
  } else {
    out.push_back(fs::path(key_folder()) / "sv.dat");
  }
  out.push_back(paths().BASE_DIR / ".sys" / "sv.dat");
  return out;
}

// Reads each copy that exists, sets aside those that fail and returns the usable document with the
// highest save number. With saves 7 and 9 the copy with 9 wins; an "X1" copy that says 12 counts
// as 0 and loses to both. Without a usable document the result is a fresh one.
Json PasswordVault::load_newest_copy() {
  std::vector<CopyRead> reads;
  bool any_exists = false;
  for (const fs::path& path : vault_file_paths()) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) continue;
    any_exists = true;
    // Declared outside the try, so the catch still has the bytes when unsealing or parsing fails.
    std::string raw;
    try {
      auto bytes = read_file_text(path);
      if (!bytes)
        throw std::runtime_error(std::string("cannot read the file: ") + std::strerror(errno));
      raw = *bytes;
      std::string text = unseal_secret(raw);
      if (!is_valid_utf8(text)) throw std::runtime_error("the content is not UTF-8");
      if (json_nesting_depth(text) > 64) throw std::runtime_error("the content nests too deep");
      Json v = Json::parse(text);
      if (!v.is_object()) throw std::runtime_error("the content is not a JSON object");
      CopyRead r{path, std::nullopt, 0};
      // An "X1" copy has no integrity check: it never outranks a sealed one.
      if (raw.compare(0, 2, "X1") != 0) r.seq = seq_of(v);
      // Two shapes are accepted: a document with a `users` array, or the old single-password
      // record, wrapped as `legacy` so that setup_master can ask for that password.
      if (v.contains("users") && v["users"].is_array()) {
        if (!v.contains("cfg")) v["cfg"] = Json::object();
        r.doc = std::move(v);
      } else if (truthy(member_or_null(v, "hash")) && truthy(member_or_null(v, "salt"))) {
        Json d = fresh_document();
        d["legacy"] = std::move(v);
        r.doc = std::move(d);
      }
      reads.push_back(std::move(r));
    } catch (const std::exception& e) {
      add_log("security", "User store copy could not be read (" + path.string() + "): " + e.what(),
              "error");
      unreadable_copies_.emplace_back(path, std::move(raw));
    }
  }
  const CopyRead* best = nullptr;
  for (const auto& r : reads)
    if (r.doc && (!best || r.seq > best->seq)) best = &r;
  if (!best) {
    // Tells files without a usable document from a first start with no files at all; state()
    // reports the former as "unreadable".
    unreadable_ = any_exists;
    return fresh_document();
  }
  for (const auto& r : reads)
    if (&r != best && r.doc && r.seq < best->seq)
      add_log("security",
              "User store copy " + r.path.string() + " is older than " + best->path.string() +
                  " (save " + std::to_string(r.seq) + " < " + std::to_string(best->seq) +
                  "): it is not used and is replaced at the next save",
              "warn");
  return *best->doc;
}

// Runs before the copies are overwritten, so that unreadable bytes survive in the backup folder.
// Entries that could not be kept stay in the list, and save_vault passes their paths by.
void PasswordVault::keep_unreadable_copies() {
  if (unreadable_copies_.empty()) return;
  const fs::path dir = paths().BACKUP_DIR.empty() ? fs::path("backups") : paths().BACKUP_DIR;
  std::vector<std::pair<fs::path, std::string>> left;
  for (auto& [path, bytes] : unreadable_copies_) {
    try {
      fs::path target = write_new_file(dir, "sv.dat.unreadable-" + stamp_now(), "", bytes, 0600);
      add_log("security",
              "User store copy " + path.string() + " could not be read: kept as " +
                  target.string() + " before it is replaced",
              "warn");
    } catch (const std::exception& e) {
      // Better a copy that cannot be replaced than one destroyed unseen.
      add_log("security",
              "Could not keep the unreadable user store copy " + path.string() + ": " + e.what(),
              "error");
      left.emplace_back(path, std::move(bytes));
    }
  }
  unreadable_copies_ = std::move(left);
}

// Seals the document once and writes the same bytes to each path. One written copy is enough: if
// the first place takes save 8 while the second fails and keeps 7, the next load picks 8.
void PasswordVault::save_vault() {
  publish();  // memory is the truth whether or not a copy can be written
  if (!writable_) throw std::runtime_error(kNotWritable);
  keep_unreadable_copies();
  // Raised before sealing, so the copies carry the new number. Without the increase
  // load_newest_copy could not tell a stale copy from a current one.
  data["seq"] = seq_of(data) + 1;
  std::string text = to_json_text(data, -1, true);
  std::string sealed = seal_secret(text);
  int written = 0;
  for (const fs::path& path : vault_file_paths()) {
    bool pending = false;
    for (const auto& kept : unreadable_copies_) pending = pending || kept.first == path;
    if (pending) continue;  // its bytes are not kept yet: leave it as it is
    try {
      make_private_dirs(path.parent_path());
      write_file_atomic(path, sealed, 0600);
      ::chmod(path.c_str(), 0600);
      ++written;
    } catch (const std::exception& e) {
      add_log("security", "Could not write the user store (" + path.string() + "): " + e.what(),
              "error");
    }
  }
  if (written == 0) throw std::runtime_error(kNotWritable);
}

// For changes that hold in memory even if the disk refuses them, such as a failure count or an
// unban.
void PasswordVault::try_save_vault() {
  try {
    save_vault();
  } catch (const std::exception& e) {
    add_log("security", std::string("User store not saved: ") + e.what(), "error");
  }
}

// `before` must be a copy taken ahead of the change. On failure the whole document is replaced, so
// Json pointers into `data`, such as one from find_user_record, dangle afterwards. The second
// publish takes the change back from the readers, who could see it as soon as save_vault began.
std::optional<std::string> PasswordVault::save_or_undo(const Json& before) {
  try {
    save_vault();
    return std::nullopt;
  } catch (const std::exception& e) {
    add_log("security", std::string("User store not saved: ") + e.what(), "error");
    data = before;
    publish();
    return std::string(e.what());
  }
}

// The first master in stored order keeps the role. Each later one becomes an employee with level 2
// in every area of PERM_AREAS, so it loses `admin` and `protected` but keeps the rest.
void PasswordVault::enforce_one_master() {
  Json& users = data["users"];
  if (!users.is_array()) return;
  Json* first = nullptr;
  bool changed = false;
  for (Json& u : users) {
    if (!is_record(u) || text_of(member_or_null(u, "role")) != "master") continue;
    if (!first) {
      first = &u;
      continue;
    }
    u["role"] = "employee";
    Json all = Json::object();
    for (auto area : PERM_AREAS) all[std::string(area)] = 2;
    u["perms"] = clean_perms(all);
    add_log("security",
            "'" + u["username"].get<std::string>() +
                "' was a second Master Admin -> now an employee (only one Master Admin is allowed)",
            "warn");
    changed = true;
  }
  // Neither create_user nor update_user hands out the master role, so without this step a store
  // with users but no master would stay that way.
  if (!first)
    for (Json& u : users)
      if (is_record(u)) {
        u["role"] = "master";  // in memory only, until some change is saved
        break;
      }
  if (changed) try_save_vault();
}

// Until the first publish snap_ is null and a query would dereference it, so publish has to run
// before the object is used.
PasswordVault::PasswordVault(bool writable) : writable_(writable) {
  data = load_newest_copy();
  enforce_one_master();
  publish();
}

// ---- queries ---------------------------------------------------------------------

std::string PasswordVault::state() const {
  // One usable record is enough for "ok"; the unreadable flag matters only when there is none. A
  // store holding just the old single password gives "none", and has_legacy tells the difference.
  auto s = snap();
  for (const Json& u : users_of(s->doc))
    if (is_record(u)) return "ok";
  return s->unreadable ? "unreadable" : "none";
}

bool PasswordVault::has_users() const { return state() == "ok"; }

bool PasswordVault::has_legacy() const { return truthy(member_or_null(snap()->doc, "legacy")); }

std::string PasswordVault::master_name() const {
  auto s = snap();
  for (const Json& u : users_of(s->doc))
    if (is_record(u) && text_of(member_or_null(u, "role")) == "master")
      return u["username"].get<std::string>();
  return "";
}

std::vector<Json> PasswordVault::users() const {
  auto s = snap();
  std::vector<Json> out;
  for (const Json& u : users_of(s->doc))
    if (auto v = public_view(&u)) out.push_back(std::move(*v));
  return out;
}

std::optional<Json> PasswordVault::get(std::string_view username) const {
  auto s = snap();
  std::string key = lower_name(username);
  for (const Json& u : users_of(s->doc))
    if (is_record(u) && ascii_lower(u["username"].get<std::string>()) == key)
      return public_view(&u);
  return std::nullopt;
}

std::optional<Json> PasswordVault::public_view(const Json* u) {
  if (!u || !is_record(*u) || u->empty()) return std::nullopt;
  double now = now_seconds();
  double lu = number_or_zero(member_or_null(*u, "locked_until"));
  const Json& perms = member_or_null(*u, "perms");
  Json v = Json::object();
  v["username"] = (*u)["username"];
  v["role"] = member_or_null(*u, "role");
  v["perms"] = perms.is_object() ? perms : Json::object();
  v["blocked"] = truthy(member_or_null(*u, "blocked"));
  v["banned_until"] = lu > now ? static_cast<std::int64_t>(lu) : 0;
  // A started minute counts as whole: 61 seconds left give (61 + 59) / 60 = 2. A time long past
  // comes out negative and is held at 0.
  v["ban_minutes_left"] = std::max<std::int64_t>(0, minutes_left(lu, now));
  v["fails"] = clamp_int(member_or_null(*u, "fails"), 0, INT64_MIN, INT64_MAX);
  v["created"] = text_of(member_or_null(*u, "created"));
  v["last_login"] = text_of(member_or_null(*u, "last_login"));
  v["last_from"] = text_of(member_or_null(*u, "last_from"));
  return v;
}

// Also changes when authenticate derives an older record anew with a fresh salt, so a session has
// to take its stamp after the sign-in has returned.
std::string PasswordVault::password_stamp(std::string_view username) const {
  auto s = snap();
  std::string key = lower_name(username);
  for (const Json& u : users_of(s->doc))
    if (is_record(u) && ascii_lower(u["username"].get<std::string>()) == key)
      return sha256_hex(text_of(member_or_null(u, "salt")) + ":" +
                        text_of(member_or_null(u, "hash")))
          .substr(0, 32);
  return "";
}

// Only ASCII passes, so size() counts characters and ascii_lower is enough to ignore case. Blanks
// are refused, not trimmed: "ann" passes, "an" and " ann" do not.
bool PasswordVault::is_valid_user_name(const Json& name) {
  if (!name.is_string()) return false;
  const std::string& s = name.get_ref<const std::string&>();
  if (s.size() < 3 || s.size() > 32) return false;
  for (char c : s) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '.' || c == '_' || c == '@' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The pointer goes into `data`: it stays good only while `lock` is held and the users array is not
// grown, shrunk or replaced.
Json* PasswordVault::find_user_record(std::string_view username) {
  std::string key = lower_name(username);
  Json& users = data["users"];
  if (!users.is_array()) return nullptr;
  for (Json& u : users)
    if (is_record(u) && ascii_lower(u["username"].get<std::string>()) == key) return &u;
  return nullptr;
}

std::vector<Json*> PasswordVault::masters_active(std::string_view except_name) {
  std::vector<Json*> out;
  std::string except = ascii_lower(except_name);
  Json& users = data["users"];
  if (!users.is_array()) return out;
  for (Json& u : users)
    if (is_record(u) && text_of(member_or_null(u, "role")) == "master" &&
        !truthy(member_or_null(u, "blocked")) &&
        ascii_lower(u["username"].get<std::string>()) != except)
      out.push_back(&u);
  return out;
}

// Any role other than the two known ones becomes employee. Perms are cleaned ahead of the
// derivation, so a refused map costs no hashing.
Json PasswordVault::new_user_record(std::string_view username, std::string_view password,
                                    const Json& role, const Json& perms) {
  std::string r = role.is_string() ? role.get<std::string>() : "";
  Json cleaned = clean_perms(perms);
  std::string salt = random_hex(16);
  Json u = Json::object();
  u["username"] = std::string(username);
  u["role"] = (r == ROLES[0] || r == ROLES[1]) ? r : "employee";
  u["salt"] = salt;
  u["iter"] = ITER();
  u["hash"] = hash_password(password, salt, ITER());
  u["perms"] = std::move(cleaned);
  u["blocked"] = false;
  u["fails"] = 0;
  u["locked_until"] = 0;
  u["created"] = fmt_datetime();
  u["last_login"] = "";
  return u;
}

// ---- singletons ---------------------------------------------------------------

namespace {
std::mutex g_vault_mu;
PasswordVault* g_vault = nullptr;  // never destroyed: threads may use it at exit
}  // namespace

// Does nothing when a store exists already. VAULT() builds a writable one on first use, so a
// read-only start has to come here before anything calls VAULT().
void init_vault(bool writable) {
  std::lock_guard lk(g_vault_mu);
  if (!g_vault) g_vault = new PasswordVault(writable);
}

void set_vault(PasswordVault* vault) {
  std::lock_guard lk(g_vault_mu);
  g_vault = vault;
}

// The constructor runs under g_vault_mu, which is not recursive: nothing it calls may come back to
// VAULT().
PasswordVault& VAULT() {
  std::lock_guard lk(g_vault_mu);
  if (!g_vault) g_vault = new PasswordVault(true);
  return *g_vault;
}

Json SignedInUser::user() const {
  std::lock_guard lk(mu_);
  return user_;
}

void SignedInUser::set(Json user) {
  std::lock_guard lk(mu_);
  user_ = std::move(user);
}

SignedInUser& CURRENT_USER() {
  static SignedInUser* u = new SignedInUser;
  return *u;
}

// Asks the store anew each time, so a changed role or level takes effect without a new sign-in.
int gui_level(std::string_view area) {
  Json u = CURRENT_USER().user();
  if (u.is_object() && u.contains("username"))
    if (auto fresh = VAULT().get(text_of(u["username"]))) u = std::move(*fresh);
  return perm_level(u, area);
}

}  // namespace qv
