#pragma once
// The start-up's splash window: a timed, translucent scene shown while the models load; it fades
// out once the models are ready and its intro has ended, then reports `finished`.
#include "splash/splash_scene.h"

#include <QPoint>
#include <QRect>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <filesystem>

namespace tirven::splash {

// The window's top-left corner: centred on the available area of a screen (integer centres).
QPoint centred_position(const QRect& available, QSize size = {640, 360});

// The idle phase one tick later: 0.012 further, wrapping below 1.
double next_idle(double idle);

class Splash : public QWidget {
    Q_OBJECT
public:
    // Hidden until start(); the wordmark is read from `root`/assets/wordmark_white.png.
    explicit Splash(const std::filesystem::path& root);

    // Shows the window and starts the intro and the idle tick.
    void start();
    void set_status(const QString& text);
    // The models are ready: fade out now, or when the intro ends.
    void ready();

    const SplashScene& scene() const { return scene_; }
    QVariantAnimation& intro() { return intro_; }
    QVariantAnimation& fade() { return fade_; }
    const QTimer& idle_timer() const { return loop_; }

signals:
    // Once the fade has ended and the window has closed.
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;

private slots:
    void on_intro(const QVariant& value);
    void on_fade(const QVariant& value);
    void on_idle_tick();
    void maybe_close();
    void done();

private:
    SplashScene scene_;
    bool ready_ = false;
    QVariantAnimation intro_{this};
    QTimer loop_{this};
    QVariantAnimation fade_{this};
};

}  // namespace tirven::splash
