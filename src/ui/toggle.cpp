#include "ui/toggle.h"

#include "ui/theme.h"

#include <QPainter>

namespace tirven::ui {

QColor track_colour(const QColor& off, const QColor& on, double knob) {
    const auto mix = [knob](int a, int b) { return static_cast<int>(a + (b - a) * knob); };
    return QColor(mix(off.red(), on.red()), mix(off.green(), on.green()), mix(off.blue(), on.blue()));
}

Toggle::Toggle(bool checked) : pos_(checked ? 1.0 : 0.0), heading_on_(checked), anim_(this, "knob") {
    setCheckable(true);
    setChecked(checked);  // the knob already rests there: nothing animates
    setCursor(Qt::PointingHandCursor);
    setFixedSize(WIDTH, HEIGHT);
    anim_.setDuration(TRAVEL_MS);
    anim_.setEasingCurve(QEasingCurve::OutCubic);
}

void Toggle::set_knob(double v) {
    pos_ = v;
    update();
}

QSize Toggle::sizeHint() const {
    return {WIDTH, HEIGHT};
}

void Toggle::checkStateSet() {
    follow_state();
}

void Toggle::nextCheckState() {
    QAbstractButton::nextCheckState();
    follow_state();
}

void Toggle::follow_state() {
    // setChecked() calls checkStateSet() also when it keeps the state.
    if (isChecked() == heading_on_) return;
    heading_on_ = isChecked();
    // A running animation keeps its start value and elapsed time: only its end moves.
    anim_.setEndValue(heading_on_ ? 1.0 : 0.0);
    anim_.start();
}

void Toggle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor on = isEnabled() ? C().color("accent") : C().color("dim");
    p.setPen(Qt::NoPen);
    p.setBrush(track_colour(C().color("line"), on, pos_));
    p.drawRoundedRect(QRectF(0, 0, WIDTH, HEIGHT), 12, 12);
    p.setBrush(QColor("white"));
    p.drawEllipse(QRectF(3 + 18 * pos_, 3, 18, 18));
}

}  // namespace tirven::ui
