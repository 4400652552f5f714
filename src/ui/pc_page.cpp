#include "ui/pc_page.h"

#include "config/pyfmt.h"
#include "ui/card.h"
#include "ui/dashboard_page.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"
#include "ui/toggle.h"
#include "ui/wheel_guard.h"

#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>


#include <algorithm>
#include <climits>
#include <cmath>

namespace tirven::ui {
namespace {

QString num(const std::string& text) {
    return QString::fromStdString(text);
}

// The integer part, in decimal.
QString int_part(double v) {
    return QString::number(static_cast<long long>(std::trunc(v)));
}

struct Entry {
    const char* text;
    const char* data;
};

// Scrolls vertically only, so it is never narrower than what it holds: the controls at the right
// edge are not cut off when the interface font is wider than the one the page was laid out for.
class VerticalScrollArea : public QScrollArea {
public:
    QSize minimumSizeHint() const override {
        QSize s = QScrollArea::minimumSizeHint();
        if (widget()) s.setWidth(widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width());
        return s;
    }
};

QComboBox* combo(std::initializer_list<Entry> entries, const std::string& stored) {
    auto* c = new QComboBox;
    for (const Entry& e : entries) c->addItem(QString::fromUtf8(e.text), QString::fromUtf8(e.data));
    c->setCurrentIndex(initial_index(*c, QString::fromStdString(stored)));
    return c;
}

QPushButton* swatch() {
    auto* b = new QPushButton;
    b->setFixedSize(64, 30);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Two controls side by side, margins 0 unless `default_margins`.
QWidget* pair(QWidget* a, QWidget* b, bool default_margins = false) {
    auto* w = new QWidget;
    auto* lay = new QHBoxLayout(w);
    if (!default_margins) lay->setContentsMargins(0, 0, 0, 0);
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
    return v == 0 ? QStringLiteral("Kapalı") : QStringLiteral("%") + int_part(v);
}

QString hold_text(double v) {
    return v == 0 ? QStringLiteral("Hemen kalksın") : num(pyfmt::general(v)) + QStringLiteral(" sn daha");
}

QString max_text(double v) {
    return v == 0 ? QStringLiteral("Sınırsız") : num(pyfmt::general(v)) + QStringLiteral(" sn");
}

int slider_position(double v, double scale) {
    const double p = v / scale;
    if (!std::isfinite(p)) return 0;
    return static_cast<int>(std::clamp<long long>(pyfmt::round_half_even(p), INT_MIN, INT_MAX));
}

double slider_value(int pos, double scale) {
    return pyfmt::round_to(pos * scale, 2);
}

QString preview_html(const config::SettingsSection& o, const QString& accent) {
    const QString alpha = num(pyfmt::fixed(static_cast<double>(o.get_int("background")) / 100.0, 2));
    const QColor bg(QString::fromStdString(o.get_text("bg_color")));
    const int r = bg.isValid() ? bg.red() : 0, g = bg.isValid() ? bg.green() : 0, b = bg.isValid() ? bg.blue() : 0;
    const double size = std::max(14.0, static_cast<double>(o.get_int("font_px")) * 0.75);
    const bool cover = o.get_text("bg_mode") == "cover";
    QString previous;
    if (o.get_bool("show_previous"))
        previous = QStringLiteral("<div style='color:#A9A9B3;font-size:") + num(pyfmt::fixed(size * 0.7, 0)) +
                   QStringLiteral("px'>Neredesin? Seni her yerde aradım.</div>");
    // Only a colour name that QColor reads goes into the markup; the overlay shows white for others.
    QString colour = QString::fromStdString(o.get_text("color"));
    if (!QColor::isValidColorName(colour)) colour = QStringLiteral("#FFFFFF");
    return QStringLiteral("<table align='center' ") + (cover ? QStringLiteral("width='100%'") : QString()) +
           QStringLiteral(" cellpadding='") + QString::number(o.get_int("padding")) +
           QStringLiteral("' style='background-color:rgba(") + QString::number(r) + u',' + QString::number(g) + u',' +
           QString::number(b) + u',' + alpha + QStringLiteral(")'><tr><td align='center'>") + previous +
           QStringLiteral("<div style='color:") + colour + QStringLiteral(";font-size:") + num(pyfmt::fixed(size, 0)) +
           QStringLiteral("px;font-weight:600'><span style='color:") + accent +
           QStringLiteral("'>Tavin</span>&nbsp;&nbsp;") +
           (cover ? QStringLiteral("Bunu bana söyleyeceğini sanıyordum.") : QStringLiteral("Bunu bana<br>söylemeliydin.")) +
           QStringLiteral("</div></td></tr></table>");
}

// ---- slider ----

SliderRow::SliderRow(int lo, int hi, double val, Format fmt, double scale, int width)
    : fmt_(std::move(fmt)), scale_(scale) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    slider = new QSlider(Qt::Horizontal);
    slider->setRange(lo, hi);
    slider->setValue(slider_position(val, scale));
    slider->setFixedWidth(width);
    value_label = label(fmt_(val), names::MUTED);
    value_label->setMinimumWidth(64);
    lay->addWidget(slider);
    lay->addWidget(value_label);
    connect(slider, &QSlider::valueChanged, this, &SliderRow::on_moved);
}

void SliderRow::on_moved(int pos) {
    const double real = slider_value(pos, scale_);
    value_label->setText(fmt_(real));
    emit changed(real);
}

// ---- page ----

PcPage::PcPage(const config::Settings& s) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(16);

    auto* scroll = new VerticalScrollArea;
    style_page_scroll(scroll);

    auto* inner = new QWidget;
    inner->setObjectName(QStringLiteral("scrollInner"));
    inner->setAutoFillBackground(false);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 16, 0);
    col->setSpacing(16);
    const config::SettingsSection o = s.section("overlay");
    text_card(col, o);
    box_card(col, o);
    time_card(col, o);
    other_card(col, s);
    col->addStretch(1);
    scroll->setWidget(inner);

    outer->addWidget(scroll, 5);
    outer->addWidget(preview_card(), 2);
    guard_wheel(this);
}

QGridLayout* PcPage::make_card(QVBoxLayout* col, const QString& title) {
    auto* card = new Card(title);
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(16);
    form->setVerticalSpacing(14);
    form->setColumnStretch(0, 1);
    card->lay()->addLayout(form);
    col->addWidget(card);
    return form;
}

void PcPage::row(QGridLayout* form, const QString& t, QWidget* widget, const QString& hint) {
    // The grid's rows so far; an empty grid still counts one row of nothing.
    const int r = form->count() == 0 ? 0 : form->rowCount();
    auto* box = new QVBoxLayout;
    box->setSpacing(0);
    // Wrapped where the substitute font makes a row text too wide for the column.
    box->addWidget(label(t, {}, true));
    if (!hint.isEmpty()) box->addWidget(label(hint, names::MUTED, true));
    form->addLayout(box, r, 0);
    form->addWidget(widget, r, 1, Qt::AlignRight | Qt::AlignVCenter);
}

SliderRow* PcPage::slider(const char* key, bool integer, int lo, int hi, double val, SliderRow::Format fmt,
                          double scale) {
    auto* w = new SliderRow(lo, hi, val, std::move(fmt), scale);
    const QString k = QString::fromLatin1(key);
    connect(w, &SliderRow::changed, this, [this, k, integer](double v) {
        emit overlay_setting(k, integer ? QVariant(static_cast<long long>(std::trunc(v))) : QVariant(v));
    });
    return w;
}

void PcPage::connect_switch(Toggle* t, const char* key) {
    const QString k = QString::fromLatin1(key);
    connect(t, &Toggle::toggled, this, [this, k](bool on) { emit overlay_setting(k, on); });
}

void PcPage::text_card(QVBoxLayout* col, const config::SettingsSection& o) {
    QGridLayout* form = make_card(col, QStringLiteral("Yazı"));

    t_enabled = new Toggle(o.get_bool("enabled"));
    connect_switch(t_enabled, "enabled");
    row(form, QStringLiteral("Çeviriyi oyunun üstünde göster"), t_enabled,
        QStringLiteral("Kapatırsan oyunda Türkçe yazı çıkmaz, çeviri yalnızca bu pencerede görünür."));

    pos = combo({{"İngilizcenin üstüne", "over"},
                 {"Altyazı alanının üstüne", "above"},
                 {"Ekranın alt ortası", "bottom"},
                 {"Özel alan", "custom"}},
                o.get_text("position"));
    custom_btn = new QPushButton(QStringLiteral("Alanı çiz"));
    custom_btn->setVisible(o.get_text("position") == "custom");
    row(form, QStringLiteral("Konum"), pair(pos, custom_btn));

    drag_btn = new QPushButton(QStringLiteral("Sürükle"));
    drag_btn->setToolTip(drag_btn->text());
    row(form, QStringLiteral("Konumu elle ayarla"), drag_btn,
        QStringLiteral("Örnek kutuyu ekranda istediğin yere sürükle, Enter ile kaydet."));

    const bool font_auto = o.get_bool("font_auto");
    t_fauto = new Toggle(font_auto);
    connect(t_fauto, &Toggle::toggled, this, &PcPage::on_font_auto);
    row(form, QStringLiteral("Yazı boyutunu orijinale uydur"), t_fauto,
        QStringLiteral("Çeviri, oyundaki/videodaki altyazıyla aynı büyüklükte görünür."));

    font_w = slider("font_px", true, 16, 72, static_cast<double>(o.get_int("font_px")), px_text);
    font_w->slider->setEnabled(!font_auto);
    row(form, QStringLiteral("Yazı boyutu"), font_w, QStringLiteral("Otomatik kapalıyken kullanılır."));

    color_btn = swatch();
    row(form, QStringLiteral("Yazı rengi"), color_btn);

    t_prev = new Toggle(o.get_bool("show_previous"));
    connect_switch(t_prev, "show_previous");
    row(form, QStringLiteral("Önceki satırı göster"), t_prev, QStringLiteral("Kaçırdığın satır küçük ve soluk görünür."));

    t_anim = new Toggle(o.get_bool("animations"));
    connect_switch(t_anim, "animations");
    row(form, QStringLiteral("Animasyonlar"), t_anim,
        QStringLiteral("Altyazı yumuşakça belirir ve söner. Zayıf PC'de kapatabilirsin."));
}

void PcPage::box_card(QVBoxLayout* col, const config::SettingsSection& o) {
    QGridLayout* form = make_card(col, QStringLiteral("Arka plan kutusu"));

    bgm = combo({{"Yalnızca yazının arkası", "text"}, {"Seçtiğim alanın tamamı", "cover"}}, o.get_text("bg_mode"));
    connect(bgm, &QComboBox::currentIndexChanged, this,
            [this] { emit overlay_setting(QStringLiteral("bg_mode"), bgm->currentData().toString()); });
    row(form, QStringLiteral("Kutu nereyi kaplasın"), bgm, QStringLiteral("Tamamı seçilirse İngilizce altyazı hiç görünmez."));

    opacity_w = slider("background", true, 0, 100, static_cast<double>(o.get_int("background")), opacity_text);
    row(form, QStringLiteral("Opaklık"), opacity_w,
        QStringLiteral("Kutunun ne kadar koyu olacağı. %0 kutuyu kaldırır, yalnızca gölgeli yazı kalır."));

    bgc_btn = swatch();
    row(form, QStringLiteral("Renk"), bgc_btn);

    radius_w = slider("radius", true, 0, 24, static_cast<double>(o.get_int("radius")), px_text);
    row(form, QStringLiteral("Köşe yuvarlaklığı"), radius_w);

    padding_w = slider("padding", true, 4, 40, static_cast<double>(o.get_int("padding")), px_text);
    row(form, QStringLiteral("İç boşluk"), padding_w);
}

void PcPage::time_card(QVBoxLayout* col, const config::SettingsSection& o) {
    QGridLayout* form = make_card(col, QStringLiteral("Ekranda kalma süresi"));
    hold_w = slider("hold_s", false, 0, 20, o.get_real("hold_s"), hold_text, 0.5);
    row(form, QStringLiteral("Altyazı kaybolduktan sonra"), hold_w,
        QStringLiteral("Orijinal altyazı kalktıktan sonra çeviri bu kadar daha ekranda kalır."));
    max_w = slider("max_s", false, 0, 30, o.get_real("max_s"), max_text, 1.0);
    row(form, QStringLiteral("En fazla"), max_w,
        QStringLiteral("Bir çeviri bundan uzun kalmaz. Sınırsız: altyazı durdukça kalır."));
}

void PcPage::other_card(QVBoxLayout* col, const config::Settings& s) {
    QGridLayout* form = make_card(col, QStringLiteral("Diğer"));
    const config::SettingsSection top = s.top();

    // "system" follows the desktop's colour-scheme preference here.
    theme_box = combo({{"Açık (mavi-beyaz)", "light"}, {"Koyu", "dark"}, {"Sisteme uy", "system"}},
                      top.get_text("theme"));
    row(form, QStringLiteral("Uygulama teması"), theme_box, QStringLiteral("Değiştirince program kendini yeniden başlatır."));

    t_top = new Toggle(s.section("overlay").get_bool("always_on_top"));
    connect_switch(t_top, "always_on_top");
    row(form, QStringLiteral("Her zaman en üstte"), t_top, QStringLiteral("Oyun katmanı arkaya itiyorsa açık tut."));

    t_region2 = new Toggle(top.get_bool("region2"));
    row(form, QStringLiteral("İkinci altyazı alanı"), t_region2,
        QStringLiteral("Altyazıdan başka sabit bir yazı yeri varsa (görev yazısı, sohbet kutusu, telsiz) onu da ayrıca "
                       "çevirir. Kendi çeviri kutusu o alanın üstünde çıkar."));

    area2_lbl = label({}, names::MUTED, false, Qt::PlainText);
    area2_btn = new QPushButton(QStringLiteral("İkinci alanı seç"));
    row(form, QStringLiteral("İkinci alanın yeri"), pair(area2_lbl, area2_btn, true));

    t_watch = new Toggle(s.section("watch").get_bool("enabled"));
    row(form, QStringLiteral("Ekranda beliren yazıları da çevir"), t_watch,
        // Recognition runs on the processor here, beside the subtitle's.
        QStringLiteral("Görev adı, bildirim gibi ekranın herhangi bir yerinde aniden çıkan yazıyı bulup üstüne çevirisini "
                       "koyar. İşlemcide çalışır; zayıf PC'de altyazıyı biraz yavaşlatabilir."));

    t_fast = new Toggle(top.get_bool("fast_mt"));
    row(form, QStringLiteral("Hızlı çeviri"), t_fast, QStringLiteral("Çeviri ~%30 hızlanır, kalite çok az düşer."));
}

QWidget* PcPage::preview_card() {
    auto* card = new Card(QStringLiteral("Görünüm önizlemesi"));
    sample = new QLabel;
    sample->setAlignment(Qt::AlignCenter);
    sample->setWordWrap(true);
    sample->setMinimumHeight(150);
    card->lay()->addWidget(sample);
    card->lay()->addWidget(label(QStringLiteral("Katman tıklamaları engellemez ve ekran yakalamaya görünmez; böylece "
                                                "kendi çevirisini tekrar okumaz."),
                                 names::MUTED, true));
    card->lay()->addWidget(label(QStringLiteral("İpucu: oyunu “kenarlıksız pencere” modunda çalıştır. Özel tam ekran "
                                                "modunda bazı oyunlar katmanı gizler."),
                                 names::MUTED, true));
    card->lay()->addStretch(1);
    card->setMaximumWidth(330);
    return card;
}

void PcPage::on_font_auto(bool on) {
    emit overlay_setting(QStringLiteral("font_auto"), on);
    font_w->slider->setEnabled(!on);
}

}  // namespace tirven::ui
