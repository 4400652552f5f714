// The console-mode dialog: its QR image, pixel by pixel, and its contents in order.
#include "ui/ps_dialog.h"
#include "psmode/remote_play.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

namespace tirven::ui {
namespace {

// The pattern is not symmetric about the diagonal, so an image with x and y swapped fails: column
// 3 of row 0 gives 21 % 5 = 1, dark, while column 0 of row 3 gives 9 % 5 = 4, light.
std::vector<std::vector<bool>> chequer(int n) {
    std::vector<std::vector<bool>> m(n, std::vector<bool>(n));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) m[y][x] = (x * 7 + y * 3) % 5 < 2;
    return m;
}

TEST(QrImage, SevenPixelModulesInsideAWhiteBorderOfFourModules) {
    // The sides include the border on both edges: (21 + 8) * 7 = 203 and (25 + 8) * 7 = 231.
    for (const auto& [n, side] : {std::pair{21, 203}, std::pair{25, 231}}) {
        const auto m = chequer(n);
        const QImage img = qr_image(m);
        ASSERT_EQ(img.size(), QSize(side, side)) << n;
        for (int py = 0; py < side; ++py)
            for (int px = 0; px < side; ++px) {
                // Dividing before subtracting keeps the dividend non-negative, so the border gets
                // real negative indices: pixels 0 to 27 give -4 to -1 and pixel 28 gives module 0.
                const int x = px / QR_CELL - QR_QUIET, y = py / QR_CELL - QR_QUIET;
                // The range checks come first, so a border pixel never indexes m.
                const bool dark = x >= 0 && y >= 0 && x < n && y < n && m[y][x];
                ASSERT_EQ(img.pixelColor(px, py).name(), dark ? "#0a1630" : "#ffffff") << n << " at " << px << "," << py;
            }
    }
}

TEST(PsDialog, ShowsTheAddressAsACodeAndAsSelectableText) {
    const QString url = QStringLiteral("http://192.168.1.20:8765");
    PsDialog d(url);
    EXPECT_EQ(d.windowTitle(), "PlayStation modu");
    EXPECT_EQ(d.objectName(), "root");
    QStringList order;
    QLabel* qr = nullptr;
    QLabel* address = nullptr;
    for (int i = 0; i < d.layout()->count(); ++i) {
        // widget() is null for a spacer or a nested layout, so this loop needs each item of the
        // layout to be a widget. Two labels share the name "muted", which is why the order is
        // collected by walking.
        QWidget* w = d.layout()->itemAt(i)->widget();
        order << w->objectName();
        if (w->objectName() == "qr") qr = qobject_cast<QLabel*>(w);
        if (w->objectName() == "big") address = qobject_cast<QLabel*>(w);
    }
    EXPECT_EQ(order, QStringList({"title", "subtitle", "muted", "qr", "big", "muted", "primary"}));
    ASSERT_TRUE(qr && address);
    EXPECT_EQ(address->text(), url);
    EXPECT_EQ(address->textInteractionFlags(), Qt::TextSelectableByMouse) << "selectable, not editable";
    EXPECT_EQ(address->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(address->wordWrap());

    const QImage code = qr->pixmap().toImage();
    EXPECT_EQ(code, qr_image(psmode::qr_matrix(url)));
    QTemporaryDir dir;
    code.save(dir.filePath("qr.png"));
    QProcess zbar;
    // zbarimg must be installed; if it can't start, the wait below fails and ends the test. With
    // --raw it prints the bare text, and trimmed() takes off the line end.
    zbar.start("zbarimg", {"--raw", "-q", dir.filePath("qr.png")});
    ASSERT_TRUE(zbar.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url);

    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.grab().save("ps_dialog.png");  // for a look
    QTest::mouseClick(d.findChild<QPushButton*>("primary"), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.isVisible());
}

}  // namespace
}  // namespace tirven::ui
