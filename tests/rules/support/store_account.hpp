#pragma once
// An account with a real document store in a temporary folder, bound to the
// test's thread, with the interface in English.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/context.hpp"
#include "base/log.hpp"
#include "store/database.hpp"
#include "support/accounts.hpp"
#include "support/test_support.hpp"
#include "text/languages.hpp"

namespace qvtest {

// A bound store account per test, and the activity lines written during it.
class StoreTest {
 protected:
  TempDir tmp;
  std::unique_ptr<StoreAccount> acc;
  std::unique_ptr<qv::using_account> bind;
  std::int64_t log_mark = 0;

  void open_store() {
    qv::set_current_lang("en");
    acc = std::make_unique<StoreAccount>(tmp / "acc");
    bind = std::make_unique<qv::using_account>(acc.get());
    mark_log();
  }
  void close_store() {
    bind.reset();
    acc.reset();
    qv::set_current_lang("en");
  }
  void mark_log() { log_mark = qv::log_book().last_id(); }
  std::vector<std::string> activity() {
    std::vector<std::string> out;
    for (const auto& e : qv::log_book().entries_after("activity", log_mark))
      out.push_back(e.message);
    return out;
  }
  qv::Json doc() { return qv::DB().snapshot(); }
  qv::Json faqs() { return doc()["faqs"]; }
  void set_faqs(const qv::Json& list) {
    qv::DB().tx([&](qv::Json& d) { d["faqs"] = list; });
  }
};

}  // namespace qvtest
