// A program for one test: the main window with a capture that hangs for 30 s, closed while its
// run is inside that capture. The test expects it to end by itself, with exit code 0.
#include "main_window_fixture.h"
#include "ui/style_sheet.h"
#include "ui/theme.h"
#include "worker/worker.h"

#include <QApplication>
#include <QTimer>

namespace tirven::testing {

const std::filesystem::path& assets_dir() {
    static TempDir dir;
    return dir.path();
}

}  // namespace tirven::testing

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tirven::ui::init(QStringLiteral("light"), tirven::testing::assets_dir());
    tirven::ui::apply_theme(app);
    tirven::testing::Fakes fakes;
    fakes.grab_ms = 30000;
    tirven::ui::MainWindow w(tirven::testing::settings_with(), fakes.deps());
    QTimer poll;
    bool started = false;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (!started && w.models_ready) {
            w.worker->rect_phys = tirven::worker::Rect{0, 0, 100, 40};
            w.worker->gen = w.worker->gen + 1;
            w.worker->active = true;
            emit w.start_loop();
            started = true;
        } else if (started && fakes.grabs.load() > 0) {
            poll.stop();
            w.close();
        }
    });
    poll.start(20);
    return app.exec();
}
