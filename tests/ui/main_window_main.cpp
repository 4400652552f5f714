// The main-window tests run in the theme that TIRVEN_THEME names, on the X display, with the
// application's palette and style sheet and an assets folder of generated images.
#include "main_window_fixture.h"
#include "ui/style_sheet.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <cstdlib>

namespace tirven::testing {

// The checkout's artwork when it is there, else an empty folder (the images are then blank).
const std::filesystem::path& assets_dir() {
    static TempDir empty;
    static const std::filesystem::path dir = [] {
        const char* src = std::getenv("TIRVEN_SOURCE_DIR");
        const std::filesystem::path own = std::filesystem::path(src ? src : ".") / "assets";
        return std::filesystem::is_directory(own) ? own : empty.path();
    }();
    return dir;
}

}  // namespace tirven::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // at build time, without a display
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    const QByteArray theme = qgetenv("TIRVEN_THEME");
    tirven::ui::init(theme.isEmpty() ? QStringLiteral("light") : QString::fromLatin1(theme),
                     tirven::testing::assets_dir());
    tirven::ui::apply_theme(app);
    return RUN_ALL_TESTS();
}
