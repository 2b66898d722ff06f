#pragma once
// The optional components a server needs (Node.js, the engine packages, the
// tunnel client, the QR encoder): whether each is installed, and install jobs
// that run one at a time. Downloads from the internet are not part of this
// build: only the engine packages can be installed (through npm).
#include <atomic>
#include <mutex>
#include <string>

#include "core/json.hpp"

namespace qv {

class ComponentManager {
 public:
  bool installed(const std::string& key) const;
  // {"status": "success"} when the job started (busy already), else
  // {"status": "error", "message": ...}.
  Json install(const std::string& key);
  bool any_busy() const { return busy_.load(); }

 private:
  mutable std::mutex mu_;
  std::atomic<bool> busy_{false};
};

ComponentManager& COMPONENTS();

// Lets the engine manager start and watch the engine package install.
void install_component_hooks();

// Server mode: installs what is missing (node, engine, cloudflared, qrcode in this
// order, one after another), then starts the engines set to start by themselves.
// `poll_seconds` and `max_polls` pace the wait for each job.
void server_auto_install(double poll_seconds = 1.0, int max_polls = 1800);

}  // namespace qv
