// The theme choice of the PC mode page (a new start when the theme in force would change, with
// the desktop's preference injected) and the capture-interval stepper of the dashboard.
#include "main_window_fixture.h"

#include "ui/dashboard_page.h"
#include "ui/pc_page.h"
#include "ui/theme.h"
#include "worker/worker.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QLabel>
#include <QThread>

using namespace tirven;
using tirven::testing::Fakes;
using tirven::testing::settings_with;

// The stored choice changes in each row, but a restart is due only if the resolved theme differs
// from the one in force. Going from "system" to "light" while light is in force saves the choice
// and restarts nothing.
TEST(ThemeChange, RestartsOnlyWhenTheThemeInForceWouldChange) {
    const struct {
        int index;                        // 0 light, 1 dark, 2 system
        std::optional<unsigned> desktop;  // the portal's colour scheme: 1 dark, 2 light
        const char* stored;
    } rows[] = {
        {0, std::nullopt, "light"}, {1, std::nullopt, "dark"}, {2, 1u, "system"}, {2, 2u, "system"}, {2, std::nullopt, "system"},
    };
    for (const auto& r : rows) {
        Fakes f;
        ui::MainWindowDeps d = f.deps();
        d.color_scheme = [&] { return r.desktop; };
        // Starts from a choice other than the row's, because setCurrentIndex signals nothing when
        // the index stays the same.
        tirven::testing::TestWindow w(settings_with({{"theme", r.index == 0 ? "system" : "light"}}), std::move(d));
        w.pc()->theme_box->setCurrentIndex(r.index);
        // "system" without a desktop preference counts as light.
        const QString resolved = r.desktop == 1u || r.index == 1 ? QStringLiteral("dark") : QStringLiteral("light");
        const bool restart = resolved != ui::THEME();
        SCOPED_TRACE(std::string(r.stored) + " in " + ui::THEME().toStdString());
        EXPECT_EQ(w.s().top().get_text("theme"), r.stored);
        EXPECT_NE(tirven::testing::read_file(f.settings_path).find(std::string("\"theme\": \"") + r.stored + "\""),
                  std::string::npos);
        EXPECT_EQ(w.restart_asked(), restart);
        EXPECT_EQ(w.thread()->isFinished(), restart);  // the close ran: the workers are stopped
    }
}

TEST(IntervalStepper, BoundsRoundingAndTheMainWorkerOnly) {
    const struct {
        double stored, step, want;
        const char* label;
    } rows[] = {
        {0.05, -0.05, 0.05, "0.05 sn"}, {10.0, 0.05, 10.0, "10.00 sn"}, {0.1, 0.05, 0.15, "0.15 sn"},
        {0.1, -0.05, 0.05, "0.05 sn"},  {0.12, 0.05, 0.17, "0.17 sn"},  {0.12, -0.05, 0.07, "0.07 sn"},
        {0.01, 0.05, 0.06, "0.06 sn"},  {0.01, -0.05, 0.05, "0.05 sn"}, {25, 0.05, 10.0, "10.00 sn"},
        {25, -0.05, 10.0, "10.00 sn"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.stored) + " " + std::to_string(r.step));
        Fakes f;
        tirven::testing::TestWindow w(settings_with({{"interval", r.stored}}), f.deps());
        // Taken before the step, as the second worker must keep its own interval whatever that is.
        const double second = w.worker2()->interval;
        emit w.dash()->interval_step(r.step);
        // Compares exactly, so the rounding matters: 0.1 + 0.05 in doubles is slightly above 0.15
        // and would fail here unrounded.
        EXPECT_EQ(w.s().top().get_real("interval"), r.want);
        EXPECT_EQ(w.worker()->interval.load(), r.want);
        EXPECT_EQ(w.worker2()->interval.load(), second);
        EXPECT_EQ(w.dash()->int_lbl->text(), QString::fromUtf8(r.label));
        EXPECT_TRUE(std::filesystem::exists(f.settings_path));
    }
    // Without a stored interval of its own, the window shows the default with two decimals.
    Fakes f;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    EXPECT_EQ(w.dash()->int_lbl->text(), QStringLiteral("0.10 sn"));
}
