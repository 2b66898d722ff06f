// Seeds a stopped program's data folder for the admin panel's browser tests:
//   admin_seed <folder of the program> <seed.json>
// seed.json: {"master": {username, password}, "users": [{username, password, role,
// perms}], "accounts": [names of accounts to add], "docs": {account id: top-level
// keys of its document; "settings" is merged key by key}}.
// Staff users go through the password vault and documents through the store, the
// way the program itself writes them. Run with the program's own HOME.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "accounts/account.hpp"
#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/fileio.hpp"
#include "base/json.hpp"
#include "base/paths.hpp"
#include "base/values.hpp"
#include "store/database.hpp"
#include "text/strings.hpp"

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "admin_seed: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: admin_seed <program folder> <seed.json>");
  try {
    const std::filesystem::path base = argv[1];
    const auto text = qv::read_file_text(argv[2]);
    if (!text) return fail("cannot read the seed file");
    const qv::Json seed = qv::Json::parse(*text, nullptr, false);
    if (!seed.is_object()) return fail("the seed file is not a JSON map");

    qv::init_program_paths(base / "quelvane");
    qv::init_texts();
    qv::init_app_cfg(qv::paths().APP_CFG_FILE);
    qv::init_accounts();
    qv::ACCOUNTS().load();

    // Fast sign-ins: the stored records carry their own iteration count.
    qv::PasswordVault::set_iter(1000);
    qv::PasswordVault vault;
    if (const auto& m = seed.value("master", qv::Json()); m.is_object()) {
      const std::string user = qv::text_of(m.value("username", qv::Json()));
      const std::string pw = qv::text_of(m.value("password", qv::Json()));
      if (auto r = vault.setup_master(user, pw, pw); !r.ok) return fail("master: " + r.message);
    }
    for (const auto& u : seed.value("users", qv::Json::array())) {
      auto r = vault.create_user(qv::text_of(u.value("username", qv::Json())),
                                 qv::text_of(u.value("password", qv::Json())),
                                 u.value("role", qv::Json("employee")),
                                 u.value("perms", qv::Json::object()));
      if (!r.ok) return fail("user: " + r.message);
    }
    for (const auto& name : seed.value("accounts", qv::Json::array()))
      if (auto r = qv::ACCOUNTS().add(qv::text_of(name)); !r.ok)
        return fail("account: " + r.message);

    const qv::Json docs = seed.value("docs", qv::Json::object());
    for (const auto& item : docs.items()) {
      const std::string& id = item.key();
      const qv::Json& keys = item.value();
      auto acc = qv::ACCOUNTS().get(id);
      if (!acc) return fail("no account " + id);
      acc->db().tx([&](qv::Json& d) {
        for (const auto& [k, v] : keys.items()) {
          if (k == "settings" && v.is_object()) {
            for (const auto& [sk, sv] : v.items()) d["settings"][sk] = sv;
          } else {
            d[k] = v;
          }
        }
      });
    }
    return 0;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}
