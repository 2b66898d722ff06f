#pragma once
// A bot engine of one account for the menu, poll, answer and verification tests:
// a real document store in a temporary folder (its media folder beside it), the
// account bound to the test thread, a pinned clock, and the brain with the real
// menus and lookups in place of the chain's stand-ins.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "bot/answers/live_lookup.hpp"
#include "bot/chain/brain.hpp"
#include "bot/menu/menu_steps.hpp"
#include "rules/menus.hpp"
#include "store/database.hpp"
#include "support/test_support.hpp"

namespace menutest {

namespace fs = std::filesystem;
using qv::Json;

inline constexpr const char* kJid = "923001234567@s.whatsapp.net";

class BotAccount : public qv::AccountCore {
 public:
  explicit BotAccount(const fs::path& dir)
      : db_((fs::create_directories(dir / "acc"), dir / "acc" / "bot_data.json")) {}
  const std::string& id() const override { return id_; }
  std::string name() const override { return "acc"; }
  qv::Database& db() override { return db_; }
  fs::path folder() const override { return db_.path().parent_path(); }
  fs::path media() const { return db_.path().parent_path() / "media"; }

 private:
  std::string id_ = "acc";
  qv::Database db_;
};

// Log entries of one kind written since the object was made.
class LogWatch {
 public:
  LogWatch() : from_(qv::log_book().last_id()) {}
  std::vector<qv::LiveLogEntry> entries(std::string_view kind) const {
    return qv::log_book().entries_after(kind, from_);
  }
  std::vector<std::string> messages(std::string_view kind, std::string_view source) const {
    std::vector<std::string> out;
    for (const auto& e : entries(kind))
      if (e.source == source) out.push_back(e.message);
    return out;
  }

 private:
  std::int64_t from_;
};

// A rule record.
inline Json rule(const std::string& id, const std::string& parent, const std::string& question,
                 Json extra = Json::object()) {
  Json f{{"id", id},
         {"parent", parent},
         {"question", question},
         {"answer", question + " answer"},
         {"emoji", ""}};
  for (auto it = extra.begin(); it != extra.end(); ++it) f[it.key()] = it.value();
  return f;
}

class BotWorld : public ::testing::Test {
 protected:
  BotWorld() {
    d["settings"] = Json{{"welcome_msg", "Welcome\n\n"},
                         {"menu_footer_msg", "\nType menu"},
                         {"submenu_nav_msg", "_0 = back_"},
                         {"poll_title_msg", "Choose"},
                         {"menu_poll", false},
                         {"menu_with_logo", true},
                         {"otp_enabled", false},
                         {"orders_enabled", false},
                         {"my_orders_label", "My orders"},
                         {"input_prompt_msg", "Send {question}"},
                         {"sticky_hint_msg", "keep going"},
                         {"price_line_msg", "Price: {price}"}};
    d["faqs"] = Json::array();
    d["registered_users"] = Json::array();
    d["pending_verifications"] = Json::object();
  }
  ~BotWorld() override { qv::set_menu_services({}); }

  // A picture in the account's media folder.
  std::string picture(const std::string& name) {
    qvtest::write_file(account.media() / name, "img");
    return (account.media() / name).string();
  }
  qv::BotMenuSteps& menus() { return static_cast<qv::BotMenuSteps&>(*brain.parts().menus); }
  Json& set(const std::string& key, Json v) { return d["settings"][key] = std::move(v); }

  qvtest::TempDir tmp;
  BotAccount account{tmp.path()};
  qv::using_account bind{&account};
  qv::PinnedClock clock{qv::make_utc(2025, 3, 3, 10, 0, 0)};
  qv::BotBrain brain{account.db()};
  Json d = Json::object();
};

}  // namespace menutest
