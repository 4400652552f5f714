/*
 * Builds the dashboard's cards in a scrolling two-column grid and keeps their labels current. Data
 * runs two ways: a choice the user makes leaves as a signal and is not stored here, while reports
 * about lines, the engine, the strip and the interval come in through the show_ methods and
 * overwrite label texts. The card builders create the widgets that those methods write to, so the
 * constructor has to finish first. Some methods address combo-box entries by row number, which
 * ties them to the order in which the entries are added.
 */
#include "ui/dashboard_page.h"

#include "config/constants.h"
#include "config/pyfmt.h"
#include "ui/card.h"
#include "ui/model_files.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"
#include "ui/run_values.h"
#include "ui/theme.h"
#include "ui/toggle.h"
#include "worker/mt_engine.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

namespace tirven::ui {
namespace {

// One combo-box entry: the UTF-8 text the user sees, and the key by which it is found and
// reported.
struct Item {
    const char* text;
    const char* data;
};

QComboBox* combo(std::initializer_list<Item> items, const QString& stored) {
    auto* c = new QComboBox;
    for (const Item& it : items) c->addItem(QString::fromUtf8(it.text), QString::fromUtf8(it.data));
    c->setCurrentIndex(initial_index(*c, stored));
    return c;
}

// The translation engines' entries, with the stored one current.
QComboBox* mt_engine_combo(worker::MtEngine stored) {
    auto* c = new QComboBox;
    for (const worker::MtEngineEntry& e : worker::mt_engines()) c->addItem(QString::fromUtf8(e.label));
    // The enum's value serves as the row, so the engine table has to keep the order of
    // worker::MtEngine; on_mt_engine casts the row back the same way.
    c->setCurrentIndex(static_cast<int>(stored));
    return c;
}

QHBoxLayout* row(QWidget* caption, QWidget* control) {
    auto* r = new QHBoxLayout;
    r->addWidget(caption);
    // The stretch takes the spare width, which pushes the control to the far edge.
    r->addStretch(1);
    r->addWidget(control);
    return r;
}

// The engine entries are the engine table's rows.
constexpr int QUALITY_ROW = static_cast<int>(worker::MtEngine::Quality);

// The button's text without a size; offer_download appends the size, and show_downloading returns
// to this plain form.
const QString OFFER = QStringLiteral("Kaliteli modu indir");

// A disabled entry stays in the list but can't be picked, so the other rows keep their numbers. A
// row the model doesn't have is ignored.
void enable_item(QComboBox* c, int row, bool on) {
    if (auto* items = qobject_cast<QStandardItemModel*>(c->model()))
        if (QStandardItem* item = items->item(row)) item->setEnabled(on);
}

QString text_setting(const config::Settings& s, const char* key) {
    return QString::fromStdString(s.top().get_text(key));
}

// A coloured dot before a message, for the engine-state line; the message is shown as typed.
QString dot_line(const QString& colour, const QString& message) {
    return QStringLiteral("<span style='color:") + colour + QStringLiteral("'>●</span> ") + message.toHtmlEscaped();
}

// A figure without decimals, halves to even, whatever the locale.
QString whole(double v) {
    return QString::fromStdString(pyfmt::fixed(v, 0));
}

// The Turkish of a line: one segment a line, "speaker: " before a named one.
QString preview_text(const text::TranslatedSegments& segs) {
    // Speaker "Anna" with "Gel." gives "Anna: Gel."; a missing or empty speaker gives the
    // translation alone, without a colon.
    QStringList lines;
    for (const auto& seg : segs)
        lines << (seg.speaker && !seg.speaker->isEmpty() ? *seg.speaker + QStringLiteral(": ") + seg.tr : seg.tr);
    return lines.join(u'\n');
}

}  // namespace

// findData gives -1 for a value the box doesn't hold, which becomes row 0: an unknown stored
// device, for example, shows as "auto".
int initial_index(const QComboBox& combo, const QString& value) {
    return std::max(0, combo.findData(value));
}

DashboardPage::DashboardPage(const config::Settings& s, const engine::LlmPaths& llm, const std::function<bool()>& llm_installed) {
    auto* inner = new QWidget;
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(16);
    grid->addWidget(live_card(), 0, 0, 1, 2);
    grid->addWidget(performance_card(), 1, 0);
    grid->addWidget(engine_card(s, llm, llm_installed), 1, 1);
    // This card makes the strip and interval labels, which stay empty until show_strip and
    // show_interval are called.
    grid->addWidget(settings_card(), 2, 0, 1, 2);
    // The empty row under the cards takes the spare height, so the cards stay at the top of a tall
    // window.
    grid->setRowStretch(3, 1);
    inner->setObjectName(QStringLiteral("scrollInner"));
    grid->setContentsMargins(0, 0, 16, 0);

    style_page_scroll(this);
    setWidget(inner);
}

QWidget* DashboardPage::live_card() {
    auto* card = new Card(QStringLiteral("Canlı önizleme"));
    // Plain text, so that recognised characters such as "<" are shown and not read as markup.
    en_line = label(QStringLiteral("Çeviriyi başlatınca okunan İngilizce metin burada görünür."), names::EN, true, Qt::PlainText);
    tr_line = label(QStringLiteral("—"), names::TR, true, Qt::PlainText);
    conf = label({}, names::MUTED, false, Qt::PlainText);
    // A recognised line may hold a run longer than the card without a break: it is cut at the
    // card's edge instead of widening the page past the window.
    for (QLabel* l : {en_line, tr_line}) l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    card->lay()->addWidget(en_line);
    card->lay()->addWidget(tr_line);
    card->lay()->addStretch(1);
    card->lay()->addWidget(conf);
    return card;
}

QWidget* DashboardPage::performance_card() {
    auto* card = new Card(QStringLiteral("Performans"));
    auto* figures = new QHBoxLayout;
    // `value` refers to the member pointer itself, so each call also sets the label that show_line
    // fills later.
    const auto figure = [&](QLabel*& value, const QString& caption) {
        auto* column = new QVBoxLayout;
        column->setSpacing(0);
        value = label(QStringLiteral("—"), names::BIG);
        column->addWidget(value);
        column->addWidget(label(caption, names::MUTED));
        figures->addLayout(column);
    };
    figure(m_ocr, QStringLiteral("Okuma"));
    figure(m_mt, QStringLiteral("Çeviri"));
    figure(m_total, QStringLiteral("Toplam"));
    card->lay()->addLayout(figures);
    m_hint = label(QStringLiteral("Hedef: toplam 300 ms altı."), names::MUTED, true);
    card->lay()->addWidget(m_hint);
    card->lay()->addStretch(1);
    return card;
}

QWidget* DashboardPage::engine_card(const config::Settings& s, const engine::LlmPaths& llm,
                                    const std::function<bool()>& llm_installed) {
    auto* card = new Card(QStringLiteral("Motor durumu"));
    QVBoxLayout* lay = card->lay();
    // Not set to plain text, unlike the label below: dot_line gives it a coloured span, and
    // escapes the message part.
    e_state = label(QStringLiteral("Model yükleniyor…"), {}, true);
    // The engine texts of the ready report may carry an error's text: shown as typed.
    e_info = label(QStringLiteral("Model: OPUS-MT tc-big (EN→TR) · int8\nİşlem birimi: CPU · Yerel"), names::MUTED, true,
                   Qt::PlainText);
    lay->addWidget(e_state);
    lay->addWidget(e_info);
    lay->addSpacing(6);

    dev = combo({{"Otomatik (önerilen)", "auto"}, {"İşlemci", "cpu"}, {"Ekran kartı", "gpu"}}, text_setting(s, "ocr_device"));
    lay->addLayout(row(label(QStringLiteral("Yazı okuma birimi")), dev));

    auto* quality_caption = label(QStringLiteral("Çeviri kalitesi"));
    mtq = mt_engine_combo(worker::read_mt_engine(s.top()));
    lay->addLayout(row(quality_caption, mtq));

    // The order counts: show_model_files reaches "26b" as row 1 and "12b" as row 2.
    mdl = combo(
        {{"Otomatik (boş belleğe göre)", "auto"}, {"Gemma 4 26B (en iyi çeviri)", "26b"}, {"Gemma 4 12B (daha hafif)", "12b"}},
        text_setting(s, "llm_model"));
    mdl_row = new QWidget;
    auto* mdl_lay = new QHBoxLayout(mdl_row);
    mdl_lay->setContentsMargins(0, 0, 0, 0);
    mdl_lay->addWidget(label(QStringLiteral("Kaliteli mod modeli")));
    mdl_lay->addStretch(1);
    mdl_lay->addWidget(mdl);
    // Needs both mdl and mdl_row, so it can't move above their creation.
    show_model_files(present(llm.big_model), present(llm.model));
    lay->addWidget(mdl_row);

    t_game = new Toggle(s.top().get_bool("game_first"));
    game_row = new QWidget;
    auto* game_lay = new QHBoxLayout(game_row);
    game_lay->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(label(QStringLiteral("Oyun öncelikli (kasmayı önler)")));
    texts->addWidget(label(QStringLiteral("Kaliteli mod ekran kartını oyunla paylaşır. Açıkken oyun her zaman önce "
                                          "gelir; çeviri birkaç yüz ms gecikebilir."),
                           names::MUTED, true));
    game_lay->addLayout(texts, 1);
    game_lay->addWidget(t_game, 0, Qt::AlignVCenter);
    // llm_installed is asked only when quality mode is on, and once, while the card is built.
    game_row->setVisible(config::QUALITY_MODE && llm_installed());
    lay->addWidget(game_row);

    // The engine choice is hidden but still exists, so enable_quality and the signal connection
    // below have a valid box to work on.
    if (!config::QUALITY_MODE) {
        quality_caption->hide();
        mtq->hide();
    }
    dev_note = label({}, names::MUTED, true, Qt::PlainText);
    lay->addWidget(dev_note);
    dl_btn = new QPushButton(OFFER);
    dl_btn->setObjectName(names::PRIMARY);
    // Stays hidden until offer_download gives it a size and shows it.
    dl_btn->hide();
    lay->addWidget(dl_btn);

    // After the stored choices are shown: building runs no handler.
    connect(dev, &QComboBox::currentIndexChanged, this, &DashboardPage::on_device);
    connect(mtq, &QComboBox::currentIndexChanged, this, &DashboardPage::on_mt_engine);
    connect(mdl, &QComboBox::currentIndexChanged, this, &DashboardPage::on_llm_model);
    connect(t_game, &QAbstractButton::toggled, this, &DashboardPage::game_first_switched);
    connect(dl_btn, &QPushButton::clicked, this, &DashboardPage::download_clicked);
    return card;
}

void DashboardPage::on_device() {
    emit device_chosen(dev->currentData().toString());
}

void DashboardPage::on_mt_engine() {
    emit mt_engine_chosen(static_cast<worker::MtEngine>(mtq->currentIndex()));
}

void DashboardPage::on_llm_model() {
    emit llm_model_chosen(mdl->currentData().toString());
}

void DashboardPage::show_note(const QString& text) {
    dev_note->setText(text);
}

// Touches the quality entry alone. Disabling it doesn't move the selection, so a box that already
// stands on that entry stays there.
void DashboardPage::enable_quality(bool on) {
    enable_item(mtq, QUALITY_ROW, on);
}

void DashboardPage::show_model_files(bool big, bool small) {
    enable_item(mdl, 1, big);
    enable_item(mdl, 2, small);
    // With one file or none there is nothing to choose between, so the whole row goes. The absent
    // model's entry is disabled as well.
    mdl_row->setVisible(big && small);
}

// For 16 the button reads "Kaliteli modu indir (16 GB)".
void DashboardPage::offer_download(long long gb) {
    dl_btn->setText(OFFER + QStringLiteral(" (") + QString::number(gb) + QStringLiteral(" GB)"));
    dl_btn->show();
}

void DashboardPage::hide_download() {
    dl_btn->hide();
}

void DashboardPage::show_downloading(bool downloading) {
    // "primary" while it offers the download, plain while it cancels.
    dl_btn->setText(downloading ? QStringLiteral("İptal et") : OFFER);
    dl_btn->setObjectName(downloading ? QString() : QString::fromLatin1(names::PRIMARY));
    // The style sheet picks its rules by object name, and a rename alone doesn't apply them again;
    // unpolish and polish do.
    dl_btn->style()->unpolish(dl_btn);
    dl_btn->style()->polish(dl_btn);
}

void DashboardPage::show_line(const worker::LineReport& d) {
    // replace() works in place, so it runs on a copy of the report's text. "Hi | Go" is shown as
    // two lines.
    en_line->setText(QString(d.en).replace(QStringLiteral(" | "), QStringLiteral("\n")));
    tr_line->setText(preview_text(d.segs));
    // The confidence is a fraction: 0.934 is shown as %93.
    conf->setText(QStringLiteral("Okuma güveni %") + whole(d.conf * 100));
    m_ocr->setText(whole(d.ocr));
    // A translation time of exactly 0 is shown as "önb." in place of a figure.
    m_mt->setText(d.mt == 0 ? QStringLiteral("önb.") : whole(d.mt));
    m_total->setText(whole(d.total));
    // The colour follows the unrounded time: below 300 is "ok", from 300 to below 600 "warn", from
    // 600 on "err". A total of 299.6 therefore reads 300 but keeps the "ok" colour.
    m_total->setStyleSheet(QStringLiteral("color:") + C()[d.total < 300 ? "ok" : d.total < 600 ? "warn" : "err"]);
    m_hint->setText(QStringLiteral("milisaniye · Hedef: toplam 300 ms altı"));
}

// Replaces the translation and its time after show_line. The English text, the confidence, and the
// reading and total times stay those of the earlier report.
void DashboardPage::show_refined(const worker::LineReport& d) {
    tr_line->setText(preview_text(d.segs));
    m_mt->setText(whole(d.mt));
}

// The former translation and figures stay on the page; only the upper line changes.
void DashboardPage::show_waiting() {
    en_line->setText(QStringLiteral("Altyazı bekleniyor…"));
}

void DashboardPage::show_ready(const worker::ReadyReport& info) {
    e_state->setText(dot_line(
        C()["ok"], QStringLiteral("Hazır — %1 sn'de yüklendi").arg(QString::fromStdString(pyfmt::fixed(info.seconds, 1)))));
    // A report without an engine name is shown as the OPUS-MT default.
    e_info->setText(QStringLiteral("Çeviri: ") + (info.mt.isEmpty() ? QStringLiteral("OPUS-MT (işlemci)") : info.mt) +
                    QStringLiteral("\nYazı okuma: ") + info.ocr_device + QStringLiteral(" · Tümü bu bilgisayarda"));
}

// Ready, error and warning share one label, so the latest of them replaces the one before.
void DashboardPage::show_error(const QString& message) {
    e_state->setText(dot_line(C()["err"], message));
}

void DashboardPage::show_warning(const QString& message) {
    e_state->setText(dot_line(C()["warn"], message));
}

void DashboardPage::show_strip(const config::Json& rect) {
    area_lbl->setText(area_text(rect));
}

// Two decimals, so that a step of 0.05 is visible: 0.3 reads "0.30 sn".
void DashboardPage::show_interval(double seconds) {
    int_lbl->setText(QString::fromStdString(pyfmt::fixed(seconds, 2)) + QStringLiteral(" sn"));
}

// The strip can't be changed from this button while a run is going.
void DashboardPage::set_running(bool running) {
    area_btn->setEnabled(!running);
}

void DashboardPage::offer_gpu(bool available) {
    const int gpu = dev->findData(QStringLiteral("gpu"));
    // A second call finds no "gpu" entry and returns here, so the reason is added to the note just
    // once.
    if (available || gpu < 0) return;
    // Unblocked, removing the current entry would reach on_device and send device_chosen as if the
    // user had picked another unit.
    const QSignalBlocker quiet(dev);
    // Asked before the removal, which moves the current index by itself.
    const bool chosen = dev->currentIndex() == gpu;
    dev->removeItem(gpu);
    // Row 0 is "auto", the first entry given in engine_card.
    if (chosen) dev->setCurrentIndex(0);
    const QString why = QStringLiteral("Bu kurulumdaki ONNX Runtime ekran kartını desteklemiyor; yazı okuma işlemcide çalışır.");
    // A note already shown is kept below the reason.
    dev_note->setText(dev_note->text().isEmpty() ? why : why + u'\n' + dev_note->text());
}

QWidget* DashboardPage::settings_card() {
    auto* card = new Card(QStringLiteral("Mevcut ayarlar"));
    QVBoxLayout* lay = card->lay();
    auto* area = new QHBoxLayout;
    area->addWidget(label(QStringLiteral("Altyazı alanı")));
    area->addStretch(1);
    area_lbl = label({}, names::MUTED, false, Qt::PlainText);
    area->addWidget(area_lbl);
    area_btn = new QPushButton(QStringLiteral("Değiştir"));
    connect(area_btn, &QPushButton::clicked, this, &DashboardPage::strip_asked);
    area->addWidget(area_btn);
    lay->addLayout(area);

    auto* interval = new QHBoxLayout;
    interval->addWidget(label(QStringLiteral("Tarama aralığı")));
    interval->addStretch(1);
    auto* minus = new QPushButton(QStringLiteral("\u2212"));
    auto* plus = new QPushButton(QStringLiteral("+"));
    minus->setObjectName(names::STEPPER);
    plus->setObjectName(names::STEPPER);
    int_lbl = label();
    // A minimum width keeps the two step buttons from shifting as the figure changes.
    int_lbl->setMinimumWidth(60);
    int_lbl->setAlignment(Qt::AlignCenter);
    interval->addWidget(minus);
    interval->addWidget(int_lbl);
    interval->addWidget(plus);
    lay->addLayout(interval);
    // The buttons send a step in seconds and leave the label alone; no limit is applied here, and
    // the new value is shown through show_interval.
    connect(minus, &QPushButton::clicked, this, [this] { emit interval_step(-0.05); });
    connect(plus, &QPushButton::clicked, this, [this] { emit interval_step(0.05); });

    lay->addWidget(label(QStringLiteral("Düşük aralık daha hızlı tepki verir. Ekran değişmediğinde işlemci boşta kalır."),
                         names::MUTED, true));
    lay->addStretch(1);
    return card;
}

}  // namespace tirven::ui
