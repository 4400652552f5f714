// The global hot keys on a private X server, pressed through XTest from a second client.
#include "ui/hotkey_filter.h"

#include "private_display.h"
#include "support/log_capture.h"
#include "support/subtitle_window.h"
#include "ui_test_main.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

#include <cstdlib>
#include <optional>

namespace tirven::ui {
namespace {

using testing::spin_until;

// A second client of the display: it types through XTest and grabs keys of its own.
class OtherClient {
public:
    OtherClient() : c_(xcb_connect(nullptr, nullptr)), syms_(xcb_key_symbols_alloc(c_)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~OtherClient() {
        xcb_key_symbols_free(syms_);
        xcb_disconnect(c_);
    }

    xcb_keycode_t code(xcb_keysym_t keysym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms_, keysym);
        const xcb_keycode_t first = codes ? codes[0] : 0;
        std::free(codes);
        return first;
    }
    // A press is handled 2 ms late (XTest's delay), so its time never equals the last release's:
    // the same time is how the core protocol marks an auto-repeat.
    void key(xcb_keysym_t keysym, bool press) {
        xcb_test_fake_input(c_, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, code(keysym), press ? 2 : XCB_CURRENT_TIME, root_, 0, 0,
                            0);
        sync();
    }
    void tap(xcb_keysym_t keysym) {
        key(keysym, true);
        key(keysym, false);
    }
    // Ctrl held around a tap of `keysym`.
    void ctrl_tap(xcb_keysym_t keysym) {
        key(XK_Control_L, true);
        tap(keysym);
        key(XK_Control_L, false);
    }
    bool grab(xcb_keysym_t keysym, uint16_t modifiers) {
        const auto cookie = xcb_grab_key_checked(c_, 0, root_, modifiers, code(keysym), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(c_, cookie);
        std::free(error);
        return !error;
    }
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_connection_t* c_;
    xcb_key_symbols_t* syms_;
    xcb_window_t root_ = 0;
};

// The filter installed with counting callbacks.
struct Installed {
    explicit Installed(bool with_f10 = true) {
        HotkeyFilter::Callbacks callbacks{{ShortcutId::ToggleRun, [this] { ++toggles; }}};
        if (with_f10) callbacks[ShortcutId::TogglePanel] = [this] { ++panels; };
        filter.emplace(std::move(callbacks));
        qApp->installNativeEventFilter(&*filter);
    }
    ~Installed() { qApp->removeNativeEventFilter(&*filter); }

    // Presses F10 and waits for its callback: every event sent before it has then been handled.
    void drain(OtherClient& other) {
        const int before = panels;
        other.tap(XK_F10);
        ASSERT_TRUE(spin_until([&] { return panels > before; }, 20000));
        --panels;
    }

    int toggles = 0;
    int panels = 0;
    std::optional<HotkeyFilter> filter;
};

TEST(Hotkeys, CtrlWithEitherEnterFiresOnce) {
    testing::LogCapture logs;
    Installed keys;
    EXPECT_EQ(keys.filter->ok(), (std::set<ShortcutId>{ShortcutId::ToggleRun, ShortcutId::TogglePanel}));
    EXPECT_TRUE(logs.contains("INFO ui: Ctrl+Enter kısayolu hazır"));
    EXPECT_TRUE(logs.contains("INFO ui: F10 kısayolu hazır"));
    OtherClient other;
    other.ctrl_tap(XK_Return);
    ASSERT_TRUE(spin_until([&] { return keys.toggles == 1; }, 20000));
    other.ctrl_tap(XK_KP_Enter);
    ASSERT_TRUE(spin_until([&] { return keys.toggles == 2; }, 20000));
    keys.drain(other);
    EXPECT_EQ(keys.toggles, 2);
}

TEST(Hotkeys, LockKeysDoNotMatter) {
    Installed keys;
    OtherClient other;
    other.tap(XK_Num_Lock);
    other.ctrl_tap(XK_Return);
    ASSERT_TRUE(spin_until([&] { return keys.toggles == 1; }, 20000));
    other.tap(XK_Caps_Lock);
    other.ctrl_tap(XK_KP_Enter);
    ASSERT_TRUE(spin_until([&] { return keys.toggles == 2; }, 20000));
    other.tap(XK_F10);
    ASSERT_TRUE(spin_until([&] { return keys.panels == 1; }, 20000));
    other.tap(XK_Num_Lock);
    other.tap(XK_Caps_Lock);
}

// Counts the key presses of one key code that reach the application, before the hot-key filter
// sees them (the filter installed last runs first).
class PressCounter : public QAbstractNativeEventFilter {
public:
    explicit PressCounter(xcb_keycode_t code) : code_(code) { qApp->installNativeEventFilter(this); }
    ~PressCounter() override { qApp->removeNativeEventFilter(this); }
    bool nativeEventFilter(const QByteArray&, void* message, qintptr*) override {
        const auto* e = static_cast<const xcb_key_press_event_t*>(message);
        if ((e->response_type & ~0x80) == XCB_KEY_PRESS && e->detail == code_) ++presses;
        return false;
    }
    int presses = 0;

private:
    xcb_keycode_t code_;
};

// A held key auto-repeats on the server; the hot key fires once all the same.
TEST(Hotkeys, HeldKeyFiresOnce) {
    Installed keys;
    OtherClient other;
    for (const xcb_keysym_t held : {xcb_keysym_t(XK_Return), xcb_keysym_t(XK_F10)}) {
        PressCounter counter(other.code(held));
        if (held == XK_Return) other.key(XK_Control_L, true);
        other.key(held, true);
        ASSERT_TRUE(spin_until([&] { return counter.presses >= 4; }, 30000)) << "no auto-repeat";
        other.key(held, false);
        if (held == XK_Return) other.key(XK_Control_L, false);
    }
    ASSERT_TRUE(spin_until([&] { return keys.panels == 1; }, 20000));
    keys.drain(other);
    EXPECT_EQ(keys.toggles, 1);
    EXPECT_EQ(keys.panels, 1);
}

// A window of ours with the focus: other keys reach it, the hot key does not (so its own
// Ctrl+Return shortcut cannot toggle a second time).
class KeyWindow : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* e) override { keys << e->key(); }
};

TEST(Hotkeys, OtherKeysPassAndTheHotKeyIsTakenOnce) {
    Installed keys;
    KeyWindow window;
    int shortcut = 0;
    QShortcut ctrl_return(QKeySequence(Qt::CTRL | Qt::Key_Return), &window);
    QObject::connect(&ctrl_return, &QShortcut::activated, [&] { ++shortcut; });
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(spin_until([&] { return QApplication::activeWindow() == &window; }, 20000));
    OtherClient other;
    other.tap(XK_Return);
    other.tap(XK_F9);
    other.key(XK_Shift_L, true);
    other.ctrl_tap(XK_Return);  // Ctrl+Shift+Enter is not the hot key
    other.key(XK_Shift_L, false);
    ASSERT_TRUE(spin_until([&] { return window.keys.contains(Qt::Key_F9); }, 20000));
    other.ctrl_tap(XK_Return);
    ASSERT_TRUE(spin_until([&] { return keys.toggles == 1; }, 20000));
    keys.drain(other);
    EXPECT_EQ(keys.toggles, 1);
    EXPECT_EQ(shortcut, 0);
    EXPECT_EQ(window.keys.count(Qt::Key_Return), 2);  // the plain one and Ctrl+Shift's
    EXPECT_FALSE(window.keys.contains(Qt::Key_F10));
}

TEST(Hotkeys, KeyHeldByAnotherClientIsLoggedAndTheOtherStillWorks) {
    OtherClient other;
    ASSERT_TRUE(other.grab(XK_Return, XCB_MOD_MASK_CONTROL));
    testing::LogCapture logs;
    Installed keys;
    EXPECT_EQ(keys.filter->ok(), (std::set<ShortcutId>{ShortcutId::TogglePanel}));
    EXPECT_TRUE(logs.contains("INFO ui: Ctrl+Enter kısayolu alınamadı"));
    EXPECT_TRUE(logs.contains("INFO ui: F10 kısayolu hazır"));
    other.tap(XK_F10);
    ASSERT_TRUE(spin_until([&] { return keys.panels == 1; }, 20000));
}

TEST(Hotkeys, KeyWithoutCallbackIsNotGrabbed) {
    testing::LogCapture logs;
    Installed keys(false);
    EXPECT_EQ(keys.filter->ok(), (std::set<ShortcutId>{ShortcutId::ToggleRun}));
    const auto lines = logs.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Ctrl+Enter kısayolu hazır"), std::string::npos);
    EXPECT_NE(lines[1].find("F10 kısayolu alınamadı"), std::string::npos);
    OtherClient other;
    EXPECT_TRUE(other.grab(XK_F10, 0));
}

TEST(Hotkeys, ReleaseLetsAnotherClientGrab) {
    Installed keys;
    OtherClient other;
    EXPECT_FALSE(other.grab(XK_F10, 0));
    keys.filter->release();
    keys.filter->release();  // a second release changes nothing
    EXPECT_TRUE(other.grab(XK_F10, 0));
    EXPECT_TRUE(other.grab(XK_Return, XCB_MOD_MASK_CONTROL));
    EXPECT_TRUE(other.grab(XK_KP_Enter, XCB_MOD_MASK_CONTROL));
}

}  // namespace
}  // namespace tirven::ui

int main(int argc, char** argv) {
    tirven::testing::PrivateDisplay x;
    return tirven::testing::run_ui_tests(argc, argv, {.before_app = [&] { x.start(); }, .assets = {}, .before_tests = {}});
}
