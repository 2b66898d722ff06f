// Runs a command in a network namespace of its own with only its loopback up.
// The real program binds one fixed port (its single-instance guard), so the tests
// that start it would otherwise have to run one at a time; each in its own
// namespace, they run side by side, and a program a failed test left behind holds
// the port of its own namespace only.
//   own_loopback COMMAND [ARG...]
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: own_loopback COMMAND [ARG...]\n");
    return 2;
  }
  if (unshare(CLONE_NEWNET) != 0) {
    std::fprintf(stderr, "own_loopback: cannot make a network namespace: %s\n",
                 std::strerror(errno));
    return 1;
  }
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq ifr{};
  std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
  if (fd < 0 || ioctl(fd, SIOCGIFFLAGS, &ifr) != 0 ||
      (ifr.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &ifr) != 0)) {
    std::fprintf(stderr, "own_loopback: cannot bring the loopback up: %s\n", std::strerror(errno));
    return 1;
  }
  close(fd);
  execvp(argv[1], argv + 1);
  std::fprintf(stderr, "own_loopback: cannot run %s: %s\n", argv[1], std::strerror(errno));
  return 127;
}
