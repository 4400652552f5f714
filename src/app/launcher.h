#pragma once
// The last stretch of the start: waiting behind the splash until the main window's models are
// ready (or 10 s have passed), then showing the main window.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace tirven::splash {
class Splash;
}

namespace tirven::app {

// Handles the GUI thread's events for `ms` milliseconds, pausing 5 ms between passes.
void pump(int ms);

// Shows, raises and activates `w`.
void reveal(QWidget* w);

class Launcher : public QObject {
    Q_OBJECT
public:
    static constexpr int POLL_MS = 100;
    static constexpr int WAIT_LIMIT_MS = 10'000;

    // `ready` tells whether the models are loaded; the main window `w` is shown once the splash
    // has faded out (at once without a splash).
    Launcher(QWidget* w, splash::Splash* splash, std::function<bool()> ready);

private slots:
    void check();

private:
    QWidget* w_;
    splash::Splash* splash_;
    std::function<bool()> ready_;
    QElapsedTimer waited_;
    QTimer poll_;
};

}  // namespace tirven::app
