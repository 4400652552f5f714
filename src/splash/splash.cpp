/*
 * Runs the start-up window from three clocks: a one-shot intro, a repeating idle timer and a
 * closing fade. Each clock writes its own value into the shared scene, and paintEvent() draws from
 * that scene alone. The end of the intro and ready() both lead to maybe_close(), and whichever
 * comes last starts the fade. The end of the fade stops the timer, closes the window and emits the
 * signal.
 */
#include "splash/splash.h"

#include "platform/platform.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace tirven::splash {

QPoint centred_position(const QRect& available, QSize size) {
    // On a 1920 × 1080 area at the origin the centres are (959, 539) and (319, 179), which gives
    // (640, 360).
    return available.center() - QRect(QPoint(0, 0), size).center();
}

double next_idle(double idle) {
    // 0.995 becomes 1.007 and wraps to 0.007. fmod keeps the sign of its input, so a negative
    // phase needs the extra 1 below.
    const double r = std::fmod(idle + 0.012, 1.0);
    return r < 0 ? r + 1.0 : r;
}

Splash::Splash(const std::filesystem::path& root)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen) {
    setAttribute(Qt::WA_TranslucentBackground);
    resize(640, 360);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) move(centred_position(screen->availableGeometry(), size()));

    std::error_code ec;
    const auto wordmark = root / "assets" / "wordmark_white.png";
    // The error_code overload reports a failed lookup as false instead of throwing; the logo then
    // stays unset.
    if (std::filesystem::exists(wordmark, ec)) scene_.logo = QImage(QString::fromStdString(wordmark.string()));

    intro_.setStartValue(0.0);
    intro_.setEndValue(1.0);
    intro_.setDuration(INTRO_MS);
    connect(&intro_, &QVariantAnimation::valueChanged, this, &Splash::on_intro);
    connect(&intro_, &QVariantAnimation::finished, this, &Splash::maybe_close);

    loop_.setInterval(16);
    connect(&loop_, &QTimer::timeout, this, &Splash::on_idle_tick);

    fade_.setStartValue(1.0);
    fade_.setEndValue(0.0);
    fade_.setDuration(320);
    fade_.setEasingCurve(QEasingCurve::InCubic);
    connect(&fade_, &QVariantAnimation::valueChanged, this, &Splash::on_fade);
    connect(&fade_, &QVariantAnimation::finished, this, &Splash::done);
}

void Splash::start() {
    winId();  // the native window, before its first map
    platform::current().exclude_from_capture(windowHandle());
    show();
    intro_.start();
    loop_.start();
}

void Splash::set_status(const QString& text) {
    scene_.status = text;
    update();
}

void Splash::ready() {
    ready_ = true;
    maybe_close();
}

void Splash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint_splash(p, width(), height(), scene_);
}

void Splash::on_intro(const QVariant& value) {
    scene_.t = value.toDouble();
    update();
}

void Splash::on_fade(const QVariant& value) {
    scene_.out = value.toDouble();
    update();
}

void Splash::on_idle_tick() {
    scene_.idle = next_idle(scene_.idle);
    // While the intro runs, its own value changes schedule the repaints.
    if (intro_.state() != QAbstractAnimation::Running) update();
}

void Splash::maybe_close() {
    // An intro that has not started also counts as not running, so start() has to come before
    // ready(). The check on the fade keeps a second ready() from starting it again midway.
    if (ready_ && intro_.state() != QAbstractAnimation::Running && fade_.state() != QAbstractAnimation::Running) fade_.start();
}

void Splash::done() {
    loop_.stop();
    close();
    emit finished();
}

}  // namespace tirven::splash
