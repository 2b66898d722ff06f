#include "server/load_time.hpp"

#include "accounts/account_manager.hpp"
#include "accounts/app_config.hpp"
#include "accounts/password_vault.hpp"
#include "base/clock.hpp"
#include "base/paths.hpp"
#include "base/plugins.hpp"
#include "base/values.hpp"
#include "bot/answers/gemini_client.hpp"
#include "bot/chain/brain.hpp"
#include "bot/voice/voice.hpp"
#include "components/components.hpp"
#include "components/installers.hpp"
#include "components/resources.hpp"
#include "components/voice_install.hpp"
#include "engine/engine_manager.hpp"
#include "engine/voice_hook.hpp"
#include "records/settings_lookup.hpp"
#include "records/settings_table.hpp"
#include "rules/http_rules.hpp"
#include "rules/mysql_service.hpp"
#include "rules/topics.hpp"
#include "server/server_state.hpp"
#include "server/setup.hpp"
#include "services/autostart.hpp"
#include "services/campaign_runner.hpp"
#include "services/settings_save.hpp"
#include "text/bot_msgs.hpp"
#include "text/emoji.hpp"
#include "text/languages.hpp"
#include "text/strings.hpp"
#include "web/admin/admin_api.hpp"
#include "web/chat/chat_hub.hpp"
#include "web/chat/web_chat.hpp"
#include "web/front/rate_limiter.hpp"
#include "web/front/tunnel.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/site_names.hpp"
#include "web/sites/website.hpp"

namespace qv {

void build_load_time_objects(bool sole_instance) {
  HTTP_RULES();  // sets up the HTTP client library before any thread starts
  MYSQL();       // and the MySQL client library
  use_plugin_mysql_driver();
  GEMINI();
  OFFLINE_AI();
  VOICE();
  init_texts();
  EMOJI_DATA();  // the icon table, parsed once before any window opens
  init_topics();
  init_app_cfg(paths().APP_CFG_FILE);
  set_app_setting_reader([](std::string_view key) { return APP_CFG().get(std::string(key)); });
  set_business_zone_resolver([] { return text_of(APP_CFG().get("time_zone")); });
  set_lang_default_reader([](std::string_view key) -> Json {
    auto t = lang_default(key);
    return t ? Json(*t) : Json();
  });
  set_clock_text_resolver([](std::string_view key, const auto& values) {
    std::vector<TrArg> args;
    for (const auto& [k, v] : values) args.emplace_back(k, v);
    return tr(key, args);
  });
  set_new_document_texts([](Json& d) { apply_lang_messages(d, current_lang()); });
  register_bot_part();
  register_engine_part();
  install_voice_hooks();
  register_hub_part();
  register_website_part();
  register_tunnel_part();
  web_chat_register();
  admin_register();
  register_setup_routes();
  web_register_server_mode({
      [] { return SERVER().on.load(); },
      [] { return SERVER().stop_token; },
      [] {
        SERVER().stop_event.set();
        return true;
      },
      [] { return !setup_needed(); },
  });
  register_campaigns_part();
  // A changed start-with-the-computer choice is applied at once (the hook runs
  // off the caller's thread).
  set_os_autostart_hook([](bool on) { (void)os_autostart_apply(on); });
  install_component_hooks();
  register_voice_component();
  init_accounts();
  std::string lang = text_of(APP_CFG().get("ui_language"));
  if (is_lang_code(lang)) set_current_lang(lang);
  init_vault(sole_instance);  // a second copy reads the staff store but never writes it
  set_has_users_resolver([] { return VAULT().has_users(); });
  RESOURCES();  // reads the machine's memory once; sampling starts with the mode
  RATE();
  if (sole_instance) ACCOUNTS().load();
  if (sole_instance) site_names_at_start();
}

}  // namespace qv
