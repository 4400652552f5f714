// The main window and its settings file: hand-edited numbers (every number setting at a huge, a
// negative, a fractional, a NaN or infinite and a wrong-typed value opens the window, which shows a
// value within what the setting allows everywhere it is read), saves that fail, a reset at start
// and a LAN viewer port that another program holds.
#include "main_window_fixture.h"

#include "overlay/overlay.h"
#include "overlay/overlay_settings.h"
#include "ui/dashboard_page.h"
#include "ui/pc_page.h"
#include "ui/remote_page.h"
#include "ui/toggle.h"
#include "watcher/screen_watcher.h"
#include "worker/worker.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

using namespace tirven;
using tirven::testing::Fakes;
using tirven::testing::settings_with;

namespace {

// The numbers of a shown text ("0.10 sn", "%95", "44 px", "1.5 sn daha"); the words of a zero
// ("Kapalı", "Hemen kalksın", "Sınırsız") count as 0.
std::vector<double> numbers_in(const QString& text) {
    std::vector<double> out;
    // The fraction and the exponent belong to the match, so a huge value printed as "1e+300" is
    // read as one number and not as 1 and 300. captured() is the whole match, sign included.
    static const QRegularExpression number(QStringLiteral(R"(-?\d+(\.\d+)?(e[-+]?\d+)?)"));
    for (auto it = number.globalMatch(text); it.hasNext();) out.push_back(it.next().captured().toDouble());
    // An empty result would leave the caller's loop with nothing to compare. The 0 keeps the check
    // alive: it passes for a key whose range starts at 0 and fails for the interval label, which
    // must be at least 0.01.
    if (out.empty()) out.push_back(0);
    return out;
}

// Ends the process with a message when one window does not open within a generous limit: a start
// that hangs on a number never returns to the test.
class Watchdog {
public:
    // The thread takes its own copy of the text, because the parameter is gone once the
    // constructor returns.
    explicit Watchdog(std::string what)
        : thread_([this, what] {
              std::unique_lock lock(mutex_);
              // The predicate makes the wait ignore spurious wake-ups, and it returns at once when
              // done_ was set before the thread got this far. The result is false only when two
              // minutes passed with done_ still unset.
              if (!done_cv_.wait_for(lock, std::chrono::minutes(2), [this] { return done_; })) {
                  std::fprintf(stderr, "the main window did not open with %s\n", what.c_str());
                  // _Exit runs no destructors and no exit handlers, which could block on the
                  // thread that hangs. It ends the whole test program, so the message above is the
                  // last output.
                  std::_Exit(1);
              }
          }) {}
    // The flag is set under the mutex so that the waiting thread cannot miss it between its check
    // and its sleep. The join is required: destroying a std::thread that is still joinable calls
    // std::terminate.
    ~Watchdog() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_one();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    // Declared last because members are initialised in this order: the thread uses the mutex, the
    // condition variable and done_ as soon as it starts.
    std::thread thread_;
};

// One number setting under test: where it stands in the document, the range it must be brought
// into, and how to read it back from an open window.
struct Key {
    const char* section;  // empty: the top level
    const char* key;
    // Both ends are allowed. A NaN that reaches the window fails the check too, since it compares
    // false with either bound.
    double lo, hi;
    // Everything the window shows or hands on of the key, once it has opened and started a run.
    std::function<std::vector<double>(tirven::testing::TestWindow&)> shown;
};

std::vector<double> label_numbers(const ui::SliderRow* row) {
    return numbers_in(row->value_label->text());
}

// The preview's box: cell padding and font sizes.
std::vector<double> preview_numbers(tirven::testing::TestWindow& w, const char* attribute) {
    std::vector<double> out;
    // Matches the attribute in both spellings, as in cellpadding='14' and font-size:33px, and
    // keeps the whole number in group 1.
    const QRegularExpression re(QString::fromLatin1(attribute) + QStringLiteral(R"([=:]'?(-?\d+))"));
    for (auto it = re.globalMatch(w.pc()->sample->text()); it.hasNext();) out.push_back(it.next().captured(1).toDouble());
    return out;
}

// Goes through read_overlay_settings, so the checks see the value that function returns and not
// the raw JSON in the document.
overlay::OverlaySettings overlay_of(tirven::testing::TestWindow& w) {
    return overlay::read_overlay_settings(w.s().section("overlay"));
}

// Appends the other lists to the first in argument order. The first is taken by value, so it can
// be extended and returned without touching the caller's list.
template <typename... V>
std::vector<double> all(std::vector<double> first, V... rest) {
    (first.insert(first.end(), rest.begin(), rest.end()), ...);
    return first;
}

}  // namespace

// Opens a new window for each pair of key and value, 10 keys by 12 values, so 120 windows. Nothing
// carries over from one pair to the next, and the trace names the pair that failed.
TEST(SettingsBounds, EveryNumberKeyAtHostileValuesOpensTheWindowWithABoundedValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // 3000000000 and -99999999999 do not fit a 32-bit int, and 1e300 fits no integer type. -0.5
    // lies just below the ranges that start at 0, and 2.75 lies inside several ranges but is not
    // whole. The rest are non-finite or not numbers at all.
    const std::vector<config::Json> hostile = {
        config::Json(3000000000LL), config::Json(1e300),    config::Json(-99999999999LL), config::Json(-0.5), config::Json(2.75),
        config::Json(nan),          config::Json(inf),      config::Json(-inf),           config::Json("12"), config::Json(true),
        config::Json::array({1}),   config::Json::object(),
    };
    const std::vector<Key> keys = {
        {"", "interval", 0.01, 3600,
         [](tirven::testing::TestWindow& w) {
             return all(numbers_in(w.dash()->int_lbl->text()),
                        std::vector<double>{w.worker()->interval.load(), w.worker2()->interval.load()});
         }},
        {"", "min_conf", 0, 1,
         [](tirven::testing::TestWindow& w) {
             return std::vector<double>{w.worker()->min_conf.load(), w.worker2()->min_conf.load()};
         }},
        {"overlay", "font_px", 8, 200,
         [](tirven::testing::TestWindow& w) {
             // The preview's sample is three quarters of the overlay's size, at least 14 px.
             auto preview = preview_numbers(w, "font-size");
             // Undoes the three quarters so that the overlay's own range applies: 33 px becomes
             // 44. The 14 px floor becomes about 18.7, which is still within 8 to 200.
             for (double& v : preview) v /= 0.75;
             return all(label_numbers(w.pc()->font_w), std::vector<double>{double(overlay_of(w).font_px)}, preview);
         }},
        {"overlay", "background", 0, 100,
         [](tirven::testing::TestWindow& w) {
             return all(label_numbers(w.pc()->opacity_w), std::vector<double>{overlay_of(w).background});
         }},
        {"overlay", "radius", 0, 100,
         [](tirven::testing::TestWindow& w) {
             return all(label_numbers(w.pc()->radius_w), std::vector<double>{double(overlay_of(w).radius)});
         }},
        {"overlay", "padding", 0, 100,
         [](tirven::testing::TestWindow& w) {
             return all(label_numbers(w.pc()->padding_w), std::vector<double>{double(overlay_of(w).padding)},
                        preview_numbers(w, "cellpadding"));
         }},
        {"overlay", "hold_s", 0, 3600, [](tirven::testing::TestWindow& w) { return label_numbers(w.pc()->hold_w); }},
        {"overlay", "max_s", 0, 3600, [](tirven::testing::TestWindow& w) { return label_numbers(w.pc()->max_w); }},
        {"watch", "interval", 0.05, 3600,
         [](tirven::testing::TestWindow& w) { return std::vector<double>{w.watcher()->interval.load()}; }},
        {"remote", "port", 0, 65536,
         [](tirven::testing::TestWindow& w) { return std::vector<double>{double(w.remote()->port())}; }},
    };
    for (const Key& k : keys) {
        for (const config::Json& value : hostile) {
            // Gives a text such as "overlay.radius = 2.75", without the dot for a top-level key.
            // JSON has no NaN or infinity, so those three values are all printed as null.
            const std::string what = std::string(k.section) + (*k.section ? "." : "") + k.key + " = " +
                                     value.dump(-1, ' ', false, config::Json::error_handler_t::replace);
            SCOPED_TRACE(what);
            // Declared before the window and so destroyed after it: the two minutes cover the
            // opening, the run, the close and the window's destruction.
            const Watchdog watchdog(what);
            config::Json changes = {
                {"rect", {0, 0, 320, 60}}, {"region2", true}, {"rect2", {0, 100, 320, 60}}, {"watch", {{"enabled", true}}}};
            // The first index creates a section that is not there yet, such as overlay or remote.
            // The watch section exists already, so it keeps enabled and gains the interval beside
            // it.
            if (*k.section) changes[k.section][k.key] = value;
            else
                changes[k.key] = value;
            Fakes f;
            tirven::testing::TestWindow w(settings_with(changes), f.deps());
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            // Visits each page and lets its pending events run, so that a page that cannot cope
            // with the value fails here and not only when a user opens it.
            for (int page = 0; page < w.stack()->count(); ++page) {
                w.go(page);
                QCoreApplication::processEvents();
            }
            // The run is started only after models_ready() holds. The wait keeps processing
            // events, so work that reports back to this thread can finish.
            ASSERT_TRUE(QTest::qWaitFor([&] { return w.models_ready(); }, 20000));
            w.start();
            // Read while the run is on, so the values handed to the workers and the watcher are
            // checked along with the labels.
            for (const double v : k.shown(w)) {
                EXPECT_GE(v, k.lo);
                EXPECT_LE(v, k.hi);
            }
            w.stop();
            w.close();
        }
    }
}

// The window stays open while f.settings_path changes under it; each step below triggers a save to
// the path of that moment. f is declared first, so it outlives the window that uses it.
TEST(SettingsNotices, AFailedSaveIsToldOncePerRunAndGoesWithTheFirstThatSucceeds) {
    Fakes f;
    const std::filesystem::path good = f.settings_path;
    tirven::testing::TestWindow w(settings_with(), f.deps());
    // This window is never shown, so isVisible() would be false throughout. isHidden() reports the
    // label's own state.
    EXPECT_TRUE(w.notice()->isHidden());
    // The notice can contain a path, which must appear as it is and not be parsed as markup.
    EXPECT_EQ(w.notice()->textFormat(), Qt::PlainText);

    f.settings_path = f.data / "gone" / "settings.json";
    emit w.dash()->interval_step(0.05);
    // The message names the missing folder, not the settings file inside it.
    const QString told = QStringLiteral("Ayarlar kaydedilemedi: klasör bulunamadı (") +
                         QString::fromStdString((f.data / "gone").string()) + u')';
    EXPECT_FALSE(w.notice()->isHidden());
    EXPECT_EQ(w.notice()->text(), told);
    EXPECT_EQ(w.dash()->int_lbl->text(), QStringLiteral("0.15 sn")) << "the window goes on with the new value";

    std::filesystem::create_directories(f.data / "a folder");
    // The parent folder exists here but the path itself is a folder, so it cannot be written as a
    // file. The notice must keep the first failure's text.
    f.settings_path = f.data / "a folder";  // a save that fails for another reason
    emit w.dash()->interval_step(0.05);
    EXPECT_EQ(w.notice()->text(), told) << "said once in a run of failures";

    f.settings_path = good;
    emit w.dash()->interval_step(0.05);
    EXPECT_TRUE(w.notice()->isHidden());
    // The steps whose saves failed are not lost: 0.10 went to 0.15, 0.20 and 0.25 in memory, and
    // the first save that succeeds writes the last of these.
    EXPECT_NE(tirven::testing::read_file(good).find("\"interval\": 0.25"), std::string::npos);

    f.settings_path = f.data / "gone" / "settings.json";
    emit w.dash()->interval_step(-0.05);
    EXPECT_FALSE(w.notice()->isHidden()) << "a new run of failures is told again";
    EXPECT_EQ(w.notice()->text(), told);
}

TEST(SettingsNotices, AResetAtStartIsToldUntilASaveSucceeds) {
    Fakes f;
    ui::MainWindowDeps deps = f.deps();
    deps.start_notice = QStringLiteral(
        "Ayar dosyası okunamadığı için ayarlar varsayılanlara döndü. Eski dosyanın kopyası: /x/settings.json.bozuk");
    tirven::testing::TestWindow w(settings_with(), std::move(deps));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(w.notice()->isVisible());
    EXPECT_EQ(w.notice()->text(),
              QStringLiteral(
                  "Ayar dosyası okunamadığı için ayarlar varsayılanlara döndü. Eski dosyanın kopyası: /x/settings.json.bozuk"));
    // A failed save adds its line below the start notice and does not replace it, so the text must
    // begin with the one and end with the other.
    f.settings_path = f.data / "gone" / "settings.json";
    emit w.dash()->interval_step(0.05);
    EXPECT_TRUE(w.notice()->text().startsWith(QStringLiteral("Ayar dosyası okunamadığı için")));
    EXPECT_TRUE(w.notice()->text().endsWith(QStringLiteral("\nAyarlar kaydedilemedi: klasör bulunamadı (") +
                                            QString::fromStdString((f.data / "gone").string()) + u')'));
    // One successful save clears both lines, the start notice included.
    f.settings_path = f.data / "settings.json";
    emit w.dash()->interval_step(0.05);
    EXPECT_FALSE(w.notice()->isVisible());
}

TEST(SettingsNotices, ALanPortTakenAtStartIsShownOnThePage) {
    QTcpServer taken;
    // Port 0 lets the system pick a free port. The socket keeps listening until the test ends, so
    // the window's server finds that port in use.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    Fakes f;
    tirven::testing::TestWindow w(settings_with({{"remote", {{"enabled", true}, {"port", taken.serverPort()}}}}), f.deps());
    const QString told = QStringLiteral("Sunucu başlatılamadı: port %1 başka bir programda kullanımda").arg(taken.serverPort());
    // The switch shows the stored choice and stays on, while the address line says that no server
    // is running.
    EXPECT_TRUE(w.remote_page()->t_remote->isChecked());
    EXPECT_EQ(w.remote_page()->r_addr->text(), QStringLiteral("Kapalı"));
    EXPECT_EQ(w.remote_page()->r_clients->text(), told);
    w.remote_page()->refresh();  // as every tick does
    EXPECT_EQ(w.remote_page()->r_clients->text(), told);

    Fakes g;
    // 70000 is above 65535, the highest TCP port, so it is reported as invalid and not as taken by
    // another program.
    tirven::testing::TestWindow invalid(settings_with({{"remote", {{"enabled", true}, {"port", 70000}}}}), g.deps());
    EXPECT_EQ(invalid.remote_page()->r_clients->text(), QStringLiteral("Sunucu başlatılamadı: geçersiz bağlantı noktası 70000"));
    Fakes h;
    // The same port with the viewer switched off gives no message: the number matters only when
    // the server is to start.
    tirven::testing::TestWindow off(settings_with({{"remote", {{"enabled", false}, {"port", 70000}}}}), h.deps());
    EXPECT_EQ(off.remote_page()->r_clients->text(), QString());

    w.remote_page()->t_remote->setChecked(false);
    EXPECT_EQ(w.remote_page()->r_clients->text(), QString()) << "switched off, nothing to explain";
}
