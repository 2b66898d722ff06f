#include "services/single_instance.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

namespace qv {

namespace {
std::mutex g_mu;
int g_instance_lock = -1;
}  // namespace

bool acquire_single_instance(std::uint16_t port) {
  std::lock_guard lock(g_mu);
  // No SO_REUSEADDR: a port held by any other socket must not be taken over.
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "single-instance socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return false;
  }
  if (g_instance_lock < 0) g_instance_lock = fd;
  return true;
}

bool holds_single_instance() {
  std::lock_guard lock(g_mu);
  return g_instance_lock >= 0;
}

void native_message_box(const std::string& text, const std::string& /*title*/) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace qv
