#include "accounts/account.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/digest.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/paths.hpp"
#include "base/random.hpp"
#include "base/values.hpp"
#include "records/faq_record.hpp"
#include "records/identity.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {
std::mutex g_factory_mu;
std::array<AccountPartFactory, ACCOUNT_PART_COUNT> g_factories;

AccountPartFactory factory_for(AccountPart p) {
  std::lock_guard lock(g_factory_mu);
  return g_factories[static_cast<size_t>(p)];
}

bool member_needs_ids(const Json& u) {
  if (!u.is_object()) return false;
  std::string lid = trim(text_of(u.value("lid", Json())));
  if (lid.empty()) {
    std::string j = bare_jid(text_of(u.value("jid", Json())));
    if (j.size() >= 4 && j.compare(j.size() - 4, 4, "@lid") == 0) return true;
  }
  return text_of(u.value("pn_jid", Json())).empty();
}

bool rule_needs_ids(const Json& r) {
  if (!r.is_object()) return false;
  return text_of(r.value("id", Json())).empty() || !r.contains("parent");
}
void repair_list(Database& db, const char* key, bool (*needs)(const Json&),
                 const std::function<void(Json&)>& fix, const std::string& warning) {
  try {
    const bool repair = db.read([&](const Json& d) {
      auto it = d.find(key);
      return it != d.end() && it->is_array() && std::any_of(it->begin(), it->end(), needs);
    });
    if (repair) db.tx(fix);
  } catch (const std::exception& e) {
    add_log("db", warning + e.what(), "warn");
  }
}
}  // namespace

void register_account_part(AccountPart part, AccountPartFactory factory) {
  std::lock_guard lock(g_factory_mu);
  g_factories[static_cast<size_t>(part)] = std::move(factory);
}

std::string new_engine_token() { return base64url(random_bytes(32)); }

Account::Account(const Json& info) {
  if (!info.is_object() || !info.contains("id") || text_of(info["id"]).empty())
    throw std::runtime_error("account record has no id");
  id_ = text_of(info["id"]);
  std::string nm = text_of(info.value("name", Json()));
  name_ = nm.empty() ? id_ : nm;
  dir = paths().ACCOUNTS_DIR / id_;
  auth_dir = dir / "auth_info";
  media_dir = dir / "media";
  qr_file = dir / "qr_data.txt";
  create_private_dirs(media_dir);
  token_ = new_engine_token();

  using_account bind(this);
  db_ = std::make_unique<Database>(dir / "bot_data.json");

  // Repairs run only when a record needs them; a failure is a warning, not a
  // reason to refuse the account.
  repair_list(
      *db_, "registered_users", member_needs_ids,
      [](Json& d) {
        for (auto& u : d["registered_users"])
          if (u.is_object()) fill_member_ids(u);
      },
      "Member ids could not be completed: ");
  repair_list(
      *db_, "faqs", rule_needs_ids, [](Json& d) { ensure_rule_ids(d); },
      "Rule ids could not be completed: ");

  build_part(AccountPart::brain);
  build_part(AccountPart::engine);
  build_part(AccountPart::campaigns);
}

void Account::build_part(AccountPart p) {
  if (auto f = factory_for(p)) parts_[static_cast<size_t>(p)] = f(*this);
}

std::string Account::name() const {
  std::lock_guard lock(name_mu_);
  return name_;
}

void Account::set_name(std::string name) {
  std::lock_guard lock(name_mu_);
  name_ = std::move(name);
}

void Account::attach_web() {
  build_part(AccountPart::hub);
  build_part(AccountPart::website);
  build_part(AccountPart::tunnel);
}

std::shared_ptr<AccountService> Account::part(AccountPart p) const {
  return parts_[static_cast<size_t>(p)];
}

void stop_account_services(Account& acc) {
  using_account bind(&acc);
  for (AccountPart p :
       {AccountPart::campaigns, AccountPart::tunnel, AccountPart::website, AccountPart::engine}) {
    try {
      if (auto s = acc.part(p)) s->stop();
    } catch (...) {
    }
  }
}

Account& current_full_account() {
  // A tool's or a test's account holds only the store: asking it for a service
  // is an error, never a cast to what it is not.
  auto* full = dynamic_cast<Account*>(&current_account());
  if (!full) throw std::runtime_error("this account has no services");
  return *full;
}

}  // namespace qv
