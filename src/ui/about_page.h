#pragma once
// The fifth page: what the program is, its version, the open-source parts it is built on, and a
// button that opens the folder of the settings and logs.
#include <QString>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <functional>

namespace tirven::ui {

// The credits, one line each, joined by line breaks.
QString credits_text();

class AboutPage : public QWidget {
    Q_OBJECT
public:
    // `open_url` opens the data folder with the desktop's file manager.
    AboutPage(std::filesystem::path data_dir, std::function<void(const QUrl&)> open_url);

private slots:
    void open_data_dir();

private:
    std::filesystem::path data_dir_;
    std::function<void(const QUrl&)> open_url_;
};

}  // namespace tirven::ui
