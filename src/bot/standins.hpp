#pragma once
// Simple stand-ins for the chain's neighbours that are not built yet: the
// WhatsApp admin chat. Each keeps to what the chain relies on and no more; the
// real code replaces it in bot/parts.cpp.
#include <mutex>
#include <string>
#include <unordered_map>

#include "bot/neighbours.hpp"

namespace qv {

// Sessions of the admin chat, guarded by their own lock.
class StandInAdminChat : public AdminChat {
 public:
  static constexpr double SESSION = 1800;  // seconds a session lasts after its last message
  bool active(const std::string& jid) override;
  std::optional<std::string> open(Json& d, const std::string& jid) override;
  std::optional<std::string> handle(Json& d, const std::string& jid,
                                    const std::string& text) override;
  std::optional<AfterTask> take_after(const std::string& jid) override;
  void leave(const std::string& jid) override;

 private:
  struct Session {
    double since = 0.0;
    std::optional<AfterTask> after;
  };
  std::mutex mu_;
  std::unordered_map<std::string, Session> sessions_;
};

}  // namespace qv
