// Renders the visual novel's scene of the end-to-end test (Qt's painter, hinted 33 px DejaVu
// Sans in a translucent dialogue box, a name box above it in about half the strips, the quick
// menu under it) as PNG strips with their true lines in truth.json, in make_strips.py's format.
// Strips of 1280 x 250 (read shrunk), 1600 x 220 and 1920 x 300; a third with grain over the
// whole picture, as a compressed video shows it. The lines come one a line from LINES_FILE.
// Usage: novel_strips OUT_DIR LINES_FILE [COUNT] [SEED]
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "support/novel_window.h"

namespace {

const QStringList NAMES = {"Sylvie", "Me", "Jonah", "Aiko", "Professor Lind"};
const QSize SIZES[] = {{1280, 250}, {1280, 250}, {1600, 220}, {1920, 300}};

void add_grain(QImage& img, QRandomGenerator& rnd) {
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int d = rnd.bounded(25) - 12;
            const auto c = [d](int v) { return std::clamp(v + d, 0, 255); };
            line[x] = qRgb(c(qRed(line[x])), c(qGreen(line[x])), c(qBlue(line[x])));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::cerr << "usage: novel_strips OUT_DIR LINES_FILE [COUNT] [SEED]\n";
        return 2;
    }
    const std::filesystem::path out = argv[1];
    QFile file(argv[2]);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::cerr << "novel_strips: cannot read " << argv[2] << '\n';
        return 1;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    const int count = argc > 3 ? std::stoi(argv[3]) : 80;
    QRandomGenerator rnd(argc > 4 ? static_cast<quint32>(std::stoul(argv[4])) : 7u);
    std::filesystem::create_directories(out);
    nlohmann::json truth = nlohmann::json::object();
    for (int i = 0; i < count; ++i) {
        const QSize size = SIZES[rnd.bounded(4)];
        const QString line = lines[rnd.bounded(lines.size())];
        const QString speaker = rnd.bounded(2) ? NAMES[rnd.bounded(NAMES.size())] : QString();
        const bool grain = rnd.bounded(3) == 0;
        QImage img(size, QImage::Format_RGB32);
        {
            QPainter p(&img);
            tirven::testing::NovelWindow::paint_scene(p, size, speaker, line, static_cast<int>(line.size()));
        }
        if (grain) add_grain(img, rnd);
        const std::string name = QString::asprintf("strip_%03d.png", i).toStdString();
        if (!img.save(QString::fromStdString((out / name).string()))) {
            std::cerr << "novel_strips: cannot write " << (out / name) << '\n';
            return 1;
        }
        std::vector<std::string> truth_lines;
        if (!speaker.isEmpty()) truth_lines.push_back(speaker.toStdString());
        for (const QString& row : tirven::testing::NovelWindow::rows(line, size)) truth_lines.push_back(row.toStdString());
        truth_lines.push_back(tirven::testing::NovelWindow::MENU.toStdString());
        truth[name] = {{"lines", truth_lines},
                       {"style", speaker.isEmpty() ? "box" : "name+box"},
                       {"background", grain ? "street, grain" : "street"},
                       {"colour", "white"},
                       {"font", "DejaVuSans"},
                       {"size", 33},
                       {"height", size.height()}};
    }
    std::ofstream(out / "truth.json") << truth.dump(1);
    return 0;
}
