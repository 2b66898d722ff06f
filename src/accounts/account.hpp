#pragma once
// One WhatsApp number: its folder, document store, engine token and the objects
// that work for it. Higher layers register how their per-account object is built
// (bot, engine manager, campaign runner, chat hub, website, tunnel) and reach it
// through their own proxy accessor (BRAIN(), ENGINE(), ...).
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/context.hpp"
#include "base/json.hpp"
#include "store/database.hpp"

namespace qv {

class Account;

// A per-account object. stop() ends whatever it runs (threads, processes, servers).
class AccountService {
 public:
  virtual ~AccountService() = default;
  virtual void start() {}
  virtual void stop() {}
  // A website's actual listening port; 0 for everything else or when not serving.
  virtual int listening_port() const { return 0; }
};

enum class AccountPart { brain, engine, campaigns, hub, website, tunnel };
inline constexpr size_t ACCOUNT_PART_COUNT = 6;

using AccountPartFactory = std::function<std::shared_ptr<AccountService>(Account&)>;
// Installed once at start by the layer that owns the part; a part without a
// factory stays empty.
void register_account_part(AccountPart part, AccountPartFactory factory);

class Account : public AccountCore {
 public:
  // Builds from one AccountInfo record ({"id", "name", ...}). Throws when the
  // record has no id or the folders or store cannot be made.
  explicit Account(const Json& info);

  const std::string& id() const override { return id_; }
  std::string name() const override;
  void set_name(std::string name);
  Database& db() override { return *db_; }
  std::filesystem::path folder() const override { return dir; }
  const std::string& token() const { return token_; }

  std::filesystem::path dir, auth_dir, media_dir, qr_file;

  // Builds the chat hub, website and tunnel.
  void attach_web();

  // The part, or nullptr when it is not built (no factory, or web not attached).
  std::shared_ptr<AccountService> part(AccountPart p) const;

 private:
  void build_part(AccountPart p);

  std::string id_;
  mutable std::mutex name_mu_;
  std::string name_;
  std::string token_;
  std::unique_ptr<Database> db_;
  std::array<std::shared_ptr<AccountService>, ACCOUNT_PART_COUNT> parts_;
};

// Stops the account's campaigns, tunnel, website and engine, in this order, with
// the account bound; a failing stop is passed over and the next still runs.
void stop_account_services(Account& acc);

// The current account as a full Account (binding, else the selected one);
// throws when it is a store-only account (a tool's or a test's).
Account& current_full_account();

// The part of the current account, cast to its type; throws when it is missing.
template <class T>
T& current_part(AccountPart p) {
  auto s = current_full_account().part(p);
  if (!s) throw std::runtime_error("this account has no such service yet");
  return static_cast<T&>(*s);
}

// 32 random bytes as URL-safe Base64 without padding (43 characters).
std::string new_engine_token();

}  // namespace qv
