// The history page on its own: repeats, the cap, marks, copying, the file's bytes and failed saves.
#include "ui/history_page.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "ui/theme.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListWidget>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <cmath>
#include <csignal>
#include <fstream>

using namespace tirven;
namespace tt = tirven::testing;
using text::TranslatedSegment;
using ui::HistoryPage;

namespace {

// Only the Turkish text is required. The defaults give equal speakers and English, so two calls
// with the same text make equal segments. The braces follow the struct's order (speaker, English,
// Turkish), not the order of the arguments.
TranslatedSegment seg(const char* tr, std::optional<QString> speaker = std::nullopt, const char* en = "en") {
    return {std::move(speaker), QString::fromUtf8(en), QString::fromUtf8(tr)};
}

struct Page {
    // The page gets a fake file dialog, which records the question and returns `answer`, and a
    // clock that stands still, so whole item texts can be compared. The dialog callback keeps
    // `this`, so a Page must stay where it was built.
    Page()
        : page({[this](QWidget*, const QString& caption, const QString& path, const QString& filter) {
                    asked.push_back({caption, path, filter});
                    return answer;
                },
                [] { return QStringLiteral("12:34:56"); }}) {}
    struct Ask {
        QString caption, path, filter;
    };
    // Declared before `page`, like `answer`, so both exist before the page is built and outlive
    // it: the dialog callback uses them.
    std::vector<Ask> asked;
    // The path the fake dialog returns. Empty stands for a cancelled dialog.
    QString answer;
    HistoryPage page;

    QStringList tr() const {
        QStringList out;
        for (const auto& e : page.history()) out << e.tr;
        return out;
    }
};

// The temporary stream closes at the end of the statement, so the bytes are in the file before the
// caller goes on. Binary mode keeps line ends as given.
void write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

TEST(History, RepeatsOfTheLastEntryAreSkipped) {
    const QString anna = QStringLiteral("Anna");
    const struct {
        const char* name;
        QList<TranslatedSegment> segs;
        QStringList expected;
    } rows[] = {
        {"two equal segments in one line", {seg("a"), seg("a")}, {"a"}},
        // "Yes." and "Yeah." both give "Evet.": two lines, not one repeated.
        {"same speaker and Turkish, another English",
         {seg("Evet.", anna, "Yes."), seg("Evet.", anna, "Yeah.")},
         {"Evet.", "Evet."}},
        {"same Turkish, another speaker", {seg("a"), seg("a", anna)}, {"a", "a"}},
        {"none and an empty speaker differ", {seg("a"), seg("a", QString())}, {"a", "a"}},
        {"only the last entry is compared", {seg("a"), seg("b"), seg("a")}, {"a", "b", "a"}},
        {"case and spaces count", {seg("a"), seg("A"), seg("A ")}, {"a", "A", "A "}},
    };
    for (const auto& r : rows) {
        // A fresh page for each row, because the first segment would otherwise be compared with
        // the last entry of the row before.
        Page p;
        p.page.add(r.segs);
        EXPECT_EQ(p.tr(), r.expected) << r.name;
        // The visible list has to skip the same repeats as the stored entries.
        EXPECT_EQ(p.page.hist->count(), r.expected.size()) << r.name;
    }

    Page p;
    p.page.add({seg("a")});
    // The comparison also reaches back over separate calls. A call that adds nothing returns an
    // empty mark, so a later remove has nothing to take away.
    EXPECT_TRUE(p.page.add({seg("a")}).empty());
    EXPECT_FALSE(p.page.add({seg("a", std::nullopt, "another English")}).empty());
    p.page.clear_history();
    EXPECT_FALSE(p.page.add({seg("a")}).empty());  // after clearing, always added
}

// An item reads time, three spaces, optional speaker with a colon, Turkish, then the English on a
// second line. An empty speaker leaves no stray ": ", and tags in the text stay as typed.
TEST(History, ItemTextsAndTheirColour) {
    Page p;
    p.page.add({seg("Merhaba", QStringLiteral("Anna"), "Hello"), seg("Evet", QString(), "Yes"), seg("<b>x</b>")});
    EXPECT_EQ(p.page.hist->item(0)->text(), QStringLiteral("12:34:56   Anna: Merhaba\nHello"));
    EXPECT_EQ(p.page.hist->item(1)->text(), QStringLiteral("12:34:56   Evet\nYes"));
    EXPECT_EQ(p.page.hist->item(2)->text(), QStringLiteral("12:34:56   <b>x</b>\nen"));
    EXPECT_TRUE(p.page.hist->wordWrap());
    EXPECT_EQ(p.page.hist->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST(History, TheCapKeepsTheNewest300AndMarksStayExact) {
    Page p;
    // One short of the cap. The string made by to_string lives until the statement ends, long
    // enough for seg to copy its characters.
    for (int i = 0; i < 299; ++i) p.page.add({seg(std::to_string(i).c_str())});
    // 299 + 3 = 302 entries, two over the cap, so "0" and "1" fall out and "2" becomes the oldest.
    const ui::HistoryMark three = p.page.add({seg("x"), seg("y"), seg("z")});
    ASSERT_EQ(p.page.history().size(), 300u);
    EXPECT_EQ(p.page.hist->count(), 300);
    EXPECT_EQ(p.page.history().front().tr, QStringLiteral("2"));  // the two oldest dropped
    EXPECT_EQ(p.page.hist->item(0)->text(), QStringLiteral("12:34:56   2\nen"));

    // Later adds push more out; the mark still names exactly x, y and z.
    p.page.add({seg("later")});
    // "later" made 301 entries and pushed out "2". The mark's three now sit one place further
    // forward than when it was made, so removal by remembered positions would hit the wrong rows.
    p.page.remove(three);
    EXPECT_EQ(p.page.history().front().tr, QStringLiteral("3"));
    // Left are "3" to "298" (296 entries) and "later", 297 in all. Index 294 holds "297", and x, y
    // and z are gone from between "298" and "later".
    EXPECT_EQ(p.tr().mid(294), (QStringList{"297", "298", "later"}));
    EXPECT_EQ(p.page.hist->count(), 297);
    EXPECT_EQ(p.page.hist->item(296)->text(), QStringLiteral("12:34:56   later\nen"));
    p.page.remove(three);  // gone already: nothing more
    EXPECT_EQ(p.page.history().size(), 297u);
}

TEST(History, CopyTakesTheSelectionOrEverything) {
    Page p;
    // Old text goes in first, so the empty clipboard below is the work of copy_history and not
    // just how the clipboard started.
    QApplication::clipboard()->setText(QStringLiteral("eski"));
    p.page.copy_history();
    EXPECT_EQ(QApplication::clipboard()->text(), QString());

    p.page.add({seg("a"), seg("b", QStringLiteral("Bo")), seg("c")});
    p.page.copy_history();
    // With nothing selected all items are copied, parted by one blank line and with no line end
    // after the last.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12:34:56   a\nen\n\n12:34:56   Bo: b\nen\n\n12:34:56   c\nen"));
    // Selected from the bottom up. The checks below leave the order of the copied items open and
    // ask only that exactly two are there.
    p.page.hist->item(2)->setSelected(true);
    p.page.hist->item(0)->setSelected(true);
    p.page.copy_history();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.count(QStringLiteral("\n\n")), 1);
    EXPECT_TRUE(copied.contains(QStringLiteral("12:34:56   a\nen")) && copied.contains(QStringLiteral("12:34:56   c\nen")));
    EXPECT_FALSE(copied.contains(QStringLiteral("Bo")));
}

TEST(History, SaveWritesUtf8WithLfExactly) {
    tt::TempDir dir;
    Page p;
    p.answer = QString::fromStdString((dir / "kayit").string());  // no suffix: ".txt" is added
    // The data carries a line break inside each text: LF in the Turkish, CRLF in the English. The
    // CRLF must come out as LF, and the line after a break gets no indent.
    p.page.add({seg("Çok güzel", std::nullopt, "Very nice"), seg("iki\nsatır", QStringLiteral("Şef"), "two\r\nlines")});
    p.page.save_history();
    ASSERT_EQ(p.asked.size(), 1u);
    EXPECT_EQ(p.asked[0].caption, QStringLiteral("Geçmişi kaydet"));
    EXPECT_EQ(p.asked[0].path,
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/ceviri_gecmisi.txt"));
    EXPECT_EQ(p.asked[0].filter, QStringLiteral("Metin (*.txt)"));
    // The literal is split after \x9E because a hex escape takes in every hex digit that follows,
    // and "ef" would be read as part of it.
    EXPECT_EQ(tt::read_file(dir / "kayit.txt"),
              "[12:34:56] \xC3\x87ok g\xC3\xBCzel\n          Very nice\n"
              "[12:34:56] \xC5\x9E"
              "ef: iki\nsat\xC4\xB1r\n          two\nlines\n");
    EXPECT_EQ(p.page.note->text(), QStringLiteral("Kaydedildi: ") + p.answer + QStringLiteral(".txt"));

    // Over an existing file, an empty history writes 0 bytes; a name with a suffix is kept.
    p.answer = QString::fromStdString((dir / "bos.log").string());
    write(dir / "bos.log", "old");
    p.page.clear_history();
    p.page.save_history();
    EXPECT_EQ(tt::read_file(dir / "bos.log"), "");

    p.answer.clear();  // cancelled
    p.page.save_history();
    // A cancelled save has asked as well, so the count is three, though only two files were
    // written.
    EXPECT_EQ(p.asked.size(), 3u);
}

TEST(History, AFailedSaveKeepsTheOldFileAndIsLogged) {
    tt::LogCapture log;
    tt::TempDir dir;
    write(dir / "g.txt", "earlier bytes");
    Page p;
    p.answer = QString::fromStdString((dir / "g.txt").string());
    p.page.add({seg("yeni bir satır, dosyanın sınırından uzun")});
    // A disk that fills up after 8 bytes, also for root: writes past the limit fail.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Ignored,
    // it lets the write fail with an error that the page can report.
    const auto old_signal = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the soft
    // one again afterwards.
    small.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &small);
    p.page.save_history();
    // Put back before any check runs, as the limit holds for every file this process writes, not
    // just the history.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, old_signal);
    EXPECT_EQ(tt::read_file(dir / "g.txt"), "earlier bytes");
    EXPECT_TRUE(log.contains("ERROR ui: geçmiş kaydedilemedi: "));
    EXPECT_TRUE(p.page.note->text().startsWith(QStringLiteral("Kaydedilemedi: dosyaya yazılamadı")))
        << p.page.note->text().toStdString();

    // A folder that is not there: the file cannot even be made. A failure is not a confirmation: it
    // stays, also after a confirmation that was about to fade.
    p.page.copy_history();
    p.answer = QString::fromStdString((dir / "yok" / "g.txt").string());
    p.page.save_history();
    EXPECT_TRUE(p.page.note->text().startsWith(QStringLiteral("Kaydedilemedi: dosya açılamadı")))
        << p.page.note->text().toStdString();
    // The copy above started the timer that clears its note. Were it still running, it would wipe
    // the failure message a moment later.
    for (const QTimer* t : p.page.findChildren<QTimer*>()) EXPECT_FALSE(t->isActive()) << "a timer would clear the failure";
    EXPECT_EQ(p.page.history().size(), 1u);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    // Just g.txt. A temporary file left by either failed save would make it two.
    EXPECT_EQ(files, 1u);  // no half-written file left beside it
}

// Only a dot in the file name counts as a suffix: "/a.d/b" has its dot in the folder and still
// gets ".txt". An empty path stays empty, so a cancelled dialog does not turn into a file called
// ".txt".
TEST(History, SuffixRule) {
    const struct {
        const char* in;
        const char* out;
    } rows[] = {{"", ""}, {"/a/b", "/a/b.txt"}, {"/a/b.txt", "/a/b.txt"}, {"/a/b.md", "/a/b.md"}, {"/a.d/b", "/a.d/b.txt"}};
    for (const auto& r : rows) EXPECT_EQ(HistoryPage::with_txt_suffix(QString::fromUtf8(r.in)), QString::fromUtf8(r.out)) << r.in;
}

TEST(History, AnEmptyListSaysSoAndCopyConfirmsBriefly) {
    Page p;
    p.page.resize(700, 400);
    // isVisible is true only when the parents are shown too, so the label can be checked only in a
    // window on the screen.
    p.page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));
    EXPECT_TRUE(p.page.empty_lbl->isVisible());
    p.page.copy_history();
    EXPECT_EQ(p.page.note->text(), QStringLiteral("Kopyalanacak satır yok."));
    const ui::HistoryMark mark = p.page.add({seg("a"), seg("b")});
    EXPECT_FALSE(p.page.empty_lbl->isVisible());
    p.page.copy_history();
    EXPECT_EQ(p.page.note->text(), QStringLiteral("Panoya kopyalandı (2 satır)."));
    // The wait runs the event loop, which the timer needs to fire. Five times NOTE_MS leaves room
    // for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.page.note->text().isEmpty(); }, HistoryPage::NOTE_MS * 5));
    p.page.remove(mark);
    EXPECT_TRUE(p.page.empty_lbl->isVisible());
    p.page.add({seg("c")});
    p.page.clear_history();
    EXPECT_TRUE(p.page.empty_lbl->isVisible());
}

// A selected item stands out from the card it lies on, in the theme in force.
TEST(History, TheSelectionIsVisible) {
    Page p;
    p.page.resize(700, 400);
    p.page.setStyleSheet(QStringLiteral("background:") + ui::C()["card"]);
    p.page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&p.page));
    p.page.add({seg("seçili"), seg("değil")});
    p.page.hist->item(0)->setSelected(true);
    // The viewport is grabbed rather than the list, because visualItemRect gives viewport
    // coordinates and the pixel positions then agree.
    const QImage shot = p.page.hist->viewport()->grab().toImage();
    const auto at = [&](int row) {
        const QRect r = p.page.hist->visualItemRect(p.page.hist->item(row));
        // Six pixels in from the right edge, level with the middle of the row: far from the short
        // words at the left, so the background is sampled and not a letter.
        return shot.pixelColor(r.right() - 6, r.center().y());
    };
    const auto lum = [](const QColor& c) {  // relative luminance of an sRGB colour
        const auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const QColor selected = at(0), plain = at(1);
    const double diff = std::abs(selected.redF() - plain.redF()) + std::abs(selected.greenF() - plain.greenF()) +
                        std::abs(selected.blueF() - plain.blueF());
    // The sum of three channel differences, each 0 to 1, so it runs from 0 for equal colours to 3
    // for black against white.
    EXPECT_GT(diff, 0.2) << selected.name().toStdString() << " on " << plain.name().toStdString();
    // The item's text colour stays readable on it.
    const double text = lum(QColor(ui::C()["text"])), back = lum(selected);
    // The WCAG contrast ratio, lighter over darker, which makes it work in light and dark themes
    // alike. Black on white gives 1.05 / 0.05 = 21; 4.5 is the standard's minimum for normal text.
    EXPECT_GT((std::max(text, back) + 0.05) / (std::min(text, back) + 0.05), 4.5);
}
