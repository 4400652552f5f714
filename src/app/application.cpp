/*
 * Guards event delivery against exceptions and installs Qt's Turkish texts.
 */
#include "app/application.h"

#include "config/log.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace tirven::app {

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        log::hook(std::current_exception());
        // Reports the event as unhandled; the exception must not travel on into Qt's event loop.
        return false;
    }
}

bool load_qt_translations(QCoreApplication& app) {
    // Owned by the application, so it lives as long as it is installed; a failed load deletes it
    // at once.
    auto* translator = new QTranslator(&app);
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_tr"), dir)) {
        delete translator;
        log::get("main").warning(QStringLiteral("Qt'nin Türkçe metinleri bulunamadı: %1/qtbase_tr.qm").arg(dir));
        return false;
    }
    return app.installTranslator(translator);
}

}  // namespace tirven::app
