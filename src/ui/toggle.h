#pragma once
// An on/off switch painted as a pill with a sliding white knob; its state is the checked state.
#include <QAbstractButton>
#include <QColor>
#include <QPropertyAnimation>

namespace tirven::ui {

// The track between `off` (knob 0) and `on` (knob 1), channel by channel, truncated; opaque.
QColor track_colour(const QColor& off, const QColor& on, double knob);

class Toggle : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double knob READ get_knob WRITE set_knob)

public:
    static constexpr int WIDTH = 42;
    static constexpr int HEIGHT = 24;
    static constexpr int TRAVEL_MS = 140;

    explicit Toggle(bool checked = false);

    double get_knob() const { return pos_; }
    void set_knob(double v);
    // The knob's animation, for observers (tests).
    const QPropertyAnimation& animation() const { return anim_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    // Together they see every change of the checked state, also while signals are blocked:
    // setChecked() calls the first, a click or a key the second.
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void follow_state();

    double pos_;       // 0 = off (left) … 1 = on (right)
    bool heading_on_;  // the state the knob rests at or moves to
    QPropertyAnimation anim_;
};

}  // namespace tirven::ui
