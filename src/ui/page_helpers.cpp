/*
 * Builds labels and pixmaps for the pages and gives their scroll areas one look. Images pass from
 * asset_pixmap, which loads the file and finds the pixel ratio, to scaled_pixmap, which does the
 * scaling.
 */
#include "ui/page_helpers.h"

#include "ui/theme.h"

#include <QGuiApplication>
#include <QScrollArea>

namespace tirven::ui {

QLabel* label(const QString& text, const QString& name, bool wrap, Qt::TextFormat format) {
    auto* l = new QLabel(text);
    l->setTextFormat(format);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setWordWrap(wrap);
    return l;
}

QPixmap scaled_pixmap(const QPixmap& image, int size, bool by_height, qreal dpr) {
    if (image.isNull()) return image;
    // Size 30 at ratio 1.25 gives 37.5, cut to 37 physical pixels.
    const int target = static_cast<int>(size * dpr);
    QPixmap out = by_height ? image.scaledToHeight(target, Qt::SmoothTransformation)
                            : image.scaled(target, target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without the tag Qt would show those 37 pixels as 37 logical ones, too large on a scaled
    // screen.
    out.setDevicePixelRatio(dpr);
    return out;
}

QPixmap asset_pixmap(const QString& name, int size, bool by_height) {
    const QPixmap image(QString::fromStdString((ASSETS() / name.toStdString()).string()));
    // The cast also gives null for a missing or non-GUI application, where
    // qApp->devicePixelRatio() could not be asked.
    const qreal dpr = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
    return scaled_pixmap(image, size, by_height, dpr);
}

void style_page_scroll(QScrollArea* scroll) {
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // The handle's colour is read from the theme now; a later theme change needs another call.
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none}"
                                         "QWidget#scrollInner{background:transparent}"
                                         "QScrollBar:vertical{width:8px;background:transparent;margin:0}"
                                         "QScrollBar::handle:vertical{background:") +
                          C()["line"] +
                          QStringLiteral(";border-radius:4px;min-height:40px}"
                                         "QScrollBar::add-line,QScrollBar::sub-line{height:0}"));
    // The viewport is a widget of its own and would otherwise paint over the window's background.
    scroll->viewport()->setAutoFillBackground(false);
    scroll->viewport()->setStyleSheet(QStringLiteral("background:transparent"));
}

}  // namespace tirven::ui
