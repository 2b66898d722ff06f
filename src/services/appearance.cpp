#include "services/appearance.hpp"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "records/themes.hpp"
#include "rules/topic_examples.hpp"
#include "store/database.hpp"
#include "text/bot_msgs.hpp"
#include "text/languages.hpp"

namespace qv {
namespace {

void move_texts(Database& db, const std::string& code) {
  try {
    db.tx([&](Json& d) { (void)apply_lang_messages(d, code); });
  } catch (const std::exception& e) {
    add_log("app", std::string("Language messages not changed: ") + e.what(), "error");
  }
}

}  // namespace

void svc_set_language(const Json& code) {
  std::string lang = "en";
  if (code.is_string() && is_lang_code(code.get_ref<const std::string&>()))
    lang = code.get<std::string>();
  APP_CFG().set("ui_language", lang);
  set_current_lang(lang);
  clear_topic_examples();

  std::vector<std::shared_ptr<Account>> accounts;
  try {
    accounts = ACCOUNTS().all();
  } catch (const std::exception&) {
    accounts.clear();  // no registry: the current account alone
  }
  if (accounts.empty()) {
    try {
      move_texts(DB(), lang);
    } catch (const std::exception& e) {  // no current account either
      add_log("app", std::string("Language messages not changed: ") + e.what(), "error");
    }
    return;
  }
  for (const auto& acc : accounts) {
    using_account bind(acc.get());
    move_texts(acc->db(), lang);
  }
}

void svc_set_theme(const Json& key) {
  std::string theme(DEFAULT_THEME);
  if (key.is_string() && find_theme(key.get_ref<const std::string&>()))
    theme = key.get<std::string>();
  APP_CFG().set("ui_theme", theme);
}

}  // namespace qv
