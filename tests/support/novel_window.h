#pragma once
// A window of ours that shows a visual novel's dialogue as its engine draws it: a still picture, a
// dark translucent dialogue box, the speaker's name in a box of its own above the dialogue's left
// edge, the game's quick menu under the text, and the line typed letter by letter or shown at
// once. Used by the end-to-end test and benchmark of the worker.
#include <array>

#include <QPainter>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace tirven::testing {

class NovelWindow : public QWidget {
public:
    // The game's own buttons, in the row under the dialogue.
    static inline const QString MENU = QStringLiteral("Back History Skip Auto Save Prefs");

    // A frameless, always-on-top window at `rect` (x, y, width, height) on the screen.
    explicit NovelWindow(const std::array<int, 4>& rect);

    // Shows the first `letters` letters of `line` (all when negative) under the name box of
    // `speaker` (none when empty), and returns once the X server has the new pixels. The line is
    // laid out whole, so a typed line does not move as it grows. GUI thread only.
    void show_dialogue(const QString& speaker, const QString& line, int letters = -1);

    // The rows that `line` is broken into on a scene of `size`.
    static QStringList rows(const QString& line, const QSize& size);

    // Paints the scene at `size` with the first `letters` letters of `line` under `speaker`.
    static void paint_scene(QPainter& p, const QSize& size, const QString& speaker, const QString& line, int letters);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString speaker_, line_;
    int letters_ = 0;
};

}  // namespace tirven::testing
