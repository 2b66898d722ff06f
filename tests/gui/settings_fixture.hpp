#pragma once
// The Settings page of the real window over a real account: the page, and the
// account's stored settings to seed and read back.
#include <string>

#include "base/values.hpp"
#include "gui/tabs/settings_tab.hpp"
#include "gui/tabs_fixture.hpp"
#include "support/port_holder.hpp"

namespace qvtest {

class SettingsFixture : public TabsFixture {
 protected:
  // A loopback port that was free a moment ago.
  static int free_port() { return PortHolder().port; }
  qv::SettingsTab* page() { return dynamic_cast<qv::SettingsTab*>(window_parts(win()).pages[5]); }
  void store(const qv::Json& values) {
    acc().db().tx([&](qv::Json& d) {
      for (const auto& [k, v] : values.items()) d["settings"][k] = v;
    });
  }
  qv::Json stored(const std::string& key) {
    qv::Json out;
    acc().db().read([&](const qv::Json& d) {
      out = qv::member_or_null(qv::member_or_null(d, "settings"), key);
    });
    return out;
  }
};

}  // namespace qvtest
