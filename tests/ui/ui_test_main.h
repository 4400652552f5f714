#pragma once
// main() of the ui test programs: a Fusion QApplication in the theme that TIRVEN_THEME names (light
// when unset) with its palette and style sheet, then every test.
#include "ui/style_sheet.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <functional>

namespace tirven::testing {

struct UiTestSetup {
    std::function<void()> before_app;  // for example: start a private X server
    std::filesystem::path assets;      // ASSETS for the run
    std::function<void()> before_tests;
};

inline int run_ui_tests(int argc, char** argv, const UiTestSetup& setup) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // at build time, without a display
    if (setup.before_app) setup.before_app();
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    const QByteArray theme = qgetenv("TIRVEN_THEME");
    ui::init(theme.isEmpty() ? QStringLiteral("light") : QString::fromLatin1(theme), setup.assets);
    ui::apply_theme(app);
    if (setup.before_tests) setup.before_tests();
    return RUN_ALL_TESTS();
}

}  // namespace tirven::testing
