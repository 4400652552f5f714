#pragma once
// The position dragger: a sample translation box that the user drags and resizes to place the
// custom subtitle area; Return, Enter or a double click accepts, Escape cancels.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

namespace tirven::overlay {

class PositionDragger : public QWidget {
    Q_OBJECT
public:
    static constexpr int EDGE = 14;  // depth of the resize margins along the right and the bottom

    PositionDragger();

    // Shows the box at `rect` (logical pixels, raised to the minimum size) with the keyboard focus.
    void start(const QRect& rect);
    // True when `p` (window coordinates) lies in the right or the bottom resize margin.
    bool on_edge(QPoint p) const;
    bool dragging() const { return drag_.has_value(); }

signals:
    void placed(const QRect& box);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent*) override;

private:
    struct Drag {
        bool resize = false;  // else a move
        QPoint press;         // global logical position of the press
        QRect start;          // the window's geometry at the press
    };

    // Hides, then reports the box (ok) or the cancel.
    void finish(bool ok);

    std::optional<Drag> drag_;
};

}  // namespace tirven::overlay
