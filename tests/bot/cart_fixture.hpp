#pragma once
// The cart and order steps on their own: a real account document, the clock
// pinned (Monday 2 March 2026, 15:00 in the business zone +05:00), and the
// tracker maps under a lock of the test's own, as the brain keeps them.
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "bot/cart/cart_store.hpp"
#include "bot/chain/reply.hpp"
#include "bot/chain/trackers.hpp"
#include "cart_texts.hpp"
#include "shop/shop_fixture.hpp"

namespace qvtest {

inline const std::string kCustomer = "923001112233@s.whatsapp.net";

// Rules as the rule services store them.
inline qv::Json rule(const std::string& id, const std::string& question, double price = 0,
                     const std::string& currency = "") {
  qv::Json f = {{"id", id},
                {"parent", ""},
                {"question", question},
                {"answer", "About " + question},
                {"orderable", true},
                {"qty_ask", false},
                {"qty_max", 20},
                {"price_on", price != 0},
                {"price", price},
                {"currency", currency}};
  return f;
}

class CartFixture {
 public:
  CartFixture() {
    acc().db().tx([](qv::Json& d) {
      d["registered_users"].push_back(
          qv::Json{{"jid", kCustomer}, {"name", "Sara"}, {"mobile_number", "923001112233"}});
      qv::Json& s = d["settings"];
      s["orders_enabled"] = true;
      const qv::Json texts = marked_texts();
      for (auto& [k, v] : texts.items()) s[k] = v;
    });
  }

  TestAccount& acc() { return shop.acc; }
  // The account document with changes applied (saved, so every path sees them).
  qv::Json doc() { return acc().db().snapshot(); }
  void change(const std::function<void(qv::Json&)>& fn) { acc().db().tx(fn); }
  void set(const std::string& key, const qv::Json& value) {
    change([&](qv::Json& d) { d["settings"][key] = value; });
  }
  void add_rule(const qv::Json& f) {
    change([&](qv::Json& d) { d["faqs"].push_back(f); });
  }

  // Tracker reads for the checks.
  template <class F>
  auto peek(F&& fn) {
    std::lock_guard g(mu);
    return fn(t);
  }
  std::optional<qv::OrderWait> wait(const std::string& jid = kCustomer) {
    return peek([&](qv::Trackers& tr) -> std::optional<qv::OrderWait> {
      auto it = tr.order_wait.find(jid);
      if (it == tr.order_wait.end()) return std::nullopt;
      return it->second;
    });
  }
  void put_wait(const std::string& stage, const qv::Json& faq = qv::Json::object(),
                double age_s = 0, const std::string& jid = kCustomer) {
    qv::OrderWait w;
    w.faq = faq;
    w.stage = stage;
    w.since = qv::epoch_seconds() - age_s;
    peek([&](qv::Trackers& tr) { tr.order_wait[jid] = w; });
  }
  // Puts pieces of a rule into the cart through the store.
  void fill_cart(const qv::Json& f, std::int64_t qty, const std::string& jid = kCustomer) {
    store.add(doc(), jid, f, "whatsapp", qty);
  }
  void later(std::chrono::milliseconds d) { shop.clock.advance(d); }

  ShopFixture shop;
  std::mutex mu;
  qv::Trackers t;
  qv::CartStore store{[this](const std::function<void(qv::Trackers&)>& fn) {
    std::lock_guard g(mu);
    fn(t);
  }};
};

// The texts of the actions, in order ("" for actions without one).
inline std::vector<std::string> texts(const qv::Actions& acts) {
  std::vector<std::string> out;
  for (const qv::Json& a : acts)
    out.push_back(a.contains("text") ? a["text"].get<std::string>() : std::string());
  return out;
}

inline std::vector<std::string> types(const qv::Actions& acts) {
  std::vector<std::string> out;
  for (const qv::Json& a : acts) out.push_back(a.value("type", std::string()));
  return out;
}

}  // namespace qvtest
