#pragma once
#include <QApplication>

namespace tirven::app {

// The Qt application; an exception that escapes an event handler is logged and the loop goes on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

// Installs Qt's own Turkish texts (qtbase_tr: the buttons and dialogs that Qt draws, "Tamam",
// "İptal") from Qt's translations folder; false, with a warning logged, when they are missing.
bool load_qt_translations(QCoreApplication& app);

}  // namespace tirven::app
