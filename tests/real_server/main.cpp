// The tests against the real llama.cpp server: in a network of their own (so that the program's
// fixed server port is theirs) when the process may make one, on a private desktop (Xvfb and
// openbox started inside that network), in the light theme with the checkout's artwork.
#include "checkout_assets.h"
#include "engine/llm_config.h"
#include "main_window_fixture.h"
#include "real_install.h"
#include "support/loopback_port.h"
#include "support/openbox_session.h"
#include "support/private_network.h"
#include "ui_test_main.h"

#include <optional>

namespace tirven::testing {

const std::filesystem::path& assets_dir() {
    return checkout_assets();
}
int g_llm_port = engine::LLM_PORT;
bool g_private_network = false;

}  // namespace tirven::testing

int main(int argc, char** argv) {
    namespace tt = tirven::testing;
    std::optional<tt::DesktopSession> desk;
    return tt::run_ui_tests(argc, argv,
                            {.before_app =
                                 [&] {
                                     tt::g_private_network = tt::private_network();
                                     if (!tt::g_private_network) tt::g_llm_port = tt::free_loopback_port();
                                     desk.emplace(true);
                                 },
                             .assets = tt::assets_dir(),
                             .before_tests = {}});
}
