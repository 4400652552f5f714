// The widget tests run in the theme that TIRVEN_THEME names, on the X display, with the
// application's palette and style sheet, and an assets folder of generated images.
#include "ui/style_sheet.h"
#include "ui/theme.h"

#include "support/temp_dir.h"
#include "widget_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

namespace tirven::testing {

const std::filesystem::path& assets_dir() {
    static TempDir dir;
    return dir.path();
}

}  // namespace tirven::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();  // at build time, without a display
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication app(argc, argv);
    const QByteArray theme = qgetenv("TIRVEN_THEME");
    tirven::ui::init(theme.isEmpty() ? QStringLiteral("light") : QString::fromLatin1(theme),
                     tirven::testing::assets_dir());
    QImage icon(256, 256, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    icon.save(QString::fromStdString((tirven::testing::assets_dir() / "icon_256.png").string()));
    QImage wide(300, 60, QImage::Format_ARGB32);
    wide.fill(Qt::blue);
    wide.save(QString::fromStdString((tirven::testing::assets_dir() / "wide.png").string()));
    tirven::ui::apply_theme(app);
    return RUN_ALL_TESTS();
}
