#include "ui/wheel_guard.h"

#include <QAbstractSlider>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWidget>

namespace tirven::ui {
namespace {

class WheelGuard : public QObject {
public:
    static WheelGuard& instance() {
        static WheelGuard guard;
        return guard;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || w->hasFocus()) return false;
        // Not taken: the application passes the wheel on to the parent, the page's scroll area.
        event->ignore();
        return true;
    }
};

void guard(QWidget* w) {
    w->setFocusPolicy(Qt::StrongFocus);  // a wheel no longer gives the focus
    w->installEventFilter(&WheelGuard::instance());
}

// A setting's control; scroll bars are sliders too, and they are where the wheel goes.
bool guarded_kind(QWidget* w) {
    return qobject_cast<QComboBox*>(w) || (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
}

}  // namespace

void guard_wheel(QWidget* root) {
    if (guarded_kind(root)) guard(root);
    for (QWidget* w : root->findChildren<QWidget*>())
        if (guarded_kind(w)) guard(w);
}

}  // namespace tirven::ui
