#pragma once
#include <QApplication>

namespace tirven::app {

// The Qt application; an exception that escapes an event handler is logged and the loop goes on.
class Application : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tirven::app
