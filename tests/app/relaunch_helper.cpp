// The program itself with a user who, once the main window shows in the light theme, picks the
// dark theme on the PC mode page. The new start that follows is this program again, in the dark
// theme, where the user does nothing.
#include "app/startup.h"
#include "ui/main_window.h"
#include "ui/pc_page.h"
#include "ui/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

namespace {

void pick_dark_once_shown() {
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* w = qobject_cast<tirven::ui::MainWindow*>(top);
            if (!w || !w->isVisible()) continue;
            poll->stop();
            if (tirven::ui::THEME() == QLatin1String("light")) w->findChild<tirven::ui::PcPage*>()->theme_box->setCurrentIndex(1);
        }
    });
    poll->start(50);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(pick_dark_once_shown)

int main(int argc, char** argv) {
    return tirven::app::run(argc, argv);
}
