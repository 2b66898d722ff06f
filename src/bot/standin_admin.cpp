/*
 * Keeps the admin chat's sessions in a map by jid under one mutex, and echoes an admin's text back
 * under a panel heading. A session begins in open(), is renewed by each handled message, and ends
 * by age, by leave(), or when handle() finds that the sender is no longer an admin.
 */
#include "bot/standins.hpp"
#include "bot/wa_admins.hpp"
#include "core/clock.hpp"

namespace qv {

namespace {
double now_s() { return static_cast<double>(now_ms()) / 1000.0; }
}  // namespace

bool StandInAdminChat::active(const std::string& jid) {
  const double at = now_s();
  std::lock_guard g(mu_);
  auto it = sessions_.find(jid);
  // Strictly less: 1799 s after the last message is still active, 1800 s is not.
  return it != sessions_.end() && at - it->second.since < SESSION;
}

std::optional<std::string> StandInAdminChat::open(Json& d, const std::string& jid) {
  if (!wa_admin_of(static_cast<const Json&>(d), jid)) return std::nullopt;
  const double at = now_s();
  std::lock_guard g(mu_);
  sessions_[jid] = Session{at, std::nullopt};
  return std::string("⚙️ Admin panel");
}

std::optional<std::string> StandInAdminChat::handle(Json& d, const std::string& jid,
                                                    const std::string& text) {
  const bool admin = wa_admin_of(static_cast<const Json&>(d), jid) != nullptr;
  const double at = now_s();
  std::lock_guard g(mu_);
  auto it = sessions_.find(jid);
  if (!admin || it == sessions_.end()) {
    sessions_.erase(jid);
    return std::nullopt;
  }
  it->second.since = at;
  return "⚙️ Admin panel: " + text;
}

std::optional<AfterTask> StandInAdminChat::take_after(const std::string& jid) {
  std::lock_guard g(mu_);
  auto it = sessions_.find(jid);
  if (it == sessions_.end()) return std::nullopt;
  std::optional<AfterTask> after = std::move(it->second.after);
  // A moved-from optional still counts as full, so the reset makes a second call return nothing.
  it->second.after.reset();
  return after;
}

void StandInAdminChat::leave(const std::string& jid) {
  std::lock_guard g(mu_);
  sessions_.erase(jid);
}

}  // namespace qv
