// The widget tests run in the theme that TIRVEN_THEME names, on an X server of their own, with the
// application's palette and style sheet, and an assets folder of generated images.
#include "private_display.h"
#include "support/temp_dir.h"
#include "ui_test_main.h"
#include "widget_fixture.h"

#include <QImage>

namespace tirven::testing {

const std::filesystem::path& assets_dir() {
    static TempDir dir;
    return dir.path();
}

}  // namespace tirven::testing

int main(int argc, char** argv) {
    const auto& assets = tirven::testing::assets_dir();
    const auto write_images = [&] {
        QImage icon(256, 256, QImage::Format_ARGB32);
        icon.fill(Qt::red);
        icon.save(QString::fromStdString((assets / "icon_256.png").string()));
        QImage wide(300, 60, QImage::Format_ARGB32);
        wide.fill(Qt::blue);
        wide.save(QString::fromStdString((assets / "wide.png").string()));
    };
    tirven::testing::PrivateDisplay x;
    return tirven::testing::run_ui_tests(argc, argv,
                                         {.before_app = [&] { x.start(); }, .assets = assets, .before_tests = write_images});
}
