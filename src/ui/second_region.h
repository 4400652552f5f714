#pragma once
// The second subtitle region: a fixed area read by its own strip run beside the main one, its
// translation shown over the area and added to the history; the switch and the area in the settings.
#include "config/settings.h"
#include "worker/reports.h"

#include <QObject>

namespace tirven::ui {

class HistoryPage;
class StripRun;

class SecondRegion : public QObject {
    Q_OBJECT
public:
    static constexpr double MIN_INTERVAL = 0.15;  // seconds; it never captures more often

    struct Parts {
        config::Settings s;
        StripRun& run;  // on rect2 and rect2_logical, at MIN_INTERVAL at most; its overlay always "over"
        HistoryPage& history;
    };
    SecondRegion(Parts parts, QObject* parent);

    // A picked second area, stored as rect2_logical and rect2; switches the region on.
    void take_area(const config::Json& logical, const config::Json& phys);
    // After a cancelled pick: without a second area the region is switched off. True when it was.
    bool switch_off_without_area();

public slots:
    // Starts, or restarts, the run on rect2 when region2 is on; nothing otherwise.
    void start();
    // Ends the run's loop after its pass and clears the overlay; also when it never ran.
    void stop();

signals:
    // region2 was changed by a pick, not by the switch: the switch shows `on` without acting.
    void switched(bool on);
    // rect2 changed.
    void area_changed();

private:
    // A new line of the area goes to the history; its refinement does not.
    void on_line_shown(const tirven::worker::LineReport& d);

    Parts p_;
};

}  // namespace tirven::ui
