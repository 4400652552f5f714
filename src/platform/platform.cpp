#include "platform/platform.h"

#include "platform/null_platform.h"
#include "platform/x11_platform.h"

#include "config/log.h"

#include <QGuiApplication>
#include <string>

namespace tirven::platform {

void set_app_id(std::string_view id) {
    // X11 groups windows by WM_CLASS, which Qt sets from the application name.
    log::get("platform").debug("uygulama kimliği bu masaüstünde yok sayıldı: " + std::string(id));
}

Platform& current() {
    static X11Platform x11;
    static NullPlatform none;
    return QGuiApplication::platformName() == QLatin1String("xcb") ? static_cast<Platform&>(x11) : none;
}

}  // namespace tirven::platform
