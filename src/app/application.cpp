#include "app/application.h"

#include "config/log.h"

namespace tirven::app {

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        log::hook(std::current_exception());
        return false;
    }
}

}  // namespace tirven::app
