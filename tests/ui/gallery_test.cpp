// Every widget of the module in the theme in force, saved as a picture to look at:
// ui_widgets_<theme>.png and ui_panel_<theme>.png in the working folder.
#include "ui/card.h"
#include "ui/game_widget.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"
#include "ui/run_state.h"
#include "ui/status_badge.h"
#include "ui/step_bar.h"
#include "ui/theme.h"
#include "ui/toggle.h"

#include "platform/null_platform.h"
#include "support/subtitle_window.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace tirven::ui {
namespace {

// Created without a parent: the layout it is added to hands it to the widget that owns that
// layout. An empty name gives the plain button look.
QPushButton* button(const QString& text, const char* name, bool enabled = true) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setEnabled(enabled);
    return b;
}

// grab() renders the widget itself, so other windows on the screen do not get into the picture. A
// false result means the file could not be written.
bool save(QWidget& w, const QString& what) {
    const QString path = QStringLiteral("ui_%1_%2.png").arg(what, THEME());
    return w.grab().save(path);
}

TEST(Gallery, WidgetsInTheThemeInForce) {
    // The root is on the stack and its layout is installed from the start, so everything added
    // below becomes its child and is deleted with it.
    QWidget root;
    root.setObjectName(names::ROOT);
    auto* lay = new QVBoxLayout(&root);
    lay->setContentsMargins(20, 20, 20, 20);
    lay->addWidget(label(QStringLiteral("Gösterge paneli"), names::TITLE));
    lay->addWidget(label(QStringLiteral("Çeviri çalışırken altyazılar burada görünür."), names::SUBTITLE, true));

    auto* steps = new StepBar;
    // One bar running with a pulse on step 1 and one left as built, to compare both looks in the
    // same picture.
    steps->set_running(true);
    steps->pulse(1);
    lay->addWidget(steps);
    auto* idle = new StepBar;
    lay->addWidget(idle);

    auto* card = new Card(QStringLiteral("Canlı önizleme"));
    // As plain text the <i> tags must appear literally in the picture. Text read from a game is
    // not to be taken for markup.
    card->lay()->addWidget(label(QStringLiteral("<i>Where is the ship?</i>"), names::EN, true, Qt::PlainText));
    // The letters ı, ğ, ş, ç and ö show whether the font covers Turkish.
    card->lay()->addWidget(label(QStringLiteral("Gemi nerede? Şu ığdır çöğü"), names::TR, true, Qt::PlainText));
    auto* figures = new QHBoxLayout;
    figures->addWidget(label(QStringLiteral("142 ms"), names::BIG));
    figures->addWidget(label(QStringLiteral("Son çeviri süresi"), names::MUTED));
    card->lay()->addLayout(figures);
    lay->addWidget(card);

    auto* controls = new Card(QStringLiteral("Diğer"));
    auto* grid = new QGridLayout;
    grid->addWidget(button(QStringLiteral("Çeviriyi başlat"), names::PRIMARY), 0, 0);
    grid->addWidget(button(QStringLiteral("Kaliteli modu indir"), names::PRIMARY, false), 0, 1);
    grid->addWidget(button(QStringLiteral("Değiştir"), ""), 0, 2);
    grid->addWidget(button(QStringLiteral("Kapalı"), "", false), 0, 3);
    grid->addWidget(button(QStringLiteral("Sil"), names::DANGER), 0, 4);
    auto* stepper = new QHBoxLayout;
    stepper->addWidget(button(QStringLiteral("−"), names::STEPPER));
    stepper->addWidget(label(QStringLiteral("0.50 s")));
    stepper->addWidget(button(QStringLiteral("+"), names::STEPPER));
    grid->addLayout(stepper, 1, 0);
    auto* combo = new QComboBox;
    combo->addItems({QStringLiteral("Hızlı (OPUS-MT)"), QStringLiteral("Kaliteli")});
    grid->addWidget(combo, 1, 1);
    auto* edit = new QLineEdit(QStringLiteral("192.168.1.20"));
    // Row 1, column 2, one row high and two columns wide.
    grid->addWidget(edit, 1, 2, 1, 2);
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(60);
    grid->addWidget(slider, 2, 0, 1, 2);
    auto* toggles = new QHBoxLayout;
    // Off and on each appear enabled and disabled, which makes four looks.
    auto* off_disabled = new Toggle(false);
    off_disabled->setEnabled(false);
    auto* on_disabled = new Toggle(true);
    on_disabled->setEnabled(false);
    for (QWidget* t : {static_cast<QWidget*>(new Toggle(false)), static_cast<QWidget*>(new Toggle(true)),
                       static_cast<QWidget*>(off_disabled), static_cast<QWidget*>(on_disabled)})
        toggles->addWidget(t);
    grid->addLayout(toggles, 2, 2, 1, 2);
    auto* badge = new StatusBadge;
    // Text and colour both come from look(), so the badge shows what the program shows for that
    // state.
    badge->set(look(RunState::Ready).text, look(RunState::Ready).colour);
    grid->addWidget(badge, 3, 0, 1, 2);
    auto* loading = new StatusBadge;
    loading->set(look(RunState::Loading).text, look(RunState::Loading).colour);
    grid->addWidget(loading, 3, 2, 1, 2);
    controls->lay()->addLayout(grid);
    lay->addWidget(controls);

    root.resize(760, 640);
    root.show();
    // Ends the test here if the window does not appear, instead of saving a picture of a widget
    // that was not laid out on screen.
    ASSERT_TRUE(testing::spin_until([&] { return root.isVisible(); }, 10000));
    EXPECT_TRUE(save(root, QStringLiteral("widgets")));

    platform::NullPlatform none;
    // The state is fixed to Running and the two actions are empty because nothing is clicked. The
    // platform is declared before the panel so that it outlives it.
    GameWidget panel({[] { return RunState::Running; }, [] {}, [] {}, none});
    panel.set_ms(287.6);
    // A new panel is hidden, so one toggle shows it.
    panel.toggle_visible();
    ASSERT_TRUE(testing::spin_until([&] { return panel.isVisible(); }, 10000));
    EXPECT_TRUE(save(panel, QStringLiteral("panel")));
}

}  // namespace
}  // namespace tirven::ui
