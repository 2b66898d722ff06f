#pragma once
// The Settings page of the real window over a real account: the page, and the
// account's stored settings to seed and read back.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "core/values.hpp"
#include "gui/tabs/settings_tab.hpp"
#include "gui/tabs_fixture.hpp"

namespace qvtest {

class SettingsFixture : public TabsFixture {
 protected:
  // A loopback port that was free a moment ago.
  static int free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
    ::close(fd);
    return port;
  }
  qv::SettingsTab* page() { return dynamic_cast<qv::SettingsTab*>(win()->pages[5]); }
  void store(const qv::Json& values) {
    acc().db().tx([&](qv::Json& d) {
      for (const auto& [k, v] : values.items()) d["settings"][k] = v;
    });
  }
  qv::Json stored(const std::string& key) {
    qv::Json out;
    acc().db().read([&](const qv::Json& d) { out = qv::member_or_null(qv::member_or_null(d, "settings"), key); });
    return out;
  }
};

}  // namespace qvtest
