#include "app/startup.h"

#include "app/application.h"
#include "app/launcher.h"
#include "app/relaunch.h"
#include "app/single_instance.h"
#include "config/constants.h"
#include "config/crash.h"
#include "config/log.h"
#include "config/settings.h"
#include "platform/platform.h"
#include "splash/splash.h"
#include "ui/main_window.h"
#include "ui/model_files.h"
#include "ui/style_sheet.h"
#include "ui/theme.h"

#include <QIcon>
#include <QLocalServer>
#include <QMessageBox>
#include <QString>
#include <QStyleFactory>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>

namespace tirven::app {
namespace {

QString qpath(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

// The translation model is there: a file or a folder named "model.bin".
bool model_present(const std::filesystem::path& model_dir) {
    std::error_code ec;
    return std::filesystem::exists(model_dir / "model.bin", ec);
}

// Names the missing models and the command that fetches them, above every other window, until
// the user closes the box.
void tell_model_missing() {
    QStringList missing = ui::missing_models(ui::ModelFolders::program());
    if (missing.isEmpty()) missing << QStringLiteral("çeviri modeli");  // a model.bin that went in between
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(config::APP_NAME),
                    QStringLiteral("Çeviri modeli bulunamadı, program açılamıyor."), QMessageBox::Ok);
    box.setInformativeText(ui::missing_models_text(missing));
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.exec();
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
    load_qt_translations(app);

    const InstanceCheck instance = already_running(app, channel_path(qpath(paths.data_dir)));
    if (instance.running) {
        log.info("zaten açık, öne getirildi");
        return 0;
    }

    // Read once: the theme and the main window take the same document, and an unreadable file is
    // reported and copied once.
    config::remove_stale_temporaries(paths.settings_path);
    std::string settings_notice;
    config::Settings settings(config::load_settings(&settings_notice));
    ui::init(settings.doc());
    ui::apply_theme(app);

    std::unique_ptr<splash::Splash> splash;
    if (settings.section("overlay").get_bool("animations")) {
        splash = std::make_unique<splash::Splash>(paths.root);
        splash->start();
        pump(450);
    }
    if (!model_present(paths.model_dir)) {
        // The splash stays on top: it would cover the box that the start waits on.
        if (splash) splash->hide();
        tell_model_missing();
        return 1;
    }
    if (splash) {
        splash->set_status(QStringLiteral("Çeviri modeli yükleniyor"));
        pump(60);
    }

    ui::MainWindowDeps deps = ui::MainWindowDeps::program();
    deps.start_notice = QString::fromStdString(settings_notice);
    ui::MainWindow w(settings, std::move(deps));
    QObject::connect(instance.server, &QLocalServer::newConnection, &w, [&] { bring_front(instance.server, &w); });
    const Launcher launcher(&w, splash.get(), [&] { return w.models_ready(); });

    const int code = app.exec();
    log.info(QStringLiteral("çıkış kodu %1").arg(code));
    if (w.restart_asked()) relaunch(instance.server, QCoreApplication::applicationFilePath(), qpath(paths.root));
    if (!w.threads_stopped()) {
        // A thread still at work (a model load, a hung capture) would run into code that the
        // libraries free at the exit: the process ends here, with everything saved.
        log.warning("bir iş parçacığı hâlâ çalışıyor, program beklemeden bitiyor");
        instance.server->close();
        std::fflush(nullptr);
        std::_Exit(code);
    }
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
