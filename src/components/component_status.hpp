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
  bool node_ok() const;  // Node.js 20 or newer
};

// Presence text and tone of one component.
Toned component_presence(std::string_view key, const ComponentFacts& f);

// The row's status beside its job: a running job's text, else the presence.
// A failed last job never leaves a success tone beside its failure note.
Toned component_status(std::string_view key, const ComponentFacts& f, const ComponentJob& job);

}  // namespace qv
