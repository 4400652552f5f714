#pragma once
// The region picker: dims one whole screen, lets the user drag a rectangle and reports it in
// logical and physical pixels, or that the pick was cancelled.
#include "overlay/layer_window.h"

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

namespace tirven::overlay {

class RegionPicker : public QWidget {
    Q_OBJECT
public:
    explicit RegionPicker(LayerDeps deps = desktop_deps());

    // Covers the screen under the mouse (else the primary one) with the instruction `hint`, takes
    // the keyboard and forgets any earlier selection.
    void start(const QString& hint);
    // The selection in window coordinates; null while no point is anchored.
    QRect selection() const;
    const QString& hint() const { return hint_; }

signals:
    // `logical` in desktop logical pixels, `physical` as [x, y, w, h] in physical pixels.
    void picked(const QRect& logical, const QList<int>& physical);
    void cancelled();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void finish();  // releases the keyboard and hides

    platform::Platform& platform_;
    QString hint_;
    std::optional<QPoint> origin_;   // the anchored corner
    std::optional<QPoint> current_;  // the corner that follows the mouse
    QPoint screen_origin_;           // origin of the covered screen
    QPixmap snapshot_;               // the screen at start, drawn under the dim without a compositor
};

}  // namespace tirven::overlay
