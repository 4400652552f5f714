#pragma once
// A private X server for a whole test program, started before its application object: the tests'
// grabs, clicks, focus and windows never meet those of tests running beside them.
#include "support/xvfb_server.h"

#include <optional>

namespace tirven::testing {

class PrivateDisplay {
public:
    void start() {
        server_.emplace(1280, 800);
        display_.emplace(server_->display().c_str());
    }

private:
    std::optional<tirven::testing::XvfbServer> server_;
    std::optional<tirven::testing::DisplayScope> display_;
};

}  // namespace tirven::testing
