/*
 * Holds the main window back behind the splash: the timer calls check, check tells the splash to
 * finish, and the splash's finished signal reveals the window.
 */
#include "app/launcher.h"

#include "splash/splash.h"

#include <QCoreApplication>
#include <QThread>
#include <QWidget>

namespace tirven::app {

void pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(5);
    }
}

void reveal(QWidget* w) {
    w->show();
    w->raise();
    w->activateWindow();
}

Launcher::Launcher(QWidget* w, splash::Splash* splash, std::function<bool()> ready)
    : w_(w), splash_(splash), ready_(std::move(ready)) {
    // Returns before the timer starts, so check never runs with a null splash_.
    if (!splash_) {
        reveal(w_);
        return;
    }
    if (!splash_->isVisible()) splash_->show();
    waited_.start();
    poll_.setInterval(POLL_MS);
    connect(&poll_, &QTimer::timeout, this, &Launcher::check);
    poll_.start();
    connect(splash_, &splash::Splash::finished, this, [this] { reveal(w_); });
}

void Launcher::check() {
    // Goes on when ready or at the first poll past the limit, whichever comes first.
    if (!ready_() && waited_.elapsed() <= WAIT_LIMIT_MS) return;
    poll_.stop();
    splash_->set_status(QStringLiteral("Hazır"));
    splash_->ready();
}

}  // namespace tirven::app
