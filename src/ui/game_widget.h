#pragma once
// The small panel over the game: the program's state, last translation time, start/stop and area
// buttons.
// On top and never focused, but it takes clicks and can be dragged anywhere.
#include "platform/platform.h"
#include "ui/run_state.h"

#include <QLabel>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

namespace tirven::ui {

class GameWidget : public QWidget {
    Q_OBJECT

public:
    // What the panel reads and calls of the main window, and the desktop services.
    struct Deps {
        std::function<RunState()> state;  // of the main window
        std::function<void()> toggle;     // start or stop a run
        std::function<void()> pick_capture_area;
        platform::Platform& platform;
    };

    static constexpr int WIDTH = 270;
    static constexpr int MARGIN = 24;  // from the top and the right of the screen's free area

    // Where the panel goes when first shown: near the top right of `available` (the primary
    // screen's area without panels), 24 px below its top and 25 px left of its last column.
    static QPoint first_position(const QRect& available, int width);
    // "Son çeviri: N ms", N rounded halves to even.
    static QString ms_text(double total_ms);

    explicit GameWidget(Deps deps);

    QLabel* dot() const { return dot_; }
    QLabel* state() const { return state_; }
    QLabel* ms() const { return ms_; }
    QPushButton* go() const { return go_; }
    QPushButton* close_button() const { return close_; }
    QPushButton* area_button() const { return area_; }

public slots:
    // Dot, state and buttons from the main window's state, also while hidden: "Alan seç" is off
    // during a run, which it could not change.
    void refresh();
    // The total time of the last translated line.
    void set_ms(double total_ms);
    // Hides a shown panel; shows a hidden one, placed once on its first showing.
    void toggle_visible();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Deps deps_;
    QLabel* dot_;
    QLabel* state_;
    QLabel* ms_;
    QPushButton* go_;
    QPushButton* close_;
    QPushButton* area_;
    std::optional<QPoint> drag_;  // while dragging: the cursor's offset from the panel's corner
    bool placed_ = false;
    bool styled_ = false;  // desktop states are on the native window
};

}  // namespace tirven::ui
