#include "ui/page_helpers.h"

#include "ui/theme.h"

#include <QGuiApplication>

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
    const int target = static_cast<int>(size * dpr);
    QPixmap out = by_height ? image.scaledToHeight(target, Qt::SmoothTransformation)
                            : image.scaled(target, target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    out.setDevicePixelRatio(dpr);
    return out;
}

QPixmap _pix(const QString& name, int size, bool by_height) {
    const QPixmap image(QString::fromStdString((ASSETS() / name.toStdString()).string()));
    const qreal dpr = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? qApp->devicePixelRatio() : 1.0;
    return scaled_pixmap(image, size, by_height, dpr);
}

}  // namespace tirven::ui
