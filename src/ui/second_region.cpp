#include "ui/second_region.h"

#include "overlay/overlay.h"
#include "ui/history_page.h"
#include "ui/run_values.h"
#include "worker/worker.h"

#include <QTimer>

#include <algorithm>

namespace tirven::ui {

SecondRegion::SecondRegion(Parts parts, QObject* parent) : QObject(parent), p_(std::move(parts)) {}

void SecondRegion::take_area(const config::Json& logical, const config::Json& phys) {
    p_.s.top().set("rect2_logical", logical);
    p_.s.top().set("rect2", phys);
    p_.s.top().set("region2", true);
    emit switched(true);
    emit area_changed();
}

bool SecondRegion::switch_off_without_area() {
    if (stored_rect(p_.s.top().get("rect2"))) return false;
    p_.s.top().set("region2", false);
    emit switched(false);
    return true;
}

void SecondRegion::start() {
    const config::SettingsSection top = p_.s.top();
    const std::optional<QRect> phys = stored_rect(top.get("rect2"));
    if (!top.get_bool("region2") || !phys) return;
    p_.overlay.set_capture(stored_rect(top.get("rect2_logical")).value_or(*phys));
    p_.overlay.reset();
    p_.worker.rect_phys = worker::Rect{phys->x(), phys->y(), phys->width(), phys->height()};
    p_.worker.interval = std::max(MIN_INTERVAL, top.get_real("interval"));
    p_.worker.min_conf = top.get_real("min_conf");
    p_.worker.gen = p_.worker.gen + 1;
    p_.worker.active = true;
    emit start_loop();
}

void SecondRegion::stop() {
    p_.worker.active = false;
    p_.hold.stop();
    p_.max.stop();
    p_.overlay.clear();
}

void SecondRegion::on_line(const worker::LineReport& d) {
    if (d.text_h) p_.overlay.set_text_h(d.text_h);
    p_.hold.stop();
    shown_id_ = d.id;
    p_.overlay.show_segments(overlay::display_segments(d.segs));
    p_.history.add(d.segs);
    const double max_s = p_.s.section("overlay").get_real("max_s");
    if (max_s > 0) p_.max.start(timer_ms(max_s));
    else p_.max.stop();
}

void SecondRegion::on_refined(const worker::LineReport& d) {
    if (shown_id_ != d.id || p_.overlay.segments().isEmpty()) return;
    p_.overlay.show_segments(overlay::display_segments(d.segs), true);
}

void SecondRegion::on_cleared() {
    const double hold_s = p_.s.section("overlay").get_real("hold_s");
    if (hold_s > 0) p_.hold.start(timer_ms(hold_s));
    else p_.overlay.clear();
}

}  // namespace tirven::ui
