// The capture test on a private Xvfb with openbox; with xcompmgr as well when CAPTURE_COMPOSITOR is
// set, with the X Composite extension switched off when CAPTURE_FALLBACK is set.
#include "checkout_assets.h"
#include "main_window_fixture.h"
#include "platform/capture_exclusion.h"
#include "support/desktop_process.h"
#include "support/openbox_session.h"
#include "ui_test_main.h"

#include <cstdlib>
#include <optional>

namespace tirven::testing {

const std::filesystem::path& assets_dir() {
    return checkout_assets();
}

}  // namespace tirven::testing

int main(int argc, char** argv) {
    namespace tt = tirven::testing;
    std::optional<tt::DesktopSession> desk;
    std::optional<tt::DesktopProcess> compositor;
    return tt::run_ui_tests(argc, argv,
                            {.before_app =
                                 [&] {
                                     desk.emplace(true);
#if CAPTURE_COMPOSITOR
                                     compositor.emplace(std::vector<std::string>{"xcompmgr"},
                                                        tt::DesktopProcess::Output::Discarded);
#endif
#if CAPTURE_FALLBACK
                                     setenv(tirven::platform::NO_COMPOSITE_ENV, "1", 1);
#endif
                                 },
                             .assets = tt::assets_dir(),
                             .before_tests = {}});
}
