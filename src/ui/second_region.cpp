/*
 * Ties the second area's settings to its strip run and passes each line shown there to the
 * history. A pick only stores the area and signals the change; the run starts through start(),
 * which reads the region2 switch again.
 */
#include "ui/second_region.h"

#include "overlay/overlay.h"
#include "ui/history_page.h"
#include "ui/run_values.h"
#include "ui/strip_run.h"

namespace tirven::ui {

SecondRegion::SecondRegion(Parts parts, QObject* parent) : QObject(parent), p_(std::move(parts)) {
    p_.run.overlay().set_force_pos(QStringLiteral("over"));
    connect(&p_.run, &StripRun::line_shown, this, &SecondRegion::on_line_shown);
}

// All three settings are written before either signal goes out, so a slot that reads them finds
// the new area.
void SecondRegion::take_area(const config::Json& logical, const config::Json& phys) {
    p_.s.top().set("rect2_logical", logical);
    p_.s.top().set("rect2", phys);
    p_.s.top().set("region2", true);
    emit switched(true);
    emit area_changed();
}

bool SecondRegion::switch_off_without_area() {
    // A malformed or zero-sized rect2 counts as no area too.
    if (stored_rect(p_.s.top().get("rect2"))) return false;
    p_.s.top().set("region2", false);
    emit switched(false);
    return true;
}

void SecondRegion::start() {
    if (p_.s.top().get_bool("region2")) p_.run.start();
}

void SecondRegion::stop() {
    p_.run.stop();
}

void SecondRegion::on_line_shown(const worker::LineReport& d) {
    p_.history.add(d.segs);
}

}  // namespace tirven::ui
