#pragma once
// A network namespace of the process's own with only loopback up: servers of the program that
// listen on every address, or on a fixed port, meet nobody else's there. Call it before any
// thread starts; processes started afterwards share it.
#include "support/namespaces.h"

#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace tirven::testing {

// False when the namespace cannot be made or loopback cannot be brought up.
inline bool private_network() {
    if (!own_namespaces(CLONE_NEWNET)) return false;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 && (ifr.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &ifr) == 0);
    close(fd);
    return up;
}

}  // namespace tirven::testing
