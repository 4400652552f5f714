/*
 * Stores what the user sets on the PC page and shows it at once on the overlay and in the preview.
 * The constructor wires the page's controls and the dragger's signals; a change to the overlay
 * section passes through set_o, which writes the value, asks for a save, lays out a held line and
 * redraws the sample. save_timer_ and save_pending_ limit the saves of quick changes, while drags
 * and the fast switch save directly. Placing by drag is a round trip: drag_position hides the
 * overlay and minimises the window, and on_dragged or on_drag_cancel brings the window back.
 */
#include "ui/appearance_settings.h"

#include "config/log.h"
#include "overlay/overlay.h"
#include "overlay/overlay_settings.h"
#include "overlay/position_dragger.h"
#include "ui/pc_page.h"
#include "ui/theme.h"
#include "ui/toggle.h"

#include <QPushButton>
#include <QWidget>

#include <cmath>

namespace tirven::ui {
namespace {

// Both integer widths become one 64-bit JSON number. A type without its own case, QString among
// them, is stored as its text.
config::Json to_json(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Double: return v.toDouble();
    default: return v.toString().toStdString();
    }
}

// A stored colour name that QColor reads, else `fallback`.
QString readable_colour(const config::Json& stored, const char* fallback) {
    // A stored value that is not a string gives a null name, which is no valid colour, so it ends
    // at the fallback too.
    const QString name = stored.is_string() ? QString::fromStdString(stored.get<std::string>()) : QString();
    return QColor::isValidColorName(name) ? name : QString::fromLatin1(fallback);
}

}  // namespace

// For a screen at 0,0 of 1920x1080, bottom() is 1079 and 8 % of the height is 86, so top is 1079 -
// 86 - 110 = 883; the width is 960 and left is 959 - 480 = 479.
QRect default_drag_rect(const QRect& g) {
    const int w = static_cast<int>(g.width() * 0.5);
    const int top = g.bottom() - static_cast<int>(g.height() * 0.08) - 110;
    return {g.center().x() - w / 2, top, w, 110};
}

QString swatch_style(const QString& colour, const QString& line) {
    return QStringLiteral("background:") + colour + QStringLiteral(";border:1px solid ") + line +
           QStringLiteral(";border-radius:8px");
}

AppearanceSettings::AppearanceSettings(Deps deps) : d_(std::move(deps)) {
    save_timer_.setSingleShot(true);
    save_timer_.setInterval(SAVE_EVERY_MS);
    connect(&save_timer_, &QTimer::timeout, this, &AppearanceSettings::save_later);

    PcPage& p = d_.page;
    connect(&p, &PcPage::setting_changed, this, &AppearanceSettings::store);
    connect(p.pos, &QComboBox::currentIndexChanged, this, &AppearanceSettings::on_pos);
    connect(p.custom_btn, &QPushButton::clicked, this, [this] { d_.pick_area(QStringLiteral("custom")); });
    connect(p.drag_btn, &QPushButton::clicked, this, &AppearanceSettings::drag_position);
    connect(p.color_btn, &QPushButton::clicked, this,
            [this] { pick_color(QStringLiteral("color"), d_.page.color_btn, QStringLiteral("Yazı rengi")); });
    connect(p.bgc_btn, &QPushButton::clicked, this,
            [this] { pick_color(QStringLiteral("bg_color"), d_.page.bgc_btn, QStringLiteral("Arka plan rengi")); });
    connect(p.t_fast, &QAbstractButton::toggled, this, &AppearanceSettings::on_fast);
    connect(&d_.dragger, &overlay::PositionDragger::placed, this, &AppearanceSettings::on_dragged);
    connect(&d_.dragger, &overlay::PositionDragger::cancelled, this, &AppearanceSettings::on_drag_cancel);

    // An unreadable stored colour shows its default on the swatch; the setting itself is not
    // rewritten here.
    const config::SettingsSection o = d_.s.section("overlay");
    paint_btn(p.color_btn, readable_colour(o.get("color"), "#FFFFFF"));
    paint_btn(p.bgc_btn, readable_colour(o.get("bg_color"), "#0A0A0E"));
    update_sample();
}

// ---- storing ----

void AppearanceSettings::store(const QString& section, const QString& key, const QVariant& value) {
    if (section == QLatin1String("overlay")) {
        set_o(key, value);
        return;
    }
    d_.s.section(section.toStdString()).set(key.toStdString(), to_json(value));
    save_soon();
}

void AppearanceSettings::set_o(const QString& key, const QVariant& value) {
    d_.s.section("overlay").set(key.toStdString(), to_json(value));
    save_soon();
    if (key == QLatin1String("always_on_top")) d_.overlay.clear_styled();
    // With no text held there is nothing to lay out, but a change of "enabled" has to reach the
    // overlay even when it is empty.
    if (!d_.overlay.text().isEmpty() || key == QLatin1String("enabled")) d_.overlay.relayout();
    update_sample();
}

// The first change is saved at once and starts the interval. Changes at 0, 100 and 200 ms give one
// save at 0 and one at 250 ms for the two later ones.
void AppearanceSettings::save_soon() {
    if (save_timer_.isActive()) {
        save_pending_ = true;
        return;
    }
    d_.save();
    save_timer_.start();
}

void AppearanceSettings::save_later() {
    // An interval without changes ends the chain: the timer stays stopped, so the next change is
    // saved at once.
    if (!save_pending_) return;
    save_pending_ = false;
    d_.save();
    // Started again after a delayed save, so that continued changes keep the same spacing.
    save_timer_.start();
}

void AppearanceSettings::relayout_if_held() {
    if (!d_.overlay.text().isEmpty()) d_.overlay.relayout();
}

// ---- position ----

void AppearanceSettings::on_pos() {
    const QString key = d_.page.pos->currentData().toString();
    // Read before set_o overwrites it, as a cancelled first pick returns to this position.
    const QString before = overlay::read_overlay_settings(d_.s.section("overlay")).position;
    d_.page.custom_btn->setVisible(key == QLatin1String("custom"));
    set_o(QStringLiteral("position"), key);
    // The user is asked for an area only when "custom" has no usable rectangle stored; with one,
    // the choice is complete.
    if (key != QLatin1String("custom") || overlay::custom_rect_of(d_.s.section("overlay").get("custom_rect"))) return;
    position_before_pick_ = before;
    d_.pick_area(QStringLiteral("custom"));
}

void AppearanceSettings::on_custom_pick_cancel() {
    if (overlay::custom_rect_of(d_.s.section("overlay").get("custom_rect"))) return;
    // "custom" without an area would put the overlay on the strip: back to the position before.
    QComboBox* pos = d_.page.pos;
    // Unblocked, the index change would run on_pos as if the user had chosen the entry. A position
    // the box doesn't hold gives -1 from findData, which becomes the first entry.
    pos->blockSignals(true);
    pos->setCurrentIndex(std::max(0, pos->findData(position_before_pick_)));
    pos->blockSignals(false);
    d_.page.custom_btn->hide();
    // on_pos was kept silent, so the position is stored here, taken from the entry now shown.
    set_o(QStringLiteral("position"), pos->currentData().toString());
}

void AppearanceSettings::drag_position() {
    QRect start;
    // Visibility has to be asked before hide() below. A visible overlay gives the start box, then
    // the stored custom area, then the default box.
    if (d_.overlay.isVisible()) start = d_.overlay.geometry();
    else if (auto stored = overlay::custom_rect_of(d_.s.section("overlay").get("custom_rect")))
        start = *stored;
    else
        start = default_drag_rect(d_.primary_screen());
    d_.overlay.hide();
    d_.window.showMinimized();
    // The box is captured by value, since this method has returned when the timer fires. With the
    // dragger as context object, the call is dropped if the dragger is destroyed first.
    QTimer::singleShot(DRAG_DELAY_MS, &d_.dragger, [dragger = &d_.dragger, start] { dragger->start(start); });
}

void AppearanceSettings::on_dragged(const QRect& rect) {
    config::SettingsSection o = d_.s.section("overlay");
    // Both keys are written directly and saved once below, without set_o's relayout while the
    // window is still minimised.
    o.set("custom_rect", config::Json::array({rect.left(), rect.top(), rect.width(), rect.height()}));
    o.set("position", "custom");
    QComboBox* pos = d_.page.pos;
    pos->blockSignals(true);
    pos->setCurrentIndex(std::max(0, pos->findData(QStringLiteral("custom"))));
    pos->blockSignals(false);
    d_.page.custom_btn->show();
    d_.save();
    log::get("ui").info(QStringLiteral("katman konumu sürüklenerek ayarlandı: [%1, %2, %3, %4]")
                            .arg(rect.left())
                            .arg(rect.top())
                            .arg(rect.width())
                            .arg(rect.height()));
    d_.window.showNormal();
    d_.window.activateWindow();
    relayout_if_held();
}

// The settings stay as they were; what drag_position put away is brought back.
void AppearanceSettings::on_drag_cancel() {
    d_.window.showNormal();
    d_.window.activateWindow();
    relayout_if_held();
}

// ---- colours ----

void AppearanceSettings::pick_color(const QString& key, QPushButton* btn, const QString& title) {
    const config::Json& stored = d_.s.section("overlay").get(key.toStdString());
    const QColor initial(stored.is_string() ? QString::fromStdString(stored.get<std::string>()) : QStringLiteral("#FFFFFF"));
    const QColor chosen = d_.colour_dialog(initial, &d_.window, title);
    // An invalid colour means that none was chosen: the setting and the swatch stay unchanged.
    if (!chosen.isValid()) return;
    // QColor::name() gives the #RRGGBB form, so an alpha value is not stored.
    set_o(key, chosen.name());
    paint_btn(btn, chosen.name());
}

void AppearanceSettings::paint_btn(QPushButton* btn, const QString& col) {
    btn->setStyleSheet(swatch_style(col, C()["line"]));
}

// ---- fast translation ----

void AppearanceSettings::on_fast(bool v) {
    d_.s.top().set("fast_mt", v);
    d_.save();
    // Both calls return at once and take effect before the translator's next call, so a
    // translation in progress sees the former beam and cache whole.
    if (const auto tr = d_.translator()) {
        // Beam 1 when fast, 2 otherwise. Cached lines were translated under the former beam, so
        // they are dropped with the switch.
        tr->set_beam(v ? 1 : 2);
        tr->clear_cache();
    }
}

// ---- preview ----

void AppearanceSettings::update_sample() {
    // Built from the stored section, so a caller has to write its setting before calling this.
    d_.page.sample->setText(d_.page.sample_html(d_.s.section("overlay"), C()["accent2"]));
    d_.page.sample->setStyleSheet(QString::fromLatin1(PREVIEW_STYLE));
}

}  // namespace tirven::ui
