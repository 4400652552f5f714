// The remote-play window choice, the subtitle strip, the screen ratio and the QR matrix.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "psmode/remote_play.h"
#include "psmode/screen_ratio.h"

namespace tirven::psmode {
namespace {

// The instance and the class get the same text, so these cases do not tell which of the two is
// examined.
platform::TopLevelWindow window(const char* title, QRect client, const char* wm_class = "standin") {
    return {1, QString::fromUtf8(title), wm_class, wm_class, client};
}

TEST(PickRemotePlay, ChoosesTheFirstQualifyingClientWindow) {
    const QRect big(0, 0, 1280, 720);
    struct Case {
        const char* name;
        std::vector<platform::TopLevelWindow> windows;
        std::optional<RemotePlayWindow> want;
    };
    // Titles match on a fragment in any letter case, and the title comes back unchanged. Size
    // limits are exclusive: 200 wide or 150 high is refused, 201 x 151 accepted. Among those that
    // pass, list order decides: the 100 x 100 window is skipped and 640 x 360 is taken ahead of
    // 1920 x 1080. A browser class rules a window out whatever its title.
    const std::vector<Case> cases = {
        {"exact title", {window("PS Remote Play", big)}, RemotePlayWindow{"PS Remote Play", big}},
        {"capitals", {window("PS REMOTE PLAY", big)}, RemotePlayWindow{"PS REMOTE PLAY", big}},
        {"small letters", {window("chiaki | ps5", big)}, RemotePlayWindow{"chiaki | ps5", big}},
        {"inside a longer word", {window("MyPSPlayer", big)}, RemotePlayWindow{"MyPSPlayer", big}},
        {"no fragment", {window("Remote Desktop", big)}, std::nullopt},
        {"untitled", {window("", big)}, std::nullopt},
        {"200 wide", {window("PXPlay", QRect(0, 0, 200, 500))}, std::nullopt},
        {"150 high", {window("PXPlay", QRect(0, 0, 500, 150))}, std::nullopt},
        {"201 x 151", {window("PXPlay", QRect(5, 6, 201, 151))}, RemotePlayWindow{"PXPlay", QRect(5, 6, 201, 151)}},
        {"first qualifying wins, not the largest",
         {window("PSPlay small", QRect(0, 0, 100, 100)), window("PSPlay mid", QRect(10, 10, 640, 360)),
          window("PSPlay large", QRect(0, 0, 1920, 1080))},
         RemotePlayWindow{"PSPlay mid", QRect(10, 10, 640, 360)}},
        {"a browser on the download page is passed over",
         {window("PS Remote Play — Mozilla Firefox", big, "firefox-esr"), window("PS Remote Play", QRect(1, 2, 800, 450))},
         RemotePlayWindow{"PS Remote Play", QRect(1, 2, 800, 450)}},
        {"chromium too", {window("PS Remote Play - Chromium", big, "Chromium")}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(pick_remote_play(c.windows), c.want) << c.name;
}

TEST(SubtitleStrip, SixteenByNinePictureCentredInTheClientArea) {
    // The largest centred 16:9 picture is found first. The strip then starts at 8 % and 68 % of it
    // and spans 84 % by 27 %. For 1280 x 800 the picture is 720 high with bars of 40, so y is 50 +
    // 40 + 489.6, cut to 579. Rounding is downward even below zero: -1920 + 320 + 153.6 = -1446.4
    // becomes -1447, where plain truncation would give -1446.
    const std::vector<std::pair<QRect, QRect>> cases = {
        {QRect(0, 0, 1920, 1080), QRect(153, 734, 1612, 291)},
        {QRect(100, 50, 1280, 800), QRect(202, 579, 1075, 194)},      // bars above and below
        {QRect(-1920, 0, 2560, 1080), QRect(-1447, 734, 1612, 291)},  // bars at the sides, left monitor
        {QRect(0, 0, 1000, 1000), QRect(80, 601, 840, 151)},
        {QRect(0, 0, 201, 151), QRect(16, 95, 168, 30)},  // the smallest accepted client
    };
    for (const auto& [client, strip] : cases) EXPECT_EQ(subtitle_strip(client), strip) << client.x() << "," << client.width();
}

TEST(LogicalStrip, UsesTheRatioOfTheScreenThatHoldsTheCorner) {
    const ScreenInfo primary{QRect(0, 0, 2560, 1440), 1.0};
    // The origin is taken as it stands and only the size is multiplied by the ratio: 1280 x 1.5 =
    // 1920 wide, 720 x 1.5 = 1080 high.
    const ScreenInfo second{QRect(2560, 0, 1280, 720), 1.5};  // 1920 x 1080 physical pixels from x 2560
    const std::vector<ScreenInfo> two = {primary, second};
    const QRect strip(153, 734, 1612, 291);
    struct Case {
        const char* name;
        std::vector<ScreenInfo> screens;
        ScreenInfo primary;
        QRect strip;
        double ratio;
        QRect logical;
    };
    // The screen holding the strip's top left corner sets the ratio, and results are cut to whole
    // pixels: 1612 / 1.25 = 1289.6 gives 1289. On the second screen only the offset is scaled:
    // 2560 + (2713 - 2560) / 1.5 = 2662. A corner at x 4480 or y 1080 is just outside it and on no
    // screen, so the primary's ratio of 1 applies and the strip stays as it was.
    const std::vector<Case> cases = {
        {"ratio 1", {{QRect(0, 0, 1920, 1080), 1.0}}, {QRect(0, 0, 1920, 1080), 1.0}, strip, 1.0, strip},
        {"ratio 1.25", {{QRect(0, 0, 1536, 864), 1.25}}, {QRect(0, 0, 1536, 864), 1.25}, strip, 1.25, QRect(122, 587, 1289, 232)},
        {"ratio 1.5", {{QRect(0, 0, 1280, 720), 1.5}}, {QRect(0, 0, 1280, 720), 1.5}, strip, 1.5, QRect(102, 489, 1074, 194)},
        {"ratio 2", {{QRect(0, 0, 960, 540), 2.0}}, {QRect(0, 0, 960, 540), 2.0}, strip, 2.0, QRect(76, 367, 806, 145)},
        // The second screen covers x 2560 to 4480 physically: its own origin plus the scaled offset.
        {"second screen", two, primary, QRect(2713, 734, 1612, 291), 1.5, QRect(2662, 489, 1074, 194)},
        {"left edge belongs to the screen", two, primary, QRect(2560, 0, 300, 90), 1.5, QRect(2560, 0, 200, 60)},
        {"right edge does not", two, primary, QRect(4480, 0, 300, 90), 1.0, QRect(4480, 0, 300, 90)},
        {"bottom edge does not", two, primary, QRect(2600, 1080, 300, 90), 1.0, QRect(2600, 1080, 300, 90)},
    };
    for (const auto& c : cases) {
        // The ratio is checked apart from the rectangle, so a failure shows whether the wrong
        // screen was chosen or the scaling went wrong.
        EXPECT_EQ(strip_ratio(c.strip, c.screens, c.primary), c.ratio) << c.name;
        EXPECT_EQ(logical_strip(c.strip, c.screens, c.primary), c.logical) << c.name;
    }
}

// What zbarimg reads from the matrix drawn at 8 pixels a module with a quiet zone.
QString decode(const std::vector<std::vector<bool>>& m) {
    // The QR standard asks for four light modules on every side, and the matrix comes without
    // them, so they are added here. A 21-module symbol makes an image of (21 + 8) * 8 = 232
    // pixels.
    const int n = static_cast<int>(m.size()), scale = 8, quiet = 4;
    QImage img((n + 2 * quiet) * scale, (n + 2 * quiet) * scale, QImage::Format_Grayscale8);
    img.fill(255);
    // The matrix is indexed row first, while setPixel() takes x first, so the column goes into x
    // and the row into y. Swapping them would mirror the symbol.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (m[r][c])
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        img.setPixel((c + quiet) * scale + dx, (r + quiet) * scale + dy, qRgb(0, 0, 0));
    QTemporaryDir dir;
    const QString path = dir.filePath("qr.png");
    img.save(path);
    QProcess zbar;
    // Every symbology is switched off and then only QR is enabled, so no other reader can claim
    // the picture. --raw prints the text without a type prefix.
    zbar.start("zbarimg", {"--raw", "-q", "-Sdisable", "-Sqrcode.enable", path});
    zbar.waitForFinished(30000);
    // Trimming removes the newline after the decoded text. If the tool is not installed the output
    // is empty, and the comparison in the test fails.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

TEST(QrMatrix, DecodesBackToTheTextWithoutQuietZone) {
    for (const QString& text : {QString("http://192.168.1.20:8765"), QString("http://10.0.0.7:65535"),
                                QString::fromUtf8("Türkçe ğüşiöç İ — http://127.0.0.1:8765/")}) {
        const auto m = qr_matrix(text);
        // An ASSERT, because the subtraction below is unsigned and would wrap for a smaller
        // matrix, and the first row is indexed up to 7.
        ASSERT_GE(m.size(), 21u);
        EXPECT_EQ((m.size() - 21) % 4, 0u) << "a regular symbol is 21 + 4k modules wide";
        for (const auto& row : m) EXPECT_EQ(row.size(), m.size());
        // The symbol starts with a finder pattern: no light quiet-zone column or row.
        for (int c = 0; c < 7; ++c) EXPECT_TRUE(m[0][c]);
        // A finder pattern is 7 dark modules along its edge followed by a light separator, so the
        // eighth module must be light.
        EXPECT_FALSE(m[0][7]);
        EXPECT_EQ(decode(m), text);
    }
}

TEST(QrMatrix, TextTooLongForTheLargestVersionThrows) {
    // The lower-case letter forces byte mode, where the largest symbol holds 2953 bytes at the
    // lowest error correction, so 4000 cannot fit at any level.
    EXPECT_THROW(qr_matrix(QString(4000, 'x')), std::runtime_error);
}

}  // namespace
}  // namespace tirven::psmode
