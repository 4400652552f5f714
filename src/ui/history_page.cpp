/*
 * Keeps the recent translations in two places: history_ holds the fields, the list widget their
 * display text. Entry i of one is row i of the other, so each method that adds, trims, removes or
 * clears changes both. add() returns the serial range of what it added, and remove() uses such a
 * range to take those entries out again. Copying reads the widget, saving reads history_.
 */
#include "ui/history_page.h"

#include "config/log.h"
#include "ui/card.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"
#include "ui/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace tirven::ui {
namespace {

// An empty speaker counts as none, so no line starts with a bare colon.
bool has_speaker(const HistoryEntry& e) {
    return e.speaker && !e.speaker->isEmpty();
}

QString local_time_text() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// A selected item's background: the accent laid thinly over the card, so that it stands out in
// both themes and the item's own text colour stays readable on it.
QString selection_background() {
    // Each channel is 30 % accent and 70 % card: an accent of 1.0 over a card of 0.2 gives 0.3 +
    // 0.14 = 0.44. The result is an opaque "#rrggbb" name for the style sheet.
    const QColor accent(C()["accent"]), card(C()["card"]);
    const double a = 0.3;
    return QColor::fromRgbF(static_cast<float>(accent.redF() * a + card.redF() * (1 - a)),
                            static_cast<float>(accent.greenF() * a + card.greenF() * (1 - a)),
                            static_cast<float>(accent.blueF() * a + card.blueF() * (1 - a)))
        .name();
}

#ifdef Q_OS_WIN
constexpr const char* LINE_END = "\r\n";
#else
constexpr const char* LINE_END = "\n";
#endif

}  // namespace

HistoryPage::HistoryPage(Deps deps) : deps_(std::move(deps)) {
    // Only an empty function is replaced; a caller can supply its own clock.
    if (!deps_.now_text) deps_.now_text = local_time_text;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(QStringLiteral("Son çeviriler"));

    hist = new QListWidget;
    hist->setWordWrap(true);
    hist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    hist->setStyleSheet(
        QStringLiteral(
            "QListWidget{background:transparent;border:none}QListWidget::item{padding:8px 4px;border-bottom:1px solid ") +
        C()["line"] + QStringLiteral("}QListWidget::item:selected{background:") + selection_background() + QStringLiteral("}"));
    empty_lbl = label(QStringLiteral("Henüz çeviri yok. Çeviri başlayınca okunan satırlar burada birikir."), names::MUTED, true);
    card->lay()->addWidget(empty_lbl);
    card->lay()->addWidget(hist, 1);

    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("Seçileni kopyala"));
    connect(copy, &QPushButton::clicked, this, &HistoryPage::copy_history);
    auto* save = new QPushButton(QStringLiteral("Metin dosyası olarak kaydet"));
    connect(save, &QPushButton::clicked, this, &HistoryPage::save_history);
    auto* clear = new QPushButton(QStringLiteral("Temizle"));
    connect(clear, &QPushButton::clicked, this, &HistoryPage::clear_history);
    row->addWidget(copy);
    row->addWidget(save);
    row->addWidget(clear);
    note = label({}, names::MUTED, true, Qt::PlainText);
    row->addWidget(note, 1);
    card->lay()->addLayout(row);
    lay->addWidget(card);
    note_timer_ = new QTimer(this);
    // One timer serves all notes. Starting it while it runs begins the interval anew, so a new
    // note gets its full time.
    note_timer_->setSingleShot(true);
    note_timer_->setInterval(NOTE_MS);
    connect(note_timer_, &QTimer::timeout, note, &QLabel::clear);
    sync_empty();
}

void HistoryPage::show_note(const QString& text, bool keep) {
    note->setText(text);
    // Stopping matters even though this note sets no timer: one still running for an earlier note
    // would clear the lasting message.
    if (keep) note_timer_->stop();
    else
        note_timer_->start();
}

void HistoryPage::sync_empty() {
    empty_lbl->setVisible(history_.empty());
}

// Two lines: "12:34:56   Guard: Dur!" and below it "Stop!". The same text is what copying puts on
// the clipboard.
QString HistoryPage::item_text(const HistoryEntry& e) {
    QString text = e.time + QStringLiteral("   ");
    if (has_speaker(e)) text += *e.speaker + QStringLiteral(": ");
    return text + e.tr + u'\n' + e.en;
}

// Per entry "[12:34:56] Guard: Dur!", then the English on a line indented by ten spaces.
QByteArray HistoryPage::file_bytes(const std::deque<HistoryEntry>& entries) {
    QString text;
    for (const HistoryEntry& e : entries) {
        text += u'[' + e.time + QStringLiteral("] ");
        if (has_speaker(e)) text += *e.speaker + QStringLiteral(": ");
        text += e.tr + u'\n' + QString(10, u' ') + e.en + u'\n';
    }
    // Every line end, also one inside a text, becomes the platform's.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Works only because the pairs were reduced to "\n" first; otherwise "\r\n" would become
    // "\r\r\n" on Windows.
    text.replace(u'\n', QString::fromLatin1(LINE_END));
    return text.toUtf8();
}

QString HistoryPage::with_txt_suffix(const QString& name) {
    // An empty name means that no file was chosen and has to stay empty for the caller's test. Any
    // suffix is kept: "gecmis.md" stays, "gecmis" becomes "gecmis.txt".
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    return name + QStringLiteral(".txt");
}

HistoryMark HistoryPage::add(const text::TranslatedSegments& segs) {
    const QString time = deps_.now_text();
    // Starts as an empty range, first above last, and stays so when each segment is skipped. With
    // next_serial_ at 7 it is 7 to 6; two added segments make it 7 to 8.
    HistoryMark mark{next_serial_, next_serial_ - 1};
    for (const text::TranslatedSegment& seg : segs) {
        // Compares with the newest entry only and ignores the time. The same line is added again
        // once another has come between. A skipped segment uses up no serial.
        if (!history_.empty() && history_.back().speaker == seg.speaker && history_.back().tr == seg.tr &&
            history_.back().en == seg.en)
            continue;
        history_.push_back({next_serial_, time, seg.speaker, seg.tr, seg.en});
        mark.last = next_serial_++;
        auto* item = new QListWidgetItem(item_text(history_.back()));
        item->setForeground(QColor(C()["text"]));
        hist->addItem(item);
    }
    // Trims the oldest from both sides together. takeItem() hands over ownership, hence the
    // delete. Positions shift here, which is why marks hold serials and not row numbers.
    while (hist->count() > MAX) {
        delete hist->takeItem(0);
        history_.pop_front();
    }
    hist->scrollToBottom();
    sync_empty();
    return mark;
}

void HistoryPage::remove(const HistoryMark& mark) {
    // Runs from the end, so that erasing an entry does not shift those still to be visited.
    // Entries already trimmed are simply not found.
    for (int i = static_cast<int>(history_.size()) - 1; i >= 0; --i) {
        if (!mark.holds(history_[static_cast<std::size_t>(i)].serial)) continue;
        delete hist->takeItem(i);
        history_.erase(history_.begin() + i);
    }
    sync_empty();
}

void HistoryPage::copy_history() {
    QList<QListWidgetItem*> items = hist->selectedItems();
    // With nothing selected, the whole list is copied.
    if (items.isEmpty())
        for (int i = 0; i < hist->count(); ++i) items << hist->item(i);
    QStringList texts;
    for (const QListWidgetItem* item : items) texts << item->text();
    QApplication::clipboard()->setText(texts.join(QStringLiteral("\n\n")));
    show_note(texts.isEmpty() ? QStringLiteral("Kopyalanacak satır yok.")
                              : QStringLiteral("Panoya kopyalandı (%1 satır).").arg(texts.size()),
              false);
}

void HistoryPage::save_history() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(documents).filePath(QStringLiteral("ceviri_gecmisi.txt"));
    const QString name = with_txt_suffix(
        deps_.save_file_dialog(window(), QStringLiteral("Geçmişi kaydet"), proposed, QStringLiteral("Metin (*.txt)")));
    // Without a file name nothing is written and the current note stays.
    if (name.isEmpty()) return;
    // Written whole or not at all: a failed save leaves an earlier file as it was. Unbuffered, so
    // that a short write (a full disk) shows in write()'s count instead of passing unnoticed.
    QSaveFile file(name);
    const QByteArray bytes = file_bytes(history_);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // The steps run in order and stop at the first failure. The target file is replaced only by
    // commit(), so a short write never reaches it.
    if (!opened || file.write(bytes) != bytes.size() || !file.commit()) {
        // Taken before cancelWriting(), so that the log and the note carry the reason of the step
        // that failed.
        const QString why = file.errorString();
        log::get("ui").error(QStringLiteral("geçmiş kaydedilemedi: %1: %2").arg(name, why));
        file.cancelWriting();
        // The system's reason may be in English: the Turkish says which step failed.
        show_note(QStringLiteral("Kaydedilemedi: ") +
                      (opened ? QStringLiteral("dosyaya yazılamadı, disk dolu olabilir") : QStringLiteral("dosya açılamadı")) +
                      QStringLiteral(" (") + why + QStringLiteral(")."),
                  true);
        return;
    }
    show_note(QStringLiteral("Kaydedildi: ") + QDir::toNativeSeparators(name), false);
}

// next_serial_ goes on counting, so a mark handed out before the clearing cannot match an entry
// added afterwards.
void HistoryPage::clear_history() {
    history_.clear();
    hist->clear();
    sync_empty();
}

}  // namespace tirven::ui
