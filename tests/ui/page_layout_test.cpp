// The PC mode page and the LAN viewer's page at the window sizes people use, from the smallest
// to full screen, with the smallest and the largest subtitle font, the previous line shown and a
// second area picked:
// every control lies wholly inside its card and the visible width, no text is cut, and the
// screenshots of each size are saved for a look.
#include "main_window_fixture.h"

#include "ui/card.h"
#include "ui/pc_page.h"
#include "ui/remote_page.h"
#include "ui/theme.h"
#include "ui/toggle.h"

#include <gtest/gtest.h>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDir>
#include <QGraphicsEffect>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTextDocument>

using namespace tirven;
using tirven::testing::Fakes;
using tirven::testing::settings_with;

namespace {

QRect rect_in(const QWidget* w, const QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

bool is_control(const QWidget* w) {
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w);
}

// Every control of every card of `page`: inside its card, inside the visible width (the scroll
// area's viewport for a card in it, else the page), and no label cut short.
void expect_held(const QWidget* page, const QScrollArea* scroll, const std::string& where) {
    for (const ui::Card* card : page->findChildren<ui::Card*>()) {
        if (!card->isVisible()) continue;
        const QRect visible = scroll->widget()->isAncestorOf(card) ? rect_in(scroll->viewport(), page) : page->rect();
        for (const QWidget* c : card->findChildren<QWidget*>()) {
            if (!c->isVisible() || !is_control(c)) continue;
            const std::string name = where + " " + c->metaObject()->className() + " \"" +
                                     (qobject_cast<const QLabel*>(c) ? qobject_cast<const QLabel*>(c)->text().left(30)
                                                                     : c->objectName())
                                         .toStdString() +
                                     "\"";
            EXPECT_TRUE(card->rect().contains(rect_in(c, card))) << name;
            const QRect r = rect_in(c, page);
            EXPECT_TRUE(r.left() >= visible.left() && r.right() <= visible.right()) << name;
            if (const auto* l = qobject_cast<const QLabel*>(c)) {
                if (l->wordWrap()) {
                    EXPECT_GE(l->height(), l->heightForWidth(l->width())) << name;
                } else {
                    EXPECT_GE(l->width(), l->sizeHint().width()) << name;
                }
            }
        }
    }
}

// The preview's sample, laid out as the label lays it out (its font, its contents' width, no
// document margin) and centred: wholly inside the label's contents, so no line is cut.
void expect_sample_whole(const QLabel* sample, const std::string& where) {
    QTextDocument doc;
    doc.setDefaultFont(sample->font());
    doc.setDocumentMargin(0);
    doc.setHtml(sample->text());
    const QRect contents = sample->contentsRect();
    doc.setTextWidth(contents.width());
    QRectF text(QPointF(0, 0), doc.size());
    text.moveCenter(QRectF(contents).center());
    EXPECT_TRUE(QRectF(contents).contains(text))
        << where << ": the sample takes " << doc.size().width() << "x" << doc.size().height() << " of the label's "
        << contents.width() << "x" << contents.height();
}

void show_page(tirven::testing::TestWindow& w, int page) {
    w.go(page);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.stack()->currentWidget()->graphicsEffect() == nullptr; }, 5000));
    QCoreApplication::processEvents();
}

void save_shot(QWidget& w, const QString& name) {
    QDir().mkpath(QStringLiteral("screenshots"));
    w.grab().save(QStringLiteral("screenshots/") + name + u'_' + ui::THEME() + QStringLiteral(".png"));
}

}  // namespace

TEST(PageLayout, ThePcPageAndTheViewerPageHoldAtEverySize) {
    const QSize sizes[] = {{900, 600}, {1040, 680}, {1920, 1080}};
    for (const QSize size : sizes)
        for (const int font : {16, 72}) {
            const std::string where = std::to_string(size.width()) + "x" + std::to_string(size.height()) + " font " +
                                      std::to_string(font);
            Fakes f;
            tirven::testing::TestWindow w(
                settings_with(
                    {{"region2", true},
                     {"rect2", {200, 100, 1720, 140}},
                     {"overlay", {{"font_auto", false}, {"font_px", font}, {"position", "custom"}, {"show_previous", true}}}}),
                f.deps());
            w.move(0, 0);
            w.resize(size);
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            show_page(w, 1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.size() == size; }, 5000))
                << where << ": the window is " << w.width() << "x" << w.height();
            ui::PcPage* pc = w.pc();
            EXPECT_EQ(pc->area2_lbl->text(), QStringLiteral("1720 × 140 px"));
            // Beside the cards only where they keep their room; its sample never wider.
            const bool beside = pc->preview->parentWidget() == pc;
            EXPECT_EQ(beside, ui::PcPage::preview_beside(pc->width())) << where;
            if (beside) {
                EXPECT_EQ(pc->preview->width(), ui::PcPage::PREVIEW_WIDTH) << where;
            }
            EXPECT_EQ(pc->sample->width(), ui::PcPage::PREVIEW_WIDTH - 36) << where;
            expect_sample_whole(pc->sample, where);
            auto* scroll = pc->findChild<QScrollArea*>();
            QWidget* viewport = scroll->viewport();
            EXPECT_LE(scroll->widget()->width(), viewport->width()) << where;
            expect_held(pc, scroll, where);
            EXPECT_TRUE(pc->rect().contains(rect_in(pc->preview, pc))) << where;
            save_shot(w, QStringLiteral("pc_layout_%1x%2_font%3").arg(size.width()).arg(size.height()).arg(font));
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            save_shot(w, QStringLiteral("pc_layout_%1x%2_font%3_end").arg(size.width()).arg(size.height()).arg(font));

            // The font slider stays where it is whatever its value label says.
            QSlider* s = pc->font_w->slider;
            const int x = s->mapTo(pc, QPoint(0, 0)).x();
            s->setValue(s->value() == 16 ? 72 : 16);
            QCoreApplication::processEvents();
            EXPECT_EQ(s->mapTo(pc, QPoint(0, 0)).x(), x) << where;

            // The viewer's page: its help text whole, within reach of its scroll bar.
            show_page(w, 3);
            QWidget* remote = w.remote_page();
            auto* rscroll = remote->findChild<QScrollArea*>();
            ASSERT_NE(rscroll, nullptr) << where;
            EXPECT_LE(rscroll->widget()->width(), rscroll->viewport()->width()) << where;
            expect_held(remote, rscroll, where + " Uzak Ekran");
            save_shot(w, QStringLiteral("remote_layout_%1x%2").arg(size.width()).arg(size.height()));
        }
}
