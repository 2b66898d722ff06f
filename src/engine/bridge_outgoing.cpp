// The engine's poll of the outgoing queue, contact-save results, send results and
// delivery receipts.
//
// Lock order: a document transaction may take the receipt buffer's lock inside it;
// nothing takes a document lock while holding the buffer's lock, and the engine
// manager's lock is never held together with either.
#include <atomic>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/unicode.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "engine/bridge.hpp"
#include "engine/bridge_internal.hpp"
#include "engine/engine_manager.hpp"
#include "records/settings_lookup.hpp"
#include "shop/outgoing.hpp"
#include "store/database.hpp"

namespace qv {

using bridge_detail::field;

namespace {

std::size_t list_size(const Json& d, std::string_view key) {
  const Json& v = field(d, key);
  return v.is_array() ? v.size() : 0;
}

// Takes up to `n` entries from the front of the list d[key].
Json take_front(Json& d, std::string_view key, std::size_t n) {
  Json taken = Json::array();
  auto it = d.find(key);
  if (it == d.end() || !it->is_array() || it->empty()) return taken;
  auto& list = it->get_ref<Json::array_t&>();
  const auto count = static_cast<std::ptrdiff_t>(std::min(n, list.size()));
  for (auto e = list.begin(); e != list.begin() + count; ++e) taken.push_back(std::move(*e));
  list.erase(list.begin(), list.begin() + count);
  return taken;
}

}  // namespace

// ---------------------------------------------------------------- the poll

Json pop_outgoing(bool connected) {
  EngineManager& engine = ENGINE();
  std::optional<std::string> command = engine.pop_command();
  const bool has_command = command && !command->empty();

  Json messages = Json::array();
  Json contacts = Json::array();
  Json requests = Json::array();
  if (connected && !has_command) {
    Database& db = DB();
    // A poll with nothing to take leaves the document (and the file) alone.
    const bool work = db.read([](const Json& d) {
      return list_size(d, "pending_outgoing_messages") > 0 ||
             (list_size(d, "pending_contact_saves") > 0 && truthy(setting(d, "sync_contacts")));
    });
    if (work) {
      db.tx([&](Json& d) {
        messages = take_front(d, "pending_outgoing_messages", POLL_MAX_MESSAGES);
        std::unordered_set<std::string> ids;
        for (const Json& m : messages) ids.insert(text_of(field(m, "id")));
        if (!ids.empty()) {
          auto hist = d.find("outgoing_history");
          if (hist != d.end() && hist->is_array())
            for (Json& e : *hist)
              if (e.is_object() && ids.count(text_of(field(e, "id")))) e["status"] = "sending";
        }
        if (truthy(setting(d, "sync_contacts")))
          contacts = take_front(d, "pending_contact_saves", POLL_MAX_CONTACTS);
      });
    }
    requests = engine.pop_requests();
  }

  Json batch = Json::object();
  batch["command"] = has_command ? Json(*command) : Json();
  batch["messages"] = std::move(messages);
  batch["contacts"] = std::move(contacts);
  batch["requests"] = std::move(requests);
  return batch;
}

// ---------------------------------------------------------------- contact results

namespace {
std::atomic<bool> g_contacts_warned{false};
// Set while malformed results keep coming: a burst of them is one warning.
std::atomic<bool> g_malformed_spell{false};
}  // namespace

void reset_contact_warning() {
  g_contacts_warned = false;
  g_malformed_spell = false;
}

void contact_result(const Json& data) {
  // A result says either ok or why not; anything else is not the engine's own
  // report and tells the owner nothing about a contact.
  const Json& ok = field(data, "ok");
  const Json& why = field(data, "error");
  const bool formed = truthy(ok) || (why.is_string() && !why.get_ref<const std::string&>().empty());
  if (!formed) {
    if (!g_malformed_spell.exchange(true))
      add_log("contacts", "The engine sent a contact result that could not be read", "warn");
    return;
  }
  g_malformed_spell = false;
  const std::string name = text_or_empty(field(data, "name"));
  const std::string phone = text_or_empty(field(data, "phone"));
  const std::string error = text_or_empty(field(data, "error"));
  if (truthy(field(data, "ok"))) {
    log_activity("Saved to WhatsApp contacts: " + name + " (+" + phone + ")");
  } else if (error == "not_supported") {
    // Once per run over all accounts: every later result would say the same.
    if (!g_contacts_warned.exchange(true))
      add_log("contacts",
              "This WhatsApp engine version cannot save phone contacts. Names are kept in the "
              "software.",
              "warn");
  } else {
    add_log("contacts", "Could not save contact " + name + " (+" + phone + "): " + error, "error");
  }
}

// ---------------------------------------------------------------- receipt buffer

namespace {

// Oldest first; a raised status keeps its id's place.
class ReceiptBuffer {
 public:
  std::optional<std::string> take(const std::string& wa_id) {
    std::lock_guard lock(mu_);
    auto it = index_.find(wa_id);
    if (it == index_.end()) return std::nullopt;
    std::string status = std::move(it->second->second);
    order_.erase(it->second);
    index_.erase(it);
    return status;
  }
  void put(const std::string& wa_id, const std::string& status) {
    std::lock_guard lock(mu_);
    auto it = index_.find(wa_id);
    if (it != index_.end()) {
      if (status_rank(status) > status_rank(it->second->second)) it->second->second = status;
      return;
    }
    order_.emplace_back(wa_id, status);
    index_.emplace(wa_id, std::prev(order_.end()));
    while (order_.size() > RECEIPT_BUFFER_CAP) {
      index_.erase(order_.front().first);
      order_.pop_front();
    }
  }
  std::size_t size() const {
    std::lock_guard lock(mu_);
    return order_.size();
  }
  void clear() {
    std::lock_guard lock(mu_);
    order_.clear();
    index_.clear();
  }

 private:
  using Order = std::list<std::pair<std::string, std::string>>;
  mutable std::mutex mu_;  // plain, held for one operation at a time
  Order order_;
  std::unordered_map<std::string, Order::iterator> index_;
};

ReceiptBuffer& receipts() {
  static auto* b = new ReceiptBuffer();  // never destroyed: request threads may outlive exit
  return *b;
}

}  // namespace

std::optional<std::string> take_buffered_receipt(const std::string& wa_id) {
  return receipts().take(wa_id);
}
void buffer_receipt(const std::string& wa_id, const std::string& status) {
  receipts().put(wa_id, status);
}
std::size_t receipt_buffer_size() { return receipts().size(); }
void clear_receipt_buffer() { receipts().clear(); }

// ---------------------------------------------------------------- statuses

bool upgrade_status(Json& entry, std::string_view status) {
  if (status_rank(status) <= status_rank(text_of(field(entry, "status")))) return false;
  entry["status"] = std::string(status);
  entry["status_time"] = fmt_datetime();
  return true;
}

std::optional<std::string> receipt_status(const Json& code) {
  std::int64_t n = 0;
  if (truthy(code)) {
    auto v = whole_number(code);
    if (!v) throw std::invalid_argument("receipt status is not a whole number: " + text_of(code));
    n = *v;
  }
  switch (n) {
    case 2:
      return "sent";
    case 3:
      return "delivered";
    case 4:
    case 5:
      return "seen";
    default:
      return std::nullopt;
  }
}

// ---------------------------------------------------------------- send results

void outgoing_result(const Json& data) {
  const std::string id = text_or_empty(field(data, "id"));
  const bool ok = truthy(field(data, "ok"));
  const std::string wa_id = text_or_empty(field(data, "wa_id"));
  const std::string error = cut_chars(text_or_empty(field(data, "error")), SEND_ERROR_CHARS);
  const CampaignResultHandler campaign = bridge_detail::campaign_result();

  std::string activity, failure;
  std::optional<std::string> late;
  try {
    DB().tx([&](Json& d) {
      // Under the document lock, so a receipt for this message is either already
      // buffered or will find the stored wa_id.
      if (!wa_id.empty()) late = take_buffered_receipt(wa_id);
      const bool is_campaign =
          campaign ? campaign(d, id, ok, wa_id, late) : std::string_view(id).starts_with("bc-");
      if (is_campaign) {
        if (!ok) add_log("broadcast", "Bulk message failed: " + error, "error");
        return;
      }
      const Json& hist_c = field(d, "outgoing_history");
      if (!hist_c.is_array()) return;
      std::size_t at = 0;
      {
        JsonQuietReads quiet;  // the search changes no entry
        for (; at < hist_c.size(); ++at)
          if (hist_c[at].is_object() && text_of(field(hist_c[at], "id")) == id) break;
      }
      if (at == hist_c.size()) return;
      Json& entry = d["outgoing_history"][at];
      entry["status"] = ok ? "sent" : "failed";
      entry["wa_id"] = wa_id;
      entry["error"] = error;
      if (late) upgrade_status(entry, *late);
      const std::string to = text_of(field(entry, "to"));
      if (ok)
        activity = "Message sent from software to " + to;
      else
        failure = "Message to " + to + " failed: " + error;
    });
  } catch (...) {
    // Nothing was stored: the early receipt waits for the next result again.
    if (late) buffer_receipt(wa_id, *late);
    throw;
  }
  if (!activity.empty()) log_activity(activity);
  if (!failure.empty()) add_log("engine", failure, "error");
}

// ---------------------------------------------------------------- receipts

namespace {

// ASCII digits of the text before the first "@" (and, for participants, before ":").
std::string id_digits(std::string_view id, bool cut_device) {
  id = id.substr(0, id.find('@'));
  if (cut_device) id = id.substr(0, id.find(':'));
  std::string out;
  for (char c : id)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// Raises the entry when the status is higher. The document is reached for writing
// (get) only then, so a receipt that changes nothing leaves the file alone.
template <class GetEntry>
void raise_entry(const Json& current, const std::string& status, GetEntry get) {
  if (status_rank(status) <= status_rank(text_of(field(current, "status")))) return;
  upgrade_status(get(), status);
}

// Applies the receipt inside the transaction; false when nothing carries wa_id.
bool apply_receipt_in(Json& d, const std::string& wa_id, const std::string& status,
                      const Json& participant) {
  const Json& cd = d;
  // The search passes thousands of entries and changes none: only the entry
  // found is reached for writing (the quiet ends before it).
  std::optional<JsonQuietReads> quiet(std::in_place);
  const Json& hist = field(cd, "outgoing_history");
  if (hist.is_array()) {
    for (std::size_t i = 0; i < hist.size(); ++i) {
      if (!hist[i].is_object() || !text_is(field(hist[i], "wa_id"), wa_id)) continue;
      quiet.reset();
      raise_entry(hist[i], status, [&]() -> Json& { return d["outgoing_history"][i]; });
      return true;
    }
  }
  const std::string part = id_digits(text_or_empty(participant), true);
  const Json& camps = field(cd, "campaigns");
  if (!camps.is_array()) return false;
  // A recipient whose send result noted its place; ids are made new for every
  // message, so no other record can carry it before that one.
  auto recipients_at = [&](std::size_t c) { return personal_recipients(camps, c); };
  auto raise_at = [&](const ListPlaces::Place& at) {
    quiet.reset();
    raise_entry((*recipients_at(at.outer))[at.pos], status,
                [&]() -> Json& { return d["campaigns"][at.outer]["recipients"][at.pos]; });
    return true;
  };
  if (auto at = campaign_wa_places().find(wa_id, recipients_at)) return raise_at(*at);
  for (std::size_t c = 0; c < camps.size(); ++c) {
    const Json& camp = camps[c];
    if (!camp.is_object()) continue;
    const Json& recips = field(camp, "recipients");
    const std::size_t n = recips.is_array() ? recips.size() : 0;
    if (text_is(field(camp, "kind"), "broadcast") && text_is(field(camp, "wa_id"), wa_id)) {
      // One message to a whole list: the participant says whose phone answered.
      if (!part.empty()) {
        for (std::size_t r = 0; r < n; ++r) {
          const Json& rec = recips[r];
          if (!rec.is_object()) continue;
          if (text_of(field(rec, "digits")) == part ||
              id_digits(text_of(field(rec, "jid")), false) == part) {
            quiet.reset();
            raise_entry(rec, status, [&]() -> Json& { return d["campaigns"][c]["recipients"][r]; });
            break;
          }
        }
      }
      return true;
    }
    // A list not looked at whole before (after a start, most receipts are for
    // messages sent before it) has every place noted in the one pass, so the
    // receipts that follow go straight to theirs.
    if (recipients_at(c) && campaign_wa_places().note_all(recips, c)) {
      auto at = campaign_wa_places().find(wa_id, recipients_at);
      if (!at || at->outer != c) continue;  // not in this list
      return raise_at(*at);
    }
    for (std::size_t r = 0; r < n; ++r) {
      const Json& rec = recips[r];
      if (!rec.is_object() || !text_is(field(rec, "wa_id"), wa_id)) continue;
      quiet.reset();
      raise_entry(rec, status, [&]() -> Json& { return d["campaigns"][c]["recipients"][r]; });
      return true;
    }
  }
  return false;
}

}  // namespace

ListPlaces& campaign_wa_places() {
  static ListPlaces places("wa_id");
  return places;
}

const Json* personal_recipients(const Json& campaigns, std::size_t c) {
  if (!campaigns.is_array() || c >= campaigns.size()) return nullptr;
  const Json& camp = campaigns[c];
  if (!camp.is_object() || text_is(field(camp, "kind"), "broadcast")) return nullptr;
  return &field(camp, "recipients");
}

void apply_receipt(const Json& data) {
  const std::string wa_id = text_or_empty(field(data, "wa_id"));
  const std::optional<std::string> status = receipt_status(field(data, "status"));
  if (wa_id.empty() || !status) return;
  DB().tx([&](Json& d) {
    // Buffered before the document lock is let go: a send result waiting for the
    // lock then finds it.
    if (!apply_receipt_in(d, wa_id, *status, field(data, "participant")))
      buffer_receipt(wa_id, *status);
  });
}

}  // namespace qv
