#include "bot/chain/brain.hpp"

#include <cmath>
#include <exception>

#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "bot/admin/wa_admins.hpp"
#include "bot/chain/chain.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "rules/menus.hpp"
#include "shop/complaints.hpp"
#include "shop/orders.hpp"
#include "shop/outgoing.hpp"
#include "store/database.hpp"
#include "store/members.hpp"

namespace qv {

namespace {

// Memory the chain would still read after a day is none: waits, menu levels and
// order questions older than this are dropped when the maps are swept.
constexpr double PRUNE_AFTER_S = 86400;
// How many repeat-filter reads between the starts of two sweeps of all
// customers' memory.
constexpr std::size_t PRUNE_EVERY = 512;
// Buckets of each tracker map a sweep looks at per read. A busy shop keeps the
// memory of tens of thousands of customers: swept all at once it held every
// other message for milliseconds; in slices a read costs about the same at any
// size, and a sweep still goes round a map far faster than reads add to it.
constexpr std::size_t SWEEP_BUCKETS = 16;

// Looks at the next SWEEP_BUCKETS buckets of `map` from `at` (which it moves on)
// and erases the entries `stale` says are done with; true once the sweep is past
// the map's last bucket. Erasing never rehashes, so the place stays good; a map
// that grew in between is swept on from there.
template <class Map, class Stale>
bool sweep_some(Map& map, std::size_t& at, Stale&& stale) {
  const std::size_t buckets = map.bucket_count();
  for (std::size_t k = 0; k < SWEEP_BUCKETS && at < buckets; ++k, ++at) {
    for (auto it = map.begin(at); it != map.end(at);) {
      auto next = std::next(it);
      if (stale(it->second)) map.erase(map.find(it->first));
      it = next;
    }
  }
  return at >= buckets;
}

// Groups, broadcast lists and channels never reach the chain.
bool ignored_chat(std::string_view jid) {
  return jid.empty() || jid.ends_with("@g.us") || jid.ends_with("@broadcast") ||
         jid.ends_with("@newsletter");
}

std::string short_text(const std::string& text, const std::string& audio) {
  std::string s = char_count(text) <= 60 ? text : cut_chars(text, 60) + "...";
  if (!audio.empty()) s = "🎤 " + (s.empty() ? std::string("(voice)") : s);
  return s;
}

}  // namespace

ChainTiming& chain_timing() {
  thread_local ChainTiming timing;
  return timing;
}

BotBrain::BotBrain(Database& db) : db_(db) { parts_ = default_bot_parts(*this); }

BotBrain::BotBrain(Database& db, BotParts parts) : db_(db), parts_(std::move(parts)) {}

std::shared_ptr<std::mutex> BotBrain::customer_lock(const std::string& jid) {
  std::lock_guard g(lock_);
  auto& slot = user_locks_[jid];
  if (!slot) slot = std::make_shared<std::mutex>();
  return slot;
}

void BotBrain::forget_user(const std::string& jid) {
  std::lock_guard g(lock_);
  t_.spam_tracker.erase(jid);
  t_.waiting_input.erase(jid);
  t_.complaint_wait.erase(jid);
  t_.pick_wait.erase(jid);
}

std::vector<CartItem> BotBrain::cart_items(const std::string& jid) {
  return parts_.cart->cart_items(jid);
}

std::int64_t BotBrain::cart_count(const std::string& jid) {
  std::int64_t n = 0;
  for (const CartItem& it : cart_items(jid)) n += it.qty;
  return n;
}

BotBrain::Sizes BotBrain::sizes() {
  std::lock_guard g(lock_);
  Sizes s;
  s.spam = t_.spam_tracker.size();
  for (const auto& [jid, track] : t_.spam_tracker) s.spam_texts += track.size();
  s.waiting = t_.waiting_input.size();
  s.complaint = t_.complaint_wait.size();
  s.menu = t_.menu_ctx.size();
  s.order = t_.order_wait.size();
  s.cart = t_.cart.size();
  s.locks = user_locks_.size();
  return s;
}

void BotBrain::prune_locked(double now_s, std::int64_t spam_horizon_ms) {
  ++reads_since_prune_;
  if (!sweeping_) {
    if (reads_since_prune_ < PRUNE_EVERY) return;
    reads_since_prune_ = 0;
    sweeping_ = true;
    sweep_at_ = {};
  }
  const auto now_ms = static_cast<std::int64_t>(std::llround(now_s * 1000.0));
  bool done = true;
  // A time older than the longest window any text can have changes no verdict.
  done &= sweep_some(t_.spam_tracker, sweep_at_.spam, [&](SpamTrack& track) {
    for (auto it = track.begin(); it != track.end();)
      it = now_ms - it->second >= spam_horizon_ms ? track.erase(it) : std::next(it);
    return track.empty();
  });
  done &= sweep_some(t_.waiting_input, sweep_at_.waiting,
                     [&](const WaitingInput& w) { return now_s - w.since > PRUNE_AFTER_S; });
  done &= sweep_some(t_.complaint_wait, sweep_at_.complaint,
                     [&](double since) { return now_s - since > PRUNE_AFTER_S; });
  done &= sweep_some(t_.pick_wait, sweep_at_.pick,
                     [&](const PickWait& p) { return now_s - p.since > PRUNE_AFTER_S; });
  done &= sweep_some(t_.menu_ctx, sweep_at_.menu,
                     [&](const MenuContext& m) { return now_s - m.since > PRUNE_AFTER_S; });
  done &= sweep_some(t_.order_wait, sweep_at_.order,
                     [&](const OrderWait& o) { return now_s - o.since > PRUNE_AFTER_S; });
  // Every cart read drops an expired cart anyway.
  done &= sweep_some(t_.cart, sweep_at_.cart,
                     [&](const CartRecord& c) { return now_s - c.since > CART_TIMEOUT; });
  // A lock that only the map holds is neither held nor awaited by anybody.
  done &= sweep_some(user_locks_, sweep_at_.locks,
                     [](const std::shared_ptr<std::mutex>& m) { return m.use_count() == 1; });
  sweeping_ = !done;
}

bool BotBrain::is_member(const Json& d, const std::string& jid) {
  return member_of(d, jid) != nullptr;
}

ReplyResult BotBrain::handle_incoming(const std::string& jid, const std::string& text,
                                      const std::string& push_name, const std::string& channel,
                                      const std::string& audio, double voice_secs) {
  if (ignored_chat(jid)) return ReplyResult{};
  const std::string clean = trim(sanitize_utf8(text));
  const std::string name = sanitize_utf8(push_name);
  if (!std::isfinite(voice_secs)) voice_secs = 0.0;

  ReplyResult result;
  std::optional<std::string> failure;
  bool save_failed = false;
  {
    std::shared_ptr<std::mutex> customer = customer_lock(jid);
    std::lock_guard hold(*customer);
    scoped_channel mark(channel == "web" ? "web" : "whatsapp");
    try {
      result = run_decision_chain(jid, clean, name, channel, audio, voice_secs);
      if (!result.actions.empty()) {
        ReplyResult in = std::move(result);
        result =
            db_.read([&](const Json& d) { return parts_.menus->with_nav(d, jid, std::move(in)); });
      }
    } catch (const SaveFailed& e) {
      failure = e.what();
      save_failed = true;
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown failure";
    }
  }
  if (failure) {
    // A failed save is logged (once per spell, with a count) by the store.
    if (!save_failed)
      add_log("bot", "Reply error (customer gets the 'not understood' message): " + *failure,
              "error");
    std::string sorry;
    try {
      sorry = db_.read([](const Json& d) { return setting_text(d, "not_found_msg"); });
    } catch (...) {
      sorry = text_of(lang_default_text("not_found_msg"));
    }
    result = ReplyResult{};
    result.actions.push_back(send_action(jid, sorry, 0));
  }

  const std::string who = std::string(channel == "web" ? "[website] " : "") +
                          (name.empty() ? jid.substr(0, jid.find('@')) : name);
  const std::string brief = short_text(clean, audio);

  if (result.after) {
    AfterTask task = std::move(*result.after);
    result.after.reset();
    if (task.action == "send_all") {
      SvcResult r{false, "Send to all is not available"};
      if (parts_.send_all) {
        try {
          r = parts_.send_all(task.text);
        } catch (const std::exception& e) {
          r = SvcResult{false, e.what()};
        }
      }
      log_activity("WhatsApp admin " + jid + ": send to all -> " + r.message);
      if (!r.ok) result.actions.push_back(send_action(jid, "❌ " + r.message, 0));
    }
  }

  flush_web_pending();

  if (result.note && *result.note == NOTE_ADMIN_PIN) {
    log_activity(*result.note + ": " + who);  // never the typed PIN
    result.note.reset();
  } else if (result.note && !result.note->empty()) {
    log_activity(*result.note + ": " + who + " \"" + brief + "\"");
    result.note.reset();
  } else if (!result.actions.empty()) {
    log_activity("Replied to " + who + ": \"" + brief + "\"");
  }
  return result;
}

ReplyResult BotBrain::handle_incoming_value(const Json& jid, const Json& text,
                                            const Json& push_name, const Json& channel,
                                            const Json& audio, const Json& voice_secs) {
  double secs = 0.0;
  if (voice_secs.is_number()) secs = voice_secs.get<double>();
  std::string ch = text_of(channel);
  return handle_incoming(text_of(jid), text_of(text), text_of(push_name),
                         ch.empty() ? std::string("whatsapp") : ch, text_of(audio), secs);
}

BotBrain& BRAIN() { return current_part<BotBrain>(AccountPart::brain); }

void register_bot_part() {
  register_account_part(AccountPart::brain, [](Account& acc) -> std::shared_ptr<AccountService> {
    return std::make_shared<BotBrain>(acc.db());
  });
  MenuServices s;
  s.complaints_enabled = [](const Json& d) { return complaints_enabled(d); };
  s.orders_on = [](const Json& d) { return orders_on(d); };
  s.cart_count = [](const std::string& jid) -> std::int64_t {
    try {
      return BRAIN().cart_count(jid);
    } catch (const std::exception&) {
      return 0;  // no account or no bot engine: no cart
    }
  };
  s.is_wa_admin = [](const Json& d, const std::string& jid) {
    return wa_admin_of(d, jid) != nullptr;
  };
  set_menu_services(std::move(s));
}

}  // namespace qv
