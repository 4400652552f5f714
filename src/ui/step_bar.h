#pragma once
// The four steps of the translation pipeline as rounded boxes; the step reported last lights up.
#include <QRectF>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace tirven::ui {

class StepBar : public QWidget {
    Q_OBJECT

public:
    // Captions by stage number: 0 capture, 1 OCR, 2 translation, 3 output.
    static const QStringList STEPS;
    static constexpr int HEIGHT = 34;
    static constexpr int MIN_WIDTH = 460;
    static constexpr int GAP = 8;
    static constexpr int DECAY_MS = 600;

    enum class Look { Idle, Running, Highlighted };

    // Box `i` of a bar `width` wide: equal boxes and gaps that fill the bar exactly.
    static QRectF box(int i, double width);
    // Whether a press at `x` is on the capture step: the first quarter of the bar.
    static bool in_capture_zone(double x, double width);
    static Look look(int i, bool active, int current);

    StepBar();

    bool active() const { return active_; }
    int current() const { return current_; }
    const QTimer& decay() const { return decay_; }

    QSize sizeHint() const override;

public slots:
    // A run starts (true) or stops: the boxes take that look, without a highlight.
    void set_running(bool on);
    // Stage `i` was reached: it lights up until DECAY_MS pass without a report.
    void pulse(int i);

signals:
    void clicked_capture();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;

private slots:
    void end_pulse();

private:
    bool active_ = false;
    int current_ = -1;  // the highlighted step; -1 none
    QTimer decay_;
};

}  // namespace tirven::ui
