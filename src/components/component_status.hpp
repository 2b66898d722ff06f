#pragma once
// The status text and tone of a component row, shared by the window's
// Connection page and the admin panel so both tell the same thing.
#include <optional>
#include <string>
#include <string_view>

#include "components/components.hpp"

namespace qv {

// A text and the tone it is painted in ("" for plain text).
struct Toned {
  std::string text;
  std::string tone;
  bool operator==(const Toned&) const = default;
};

// What the presence checks found; Node.js from the background version read.
struct ComponentFacts {
  std::optional<std::string> node_version;
  int node_major = 0;
  bool engine_deps = false;
  bool qr_encoder = false;
  bool cloudflared = false;
  bool voice = false;
  std::string voice_model;
  bool mysql_driver = false;
  bool node_ok() const;  // a Node.js the engine's library runs on
};

// Presence text and tone of one component.
Toned component_presence(std::string_view key, const ComponentFacts& f);

// The row's status beside its job: a running job's text, else the presence.
// A failed last job tones a missing component bad; one that works is not marked.
// `resolved`: the last job failed with the component missing, and it works now (see
// failure_resolved); the failure then no longer counts.
Toned component_status(std::string_view key, const ComponentFacts& f, const ComponentJob& job,
                       bool resolved = false);

// The note under a row once its job ended: a failure with its cause (`failure`,
// when the installer gave one), nothing once the component works; empty while a
// job runs or before any.
std::string component_note(const ComponentJob& job, const std::string& failure, bool resolved);
// Whether a failed last job no longer counts: the component was missing at its end
// (`present_at_end`) and works now (`installed`). A failed reinstall of a working
// component still counts.
bool failure_resolved(const ComponentJob& job, bool installed, bool present_at_end);

}  // namespace qv
