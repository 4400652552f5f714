/*
 * Draws the pipeline's steps and lights one up for a moment when a stage is reported. The slots
 * change only the run flag and the current step and ask for a repaint; painting then derives each
 * box's look from these two. A single-shot timer takes the highlight away again.
 */
#include "ui/step_bar.h"

#include "ui/style_sheet.h"
#include "ui/theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace tirven::ui {

const QStringList StepBar::STEPS = {QStringLiteral("Ekran Yakalama"), QStringLiteral("OCR"), QStringLiteral("Çeviri"),
                                    QStringLiteral("Çıktı")};

// At width 460 the gaps take 24, each box is 109 wide, and the boxes start at 0, 117, 234 and 351,
// the last ending at 460. The top offset of 2 and the height of 30 leave 2 below within HEIGHT.
QRectF StepBar::box(int i, double width) {
    const auto n = static_cast<double>(STEPS.size());
    const double w = (width - GAP * (n - 1)) / n;
    return {i * (w + GAP), 2, w, 30};
}

bool StepBar::in_capture_zone(double x, double width) {
    // The 4 stands for the number of STEPS. At width 460 the zone ends at 115, so it takes in the
    // first box and 6 pixels of the gap after it.
    return x < width / 4;
}

StepBar::Look StepBar::look(int i, bool active, int current) {
    // Without a run the current step is ignored, so a late pulse lights nothing.
    if (!active) return Look::Idle;
    return current == i ? Look::Highlighted : Look::Running;
}

StepBar::StepBar() {
    setFixedHeight(HEIGHT);
    setMinimumWidth(MIN_WIDTH);
    decay_.setParent(this);
    decay_.setInterval(DECAY_MS);
    decay_.setSingleShot(true);
    connect(&decay_, &QTimer::timeout, this, &StepBar::end_pulse);
}

QSize StepBar::sizeHint() const {
    return {MIN_WIDTH, HEIGHT};
}

void StepBar::set_running(bool on) {
    active_ = on;
    current_ = -1;
    update();
}

void StepBar::pulse(int i) {
    current_ = i;
    // Starting a running timer begins its interval anew, so the highlight ends DECAY_MS after the
    // last pulse, not the first.
    decay_.start();
    update();
}

void StepBar::end_pulse() {
    current_ = -1;
    update();
}

void StepBar::mousePressEvent(QMouseEvent* e) {
    if (in_capture_zone(e->position().x(), width())) emit clicked_capture();
}

void StepBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QString::fromLatin1(SHEET_FONT));
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    for (int i = 0; i < STEPS.size(); ++i) {
        const QRectF r = box(i, width());
        QColor caption;
        switch (look(i, active_, current_)) {
        case Look::Highlighted:
            p.setBrush(C().color("accent"));
            p.setPen(Qt::NoPen);
            caption = QColor("white");
            break;
        case Look::Running:
            p.setBrush(C().color("card2"));
            p.setPen(QPen(C().color("accent"), 1));
            caption = C().color("text");
            break;
        case Look::Idle:
            p.setBrush(C().color("card"));
            p.setPen(QPen(C().color("line"), 1));
            caption = C().color("muted");
            break;
        }
        p.drawRoundedRect(r, 15, 15);
        // The pen draws text as well as outlines; a highlighted box has just set NoPen, which
        // would leave its caption undrawn.
        p.setPen(caption);
        p.drawText(r, Qt::AlignCenter, QString::number(i + 1) + QStringLiteral("  ") + STEPS[i]);
    }
}

}  // namespace tirven::ui
