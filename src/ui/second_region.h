#pragma once
// The second subtitle region: a fixed area read by its own worker beside the main run, its
// translation shown by its own overlay over the area and added to the history.
#include "config/settings.h"
#include "worker/reports.h"

#include <QObject>
#include <optional>

class QTimer;

namespace tirven::overlay {
class Overlay;
}
namespace tirven::worker {
class Worker;
}

namespace tirven::ui {

class HistoryPage;

class SecondRegion : public QObject {
    Q_OBJECT
public:
    static constexpr double MIN_INTERVAL = 0.15;  // seconds; it never captures more often

    struct Parts {
        config::Settings s;
        worker::Worker& worker;
        overlay::Overlay& overlay;
        QTimer& hold;  // single-shot; their timeouts clear `overlay`
        QTimer& max;
        HistoryPage& history;
    };
    SecondRegion(Parts parts, QObject* parent);

    // A picked second area, stored as rect2_logical and rect2; switches the region on.
    void take_area(const config::Json& logical, const config::Json& phys);
    // After a cancelled pick: without a second area the region is switched off. True when it was.
    bool switch_off_without_area();

public slots:
    // Starts, or restarts, the worker on rect2 when region2 is on; nothing otherwise.
    void start();
    // Ends the worker's loop after its pass and clears the overlay; also when it never ran.
    void stop();
    void on_line(const tirven::worker::LineReport& d);
    void on_refined(const tirven::worker::LineReport& d);
    void on_cleared();

signals:
    // Runs the worker's loop on its thread.
    void start_loop();
    // region2 was changed by a pick, not by the switch: the switch shows `on` without acting.
    void switched(bool on);
    // rect2 changed.
    void area_changed();

private:
    Parts p_;
    std::optional<long long> shown_id_;
};

}  // namespace tirven::ui
