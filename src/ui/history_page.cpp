#include "ui/history_page.h"

#include "config/log.h"
#include "ui/card.h"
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
#include <QVBoxLayout>

namespace tirven::ui {
namespace {

bool has_speaker(const HistoryEntry& e) { return e.speaker && !e.speaker->isEmpty(); }

QString local_time_text() { return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")); }

}  // namespace

HistoryPage::HistoryPage(Deps deps) : deps_(std::move(deps)) {
    if (!deps_.now_text) deps_.now_text = local_time_text;
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    auto* card = new Card(QStringLiteral("Son çeviriler"));

    hist = new QListWidget;
    hist->setWordWrap(true);
    hist->setSelectionMode(QAbstractItemView::ExtendedSelection);
    hist->setStyleSheet(
        QStringLiteral("QListWidget{background:transparent;border:none}QListWidget::item{padding:8px 4px;border-bottom:1px solid ") +
        C()["line"] + QStringLiteral("}QListWidget::item:selected{background:") + C()["card2"] + QStringLiteral("}"));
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
    row->addStretch(1);
    card->lay()->addLayout(row);
    lay->addWidget(card);
}

QString HistoryPage::item_text(const HistoryEntry& e) {
    QString text = e.time + QStringLiteral("   ");
    if (has_speaker(e)) text += *e.speaker + QStringLiteral(": ");
    return text + e.tr + u'\n' + e.en;
}

QByteArray HistoryPage::file_bytes(const std::deque<HistoryEntry>& entries) {
    QString text;
    for (const HistoryEntry& e : entries) {
        text += u'[' + e.time + QStringLiteral("] ");
        if (has_speaker(e)) text += *e.speaker + QStringLiteral(": ");
        text += e.tr + u'\n' + QString(10, u' ') + e.en + u'\n';
    }
    // Unix writes no CR of its own: every line end, also one inside a text, becomes CR LF here.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text.toUtf8();
}

QString HistoryPage::with_txt_suffix(const QString& name) {
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    return name + QStringLiteral(".txt");
}

HistoryMark HistoryPage::add(const QList<worker::TranslatedSegment>& segs) {
    const QString time = deps_.now_text();
    HistoryMark mark{next_serial_, next_serial_ - 1};
    for (const worker::TranslatedSegment& seg : segs) {
        if (!history_.empty() && history_.back().speaker == seg.speaker && history_.back().tr == seg.tr) continue;
        history_.push_back({next_serial_, time, seg.speaker, seg.tr, seg.en});
        mark.last = next_serial_++;
        auto* item = new QListWidgetItem(item_text(history_.back()));
        item->setForeground(QColor(C()["text"]));
        hist->addItem(item);
    }
    while (hist->count() > MAX) {
        delete hist->takeItem(0);
        history_.pop_front();
    }
    hist->scrollToBottom();
    return mark;
}

void HistoryPage::remove(const HistoryMark& mark) {
    for (int i = static_cast<int>(history_.size()) - 1; i >= 0; --i) {
        if (!mark.holds(history_[static_cast<std::size_t>(i)].serial)) continue;
        delete hist->takeItem(i);
        history_.erase(history_.begin() + i);
    }
}

void HistoryPage::copy_history() {
    QList<QListWidgetItem*> items = hist->selectedItems();
    if (items.isEmpty())
        for (int i = 0; i < hist->count(); ++i) items << hist->item(i);
    QStringList texts;
    for (const QListWidgetItem* item : items) texts << item->text();
    QApplication::clipboard()->setText(texts.join(QStringLiteral("\n\n")));
}

void HistoryPage::save_history() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString proposed = QDir(documents).filePath(QStringLiteral("ceviri_gecmisi.txt"));
    const QString name = with_txt_suffix(
        deps_.save_file_dialog(window(), QStringLiteral("Geçmişi kaydet"), proposed, QStringLiteral("Metin (*.txt)")));
    if (name.isEmpty()) return;
    // Written whole or not at all: a failed save leaves an earlier file as it was. Unbuffered, so
    // that a short write (a full disk) shows in write()'s count instead of passing unnoticed.
    QSaveFile file(name);
    const QByteArray bytes = file_bytes(history_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        log::get("ui").error(QStringLiteral("geçmiş kaydedilemedi: %1: %2").arg(name, file.errorString()));
        file.cancelWriting();
    }
}

void HistoryPage::clear_history() {
    history_.clear();
    hist->clear();
}

}  // namespace tirven::ui
