// The program's images in assets/, rendered from the drawings in assets/src/.
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <cstdlib>
#include <filesystem>
#include <set>

namespace {

// Without TIRVEN_SOURCE_DIR the path is relative, so the tests then have to run from the source
// folder.
std::filesystem::path assets() {
    const char* source = std::getenv("TIRVEN_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "assets";
}

// A missing or unreadable file gives a null image rather than an error, which the callers' size
// checks turn into a failure. The common ARGB32 format lets each test read alpha whatever the file
// stores.
QImage load(const std::string& name) {
    return QImage(QString::fromStdString((assets() / name).string())).convertToFormat(QImage::Format_ARGB32);
}

// The mean lightness of the pixels that are mostly opaque.
double opaque_lightness(const QImage& image) {
    double sum = 0;
    long n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (const QColor c = image.pixelColor(x, y); c.alpha() > 200) {
                sum += c.lightnessF();
                ++n;
            }
    // Lightness runs from 0 to 1, so -1 can't be mistaken for a measured mean, and an image with
    // no opaque pixel causes no division by zero.
    return n ? sum / double(n) : -1;
}

TEST(Assets, EveryImageHasItsDrawing) {
    for (const char* drawing : {"tirven.svg", "wordmark.svg", "wordmark_white.svg", "arrow_down.svg"})
        EXPECT_TRUE(std::filesystem::is_regular_file(assets() / "src" / drawing)) << drawing;
}

TEST(Assets, IconIsARoundedSquareOnTransparency) {
    const QImage icon = load("icon_256.png");
    // The sample points below are fixed for 256 x 256, so another size has to stop the test first.
    ASSERT_EQ(icon.size(), QSize(256, 256));
    EXPECT_EQ(icon.pixelColor(2, 2).alpha(), 0);             // outside the rounded corner
    EXPECT_EQ(icon.pixelColor(128, 20).alpha(), 255);        // the blue ground
    EXPECT_EQ(icon.pixelColor(128, 80), QColor(Qt::white));  // the bubble
}

TEST(Assets, IconFileHoldsEverySize) {
    QImageReader reader(QString::fromStdString((assets() / "tirven.ico").string()));
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    std::set<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        // One .ico holds several images; each must be selected before read() decodes it.
        reader.jumpToImage(i);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << i;
        EXPECT_EQ(image.width(), image.height());
        sizes.insert(image.width());
    }
    // The comparison is exact: a size that is absent fails, and so does an unlisted one.
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST(Assets, WordmarksForLightAndDarkGrounds) {
    const QImage dark_ink = load("wordmark.png");
    const QImage light_ink = load("wordmark_white.png");
    ASSERT_EQ(dark_ink.height(), 96);
    // Equal sizes let one wordmark replace the other without moving the layout around it.
    ASSERT_EQ(light_ink.size(), dark_ink.size());
    // At the fixed height of 96 this asks for more than 192 pixels of width.
    EXPECT_GT(dark_ink.width(), 2 * dark_ink.height());
    EXPECT_EQ(dark_ink.pixelColor(0, 0).alpha(), 0);
    EXPECT_LT(opaque_lightness(dark_ink), 0.3);   // navy on the light side bar
    EXPECT_GT(opaque_lightness(light_ink), 0.8);  // white on the dark one
}

}  // namespace
