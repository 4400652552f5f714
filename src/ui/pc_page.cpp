/*
 * Builds the settings page from the table pc_rows(): the constructor makes the cards, add_row
 * makes the control for a row, and made_ remembers which control belongs to which row.
 * take_controls then looks the controls up by section and key, so it must run after the rows are
 * made. A change by the user leaves the page as setting_changed, except for rows with their own
 * handler and the separate buttons, which others must connect. The preview card moves between the
 * side of the page and the top of the scrolled column as the width changes.
 */
#include "ui/pc_page.h"

#include "config/pyfmt.h"
#include "ui/card.h"
#include "ui/dashboard_page.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"
#include "ui/pc_rows.h"
#include "ui/run_values.h"
#include "ui/toggle.h"
#include "ui/wheel_guard.h"

#include <QColor>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cassert>
#include <climits>
#include <cmath>

namespace tirven::ui {
namespace {

QString num(const std::string& text) {
    return QString::fromStdString(text);
}

// The integer part, in decimal.
QString int_part(double v) {
    // Cuts toward zero and does not round: 19.9 gives "19".
    return QString::number(static_cast<long long>(std::trunc(v)));
}

// Scrolls vertically only, so it is never narrower than what it holds: the controls at the right
// edge are not cut off when the interface font is wider than the one the page was laid out for.
class VerticalScrollArea : public QScrollArea {
public:
    QSize minimumSizeHint() const override {
        QSize s = QScrollArea::minimumSizeHint();
        // The scroll bar's width is counted even while it is hidden, so its appearance cannot
        // cover the controls. Before setWidget there is no widget to ask.
        if (widget()) s.setWidth(widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width());
        return s;
    }
};

QPushButton* swatch() {
    auto* b = new QPushButton;
    b->setFixedSize(64, 30);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Two controls side by side.
QWidget* pair(QWidget* a, QWidget* b) {
    auto* w = new QWidget;
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(a);
    lay->addWidget(b);
    return w;
}

}  // namespace

// ---- formats ----

QString px_text(double v) {
    return int_part(v) + QStringLiteral(" px");
}

QString opacity_text(double v) {
    // Only an exact 0 reads as off; other values put the sign first, as Turkish does: 70 gives
    // "%70".
    return v == 0 ? QStringLiteral("Kapalı") : QStringLiteral("%") + int_part(v);
}

QString hold_text(double v) {
    return v == 0 ? QStringLiteral("Hemen kalksın") : num(pyfmt::general(v)) + QStringLiteral(" sn daha");
}

QString max_text(double v) {
    return v == 0 ? QStringLiteral("Sınırsız") : num(pyfmt::general(v)) + QStringLiteral(" sn");
}

int slider_position(double v, double scale) {
    // The inverse of slider_value: with scale 0.1 a stored 1.5 becomes position 15. An infinite or
    // NaN result gives 0, and the clamp keeps huge stored numbers within int, since the cast would
    // otherwise be undefined.
    const double p = v / scale;
    if (!std::isfinite(p)) return 0;
    return static_cast<int>(std::clamp<long long>(pyfmt::round_half_even(p), INT_MIN, INT_MAX));
}

double slider_value(int pos, double scale) {
    // Rounding to two places removes the binary residue of the product: 3 × 0.1 gives 0.3, not
    // 0.30000000000000004, in the label and in the stored setting. A scale finer than 0.01 would
    // lose steps here.
    return pyfmt::round_to(pos * scale, 2);
}

QString preview_html(const config::SettingsSection& o, const QString& accent, double max_px) {
    // The setting is a percentage and the markup wants a fraction: 70 becomes 0.70.
    const QString alpha = num(pyfmt::fixed(static_cast<double>(o.get_int("background")) / 100.0, 2));
    const QColor bg(QString::fromStdString(o.get_text("bg_color")));
    // A background colour that cannot be read falls back to black.
    const int r = bg.isValid() ? bg.red() : 0, g = bg.isValid() ? bg.green() : 0, b = bg.isValid() ? bg.blue() : 0;
    // The sample is three quarters of the overlay's font, at least 14 px, but max_px has the last
    // word: font_px 40 gives 30, font_px 16 gives 14, and with max_px 10 both give 10.
    const double size = std::min(std::max(14.0, static_cast<double>(o.get_int("font_px")) * 0.75), max_px);
    const bool cover = o.get_text("bg_mode") == "cover";
    QString previous;
    // The previous line is drawn at 0.7 of the main size, so 30 px gives 21 px.
    if (o.get_bool("show_previous"))
        previous = QStringLiteral("<div style='color:#A9A9B3;font-size:") + num(pyfmt::fixed(size * 0.7, 0)) +
                   QStringLiteral("px'>Neredesin? Seni her yerde aradım.</div>");
    // Only a colour name that QColor reads goes into the markup; the overlay shows white for others.
    QString colour = QString::fromStdString(o.get_text("color"));
    if (!QColor::isValidColorName(colour)) colour = QStringLiteral("#FFFFFF");
    // The two &nbsp; tie the speaker to the first word, so they cannot be wrapped apart.
    // sample_html measures that same piece; change the words here and there together.
    return QStringLiteral("<table align='center' ") + (cover ? QStringLiteral("width='100%'") : QString()) +
           QStringLiteral(" cellpadding='") + QString::number(o.get_int("padding")) +
           QStringLiteral("' style='background-color:rgba(") + QString::number(r) + u',' + QString::number(g) + u',' +
           QString::number(b) + u',' + alpha + QStringLiteral(")'><tr><td align='center'>") + previous +
           QStringLiteral("<div style='color:") + colour + QStringLiteral(";font-size:") + num(pyfmt::fixed(size, 0)) +
           QStringLiteral("px;font-weight:600'><span style='color:") + accent + QStringLiteral("'>Tavin</span>&nbsp;&nbsp;") +
           (cover ? QStringLiteral("Bunu bana söyleyeceğini sanıyordum.") : QStringLiteral("Bunu bana<br>söylemeliydin.")) +
           QStringLiteral("</div></td></tr></table>");
}

// ---- slider ----

SliderRow::SliderRow(int lo, int hi, double val, Format fmt, double scale, int width) : fmt_(std::move(fmt)), scale_(scale) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    slider = new QSlider(Qt::Horizontal);
    slider->setRange(lo, hi);
    slider->setValue(slider_position(val, scale));
    slider->setFixedWidth(width);
    value_label = label(fmt_(val), names::MUTED);
    value_label->ensurePolished();  // the style sheet's font
    int widest = value_label->fontMetrics().horizontalAdvance(value_label->text());
    // The label is made wide enough for the text of every position, so the slider does not shift
    // while it is dragged. This calls the format once per position, so it must be cheap and valid
    // over the whole range.
    for (int p = lo; p <= hi; ++p)
        widest = std::max(widest, value_label->fontMetrics().horizontalAdvance(fmt_(slider_value(p, scale))));
    // A widest text of 75 px gives 79; short ones still get 64, which keeps the sliders of
    // different rows in line.
    value_label->setFixedWidth(std::max(64, widest + 4));
    lay->addWidget(slider);
    lay->addWidget(value_label);
    // Connected last, so that setting the stored value above does not emit changed and write the
    // setting back.
    connect(slider, &QSlider::valueChanged, this, &SliderRow::on_moved);
}

void SliderRow::on_moved(int pos) {
    // The label and the signal use the same rounded value, so what is shown is what is handed on.
    const double real = slider_value(pos, scale_);
    value_label->setText(fmt_(real));
    emit changed(real);
}

// ---- page ----

PcPage::PcPage(const config::Settings& s) : s_(s) {
    auto* outer = outer_ = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);

    auto* scroll = new VerticalScrollArea;
    style_page_scroll(scroll);

    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("scrollInner"));
    inner->setAutoFillBackground(false);
    auto* col = col_ = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 16, 0);
    col->setSpacing(16);
    // The cards come in this order, and within a card the rows keep the table's order. made_
    // stores the rows' addresses, so the table must outlive the page.
    for (const PcCard card : {PcCard::Text, PcCard::Box, PcCard::Time, PcCard::Other}) {
        QVBoxLayout* form = make_card(col, card_title(card));
        for (const PcRow& r : pc_rows())
            if (r.card == card) add_row(form, r);
    }
    take_controls();
    col->addStretch(1);
    scroll->setWidget(inner);

    // The cards take the free width; the preview has stretch 0 and keeps its own.
    outer->addWidget(scroll, 5);
    preview = preview_card();
    outer->addWidget(preview, 0, Qt::AlignTop);
    guard_wheel(this);
}

bool PcPage::preview_beside(int page_width) {
    // The 16 is the spacing of the outer layout between the cards and the preview; change both
    // together.
    return page_width >= CARDS_MIN_WIDTH + 16 + PREVIEW_WIDTH;
}

void PcPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place_preview();
}

void PcPage::place_preview() {
    const bool beside = preview_beside(width());
    // Resizing that does not cross the threshold stops here, so the layouts are rebuilt only when
    // the preview really changes place.
    if (beside == beside_) return;
    beside_ = beside;
    if (beside) {
        col_->removeWidget(preview);
        outer_->addWidget(preview, 0, Qt::AlignTop);
        preview->setFixedWidth(PREVIEW_WIDTH);
    } else {
        outer_->removeWidget(preview);
        // At index 0 the preview stands above the first card and scrolls with the cards.
        col_->insertWidget(0, preview);
        // setFixedWidth had set both the minimum and the maximum, so both must be released for the
        // card to fill the column.
        preview->setMinimumWidth(0);
        preview->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

QString PcPage::sample_html(const config::SettingsSection& o, const QString& accent) const {
    // The widest pieces that the sample cannot break: a long word, and the speaker with the
    // first word after its two fixed spaces.
    QFont f = sample->font();
    // Text width grows nearly in proportion to the font size, so one measurement at 100 px serves
    // for any size.
    f.setPixelSize(100);
    // The same weight as the font-weight:600 in preview_html; a lighter one would measure the
    // words too narrow.
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    int widest = 1;
    for (const QString& piece :
         {QStringLiteral("söylemeliydin."), QStringLiteral("söyleyeceğini"), QStringLiteral("Tavin\u00A0\u00A0Bunu")})
        widest = std::max(widest, fm.horizontalAdvance(piece));
    // The label's own padding (16 px a side), the table's cell padding, and a margin.
    const double room = sample->width() - 32 - 2 * static_cast<double>(std::max<long long>(0, o.get_int("padding"))) - 8;
    // With a label of 300 px and padding 14, room is 300 - 32 - 28 - 8 = 232; a widest piece of
    // 800 px at size 100 then allows 29 px. Very large padding can make room negative, and the
    // size stops at 6.
    return preview_html(o, accent, std::max(6.0, std::floor(room * 100.0 / widest)));
}

QVBoxLayout* PcPage::make_card(QVBoxLayout* col, const QString& title) {
    auto* card = new Card(title);
    auto* form = new QVBoxLayout;
    form->setSpacing(14);
    card->lay()->addLayout(form);
    col->addWidget(card);
    return form;
}

// Returns the layout that holds the row's text, so that a caller can put more below it, as the
// area row does with its size label.
QVBoxLayout* PcPage::row(QVBoxLayout* form, const QString& t, QWidget* widget, const QString& hint) {
    auto* line = new QHBoxLayout;
    line->setSpacing(16);
    // The text takes the free width, wrapped where it is narrow; the control hugs the right edge.
    auto* box = new QVBoxLayout;
    box->setSpacing(0);
    box->addWidget(label(t, {}, true));
    line->addLayout(box, 1);
    line->addWidget(widget, 0, Qt::AlignRight | Qt::AlignVCenter);
    auto* whole = new QVBoxLayout;
    whole->setSpacing(2);
    whole->addLayout(line);
    // The hint runs under both, over the card's whole width.
    if (!hint.isEmpty()) whole->addWidget(label(hint, names::MUTED, true));
    form->addLayout(whole);
    return box;
}

void PcPage::add_row(QVBoxLayout* form, const PcRow& r) {
    const QString text = QString::fromUtf8(r.text), hint = QString::fromUtf8(r.hint);
    switch (r.control) {
    case PcControl::Switch: row(form, text, make_switch(r), hint); break;
    case PcControl::Slider: row(form, text, make_slider(r), hint); break;
    case PcControl::Choice: row(form, text, make_choice(r), hint); break;
    case PcControl::Position: {
        QWidget* choice = make_choice(r);
        // custom_btn is a single member, so the table may hold one Position row; a second would
        // replace the pointer and leave the first button unreachable.
        assert(!custom_btn);
        custom_btn = new QPushButton(QStringLiteral("Alanı çiz"));
        // Sets only the state at the start, from the stored position.
        custom_btn->setVisible(s_.section(r.section).get_text(r.key) == "custom");
        row(form, text, pair(choice, custom_btn), hint);
        break;
    }
    case PcControl::Colour: {
        QPushButton* b = swatch();
        // Registered but not connected: choosing a colour needs a dialog, which this page does not
        // open.
        made_.push_back({&r, b});
        row(form, text, b, hint);
        break;
    }
    case PcControl::Button:
        assert(!drag_btn);
        // Kept in its member and not in made_, so control_widget does not find it; the same holds
        // for the area button.
        drag_btn = new QPushButton(QString::fromUtf8(r.button));
        drag_btn->setToolTip(drag_btn->text());
        row(form, text, drag_btn, hint);
        break;
    case PcControl::AreaPick:
        assert(!area2_btn);
        // The size goes under the row text: however long, it moves no control.
        area2_lbl = label({}, names::MUTED, false, Qt::PlainText);
        area2_btn = new QPushButton(QString::fromUtf8(r.button));
        row(form, text, area2_btn, hint)->addWidget(area2_lbl);
        // Fills the label just made, so it must follow its creation.
        show_area2();
        break;
    }
}

QWidget* PcPage::make_switch(const PcRow& r) {
    auto* t = new Toggle(s_.section(r.section).get_bool(r.key));
    made_.push_back({&r, t});
    // Rows with their own handler emit nothing from here; otherwise one click would be handled
    // twice. The names are copied into the lambda as QStrings.
    if (!r.own_handler) {
        const QString section = QString::fromLatin1(r.section), key = QString::fromLatin1(r.key);
        connect(t, &Toggle::toggled, this, [this, section, key](bool on) { emit setting_changed(section, key, on); });
    }
    return t;
}

QWidget* PcPage::make_slider(const PcRow& r) {
    const config::SettingsSection section = s_.section(r.section);
    // Read with the getter of the type that the setting is stored as; the signal below keeps to
    // the same type.
    const double value = r.integer ? static_cast<double>(section.get_int(r.key)) : section.get_real(r.key);
    auto* w = new SliderRow(r.lo, r.hi, value, r.format, r.scale);
    made_.push_back({&r, w});
    const QString name = QString::fromLatin1(r.section), key = QString::fromLatin1(r.key);
    connect(w, &SliderRow::changed, this, [this, name, key, integer = r.integer](double v) {
        // An integer setting goes out as a whole number, so 24.0 is handed on as 24 and the
        // setting does not turn into a real.
        emit setting_changed(name, key, integer ? QVariant(static_cast<long long>(std::trunc(v))) : QVariant(v));
    });
    return w;
}

QWidget* PcPage::make_choice(const PcRow& r) {
    auto* c = new QComboBox;
    for (const PcEntry& e : r.entries) c->addItem(QString::fromUtf8(e.text), QString::fromUtf8(e.data));
    // The index is set before the connection below, so showing the stored choice does not count as
    // a change by the user.
    c->setCurrentIndex(initial_index(*c, QString::fromStdString(s_.section(r.section).get_text(r.key))));
    made_.push_back({&r, c});
    if (!r.own_handler) {
        const QString section = QString::fromLatin1(r.section), key = QString::fromLatin1(r.key);
        connect(c, &QComboBox::currentIndexChanged, this,
                [this, c, section, key] { emit setting_changed(section, key, c->currentData().toString()); });
    }
    return c;
}

void PcPage::take_controls() {
    // The type asked for must be the one that add_row made for the row, and the key must match the
    // table; renaming a key there means changing it here.
    t_enabled = control<Toggle>("overlay", "enabled");
    pos = control<QComboBox>("overlay", "position");
    t_fauto = control<Toggle>("overlay", "font_auto");
    font_w = control<SliderRow>("overlay", "font_px");
    color_btn = control<QPushButton>("overlay", "color");
    t_prev = control<Toggle>("overlay", "show_previous");
    t_anim = control<Toggle>("overlay", "animations");
    bgm = control<QComboBox>("overlay", "bg_mode");
    opacity_w = control<SliderRow>("overlay", "background");
    bgc_btn = control<QPushButton>("overlay", "bg_color");
    radius_w = control<SliderRow>("overlay", "radius");
    padding_w = control<SliderRow>("overlay", "padding");
    hold_w = control<SliderRow>("overlay", "hold_s");
    max_w = control<SliderRow>("overlay", "max_s");
    theme_box = control<QComboBox>("", "theme");
    t_top = control<Toggle>("overlay", "always_on_top");
    t_region2 = control<Toggle>("", "region2");
    t_watch = control<Toggle>("watch", "enabled");
    t_fast = control<Toggle>("", "fast_mt");
    // The font size is set by hand only while it does not follow the original; the switch's
    // setting is handed on first.
    font_w->slider->setEnabled(!t_fauto->isChecked());
    // Qt calls directly connected slots in the order of connection, and make_switch runs before
    // this, which is what puts the setting first.
    connect(t_fauto, &Toggle::toggled, this, &PcPage::on_font_auto);
}

// Gives the first match, or null when no registered row has this section and key.
QWidget* PcPage::control_widget(std::string_view section, std::string_view key) const {
    for (const Made& m : made_)
        if (m.row->section == section && m.row->key == key) return m.control;
    return nullptr;
}

QWidget* PcPage::preview_card() {
    auto* card = new Card(QStringLiteral("Görünüm önizlemesi"));
    sample = new QLabel;
    sample->setAlignment(Qt::AlignCenter);
    sample->setWordWrap(true);
    // Keeps the card from shrinking to a strip when the sample is small or still empty; its text
    // is not set here.
    sample->setMinimumHeight(150);
    // Of fixed width: the sample scales to it (sample_html) instead of widening the page.
    sample->setFixedWidth(PREVIEW_WIDTH - 36);
    // Centred between stretches, not by alignment: so the card asks the label's height for the
    // label's own width, and the label grows with its text instead of cutting its last lines.
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addWidget(sample);
    centred->addStretch(1);
    card->lay()->addLayout(centred);
    card->lay()->addWidget(label(QStringLiteral("Katman tıklamaları engellemez ve ekran yakalamaya görünmez; böylece "
                                                "kendi çevirisini tekrar okumaz."),
                                 names::MUTED, true));
    card->lay()->addWidget(label(QStringLiteral("İpucu: oyunu “kenarlıksız pencere” modunda çalıştır. Özel tam ekran "
                                                "modunda bazı oyunlar katmanı gizler."),
                                 names::MUTED, true));
    card->lay()->addStretch(1);
    card->setFixedWidth(PREVIEW_WIDTH);
    return card;
}

void PcPage::show_area2() {
    // Reads the stored rectangle afresh, so it must be called after rect2 has been written.
    area2_lbl->setText(area_text(s_.top().get("rect2")));
}

void PcPage::show_region2(bool on) {
    // Without the blocker, showing the state would emit toggled, as if the user had switched the
    // region. The blocker ends with this function.
    const QSignalBlocker quiet(t_region2);
    t_region2->setChecked(on);
}

void PcPage::on_font_auto(bool on) {
    // Only the slider is greyed out; the size beside it stays readable.
    font_w->slider->setEnabled(!on);
}

}  // namespace tirven::ui
