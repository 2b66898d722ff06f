#pragma once
// Which account the running code works for. Work for one account binds it to the
// thread instead of passing it along; everything below asks current_account().
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace qv {

class Database;

// The part of an account that the lower layers see. The accounts module derives
// the full Account from it and adds the bot, engine and website objects.
class AccountCore {
 public:
  virtual ~AccountCore() = default;
  virtual const std::string& id() const = 0;
  virtual std::string name() const = 0;
  virtual Database& db() = 0;
  // The account's own folder: its document, media and sign-in files.
  virtual std::filesystem::path folder() const = 0;
};

// The account selected in the app settings (else the first account). Installed by
// the account manager; throws std::runtime_error when no account exists.
void set_selected_account_resolver(std::function<AccountCore*()> resolver);
// How many accounts are loaded (0 before the account manager exists).
void set_account_count_resolver(std::function<int()> resolver);
int account_count();

// The thread's binding, else the selected account. Throws when there is none.
AccountCore& current_account();
// Only the binding (nullptr when the thread is unbound).
AccountCore* bound_account();

// The current account's document store.
Database& DB();

// Binds an account for the life of this object; restores the previous binding.
class using_account {
 public:
  explicit using_account(AccountCore* acc);
  ~using_account();
  using_account(const using_account&) = delete;
  using_account& operator=(const using_account&) = delete;

 private:
  AccountCore* prev_;
};

// Per-thread flags of the bot engine.
bool cur_tap();
const std::string& cur_channel();  // "whatsapp" or "web"

// Sets a flag for a scope and restores it even when the scope throws.
class scoped_tap {
 public:
  explicit scoped_tap(bool v);
  ~scoped_tap();

 private:
  bool prev_;
};
class scoped_channel {
 public:
  explicit scoped_channel(std::string v);
  ~scoped_channel();

 private:
  std::string prev_;
};

// Starts a detached worker thread for the caller's account (binding, else the
// selected account at the moment of the call, else none); the binding lasts the
// thread's life, the tap and channel flags start at their defaults. Exceptions
// in `fn` are caught and logged with source "crash" (`label` names the body in
// the report); they end only this thread.
void spawn(std::function<void()> fn, std::string label = {});

}  // namespace qv
