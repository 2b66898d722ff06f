#pragma once
// The set-up of the targets that drive an account's website: the parts a website
// account runs with, the first account, and the website's routes with the
// customer chat's registered.
#include "bot/chain/brain.hpp"
#include "engine/engine_manager.hpp"
#include "fuzz_account.hpp"
#include "records/settings_lookup.hpp"
#include "text/strings.hpp"
#include "web/chat/chat_hub.hpp"
#include "web/chat/web_chat.hpp"
#include "web/front/web_handler.hpp"
#include "web/sites/website.hpp"

namespace qvfuzz {

inline std::shared_ptr<qv::Account> open_site_account() {
  qv::init_texts();
  qv::register_engine_part();
  qv::register_hub_part();
  qv::register_bot_part();
  qv::register_website_part();
  auto acc = open_first_account();
  // App-wide keys (the window's theme) come from the app settings, as in the program.
  qv::set_app_setting_reader(
      [](std::string_view key) { return qv::APP_CFG().get(std::string(key)); });
  qv::web_reset_registrations();
  qv::web_chat_register();
  return acc;
}

}  // namespace qvfuzz
