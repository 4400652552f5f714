// The main-window tests run in the theme that TIRVEN_THEME names, on the X display, with the
// application's palette and style sheet and an assets folder of generated images.
#include "checkout_assets.h"
#include "main_window_fixture.h"
#include "ui/style_sheet.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>

namespace tirven::testing {

const std::filesystem::path& assets_dir() {
    return checkout_assets();
}

}  // namespace tirven::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // at build time, without a display
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QByteArray theme = qgetenv("TIRVEN_THEME");
    tirven::ui::init(theme.isEmpty() ? QStringLiteral("light") : QString::fromLatin1(theme), tirven::testing::assets_dir());
    tirven::ui::apply_theme(app);
    return RUN_ALL_TESTS();
}
