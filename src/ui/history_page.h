#pragma once
// The history page: the translated lines of both regions as they arrived, at most 300, with copy,
// save as a text file and clear; a note under the list says what copy and save did.
#include "text/translated_segment.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

#include <deque>
#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QTimer;

namespace tirven::ui {

struct HistoryEntry {
    long long serial = 0;  // numbers entries in the order added, never reused
    QString time;          // "HH:MM:SS", local time when added
    std::optional<QString> speaker;
    QString tr;
    QString en;
};

// The entries one add appended: the serials first..last (none when first > last). Serials stay
// valid while the cap drops older entries and later lines are added after them.
struct HistoryMark {
    long long first = 1;
    long long last = 0;
    bool empty() const { return first > last; }
    bool holds(long long serial) const { return serial >= first && serial <= last; }
};

class HistoryPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int MAX = 300;
    static constexpr int NOTE_MS = 3000;  // how long a confirmation stays

    struct Deps {
        // A file name to save to, or empty when the user cancelled.
        std::function<QString(QWidget* parent, const QString& caption, const QString& path, const QString& filter)>
            save_file_dialog;
        std::function<QString()> now_text;  // "HH:MM:SS"; the local clock unless set
    };

    explicit HistoryPage(Deps deps);

    // "HH:MM:SS   speaker: Turkish\nEnglish"; no "speaker: " for none or an empty speaker.
    static QString item_text(const HistoryEntry& e);
    // The saved file: "[time] speaker: Turkish", ten spaces and the English, every line end the
    // platform's (LF; CR LF on Windows).
    static QByteArray file_bytes(const std::deque<HistoryEntry>& entries);
    // The save dialog's answer with ".txt" appended when the name has no suffix.
    static QString with_txt_suffix(const QString& name);

    // Appends the segments, skipping one equal (speaker, Turkish and English) to the last entry, then keeps
    // the newest 300 and scrolls to the end. Returns what it appended.
    HistoryMark add(const text::TranslatedSegments& segs);
    // Removes the entries of `mark` that are still there, and only those.
    void remove(const HistoryMark& mark);

    const std::deque<HistoryEntry>& history() const { return history_; }
    QListWidget* hist;
    QLabel* empty_lbl;  // shown instead of an empty list
    QLabel* note;       // what the last copy or save did, for a few seconds; a failed save stays

public slots:
    // The selected items' texts (all items when none is selected), an empty line between them.
    void copy_history();
    // Asks for a file in the documents folder and writes the history to it whole or not at all.
    void save_history();
    void clear_history();

private:
    void show_note(const QString& text, bool keep);
    void sync_empty();

    Deps deps_;
    std::deque<HistoryEntry> history_;
    long long next_serial_ = 1;
    QTimer* note_timer_;
};

}  // namespace tirven::ui
