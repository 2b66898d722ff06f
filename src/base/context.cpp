/*
 * Keeps the account, tap flag and channel that the running thread works with, and picks an account
 * when none is bound. Lookups read the thread's binding first and otherwise ask the installed
 * resolver. The scope objects save the old value and put it back, so they must end in reverse
 * order on the thread that opened them.
 */
#include "base/context.hpp"

#include <exception>
#include <mutex>
#include <stdexcept>

#include "base/crash.hpp"

namespace qv {

namespace {
std::mutex g_mu;
std::function<AccountCore*()> g_selected;
std::function<int()> g_count;

thread_local AccountCore* t_account = nullptr;
thread_local bool t_tap = false;
thread_local std::string t_channel = "whatsapp";

AccountCore* selected_or_throw() {
  std::function<AccountCore*()> f;
  {
    // The resolver is copied under the lock and called after it is released, so it may call back
    // into these functions without deadlocking on g_mu.
    std::lock_guard lock(g_mu);
    f = g_selected;
  }
  AccountCore* acc = f ? f() : nullptr;
  if (!acc) throw std::runtime_error("no account is loaded");
  return acc;
}
}  // namespace

void set_selected_account_resolver(std::function<AccountCore*()> resolver) {
  std::lock_guard lock(g_mu);
  g_selected = std::move(resolver);
}

void set_account_count_resolver(std::function<int()> resolver) {
  std::lock_guard lock(g_mu);
  g_count = std::move(resolver);
}

int account_count() {
  std::function<int()> f;
  {
    std::lock_guard lock(g_mu);
    f = g_count;
  }
  return f ? f() : 0;
}

AccountCore& current_account() { return t_account ? *t_account : *selected_or_throw(); }
AccountCore* bound_account() { return t_account; }
Database& DB() { return current_account().db(); }

// A null `acc` unbinds the thread for the scope, and current_account() then asks the resolver.
using_account::using_account(AccountCore* acc) : prev_(t_account) { t_account = acc; }
using_account::~using_account() { t_account = prev_; }

bool cur_tap() { return t_tap; }
const std::string& cur_channel() { return t_channel; }
scoped_tap::scoped_tap(bool v) : prev_(t_tap) { t_tap = v; }
scoped_tap::~scoped_tap() { t_tap = prev_; }
scoped_channel::scoped_channel(std::string v) : prev_(t_channel) { t_channel = std::move(v); }
scoped_channel::~scoped_channel() { t_channel = std::move(prev_); }

void spawn(std::function<void()> fn, std::string label) {
  // Read in the caller's thread, because the new thread starts with its own empty t_account.
  AccountCore* acc = t_account;
  if (!acc) {
    try {
      acc = selected_or_throw();
    } catch (...) {
      // With no account the body still runs, unbound.
      acc = nullptr;
    }
  }
  std::thread([acc, fn = std::move(fn), label = std::move(label)] {
    t_account = acc;
    // An exception leaving a thread would end the process: log it and end
    // only this thread.
    try {
      fn();
    } catch (...) {
      log_thread_failure(std::current_exception(), label);
    }
  }).detach();
}

}  // namespace qv
