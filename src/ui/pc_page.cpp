#include "ui/pc_page.h"

#include "config/pyfmt.h"
#include "ui/card.h"
#include "ui/dashboard_page.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"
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

QString preview_html(const config::SettingsSection& o, const QString& accent, double max_px) {
    const QString alpha = num(pyfmt::fixed(static_cast<double>(o.get_int("background")) / 100.0, 2));
    const QColor bg(QString::fromStdString(o.get_text("bg_color")));
    const int r = bg.isValid() ? bg.red() : 0, g = bg.isValid() ? bg.green() : 0, b = bg.isValid() ? bg.blue() : 0;
    const double size = std::min(std::max(14.0, static_cast<double>(o.get_int("font_px")) * 0.75), max_px);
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
    for (int p = lo; p <= hi; ++p)
        widest = std::max(widest, value_label->fontMetrics().horizontalAdvance(fmt_(slider_value(p, scale))));
    value_label->setFixedWidth(std::max(64, widest + 4));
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
    const config::SettingsSection o = s.section("overlay");
    text_card(col, o);
    box_card(col, o);
    time_card(col, o);
    other_card(col, s);
    col->addStretch(1);
    scroll->setWidget(inner);

    outer->addWidget(scroll, 5);
    preview = preview_card();
    outer->addWidget(preview, 0, Qt::AlignTop);
    guard_wheel(this);
}

bool PcPage::preview_beside(int page_width) {
    return page_width >= CARDS_MIN_WIDTH + 16 + PREVIEW_WIDTH;
}

void PcPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    place_preview();
}

void PcPage::place_preview() {
    const bool beside = preview_beside(width());
    if (beside == beside_) return;
    beside_ = beside;
    if (beside) {
        col_->removeWidget(preview);
        outer_->addWidget(preview, 0, Qt::AlignTop);
        preview->setFixedWidth(PREVIEW_WIDTH);
    } else {
        outer_->removeWidget(preview);
        col_->insertWidget(0, preview);
        preview->setMinimumWidth(0);
        preview->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

QString PcPage::sample_html(const config::SettingsSection& o, const QString& accent) const {
    // The widest pieces that the sample cannot break: a long word, and the speaker with the
    // first word after its two fixed spaces.
    QFont f = sample->font();
    f.setPixelSize(100);
    f.setWeight(QFont::DemiBold);
    const QFontMetrics fm(f);
    int widest = 1;
    for (const QString& piece :
         {QStringLiteral("söylemeliydin."), QStringLiteral("söyleyeceğini"), QStringLiteral("Tavin\u00A0\u00A0Bunu")})
        widest = std::max(widest, fm.horizontalAdvance(piece));
    // The label's own padding (16 px a side), the table's cell padding, and a margin.
    const double room = sample->width() - 32 - 2 * static_cast<double>(std::max<long long>(0, o.get_int("padding"))) - 8;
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

SliderRow* PcPage::slider(const char* key, bool integer, int lo, int hi, double val, SliderRow::Format fmt, double scale) {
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
    QVBoxLayout* form = make_card(col, QStringLiteral("Yazı"));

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
    QVBoxLayout* form = make_card(col, QStringLiteral("Arka plan kutusu"));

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
    QVBoxLayout* form = make_card(col, QStringLiteral("Ekranda kalma süresi"));
    hold_w = slider("hold_s", false, 0, 20, o.get_real("hold_s"), hold_text, 0.5);
    row(form, QStringLiteral("Altyazı kaybolduktan sonra"), hold_w,
        QStringLiteral("Orijinal altyazı kalktıktan sonra çeviri bu kadar daha ekranda kalır."));
    max_w = slider("max_s", false, 0, 30, o.get_real("max_s"), max_text, 1.0);
    row(form, QStringLiteral("En fazla"), max_w,
        QStringLiteral("Bir çeviri bundan uzun kalmaz. Sınırsız: altyazı durdukça kalır."));
}

void PcPage::other_card(QVBoxLayout* col, const config::Settings& s) {
    QVBoxLayout* form = make_card(col, QStringLiteral("Diğer"));
    const config::SettingsSection top = s.top();

    // "system" follows the desktop's colour-scheme preference here.
    theme_box = combo({{"Açık (mavi-beyaz)", "light"}, {"Koyu", "dark"}, {"Sisteme uy", "system"}}, top.get_text("theme"));
    row(form, QStringLiteral("Uygulama teması"), theme_box, QStringLiteral("Değiştirince program kendini yeniden başlatır."));

    t_top = new Toggle(s.section("overlay").get_bool("always_on_top"));
    connect_switch(t_top, "always_on_top");
    row(form, QStringLiteral("Her zaman en üstte"), t_top, QStringLiteral("Oyun katmanı arkaya itiyorsa açık tut."));

    t_region2 = new Toggle(top.get_bool("region2"));
    row(form, QStringLiteral("İkinci altyazı alanı"), t_region2,
        QStringLiteral("Altyazıdan başka sabit bir yazı yeri varsa (görev yazısı, sohbet kutusu, telsiz) onu da ayrıca "
                       "çevirir. Kendi çeviri kutusu o alanın üstünde çıkar."));

    // The size goes under the row text: however long, it moves no control.
    area2_lbl = label({}, names::MUTED, false, Qt::PlainText);
    area2_btn = new QPushButton(QStringLiteral("İkinci alanı seç"));
    row(form, QStringLiteral("İkinci alanın yeri"), area2_btn)->addWidget(area2_lbl);
    show_area2();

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
    // Of fixed width: the sample scales to it (sample_html) instead of widening the page.
    sample->setFixedWidth(PREVIEW_WIDTH - 36);
    card->lay()->addWidget(sample, 0, Qt::AlignHCenter);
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
    area2_lbl->setText(area_text(s_.top().get("rect2")));
}

void PcPage::show_region2(bool on) {
    const QSignalBlocker quiet(t_region2);
    t_region2->setChecked(on);
}

void PcPage::on_font_auto(bool on) {
    emit overlay_setting(QStringLiteral("font_auto"), on);
    font_w->slider->setEnabled(!on);
}

}  // namespace tirven::ui
