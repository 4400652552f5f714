#pragma once
// main() of the overlay test programs: a QApplication on the platform in use, "Segoe UI" drawn
// with DejaVu Sans as the theme code arranges, then every test.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <functional>
#include <optional>

#include "support/xvfb_server.h"

namespace tirven::testing {

// True when gtest only lists the tests (at build time, without a display).
inline bool listing_tests() {
    return GTEST_FLAG_GET(list_tests);
}

// `before_app` runs first when tests are to be run, e.g. to start a private X server.
inline int run_gui_tests(int argc, char** argv, const std::function<void()>& before_app = {}) {
    ::testing::InitGoogleTest(&argc, argv);
    if (listing_tests()) return RUN_ALL_TESTS();
    if (before_app) before_app();
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Segoe UI"), QStringLiteral("DejaVu Sans"));
    return RUN_ALL_TESTS();
}

// The same on an X server of the program's own, so that clicks and stacking of test programs
// running side by side never meet; `before_app` runs once DISPLAY names it.
inline int run_gui_tests_on_own_server(int argc, char** argv, const std::function<void()>& before_app = {}) {
    std::optional<tirven::testing::XvfbServer> server;
    std::optional<tirven::testing::DisplayScope> display;
    return run_gui_tests(argc, argv, [&] {
        server.emplace(1920, 1080);
        display.emplace(server->display().c_str());
        if (before_app) before_app();
    });
}

}  // namespace tirven::testing
