#include "app/startup.h"

#include "app/application.h"
#include "app/single_instance.h"
#include "config/constants.h"
#include "config/crash.h"
#include "config/log.h"
#include "config/settings.h"
#include "platform/platform.h"

#include <QIcon>
#include <QMessageBox>
#include <QString>
#include <QStyleFactory>
#include <exception>
#include <filesystem>

namespace tirven::app {
namespace {

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

int start(int argc, char** argv) {
    const auto& paths = config::paths();
    const auto& log = log::get("main");
    log.info(QStringLiteral("=== %1 %2 başlıyor === (klasör: %3, derlenmiş: %4)")
                 .arg(QString::fromLatin1(config::APP_NAME), QString::fromLatin1(config::VERSION), qpath(paths.root),
                      config::FROZEN ? QStringLiteral("True") : QStringLiteral("False")));
    platform::set_app_id("Tirven.Desktop");

    Application app(argc, argv);
    app.setApplicationName(QString::fromLatin1(config::APP_NAME));
    app.setWindowIcon(QIcon(qpath(paths.root / "assets" / "tirven.ico")));
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    const InstanceCheck instance = already_running(app, channel_path(qpath(paths.data_dir)));
    if (instance.running) {
        log.info("zaten açık, öne getirildi");
        return 0;
    }

    const config::Settings settings;
    std::error_code ec;
    if (!std::filesystem::exists(paths.model_dir / "model.bin", ec)) {
        QMessageBox box(QMessageBox::Critical, QString::fromLatin1(config::APP_NAME),
                        QStringLiteral("Çeviri modeli bulunamadı. Önce kurulum\\proje_kur.bat dosyasını çalıştır."),
                        QMessageBox::Ok);
        box.exec();
        return 1;
    }
    const int code = 0;
    log.info(QStringLiteral("çıkış kodu %1").arg(code));
    return code;
}

}  // namespace

int run(int argc, char** argv) {
    config::init();
    const auto& paths = config::paths();
    config::redirect_std_streams(paths.data_dir / "tirven_cikti.log", paths.data_dir / "tirven_hata.log");
    log::setup_logging();
    config::enable_crash_reports(paths.data_dir / "crash.txt");
    std::set_terminate([] {
        log::hook(std::current_exception());
        std::abort();
    });
    try {
        return start(argc, argv);
    } catch (...) {
        const auto error = std::current_exception();
        log::get("crash").log(log::Level::Critical, "başlatma hatası",
                              log::describe_exception(error) + "\n" + log::stack_trace());
        log::hook(error);
        return 1;
    }
}

}  // namespace tirven::app
