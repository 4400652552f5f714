// The end-to-end run on a private Xvfb with openbox, in the light theme unless TIRVEN_THEME says.
#include "checkout_assets.h"
#include "main_window_fixture.h"
#include "support/openbox_session.h"
#include "ui_test_main.h"

#include <optional>

namespace tirven::testing {

const std::filesystem::path& assets_dir() {
    return checkout_assets();
}

}  // namespace tirven::testing

int main(int argc, char** argv) {
    std::optional<tirven::testing::DesktopSession> desk;
    return tirven::testing::run_ui_tests(
        argc, argv, {.before_app = [&] { desk.emplace(true); }, .assets = tirven::testing::assets_dir(), .before_tests = {}});
}
