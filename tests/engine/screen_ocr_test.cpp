// The road from the screen to text: a subtitle strip shown on an X11 screen, grabbed and read by
// the real models.
#include <gtest/gtest.h>

#include "engine/grabber.h"
#include "engine/ocr_models.h"
#include "engine/ocr_reader.h"
#include "engine/strip_render.h"
#include "support/xvfb_server.h"

using namespace tirven::engine;
using tirven::testing::Backdrop;
using tirven::testing::DisplayScope;
using tirven::testing::lines_of;
using tirven::testing::PixelWindow;
using tirven::testing::render_strip;
using tirven::testing::StripSpec;
using tirven::testing::Style;
using tirven::testing::XvfbServer;
using tirven::text::OcrItem;

TEST(ScreenOcr, ReadsASubtitleStripGrabbedFromTheScreen) {
    REQUIRE_OCR_MODELS();
    XvfbServer server(1600, 900);
    DisplayScope scope(server.display().c_str());
    xcb_connection_t* conn = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(conn), 0);
    Reader reader(2);

    struct Case {
        StripSpec spec;
        int window_top;
        std::vector<double> rect;  // the capture strip, reaching past the window and the screen
    };
    const std::vector<Case> cases = {
        {{{"ELLIE: Stay close.", "The forest is dangerous at night."}, "DejaVu Sans", 32, Style::Outline, Backdrop::Gradient},
         700,
         {0, 660, 1280, 200}},
        // Taller than 220 px: read shrunk, the items in the grabbed frame's pixels.
        {{{"Check the engine room, then report back to the bridge."},
          "DejaVu Sans",
          48,
          Style::Shadow,
          Backdrop::Dark,
          true,
          1600},
         520,
         {0, 400, 1700, 330}},
    };
    for (const Case& c : cases) {
        const BgrFrame strip = render_strip(c.spec);
        PixelWindow window(conn, 0, c.window_top, strip);
        Grabber grabber(c.rect);
        const BgrFrame frame = grabber.grab();
        grabber.close();
        ASSERT_EQ(frame.rows, static_cast<int>(c.rect[3]));
        const std::vector<OcrItem> items = reader.read(frame);
        EXPECT_EQ(lines_of(items), c.spec.lines);
        // Inside the window's rows of the frame, as high as the text.
        const double top = c.window_top - c.rect[1];
        for (const OcrItem& it : items) {
            EXPECT_GT(it.y_centre - it.height / 2, top - 4) << it.text.toStdString();
            EXPECT_LT(it.y_centre + it.height / 2, top + strip.rows + 4) << it.text.toStdString();
            EXPECT_GT(it.height, c.spec.pixel_size * 0.8);
            EXPECT_LT(it.height, c.spec.pixel_size * 2.0);
            EXPECT_GE(it.confidence, 0.9);
        }
    }
    xcb_disconnect(conn);
}
