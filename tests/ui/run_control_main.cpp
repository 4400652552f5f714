// The run-control tests on an X server of their own (the picker grabs the keyboard), in the theme
// that TIRVEN_THEME names, with the checkout's artwork. With RUN_CONTROL_SCALE the screen is
// scaled by that device pixel ratio and is 1920 × 1080 logical pixels.
#include "checkout_assets.h"
#include "main_window_fixture.h"
#include "support/xvfb_server.h"
#include "ui_test_main.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

namespace tirven::testing {

const std::filesystem::path& assets_dir() {
    return checkout_assets();
}

}  // namespace tirven::testing

int main(int argc, char** argv) {
#ifdef RUN_CONTROL_SCALE
    const double scale = RUN_CONTROL_SCALE;
    setenv("QT_SCREEN_SCALE_FACTORS", std::to_string(scale).c_str(), 1);
#else
    const double scale = 1.0;
#endif
    std::optional<tirven::testing::XvfbServer> server;
    std::optional<tirven::testing::DisplayScope> display;
    return tirven::testing::run_ui_tests(argc, argv,
                                         {.before_app =
                                              [&] {
                                                  server.emplace(static_cast<int>(std::lround(1920 * scale)),
                                                                 static_cast<int>(std::lround(1080 * scale)));
                                                  display.emplace(server->display().c_str());
                                              },
                                          .assets = tirven::testing::assets_dir(),
                                          .before_tests = {}});
}
