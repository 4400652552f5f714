#pragma once
// Server options for tests: the LAN viewer listens on 127.0.0.1 only.
#include "remote/remote_server.h"

namespace tirven::testing {

inline remote::ServerOptions loopback(remote::ServerOptions o = {}) {
    o.address = QHostAddress::LocalHost;
    return o;
}

}  // namespace tirven::testing
