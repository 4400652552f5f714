// A program for the closing tests: the main window with a capture that hangs for 30 s, closed
// while its run (the second region's with the argument "second") is inside that capture. It
// prints how long the close took; the test expects it to end by itself, with exit code 0.
#include "main_window_fixture.h"
#include "ui/style_sheet.h"
#include "ui/theme.h"
#include "worker/worker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <cstring>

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
    tirven::testing::TestWindow w(tirven::testing::settings_with(), fakes.deps());
    const bool second = argc > 1 && std::strcmp(argv[1], "second") == 0;
    tirven::worker::Worker* stuck = second ? w.worker2() : w.worker();
    QTimer poll;
    bool started = false;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (!started && w.models_ready()) {
            stuck->rect_phys = tirven::loop::Rect{0, 0, 100, 40};
            stuck->gen = stuck->gen + 1;
            stuck->active = true;
            if (second) emit w.second_strip()->start_loop();
            else
                emit w.main_strip()->start_loop();
            started = true;
        } else if (started && fakes.grabs.load() > 0) {
            poll.stop();
            QElapsedTimer closing;
            closing.start();
            w.close();
            std::printf("close_ms=%lld\n", static_cast<long long>(closing.elapsed()));
            std::fflush(stdout);
        }
    });
    poll.start(20);
    return app.exec();
}
