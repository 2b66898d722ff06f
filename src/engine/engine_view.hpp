#pragma once
// An engine's state in the window's words and colour: the one mapping that the
// status chip, status bar, tray, account list and status cards all share.
#include <string>

#include "engine/engine_manager.hpp"

namespace qv {

struct EngineView {
  std::string tone;  // "ok", "wait", "bad" or "off"
  std::string short_text;
  std::string sub;
};

EngineView engine_view(const EngineStatus& st);

}  // namespace qv
