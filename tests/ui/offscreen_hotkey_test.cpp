// The hot keys off X11 (here the offscreen platform): nothing grabbed or logged, every event passes.
#include "ui/hotkey_filter.h"

#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace tirven::ui {
namespace {

TEST(HotkeysOffX11, NothingGrabbedOrLogged) {
    testing::LogCapture logs;
    int calls = 0;
    HotkeyFilter filter({{ShortcutId::ToggleRun, [&] { ++calls; }}, {ShortcutId::TogglePanel, [&] { ++calls; }}});
    EXPECT_TRUE(filter.ok().empty());
    EXPECT_TRUE(logs.lines().empty());
    xcb_key_press_event_t press{};
    press.response_type = XCB_KEY_PRESS;
    press.detail = 36;
    press.state = XCB_MOD_MASK_CONTROL;
    qintptr result = 7;
    EXPECT_FALSE(filter.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &press, &result));
    EXPECT_EQ(result, 0);
    filter.release();
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace tirven::ui
