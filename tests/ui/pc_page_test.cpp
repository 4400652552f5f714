// The PC mode page and its overlay handlers: the controls' initial states, the value labels, the
// preview's markup, and each handler with a real overlay, dragger and page, and faked dialogs,
// area pick and translator.
#include "main_window_fixture.h"
#include "support/x11_client.h"

#include "overlay/overlay.h"
#include "overlay/position_dragger.h"
#include "platform/null_platform.h"
#include "support/log_capture.h"
#include "ui/appearance_settings.h"
#include "ui/dashboard_page.h"
#include "ui/pc_page.h"
#include "ui/pc_rows.h"
#include "ui/theme.h"
#include "ui/toggle.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QWheelEvent>

using namespace tirven;
using tirven::testing::Fakes;
using tirven::testing::settings_with;

namespace {

// The page and its handlers on their own, with everything outside recorded.
struct Harness {
    // Built in this order and destroyed in reverse: platform and s must come before page and ov,
    // whose constructors take them, and handlers stays last so that it goes before the overlay,
    // dragger, window and page it was given.
    platform::NullPlatform platform;
    config::Settings s;
    ui::PcPage page;
    overlay::Overlay ov;
    overlay::PositionDragger dragger;
    QWidget window;
    // Counts the calls of the save callback. Nothing reaches the disk, so the count is the only
    // trace of a save.
    int saves = 0;
    // The targets handed to the area pick. No area ever comes back, so a test that needs one
    // writes custom_rect itself.
    std::vector<QString> picks;
    std::vector<QString> dialog_titles;
    QColor dialog_answer;  // invalid: the user cancels
    // Null until a test sets it. The callback reads this member at each call, so a translator set
    // after the construction is still found.
    std::shared_ptr<engine::TranslatorApi> translator;
    std::unique_ptr<ui::AppearanceSettings> handlers;

    // `changes` holds just the settings that differ from the defaults, nested by section as in the
    // settings document.
    explicit Harness(const config::Json& changes = config::Json::object())
        : s(settings_with(changes)), page(s), ov(s.section("overlay"), {platform}) {
        handlers = std::make_unique<ui::AppearanceSettings>(
            ui::AppearanceSettings::Deps{s, ov, dragger, window, page, [this] { return translator; },
                                         [this](const QColor&, QWidget*, const QString& title) {
                                             // The title is noted before the answer is given, so a
                                             // cancelled dialog leaves its trace too.
                                             dialog_titles.push_back(title);
                                             return dialog_answer;
                                         },
                                         [this] { ++saves; }, [this](const QString& target) { picks.push_back(target); },
                                         [] { return QRect(0, 0, 1920, 1080); }});
    }
    // The section works on s itself: a value set through one call of o() is there in the next one
    // and for the handlers.
    config::SettingsSection o() const { return s.section("overlay"); }
    // A line held and shown by the overlay.
    void hold_line() {
        // The capture area comes first, then one segment without a speaker. The overlay is visible
        // as soon as this returns; tests check it without waiting.
        ov.set_capture(QRect(200, 900, 1500, 120));
        ov.show_segments({{.speaker = std::nullopt, .tr = QStringLiteral("Merhaba")}});
    }
    // Lets the throttled save of the last change happen.
    void settle() { QTest::qWait(ui::AppearanceSettings::SAVE_EVERY_MS + 100); }
};

// The value of `key` in the section `section` of a settings document ("" for its top level);
// none when it holds none.
const config::Json* setting_in(const config::Json& doc, const char* section, const char* key) {
    // The result points into `doc`: it is good only as long as the document lives and is not
    // changed.
    const config::Json* map = &doc;
    // An empty name skips the lookup and leaves `map` at the top level; a null pointer is not
    // allowed here.
    if (*section) {
        const auto sec = doc.find(section);
        // A missing section and one that is not an object both count as holding no setting.
        if (sec == doc.end() || !sec->is_object()) return nullptr;
        map = &*sec;
    }
    const auto it = map->find(key);
    return it == map->end() ? nullptr : &*it;
}

// Records the calls the fast switch makes.
class BeamTranslator : public tirven::testing::EchoTranslator {
public:
    // One list for both kinds of call, so that a test can check their order as well as their
    // number.
    std::vector<std::string> calls;
    void set_beam(int b) override { calls.push_back("beam " + std::to_string(b)); }
    void clear_cache() override { calls.push_back("clear"); }
};

}  // namespace

TEST(PcPageFormats, ValueLabels) {
    const struct {
        double v;
        const char *px, *opacity, *hold, *max;
    } rows[] = {
        {0, "0 px", "Kapalı", "Hemen kalksın", "Sınırsız"}, {0.5, "0 px", "%0", "0.5 sn daha", "0.5 sn"},
        {1.0, "1 px", "%1", "1 sn daha", "1 sn"},           {1.5, "1 px", "%1", "1.5 sn daha", "1.5 sn"},
        {10.0, "10 px", "%10", "10 sn daha", "10 sn"},      {30.0, "30 px", "%30", "30 sn daha", "30 sn"},
        {95, "95 px", "%95", "95 sn daha", "95 sn"},        {0.25, "0 px", "%0", "0.25 sn daha", "0.25 sn"},
    };
    for (const auto& r : rows) {
        // Each check prints the row's value, as the four labels of a row share nothing else that
        // would tell which one failed.
        EXPECT_EQ(ui::px_text(r.v), QString::fromUtf8(r.px)) << r.v;
        EXPECT_EQ(ui::opacity_text(r.v), QString::fromUtf8(r.opacity)) << r.v;
        EXPECT_EQ(ui::hold_text(r.v), QString::fromUtf8(r.hold)) << r.v;
        EXPECT_EQ(ui::max_text(r.v), QString::fromUtf8(r.max)) << r.v;
    }
}

TEST(PcPageFormats, SliderPositionsAndValues) {
    // Halves to even, in slider positions.
    EXPECT_EQ(ui::slider_position(0.25, 0.5), 0);
    // The position is the value divided by the step: 0.75 / 0.5 = 1.5 goes up to the even 2, while
    // 0.25 / 0.5 = 0.5 above goes down to 0.
    EXPECT_EQ(ui::slider_position(0.75, 0.5), 2);
    EXPECT_EQ(ui::slider_position(0.5, 0.5), 1);
    EXPECT_EQ(ui::slider_position(30, 1.0), 30);
    // Also with a step of 1: 12.5 lies halfway and goes to the even 12, not to 13.
    EXPECT_EQ(ui::slider_position(12.5, 1.0), 12);
    // The way back multiplies: position 3 with a step of 0.5 is 1.5.
    EXPECT_EQ(ui::slider_value(3, 0.5), 1.5);
    EXPECT_EQ(ui::slider_value(20, 0.5), 10.0);
    EXPECT_EQ(ui::slider_value(7, 1.0), 7.0);

    // Each move: the label, then the value handed on.
    ui::SliderRow hold(0, 20, 0.25, ui::hold_text, 0.5);
    // The stored 0.25 is half a step, so the slider can only stand at 0, whose own label would be
    // "Hemen kalksın".
    EXPECT_EQ(hold.slider->value(), 0);
    EXPECT_EQ(hold.value_label->text(), QStringLiteral("0.25 sn daha"));  // the stored value until the first move
    std::vector<double> reported;
    // Connected after the row is built, so only the moves below are recorded.
    QObject::connect(&hold, &ui::SliderRow::changed, [&](double v) { reported.push_back(v); });
    // Each position differs from the one before it, since a slider reports nothing when its value
    // stays. The row starts at 0, so 0 comes last; as the first move it would leave `reported`
    // empty for back().
    const struct {
        int pos;
        const char* label;
        double value;
    } moves[] = {{1, "0.5 sn daha", 0.5}, {3, "1.5 sn daha", 1.5}, {20, "10 sn daha", 10.0}, {0, "Hemen kalksın", 0.0}};
    for (const auto& m : moves) {
        hold.slider->setValue(m.pos);
        EXPECT_EQ(hold.value_label->text(), QString::fromUtf8(m.label));
        EXPECT_EQ(reported.back(), m.value);
    }
    // Out of range: the slider at its end, the label as stored.
    ui::SliderRow font(16, 72, 90, ui::px_text);
    // The range ends at 72 and the slider clamps 90 to it; the label is made from the stored
    // value, not from the slider.
    EXPECT_EQ(font.slider->value(), 72);
    EXPECT_EQ(font.value_label->text(), QStringLiteral("90 px"));
    // The row is never shown, so this width is set by the row and not given by a layout.
    EXPECT_EQ(font.slider->width(), 170);
}

TEST(PcPageBuild, DefaultsShowOnEveryControlAndNothingIsSaved) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    const ui::PcPage& p = *w.pc();
    // The page's place in the stack is also the number that the window tests pass to go().
    EXPECT_EQ(w.stack()->widget(1), w.pc());
    // The window is not shown here, so isVisible() would be false for every control; the custom
    // button is therefore judged by isHidden(), its own flag. The font slider is off because the
    // automatic size is on.
    const struct {
        const char* what;
        bool got, want;
    } switches[] = {
        {"enabled", p.t_enabled->isChecked(), true},
        {"font auto", p.t_fauto->isChecked(), true},
        {"previous", p.t_prev->isChecked(), false},
        {"animations", p.t_anim->isChecked(), true},
        {"on top", p.t_top->isChecked(), true},
        {"region2", p.t_region2->isChecked(), false},
        {"watch", p.t_watch->isChecked(), false},
        {"fast", p.t_fast->isChecked(), false},
        {"custom button", !p.custom_btn->isHidden(), false},
        {"font slider", p.font_w->slider->isEnabled(), false},
    };
    for (const auto& r : switches) EXPECT_EQ(r.got, r.want) << r.what;
    EXPECT_EQ(p.pos->currentText(), QStringLiteral("İngilizcenin üstüne"));
    EXPECT_EQ(p.bgm->currentText(), QStringLiteral("Yalnızca yazının arkası"));
    EXPECT_EQ(p.theme_box->currentText(), QStringLiteral("Açık (mavi-beyaz)"));
    // `pos` counts slider steps, not the setting's unit: the hold time moves in halves of a
    // second, so position 1 stands for the 0.5 seconds in its label.
    const struct {
        const ui::SliderRow* w;
        int pos;
        const char* label;
    } sliders[] = {
        {p.font_w, 30, "30 px"},    {p.opacity_w, 95, "%95"},     {p.radius_w, 12, "12 px"},
        {p.padding_w, 14, "14 px"}, {p.hold_w, 1, "0.5 sn daha"}, {p.max_w, 0, "Sınırsız"},
    };
    for (const auto& r : sliders) {
        EXPECT_EQ(r.w->slider->value(), r.pos) << r.label;
        EXPECT_EQ(r.w->value_label->text(), QString::fromUtf8(r.label));
    }
    EXPECT_EQ(p.color_btn->styleSheet(), ui::swatch_style(QStringLiteral("#FFFFFF"), ui::C()["line"]));
    EXPECT_EQ(p.bgc_btn->styleSheet(), ui::swatch_style(QStringLiteral("#0A0A0E"), ui::C()["line"]));
    EXPECT_EQ(p.color_btn->size(), QSize(64, 30));
    EXPECT_TRUE(p.color_btn->text().isEmpty());
    EXPECT_EQ(p.drag_btn->toolTip(), QStringLiteral("Sürükle"));
    // The expected markup is built from the window's live settings, so this checks that the page
    // has put it in the label; its exact text is checked in MarkupByteForByte.
    EXPECT_EQ(p.sample->text(), p.sample_html(w.s().section("overlay"), ui::C()["accent2"]));
    EXPECT_EQ(p.sample->styleSheet(), QString::fromLatin1(ui::PREVIEW_STYLE));
    // Longer than the save interval: a save set off by filling in the controls would have written
    // the file by then.
    QTest::qWait(ui::AppearanceSettings::SAVE_EVERY_MS + 50);
    EXPECT_FALSE(std::filesystem::exists(f.settings_path));
    // The preview's note: the layer stays out of the screen captures.
    const auto labels = w.pc()->findChildren<QLabel*>();
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(),
                            [](const QLabel* l) { return l->text().contains(QStringLiteral("ekran yakalamaya görünmez;")); }),
              1);
}

TEST(PcPageBuild, UnknownStoredValuesShowTheFirstEntryAndStayStored) {
    // None of the three texts is an entry of its combo box. Showing the first entry must not count
    // as a choice by the user, or the stored text would be overwritten just by building the page.
    Harness h(config::Json{{"theme", "blue"}, {"overlay", {{"position", "left"}, {"bg_mode", "half"}}}});
    EXPECT_EQ(h.page.pos->currentIndex(), 0);
    EXPECT_EQ(h.page.bgm->currentIndex(), 0);
    EXPECT_EQ(h.page.theme_box->currentIndex(), 0);
    EXPECT_TRUE(h.page.custom_btn->isHidden());
    EXPECT_EQ(h.o().get_text("position"), "left");
    EXPECT_EQ(h.s.top().get_text("theme"), "blue");
    EXPECT_EQ(h.saves, 0);

    // The number 1 counts as on for region2, just as null counts as off further down: the page has
    // to cope with values that are not booleans.
    Harness custom(config::Json{{"region2", 1},
                                {"fast_mt", true},
                                {"watch", {{"enabled", true}}},
                                {"overlay", {{"position", "custom"}, {"font_auto", false}, {"font_px", 40.7}}}});
    EXPECT_FALSE(custom.page.custom_btn->isHidden());
    EXPECT_TRUE(custom.page.font_w->slider->isEnabled());
    // The label cuts the fraction off, so 40.7 reads 40 and not 41.
    EXPECT_EQ(custom.page.font_w->value_label->text(), QStringLiteral("40 px"));
    EXPECT_TRUE(custom.page.t_region2->isChecked());
    EXPECT_TRUE(custom.page.t_watch->isChecked());
    EXPECT_TRUE(custom.page.t_fast->isChecked());
    Harness null_region(config::Json{{"region2", nullptr}});
    EXPECT_FALSE(null_region.page.t_region2->isChecked());
}

// A wheel turned over a combo box or slider scrolls the page, real wheel clicks through XTest,
// until the control has the focus; the wheel never gives it the focus.
TEST(PcPageWheel, AWheelOverAControlScrollsThePageUntilItHasTheFocus) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    // Small enough that the page does not fit and has to scroll; without that there would be
    // nothing for the wheel to move.
    w.resize(1040, 680);
    w.move(0, 0);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.go(1);
    // The page carries a graphics effect for a while after the switch; the test goes on only when
    // that is gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.pc()->graphicsEffect() == nullptr; }, 5000));
    auto* scroll = w.pc()->findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    // A client of its own sends the clicks through the X server, so they take the same way into
    // the window as a user's wheel.
    tirven::testing::X11Client x;
    // `value` hides the difference between a combo box's index and a slider's value, so one loop
    // can serve both.
    const struct {
        const char* name;
        QWidget* control;
        std::function<int()> value;
    } cases[] = {
        {"Konum", w.pc()->pos, [&] { return w.pc()->pos->currentIndex(); }},
        {"Kutu nereyi kaplasın", w.pc()->bgm, [&] { return w.pc()->bgm->currentIndex(); }},
        {"Opaklık", w.pc()->opacity_w->slider, [&] { return w.pc()->opacity_w->slider->value(); }},
        {"Köşe yuvarlaklığı", w.pc()->radius_w->slider, [&] { return w.pc()->radius_w->slider->value(); }},
        {"Uygulama teması", w.pc()->theme_box, [&] { return w.pc()->theme_box->currentIndex(); }},
    };
    for (const auto& c : cases) {
        // StrongFocus takes the focus by Tab and click but not by the wheel, which WheelFocus
        // would add.
        EXPECT_EQ(c.control->focusPolicy(), Qt::StrongFocus) << c.name;
        // The control near the top of the view; a notch down, or up where the page ends.
        bar->setValue(std::max(0, c.control->mapTo(scroll->widget(), QPoint(0, 0)).y() - 60));
        // Lets the scrolled page settle before the control's place on the screen is worked out
        // below.
        QCoreApplication::processEvents();
        const int at = bar->value(), value = c.value();
        // For a control near the end of the page the bar is already at its maximum and a notch
        // down would move nothing, so the wheel is then turned up.
        const bool down = at < bar->maximum();
        // With the bar at 0 and no way down the page would fit the view, and the case could prove
        // nothing.
        ASSERT_TRUE(down || at > 0) << c.name;
        // The file as it stands before the notch: comparing it afterwards shows that the wheel
        // stored nothing.
        const std::string saved = tirven::testing::read_file(f.settings_path);
        const QPoint centre = c.control->mapToGlobal(c.control->rect().center());
        // X reports the wheel as buttons: 4 is a notch up, 5 a notch down.
        x.click(centre.x(), centre.y(), down ? 5 : 4);
        // The click comes back through the X server at some later time. Once the bar has moved it
        // has been handled, and only then do the checks below mean anything.
        EXPECT_TRUE(QTest::qWaitFor([&] { return down ? bar->value() > at : bar->value() < at; }, 5000)) << c.name;
        EXPECT_EQ(c.value(), value) << c.name;
        EXPECT_FALSE(c.control->hasFocus()) << c.name;
        EXPECT_EQ(tirven::testing::read_file(f.settings_path), saved) << c.name;
    }
    // With the focus (Tab), the control takes the wheel and the page stays.
    QSlider* opacity = w.pc()->opacity_w->slider;
    bar->setValue(std::max(0, opacity->mapTo(scroll->widget(), QPoint(0, 0)).y() - 60));
    // A widget has the focus only in an active window, and the activation may take a while, hence
    // the wait below.
    w.activateWindow();
    opacity->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return opacity->hasFocus(); }, 5000));
    // Read after the focus has arrived, so that a scroll on the way there does not count as one by
    // the wheel.
    const int at = bar->value();
    const QPoint centre = opacity->mapToGlobal(opacity->rect().center());
    x.click(centre.x(), centre.y(), 5);
    // 95 is the default, and the loop above has checked that its notch left the opacity alone, so
    // any other value comes from this one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return opacity->value() != 95; }, 5000));
    EXPECT_EQ(bar->value(), at);
}

// ---- handlers ----

TEST(PcPageHandlers, EachControlStoresItsValueOfItsKind) {
    Harness h;
    h.page.t_prev->click();
    h.page.t_anim->click();
    // Entry 1 of this box is stored as "cover", the text checked below, not as its index or label.
    h.page.bgm->setCurrentIndex(1);
    h.page.opacity_w->slider->setValue(0);
    h.page.radius_w->slider->setValue(20);
    h.page.padding_w->slider->setValue(40);
    // Position 3 in steps of half a second, stored as 1.5.
    h.page.hold_w->slider->setValue(3);
    h.page.max_w->slider->setValue(30);
    // Has to go off first: the font slider is enabled only while the automatic size is off.
    h.page.t_fauto->click();
    h.page.font_w->slider->setValue(44);
    const config::Json& o = h.s.doc()["overlay"];
    EXPECT_EQ(o["show_previous"], true);
    EXPECT_EQ(o["animations"], false);
    EXPECT_EQ(o["bg_mode"], "cover");
    // The kind is checked apart from the value, because an integer 0 and a float 0.0 compare
    // equal.
    EXPECT_TRUE(o["background"].is_number_integer());
    EXPECT_EQ(o["background"], 0);
    EXPECT_EQ(o["radius"], 20);
    EXPECT_EQ(o["padding"], 40);
    EXPECT_TRUE(o["hold_s"].is_number_float());
    EXPECT_EQ(o["hold_s"], 1.5);
    EXPECT_TRUE(o["max_s"].is_number_float());
    EXPECT_EQ(o["max_s"], 30.0);
    EXPECT_EQ(o["font_auto"], false);
    EXPECT_TRUE(h.page.font_w->slider->isEnabled());
    EXPECT_EQ(o["font_px"], 44);
    EXPECT_EQ(h.page.opacity_w->value_label->text(), QStringLiteral("Kapalı"));
    // The preview follows each change; the overlay holds no line and stays hidden.
    EXPECT_EQ(h.page.sample->text(), h.page.sample_html(h.o(), ui::C()["accent2"]));
    EXPECT_FALSE(h.ov.isVisible());
    // Back to the automatic size: the slider is switched off again, not just at the start.
    h.page.t_fauto->click();
    EXPECT_FALSE(h.page.font_w->slider->isEnabled());
}

// Every row that the page stores itself: a stored value other than the default shows on its
// control, and a change is stored under the row's section and key, of the setting's kind, and saved.
TEST(PcPageRows, EachStoredRowShowsItsSettingAndStoresItsChange) {
    for (const ui::PcRow& r : ui::pc_rows()) {
        // Rows with a handler of their own do more than store a value and have their own tests;
        // the other kinds of control have no value to show and change here.
        const bool stored_here = !r.own_handler && (r.control == ui::PcControl::Switch || r.control == ui::PcControl::Slider ||
                                                    r.control == ui::PcControl::Choice);
        if (!stored_here) continue;
        SCOPED_TRACE(std::string(r.section) + "/" + r.key);
        const config::Json* default_value = setting_in(config::defaults(), r.section, r.key);
        // Asserted, not just expected, as the pointer is read on the next line.
        ASSERT_NE(default_value, nullptr) << "no default";
        const config::Json& fallback = *default_value;
        // A value away from the default, and the one the user then picks.
        config::Json stored, picked;
        switch (r.control) {
        case ui::PcControl::Switch:
            // A switch has only two values: it starts at the opposite of the default, and the
            // click brings it back.
            stored = !fallback.get<bool>();
            picked = fallback.get<bool>();
            break;
        case ui::PcControl::Slider: {
            // `far` is the end of the range away from the default, `near` one step inside it. With
            // a range of 0 to 20, a step of 0.5 and a default of 0.5 (position 1), far is 20 and
            // near 19: 10.0 is stored and 9.5 picked.
            const int far = ui::slider_position(fallback.get<double>(), r.scale) == r.hi ? r.lo : r.hi;
            const int near = far == r.hi ? r.hi - 1 : r.lo + 1;
            // The cast makes the JSON value an integer; slider_value gives a double, which would
            // be stored as a float and fail the check of the kind.
            stored = r.integer ? config::Json(static_cast<long long>(ui::slider_value(far, r.scale)))
                               : config::Json(ui::slider_value(far, r.scale));
            picked = r.integer ? config::Json(static_cast<long long>(ui::slider_value(near, r.scale)))
                               : config::Json(ui::slider_value(near, r.scale));
            break;
        }
        default:
            // With one entry the stored and the picked value would be the same, and choosing it
            // would be no change.
            ASSERT_GE(r.entries.size(), 2u);
            stored = r.entries.back().data;
            picked = r.entries.front().data;
        }
        // A row of the top level has an empty section and stays unwrapped; the others are put
        // under their section's name.
        config::Json changes = {{r.key, stored}};
        if (*r.section) changes = {{r.section, changes}};
        Harness h(changes);

        switch (r.control) {
        case ui::PcControl::Switch: {
            auto* t = h.page.control<ui::Toggle>(r.section, r.key);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->isChecked(), stored.get<bool>());
            t->click();
            break;
        }
        case ui::PcControl::Slider: {
            auto* w = h.page.control<ui::SliderRow>(r.section, r.key);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->slider->value(), ui::slider_position(stored.get<double>(), r.scale));
            EXPECT_EQ(w->value_label->text(), r.format(stored.get<double>()));
            // One step away from where the slider stands, so it reports exactly one change.
            w->slider->setValue(ui::slider_position(picked.get<double>(), r.scale));
            break;
        }
        default: {
            auto* c = h.page.control<QComboBox>(r.section, r.key);
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(c->currentData().toString().toStdString(), stored.get<std::string>());
            // The box shows its last entry, so index 0 is a real change, and it is the entry taken
            // as `picked` above.
            c->setCurrentIndex(0);
        }
        }
        const config::Json* now = setting_in(h.s.doc(), r.section, r.key);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(*now, picked);
        // The comparison of values lets 10 pass for 10.0; the type tells them apart.
        EXPECT_EQ(now->type(), picked.type());
        // No wait is needed: the first change is saved at once, and each row has a fresh harness.
        EXPECT_EQ(h.saves, 1);
    }
}

TEST(PcPageHandlers, ASliderDragSavesAFewTimesASecondAndAlwaysTheLastValue) {
    Harness h;
    EXPECT_EQ(h.saves, 0);
    h.page.opacity_w->slider->setValue(90);
    EXPECT_EQ(h.saves, 1);  // the first change at once
    // Fifty moves in one go without the event loop running, so the timer of the throttled save
    // cannot fire in between and the count must still be 1.
    for (int v = 89; v >= 40; --v) h.page.opacity_w->slider->setValue(v);
    EXPECT_EQ(h.saves, 1);
    EXPECT_EQ(h.s.doc()["overlay"]["background"], 40);                 // in the document at once
    EXPECT_TRUE(QTest::qWaitFor([&] { return h.saves == 2; }, 5000));  // and saved at the end of the drag
    // One more interval passes: the drag leaves a single late save behind, not one for each move.
    h.settle();
    EXPECT_EQ(h.saves, 2);
}

TEST(PcPageHandlers, EnabledAndOnTopWithALineHeld) {
    Harness h;
    h.hold_line();
    ASSERT_TRUE(h.ov.isVisible());
    ASSERT_TRUE(h.ov.styled());
    h.page.t_enabled->click();  // off: hidden at once
    EXPECT_FALSE(h.ov.isVisible());
    // Only the window is hidden. The line stays in the overlay, so that switching it on again has
    // something to show.
    EXPECT_FALSE(h.ov.text().isEmpty());
    h.page.t_enabled->click();  // on: the held line again
    EXPECT_TRUE(h.ov.isVisible());

    const QRect before = h.ov.geometry();
    h.page.t_top->click();  // relaid out, not restyled while shown
    EXPECT_EQ(h.o().get_bool("always_on_top"), false);
    EXPECT_TRUE(h.ov.isVisible());
    // The new setting is stored but not yet applied to the window; that waits until the overlay is
    // next shown, as the two clicks below bring about.
    EXPECT_FALSE(h.ov.styled());
    EXPECT_EQ(h.ov.geometry(), before);
    h.page.t_enabled->click();
    h.page.t_enabled->click();  // hidden and shown again: styled with the new value
    EXPECT_TRUE(h.ov.styled());

    // A relayout follows other keys only while a line is held.
    const auto box = h.ov.box();
    // 30 instead of the default 14: the held line is laid out again at once, so its box must
    // differ.
    h.page.padding_w->slider->setValue(30);
    EXPECT_NE(h.ov.box(), box);
}

TEST(PcPageHandlers, PositionAndTheCustomAreaPick) {
    Harness h;
    h.page.pos->setCurrentIndex(3);  // "Özel alan" without an area: stored, then the pick
    EXPECT_EQ(h.o().get_text("position"), "custom");
    EXPECT_EQ(h.saves, 1);
    EXPECT_EQ(h.picks, std::vector<QString>{QStringLiteral("custom")});
    EXPECT_FALSE(h.page.custom_btn->isHidden());
    // The button asks for an area every time, with no change of the position needed.
    h.page.custom_btn->click();
    EXPECT_EQ(h.picks.size(), 2u);

    // Written by hand, because the faked pick only notes its target and brings no area.
    h.o().set("custom_rect", {10, 20, 300, 80});
    h.page.pos->setCurrentIndex(2);
    EXPECT_TRUE(h.page.custom_btn->isHidden());
    EXPECT_EQ(h.o().get("custom_rect"), config::Json({10, 20, 300, 80}));  // kept
    h.page.pos->setCurrentIndex(3);                                        // with an area: no pick
    EXPECT_EQ(h.picks.size(), 2u);
    // An empty list counts as no area, just like the missing one: choosing the entry still starts
    // the pick.
    Harness empty(config::Json{{"overlay", {{"custom_rect", config::Json::array()}}}});
    empty.page.pos->setCurrentIndex(3);
    EXPECT_EQ(empty.picks.size(), 1u);
}

TEST(PcPageHandlers, DraggingStartsFromTheOverlayTheStoredAreaOrTheDefaultBox) {
    // Half the screen's width and 110 high, centred with the odd pixel going left: (1919 - 960) /
    // 2 gives 479. About 8 percent of the height stays free below: 1080 - 883 - 110 = 87.
    EXPECT_EQ(ui::default_drag_rect(QRect(0, 0, 1920, 1080)), QRect(479, 883, 960, 110));
    // A second screen to the right: its own left edge must be added, 1920 + (1279 - 640) / 2 =
    // 2239.
    EXPECT_EQ(ui::default_drag_rect(QRect(1920, 0, 1280, 1024)), QRect(2239, 832, 640, 110));

    Harness fresh;
    fresh.page.drag_btn->click();
    EXPECT_FALSE(fresh.dragger.isVisible());  // the window steps aside first
    // The dragger comes up from the event loop, so it has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fresh.dragger.isVisible(); }, 5000));
    EXPECT_EQ(fresh.dragger.geometry(), QRect(479, 883, 960, 110));
    QTest::keyClick(&fresh.dragger, Qt::Key_Return);  // accepted where it stands
    EXPECT_FALSE(fresh.dragger.isVisible());
    EXPECT_EQ(fresh.o().get("custom_rect"), config::Json({479, 883, 960, 110}));
    EXPECT_EQ(fresh.page.pos->currentData().toString(), QStringLiteral("custom"));

    Harness stored(config::Json{{"overlay", {{"custom_rect", {100, 200, 640, 120}}}}});
    // Calls the handler that the button sets off; from here on only the starting place matters.
    stored.handlers->drag_position();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.dragger.isVisible(); }, 5000));
    EXPECT_EQ(stored.dragger.geometry(), QRect(100, 200, 640, 120));
    stored.dragger.hide();

    Harness shown;
    shown.hold_line();
    // Taken before the drag starts, since that hides the overlay.
    const QRect at = shown.ov.geometry();
    shown.handlers->drag_position();
    EXPECT_FALSE(shown.ov.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.dragger.isVisible(); }, 5000));
    // Only the corner is compared: the dragger starts where the line stood, and its size is left
    // open here.
    EXPECT_EQ(shown.dragger.geometry().topLeft(), at.topLeft());
    shown.dragger.hide();
}

TEST(PcPageHandlers, AcceptingTheDragStoresTheAreaOnceWithoutThePositionHandler) {
    Harness h;
    tirven::testing::LogCapture log;
    h.hold_line();
    h.window.show();
    // The signal is sent by hand, which tests the handler without a real drag.
    emit h.dragger.placed(QRect(479, 883, 960, 110));
    EXPECT_EQ(h.o().get("custom_rect"), config::Json({479, 883, 960, 110}));
    EXPECT_EQ(h.o().get_text("position"), "custom");
    EXPECT_EQ(h.page.pos->currentIndex(), 3);
    // The box now shows the custom entry, yet no pick was started: choosing that entry by hand
    // without an area would have asked for one.
    EXPECT_TRUE(h.picks.empty());
    EXPECT_EQ(h.saves, 1);
    EXPECT_FALSE(h.page.custom_btn->isHidden());
    EXPECT_TRUE(log.contains("INFO ui: katman konumu sürüklenerek ayarlandı: [479, 883, 960, 110]"));
    EXPECT_TRUE(QRect(479, 883, 960, 110).contains(h.ov.geometry().center()));  // the held line moved there

    Harness c;
    c.hold_line();
    const QRect where = c.ov.geometry();
    // Puts the overlay in the state a started drag leaves it in: hidden, with its line still held.
    c.ov.hide();
    emit c.dragger.cancelled();
    EXPECT_EQ(c.saves, 0);
    // Cancelling must leave the area unset, as it is by default, so that the next choice of the
    // custom position still asks for one.
    EXPECT_TRUE(c.o().get("custom_rect").is_null());
    EXPECT_TRUE(c.ov.isVisible());
    EXPECT_EQ(c.ov.geometry(), where);
}

TEST(PcPageHandlers, ColourDialogStoresLowerCaseOrNothing) {
    Harness h;
    const QString before = h.page.sample->text();
    // dialog_answer is still invalid here, which counts as a cancelled dialog: the title is noted,
    // and setting, preview and save count stay as they were.
    h.page.color_btn->click();  // cancelled
    EXPECT_EQ(h.dialog_titles, std::vector<QString>{QStringLiteral("Yazı rengi")});
    EXPECT_EQ(h.o().get_text("color"), "#FFFFFF");
    EXPECT_EQ(h.saves, 0);
    EXPECT_EQ(h.page.sample->text(), before);

    // The same white as stored, but as QColor writes it: the text changes from "#FFFFFF" to
    // "#ffffff", and the button follows the new text.
    h.dialog_answer = QColor(Qt::white);
    h.page.color_btn->click();
    EXPECT_EQ(h.o().get_text("color"), "#ffffff");
    EXPECT_EQ(h.page.color_btn->styleSheet(), ui::swatch_style(QStringLiteral("#ffffff"), ui::C()["line"]));
    h.dialog_answer = QColor(0x20, 0x40, 0x60);
    h.page.bgc_btn->click();
    EXPECT_EQ(h.dialog_titles.back(), QStringLiteral("Arka plan rengi"));
    EXPECT_EQ(h.o().get_text("bg_color"), "#204060");
    // 0x20, 0x40 and 0x60 are 32, 64 and 96; the 0.95 comes from the default opacity of 95, which
    // the colour does not touch.
    EXPECT_TRUE(h.page.sample->text().contains(QStringLiteral("rgba(32,64,96,0.95)")));
}

TEST(PcPageHandlers, FastSwitchSetsTheBeamAndEmptiesTheCache) {
    Harness h;
    h.page.t_fast->click();  // before the models: stored and saved only
    EXPECT_TRUE(h.s.top().get_bool("fast_mt"));
    EXPECT_EQ(h.saves, 1);
    auto tr = std::make_shared<BeamTranslator>();
    h.translator = tr;
    // The first click left the switch on, so this one turns it off (beam 2) and the next one on
    // again (beam 1). The cache is emptied after each change of the beam.
    h.page.t_fast->click();
    h.page.t_fast->click();
    EXPECT_EQ(tr->calls, (std::vector<std::string>{"beam 2", "clear", "beam 1", "clear"}));
    // Counted without a wait: each click of this switch is saved at once, unlike the moves of a
    // slider.
    EXPECT_EQ(h.saves, 3);
}

TEST(PcPagePreview, MarkupByteForByte) {
    const QString acc = QStringLiteral("#3D78FF");
    const QString head = QStringLiteral("<table align='center' ");
    // The accent is a fixed colour, so the expected markup does not depend on the theme in use.
    const auto html = [&](const config::Json& overlay) {
        return ui::preview_html(settings_with({{"overlay", overlay}}).section("overlay"), acc);
    };
    // Without "cover" the place of the width stays empty, which leaves two spaces before
    // cellpadding. The box is as wide as its text, and the sample line is broken by hand.
    EXPECT_EQ(html(config::Json::object()),
              head + QStringLiteral(" cellpadding='14' style='background-color:rgba(10,10,14,0.95)'><tr><td align='center'>"
                                    "<div style='color:#FFFFFF;font-size:22px;font-weight:600'><span style='color:#3D78FF'>"
                                    "Tavin</span>&nbsp;&nbsp;Bunu bana<br>söylemeliydin.</div></td></tr></table>"));
    // Covering the full width uses another, unbroken sample line. The previous line comes first,
    // in the same cell, and 100 percent is written as 1.00.
    EXPECT_EQ(html({{"bg_mode", "cover"}, {"show_previous", true}, {"background", 100}, {"padding", 30}}),
              head + QStringLiteral("width='100%' cellpadding='30' style='background-color:rgba(10,10,14,1.00)'><tr>"
                                    "<td align='center'><div style='color:#A9A9B3;font-size:16px'>Neredesin? Seni her yerde"
                                    " aradım.</div><div style='color:#FFFFFF;font-size:22px;font-weight:600'><span "
                                    "style='color:#3D78FF'>Tavin</span>&nbsp;&nbsp;Bunu bana söyleyeceğini sanıyordum."
                                    "</div></td></tr></table>"));
    // The preview takes three quarters of the font size, halves to even and at least 14: 30 gives
    // 22.5 and so 22, 34 gives 25.5 and so 26, while 16 would give 12. The previous line fits
    // seven tenths of the size before rounding: 22.5 gives 15.75 and so 16, where 22 would give
    // 15.
    const struct {
        int font_px;
        const char *size, *previous;
    } sizes[] = {{30, "font-size:22px;", "font-size:16px'"},
                 {16, "font-size:14px;", "font-size:10px'"},
                 {72, "font-size:54px;", "font-size:38px'"},
                 {34, "font-size:26px;", "font-size:18px'"}};
    for (const auto& r : sizes) {
        const QString h = html({{"font_px", r.font_px}, {"show_previous", true}});
        // The main line's size is followed by a semicolon and the previous line's by the closing
        // quote, so neither check can be met by the other line.
        EXPECT_TRUE(h.contains(QString::fromLatin1(r.size))) << r.font_px << h.toStdString();
        EXPECT_TRUE(h.contains(QString::fromLatin1(r.previous))) << r.font_px;
    }
    EXPECT_TRUE(html({{"background", 0}}).contains(QStringLiteral(",0.00)")));
    // Unreadable colours: black box, white text, nothing of the stored text in the markup.
    const QString bad = html({{"bg_color", "nope"}, {"color", "red'><script>x</script>"}});
    // Only the colour falls back to black; the opacity still comes from its own setting.
    EXPECT_TRUE(bad.contains(QStringLiteral("rgba(0,0,0,0.95)")));
    EXPECT_TRUE(bad.contains(QStringLiteral("<div style='color:#FFFFFF;")));
    EXPECT_FALSE(bad.contains(QStringLiteral("script")));
    // A readable colour goes into the markup just as it is stored.
    EXPECT_TRUE(html({{"color", "#ffcc00"}}).contains(QStringLiteral("color:#ffcc00;")));
}

TEST(PcPageScreens, PageWithItsPreview) {
    Fakes f;
    tirven::testing::TestWindow w(settings_with({{"overlay", {{"show_previous", true}, {"color", "#FFE08A"}}}}), f.deps());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.go(1);
    // Without this wait the picture could be taken while the page still has its effect on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.pc()->graphicsEffect() == nullptr; }, 5000));
    QDir().mkpath(QStringLiteral("screenshots"));
    // The picture is for looking at and nothing compares it. The theme in the name keeps runs with
    // different themes from overwriting each other.
    w.grab().save(QStringLiteral("screenshots/pc_page_") + ui::THEME() + QStringLiteral(".png"));
    auto* scroll = w.pc()->findChild<QScrollArea*>();
    // The page is longer than the window, so its lower part needs a second picture.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    w.grab().save(QStringLiteral("screenshots/pc_page_end_") + ui::THEME() + QStringLiteral(".png"));
}
