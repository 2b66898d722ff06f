#include "services/campaign_runner.hpp"

#include <algorithm>
#include <climits>
#include <random>
#include <unordered_set>

#include "base/clock.hpp"
#include "base/context.hpp"
#include "base/log.hpp"
#include "base/random.hpp"
#include "base/template_fill.hpp"
#include "base/values.hpp"
#include "base/whole_number.hpp"
#include "bot/chain/neighbours.hpp"
#include "engine/bridge.hpp"
#include "engine/engine_manager.hpp"
#include "records/identity.hpp"
#include "records/settings_lookup.hpp"
#include "services/campaigns.hpp"
#include "store/database.hpp"
#include "store/members.hpp"

namespace qv {

namespace {

// Where each queued recipient's message id was put.
ListPlaces& msg_places() {
  static ListPlaces places("msg_id");
  return places;
}

// Longest gap or pause the settings may ask for (a year), so sums cannot overflow.
constexpr std::int64_t kMaxGapSeconds = 365LL * 24 * 3600;

double now_seconds() { return static_cast<double>(now_ms()) / 1000.0; }

std::string status_of(const Json& r) { return text_of(member_or_null(r, "status")); }

bool in_flight(std::string_view s) { return s == "queued" || s == "sending"; }

std::string new_message_id() { return "bc-" + random_hex(6); }

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// The list message: "{name}" removed (a list has no one name), no blank left
// before a closing mark, runs of blanks made one, trimmed.
std::string clean_list_text(std::string text) {
  for (std::size_t at; (at = text.find("{name}")) != std::string::npos;) text.erase(at, 6);
  static const std::string_view marks[] = {"!", "?", ".", ",", "\xD8\x8C", "\xDB\x94"};
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (!is_space_or_tab(text[i])) {
      out += text[i++];
      continue;
    }
    std::size_t j = i;
    while (j < text.size() && is_space_or_tab(text[j])) ++j;
    bool before_mark = false;
    for (std::string_view m : marks)
      if (std::string_view(text).substr(j, m.size()) == m) before_mark = true;
    if (!before_mark) out += (j - i >= 2) ? std::string(" ") : text.substr(i, 1);
    i = j;
  }
  return trim(out);
}

std::int64_t bounded(std::int64_t v) { return std::clamp<std::int64_t>(v, 0, kMaxGapSeconds); }

struct Pacing {
  std::int64_t gap_min = 0, gap_max = 0, batch = 0, pause = 0;
};

// The gaps of personal messages from the settings; a gap is never under 3 seconds.
Pacing pacing_of(const Json& cd) {
  Pacing p;
  p.gap_min = std::max<std::int64_t>(3, bounded(stored_setting_int(cd, "bc_delay_min", 8)));
  p.gap_max = std::max(p.gap_min, bounded(stored_setting_int(cd, "bc_delay_max", 15)));
  p.batch = bounded(stored_setting_int(cd, "bc_batch_size", 0));
  p.pause = bounded(stored_setting_int(cd, "bc_batch_pause", 0));
  return p;
}

double default_uniform(double lo, double hi) {
  thread_local std::mt19937_64 gen([] {
    std::string seed = random_bytes(8);
    std::uint64_t s = 0;
    for (unsigned char c : seed) s = (s << 8) | c;
    return s;
  }());
  if (hi <= lo) return lo;
  return std::uniform_real_distribution<double>(lo, hi)(gen);
}

}  // namespace

CampaignRunner::CampaignRunner(Database& db, std::shared_ptr<EngineManager> engine)
    : db_(db), engine_(std::move(engine)), uniform_(default_uniform) {
  // Only the state: the full status copies fields a step never reads.
  engine_state_ = [e = engine_.get()]() -> std::string { return e ? e->state() : "stopped"; };
}

CampaignRunner::CampaignRunner(Database& db, EngineState engine_state)
    : db_(db), engine_state_(std::move(engine_state)), uniform_(default_uniform) {}

CampaignRunner::~CampaignRunner() {
  std::unique_lock lock(shared_->mu);
  shared_->stop = true;
  shared_->cv.notify_all();
  shared_->cv.wait(lock, [&] { return !shared_->thread_alive; });
}

bool CampaignRunner::started() const {
  std::lock_guard lock(shared_->mu);
  return shared_->thread_set;
}

void CampaignRunner::start() {
  auto sh = shared_;
  {
    std::lock_guard lock(sh->mu);
    if (sh->thread_set || sh->stop) return;
    sh->thread_set = true;
    sh->thread_alive = true;
  }
  spawn(
      [this, sh] {
        struct Done {
          std::shared_ptr<Shared> sh;
          ~Done() {
            std::lock_guard lock(sh->mu);
            sh->thread_alive = false;
            sh->cv.notify_all();
          }
        } done{sh};
        send_loop();
      },
      "campaign sender");
}

void CampaignRunner::stop() {
  std::lock_guard lock(shared_->mu);
  shared_->stop = true;
  shared_->cv.notify_all();
}

void CampaignRunner::send_loop() {
  for (;;) {
    {
      std::unique_lock lock(shared_->mu);
      if (shared_->cv.wait_for(lock, timings_.tick, [&] { return shared_->stop; })) return;
    }
    try {
      send_step();
    } catch (const std::exception& e) {
      log_error(e.what());
    } catch (...) {
      log_error("unknown error");
    }
  }
}

void CampaignRunner::log_error(const std::string& what) {
  const std::int64_t now = now_ms();
  // The same failure every second would flush the error log: once, then once a minute.
  if (what == last_error_ && now - last_error_at_ < timings_.error_repeat.count()) return;
  last_error_ = what;
  last_error_at_ = now;
  add_log("broadcast", "Bulk sender error: " + what, "error");
}

void CampaignRunner::say_waiting_starts() {
  std::vector<std::string> names;
  db_.read([&](const Json& d) {
    const Json& all = member_or_null(d, "campaigns");
    if (!all.is_array()) return;
    for (const Json& c : all) {
      if (campaign_shown_state(c, true) != "running") continue;
      const Json& rs = member_or_null(c, "recipients");
      if (rs.is_array() && std::any_of(rs.begin(), rs.end(), [](const Json& r) {
            return text_or_empty(member_or_null(r, "status")) == "pending";
          }))
        names.push_back(text_or_empty(member_or_null(c, "name")));
    }
  });
  for (const std::string& n : names)
    log_activity("WhatsApp linked: the waiting send '" + n + "' starts now");
}

void CampaignRunner::send_step() {
  if (engine_state_() != "connected") {
    linked_ = false;
    out_since_.clear();  // the wait for a lost result counts connected time only
    // A message queued before the engine went away goes out at its return: the
    // next one must keep its gap from then, as after a restart.
    if (resume_ == Resume::done) resume_ = Resume::unchecked;
    return;
  }
  if (!linked_) {
    linked_ = true;
    say_waiting_starts();
  }
  if (now_seconds() < next_at_) return;
  if (held_for_handover()) return;

  StepNotes notes;
  StepOutcome out = db_.tx([&](Json& d) { return step_in(d, now_seconds(), notes); });
  // Logged after the transaction: the document lock is not held while writing logs.
  for (const std::string& w : notes.warnings) add_log("broadcast", w, "warn");
  for (const std::string& a : notes.activity) log_activity(a);
  if (out.queued_personal) {
    ++sent_in_batch_;
    double gap = uniform_(static_cast<double>(out.gap_min), static_cast<double>(out.gap_max));
    if (out.batch != 0 && sent_in_batch_ >= out.batch) {
      sent_in_batch_ = 0;
      gap += static_cast<double>(out.pause);
    }
    next_at_ = now_seconds() + gap;
  } else if (out.queued_list) {
    next_at_ = now_seconds() + uniform_(BROADCAST_GAP.first, BROADCAST_GAP.second);
  }
}

bool CampaignRunner::held_for_handover() {
  if (resume_ == Resume::done) return false;
  struct Look {
    bool queued = false, list = false;
    Pacing pacing;
  };
  const Look look = db_.read([](const Json& d) {
    Look l;
    const Json& queue = member_or_null(d, "pending_outgoing_messages");
    if (queue.is_array())
      for (const Json& m : queue)
        if (text_of(member_or_null(m, "id")).rfind("bc-", 0) == 0) {
          l.queued = true;
          l.list = truthy(member_or_null(m, "broadcast"));
          break;
        }
    l.pacing = pacing_of(d);
    return l;
  });
  if (look.queued) {
    resume_ = Resume::waiting;
    resume_list_ = look.list;
    return true;
  }
  const bool was_waiting = resume_ == Resume::waiting;
  resume_ = Resume::done;
  if (!was_waiting) return false;
  // The engine took it since the last step: the next one keeps its gap from then,
  // not from the queueing before the restart.
  next_at_ = now_seconds() + (resume_list_ ? uniform_(BROADCAST_GAP.first, BROADCAST_GAP.second)
                                           : uniform_(static_cast<double>(look.pacing.gap_min),
                                                      static_cast<double>(look.pacing.gap_max)));
  return true;
}

bool CampaignRunner::expire_lost(Json& d, std::size_t at, double now_s,
                                 std::vector<std::string>& warnings) {
  const Json& cd = d;
  const Json& camp = cd["campaigns"][at];
  std::unordered_set<std::string> in_queue;
  const Json& queue = member_or_null(cd, "pending_outgoing_messages");
  if (queue.is_array()) {
    JsonQuietReads quiet;
    for (const Json& m : queue) in_queue.insert(text_of(member_or_null(m, "id")));
  }
  const double bound = static_cast<double>(timings_.result_bound.count()) / 1000.0;
  // Only the chosen campaign's messages in flight are watched: whatever else the
  // map held (answered meanwhile, or another campaign's) is dropped here.
  std::unordered_map<std::string, double> watched;
  struct Keep {
    std::unordered_map<std::string, double>& from;
    std::unordered_map<std::string, double>& to;
    ~Keep() { from.swap(to); }
  } keep{out_since_, watched};
  // True once the message has been out of the queue, unanswered, for the bound.
  auto lost = [&](const std::string& id) {
    if (id.empty() || in_queue.count(id)) return false;
    auto old = out_since_.find(id);
    const double since = old == out_since_.end() ? now_s : old->second;
    if (now_s - since >= bound) return true;
    watched.emplace(id, since);
    return false;
  };
  const Json& rs = member_or_null(camp, "recipients");
  if (!rs.is_array()) return false;
  const bool list = text_of(member_or_null(camp, "kind")) == "broadcast";
  const std::string name = text_of(member_or_null(camp, "name"));
  std::size_t n = 0;
  if (list) {
    const std::string id = text_of(member_or_null(camp, "msg_id"));
    if (!lost(id)) return false;
    for (std::size_t r = 0; r < rs.size(); ++r)
      if (in_flight(status_of(rs[r])) || status_of(rs[r]) == "pending") {
        d["campaigns"][at]["recipients"][r]["status"] = "unknown";
        ++n;
      }
  } else {
    for (std::size_t r = 0; r < rs.size(); ++r) {
      if (!in_flight(status_of(rs[r]))) continue;
      const std::string id = text_of(member_or_null(rs[r], "msg_id"));
      if (!lost(id)) continue;
      d["campaigns"][at]["recipients"][r]["status"] = "unknown";
      ++n;
    }
  }
  if (n == 0) return false;
  warnings.push_back("Campaign '" + name + "': no send result came for " + std::to_string(n) +
                     " message(s) the engine took; marked unknown");
  return true;
}

CampaignRunner::StepOutcome CampaignRunner::step_in(Json& d, double now_s, StepNotes& notes) {
  StepOutcome out;
  const Json& cd = d;
  const Json usage = sendall_usage(cd);
  const std::int64_t day_limit = usage["day_limit"].get<std::int64_t>();
  const bool cap = day_limit != 0 && usage["today"].get<std::int64_t>() >= day_limit;

  const Json& camps = member_or_null(cd, "campaigns");
  if (!camps.is_array()) return out;
  std::size_t at = camps.size();
  for (std::size_t i = camps.size(); i-- > 0;) {
    const Json& c = camps[i];
    if (!c.is_object()) continue;
    const std::string state = text_of(member_or_null(c, "state"));
    if (state != "running" && state != "limit") continue;
    if (text_of(member_or_null(c, "kind")) != "broadcast" && cap) {
      if (state != "limit") {
        d["campaigns"][i]["state"] = "limit";
        notes.warnings.push_back("'Send to all' paused until tomorrow: daily safety cap " +
                                 std::to_string(day_limit) + " reached");
      }
      continue;
    }
    if (state == "limit") d["campaigns"][i]["state"] = "running";
    at = i;
    break;
  }
  if (at == camps.size()) return out;

  const Json& camp = camps[at];
  const std::string cid = text_of(member_or_null(camp, "id"));
  const std::string name = text_of(member_or_null(camp, "name"));
  const Json& rs_c = member_or_null(camp, "recipients");
  const std::size_t n = rs_c.is_array() ? rs_c.size() : 0;
  auto finish = [&](const std::string& line) {
    Json& c = d["campaigns"][at];
    c["state"] = "done";
    c["finished"] = fmt_datetime();
    notes.activity.push_back(line);
  };
  // Searches read thousands of recipients and change none of them.
  auto any_status = [&](std::initializer_list<std::string_view> which) {
    JsonQuietReads quiet;
    for (std::size_t r = 0; r < n; ++r) {
      const Json& s = member_or_null(rs_c[r], "status");
      for (std::string_view w : which)
        if (text_is(s, w)) return true;
    }
    return false;
  };

  if (text_of(member_or_null(camp, "kind")) == "broadcast") {
    if (text_or_empty(member_or_null(camp, "msg_id")).empty()) {
      const std::string id = new_message_id();
      const std::string text = clean_list_text(text_of(member_or_null(camp, "message")));
      const std::string list_jid = text_of(member_or_null(camp, "list_jid"));
      Json& c = d["campaigns"][at];
      c["msg_id"] = id;
      Json& rs = c["recipients"];
      for (std::size_t r = 0; r < n; ++r)
        if (status_of(rs[r]) == "pending") rs[r]["status"] = "queued";
      Json& queue = d["pending_outgoing_messages"];
      if (!queue.is_array()) queue = Json::array();
      queue.push_back(Json{{"id", id},
                           {"jid", list_jid},
                           {"message", text},
                           {"broadcast", true},
                           {"created", now_ms()}});
      out.queued_list = true;
      return out;
    }
    expire_lost(d, at, now_s, notes.warnings);
    if (!any_status({"queued", "sending", "pending"}))
      finish("Broadcast '" + name + "' sent to list " + text_of(member_or_null(camp, "target")));
    return out;
  }

  // The first pending recipient; statuses never go back to pending, so the
  // search starts where the last one was found.
  std::size_t hint = 0;
  if (auto h = pending_hint_.find(cid); h != pending_hint_.end()) hint = std::min(h->second, n);
  std::size_t r = n;
  auto pending = [&](std::size_t i) {
    return text_is(member_or_null(rs_c[i], "status"), "pending");
  };
  {
    JsonQuietReads quiet;
    for (std::size_t i = hint; i < n && r == n; ++i)
      if (pending(i)) r = i;
    for (std::size_t i = 0; i < hint && r == n; ++i)
      if (pending(i)) r = i;
  }
  if (r == n) {
    pending_hint_.erase(cid);
    expire_lost(d, at, now_s, notes.warnings);
    if (!any_status({"queued", "sending"})) {
      finish("Send to all '" + name +
             "' finished: " + std::to_string(stored_int(member_or_null(camp, "sent"))) + " sent, " +
             std::to_string(stored_int(member_or_null(camp, "failed"))) + " failed");
    }
    return out;
  }
  pending_hint_[cid] = r;

  const std::string jid = text_of(member_or_null(rs_c[r], "jid"));
  bool blocked = false;
  const Json& bl = member_or_null(cd, "blocked_users");
  if (bl.is_array()) {
    JsonQuietReads quiet;
    for (const Json& b : bl)
      if (b.is_string() && b.get_ref<const std::string&>() == jid) {
        blocked = true;
        break;
      }
  }
  if (blocked) {
    d["campaigns"][at]["recipients"][r]["status"] = "skipped";
    return out;
  }

  static const Json kNoMember = Json::object();
  const Json* member = &kNoMember;
  const Json& users = member_or_null(cd, "registered_users");
  // The store's id index answers on its live document; a miss means no member.
  if (const std::ptrdiff_t pos = member_position(cd, jid, true); pos >= 0 && users.is_array())
    member = &users[static_cast<std::size_t>(pos)];
  std::string who = text_or_empty(member_or_null(*member, "name"));
  if (who.empty()) who = text_or_empty(member_or_null(*member, "mobile_number"));
  const std::string text =
      fill(text_of(member_or_null(camp, "message")), {FillArg("name", Json(who))});

  const std::string id = new_message_id();
  Json& rec = d["campaigns"][at]["recipients"][r];
  rec["status"] = "queued";
  rec["msg_id"] = id;
  msg_places().note(rs_c, id, {at, r});
  Json& queue = d["pending_outgoing_messages"];
  if (!queue.is_array()) queue = Json::array();
  queue.push_back(Json{{"id", id}, {"jid", jid}, {"message", text}, {"created", now_ms()}});

  out.queued_personal = true;
  const Pacing p = pacing_of(cd);
  out.gap_min = p.gap_min;
  out.gap_max = p.gap_max;
  out.batch = p.batch;
  out.pause = p.pause;
  return out;
}

bool CampaignRunner::on_result(Json& d, const Json& msg_id_v, bool ok, const std::string& wa_id,
                               const std::optional<std::string>& late_status) {
  const std::string msg_id = msg_id_v.is_null() ? std::string() : text_of(msg_id_v);
  if (msg_id.rfind("bc-", 0) != 0) return false;
  const Json& cd = d;
  const Json& camps = member_or_null(cd, "campaigns");
  if (!camps.is_array()) return true;
  // The recipient whose message this is, where it was queued (ids are made new for
  // every message: no record before it can carry this one).
  auto recipients_at = [&](std::size_t c) { return personal_recipients(camps, c); };
  if (auto at = msg_places().find(msg_id, recipients_at))
    return recipient_result(d, at->outer, at->pos, ok, wa_id, late_status);
  for (std::size_t c = 0; c < camps.size(); ++c) {
    const Json& camp = camps[c];
    if (!camp.is_object()) continue;
    const Json& rs = member_or_null(camp, "recipients");
    const std::size_t n = rs.is_array() ? rs.size() : 0;
    if (text_is(member_or_null(camp, "kind"), "broadcast") &&
        text_is(member_or_null(camp, "msg_id"), msg_id)) {
      if (camp.contains("wa_id")) return true;  // a repeated result counts once
      Json& cm = d["campaigns"][c];
      cm["wa_id"] = wa_id;
      const std::string now = fmt_datetime();
      for (std::size_t r = 0; r < n; ++r) {
        const std::string s = status_of(rs[r]);
        if (in_flight(s) || s == "pending") {
          Json& rec = cm["recipients"][r];
          rec["status"] = ok ? "sent" : "failed";
          rec["time"] = now;
        }
      }
      const auto count = static_cast<std::int64_t>(n);
      cm["sent"] = ok ? count : 0;
      cm["failed"] = ok ? 0 : count;
      cm["state"] = "done";
      if (ok) {
        bump_stat(d, "broadcast_sent");
        cm["finished"] = now;
      } else {
        add_log("broadcast", "Broadcast to " + text_of(member_or_null(camp, "target")) + " failed",
                "error");
      }
      return true;
    }
    std::size_t r = 0;
    {
      JsonQuietReads quiet;  // the search changes no recipient
      while (r < n && !text_is(member_or_null(rs[r], "msg_id"), msg_id)) ++r;
    }
    if (r < n) return recipient_result(d, c, r, ok, wa_id, late_status);
  }
  return true;
}

bool CampaignRunner::recipient_result(Json& d, std::size_t c, std::size_t r, bool ok,
                                      const std::string& wa_id,
                                      const std::optional<std::string>& late_status) {
  const Json& camp = std::as_const(d)["campaigns"][c];
  const Json& rs = member_or_null(camp, "recipients");
  const std::string s = status_of(rs[r]);
  // A repeated result changes nothing; a late one for an "unknown" still counts.
  if (s == "sent" || s == "failed" || s == "delivered" || s == "seen") return true;
  Json& cm = d["campaigns"][c];
  Json& rec = cm["recipients"][r];
  rec["status"] = ok ? "sent" : "failed";
  rec["wa_id"] = wa_id;
  campaign_wa_places().note(rs, wa_id, {c, r});
  rec["time"] = fmt_datetime();
  if (late_status && !late_status->empty()) upgrade_status(rec, *late_status);
  if (ok) {
    cm["sent"] = stored_int(member_or_null(camp, "sent")) + 1;
    bump_stat(d, text_of(member_or_null(camp, "kind")) == "broadcast" ? "broadcast_sent"
                                                                      : "sendall_sent");
  } else {
    cm["failed"] = stored_int(member_or_null(camp, "failed")) + 1;
  }
  return true;
}

// ---------------------------------------------------------------- wiring

void register_campaigns_part() {
  register_account_part(AccountPart::campaigns, [](Account& a) -> std::shared_ptr<AccountService> {
    return std::make_shared<CampaignRunner>(
        a.db(), std::static_pointer_cast<EngineManager>(a.part(AccountPart::engine)));
  });
  set_campaign_result_handler([](Json& d, const std::string& msg_id, bool ok,
                                 const std::string& wa_id, const std::optional<std::string>& late) {
    return CampaignRunner::on_result(d, Json(msg_id), ok, wa_id, late);
  });
  set_campaign_link_probe([] {
    // An account made without an engine part (a tool) has nothing to wait for.
    try {
      return ENGINE().state() == "connected";
    } catch (const std::exception&) {
      return true;
    }
  });
  set_send_all_starter([](const std::string& text) {
    return svc_create_campaign(Json(""), Json("all"), Json(text), Json("send_all"));
  });
}

}  // namespace qv
