// The worker's processor time and lines over a moving picture: a window of ours plays a scripted
// video, subtitles changing every 2 to 4 s over a photograph-like picture that pans and zooms, a
// game-like busy texture that scrolls, or the same picture still, and the worker reads it with the
// real grabber, OCR (2 threads by default) and a translation model generated for the script, at the
// default interval. Needs an X display.
//
//   bench_video --case still|photo|texture|typing|novel [--seconds 120] [--threads 2] [--seed 1] [--ocr DIR]
//
// --ocr DIR takes the OCR models from DIR (models/ocr-test holds the test copies).
// "typing" types each subtitle letter by letter (30 letters a second) over the still picture.
// "novel" plays a visual novel's scene: its dialogue box with the speaker's name box above it and
// the quick menu under it, every other line typed, the others shown at once; a line counts as
// exact when it comes with its speaker ("Sylvie: Hi there!").
// Prints one JSON line: processor seconds per minute of video (every thread of the process but the
// GUI thread, which plays the video), the lines against the script (exact, wrong, missed,
// spurious), and the latency median and p90 from a subtitle's appearance (its last letter, when
// typed) to its line report. With BENCH_VIDEO_LOG set, the subtitles and the reported lines go to
// the standard error as well.
#include "engine/ocr_engine.h"
#include "harness/backdrop.h"
#include "harness/clock.h"
#include "harness/quantile.h"
#include "support/novel_window.h"
#include "support/subtitle_window.h"
#include "worker/tiny_models.h"
#include "worker_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTimer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <dirent.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>

using namespace tirven;
using bench::now_s;
using bench::quantile;
namespace tt = tirven::testing;

namespace {

const QStringList LINES = {
    "We have to leave before the storm reaches the valley.",
    "Keep your voice down, they can hear everything.",
    "Yes?",
    "Put the weapon down and step away from the car.",
    "I never thought I would see this place again.",
    "Hey...",
    "The bridge is out. We need another way across.",
    "Stay close to me and keep moving.",
    "Where did you find this map?",
    "Good.",
    "Nobody leaves this room until I say so.",
    "We lost contact with the second team an hour ago.",
    "You should have told me the truth from the start.",
    "The engine is damaged, but we can still fly.",
    "Run!",
    "If we hurry, we can make it before dark.",
    "I need you to trust me this one time.",
    "The guards change shifts at midnight.",
    "Take the left tunnel and wait for my signal.",
    "Something is wrong with the radio.",
    "Hey... Umm...",
    "They are moving the prisoners to the north gate.",
    "Get everyone inside and lock the doors.",
    "This is the last place they would look for us.",
    "Thank you for coming back for me.",
    "What was that noise?",
    "I told you not to follow me here.",
    "Look at the sky. It is going to rain all night.",
    "Wait.",
    "Nobody has lived in this village for years.",
    "Bring the lamp closer, I cannot read the letters.",
    "We will rest here until the sun comes up.",
    "Are you sure this is the right road?",
    "Okay.",
    "The river is too deep to cross on foot.",
    "She said she would meet us at the old mill.",
    "Do not open that door, whatever you hear.",
    "I can carry the supplies if you lead the way.",
    "Why are you still here?",
    "We should have brought more water.",
};

constexpr int TYPING_CPS = 30;

enum class Kind;
bool typed(Kind kind, int cue);

// Processor seconds of every thread of this process except `skip` (the GUI thread).
double cpu_seconds_except(pid_t skip) {
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    double total = 0;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return 0;
    while (dirent* e = readdir(dir)) {
        const pid_t tid = static_cast<pid_t>(std::atoi(e->d_name));
        if (tid <= 0 || tid == skip) continue;
        std::ifstream in("/proc/self/task/" + std::string(e->d_name) + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), {});
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string f;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14) utime = std::stod(f);
            if (i == 15) stime = std::stod(f);
        }
        total += (utime + stime) / tick;
    }
    closedir(dir);
    return total;
}

// A visual novel's dialogue: speaker (empty: narration) and line.
const std::vector<std::pair<QString, QString>> DIALOGUE = {
    {"Sylvie", "Hi there! How was class?"},
    {"Me", "Good..."},
    {"Sylvie", "Are you going home now? Wanna walk back with me?"},
    {"Me", "Sure."},
    {"", "We walked home together in the evening light."},
    {"Sylvie", "I'll see you tomorrow then!"},
    {"Me", "Hey... Umm..."},
    {"Sylvie", "Yes?"},
    {"Me", "I've known her since we were kids, and I always wanted to ask her something."},
    {"", "She waited for me to go on, but the words would not come."},
    {"Sylvie", "Is something wrong?"},
    {"Me", "No, nothing. Will you come to the festival with me?"},
};

struct Cue {
    QString speaker;  // the novel's name box; empty for subtitles and narration
    QString text;
    double start = 0, length = 0;  // seconds from the video's start
    double shown = -1;             // when its whole text was first on the screen (clock seconds)
};

enum class Kind { Still, Photo, Texture, Typing, Novel };

// Subtitles every 2 to 4 s, a short gap after about half of them, for at least `seconds`. The
// novel's lines follow each other without a gap, each 2 to 4 s once typed.
std::vector<Cue> make_script(Kind kind, double seconds, quint32 seed) {
    QRandomGenerator rnd(seed);
    std::vector<Cue> cues;
    double t = 1.0;
    for (int i = 0; t < seconds; ++i) {
        Cue c;
        if (kind == Kind::Novel) std::tie(c.speaker, c.text) = DIALOGUE[std::size_t(i) % DIALOGUE.size()];
        else
            c.text = LINES[i % LINES.size()];
        c.start = t;
        c.length = 2.0 + rnd.bounded(2.0) + (typed(kind, i) ? double(c.text.size()) / TYPING_CPS : 0.0);
        if (kind == Kind::Novel) {
            t += c.length;
            cues.push_back(c);
            continue;
        }
        t += c.length + (rnd.bounded(2) ? 0.3 + rnd.bounded(0.5) : 0.0);
        cues.push_back(c);
    }
    return cues;
}

bool typed(Kind kind, int cue) {
    return kind == Kind::Typing || (kind == Kind::Novel && cue % 2 == 0);
}

// A photograph-like picture: sky, clouds, hills and fine detail, from smooth noise of several sizes.
QImage photo(int w, int h, quint32 seed) {
    QRandomGenerator rnd(seed);
    QImage img(w, h, QImage::Format_RGB32);
    QPainter p(&img);
    bench::fill_top_down(p, img.rect(), {{0, QColor(70, 120, 190)}, {0.55, QColor(200, 215, 230)}, {1, QColor(60, 80, 50)}});
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 60; ++i) {  // clouds
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(245, 245, 250, 60 + rnd.bounded(80)));
        const int cw = 80 + rnd.bounded(300);
        p.drawEllipse(rnd.bounded(w) - cw / 2, rnd.bounded(h / 2), cw, cw / 3);
    }
    for (int layer = 0; layer < 3; ++layer) {  // hills, darker to the front
        QPainterPath hill;
        const double base = h * (0.45 + 0.15 * layer);
        hill.moveTo(0, h);
        for (int x = 0; x <= w; x += 20) hill.lineTo(x, base + 40 * std::sin(x / (90.0 + 40 * layer) + layer) + rnd.bounded(12));
        hill.lineTo(w, h);
        p.fillPath(hill, QColor(40 + 30 * (2 - layer), 70 + 25 * (2 - layer), 40 + 10 * layer));
    }
    for (int i = 0; i < w * h / 40; ++i) {  // trees, rocks, light on leaves
        const int x = rnd.bounded(w), y = h / 2 + rnd.bounded(h / 2);
        const int v = rnd.bounded(100);
        p.setPen(Qt::NoPen);
        p.setBrush(v < 8 ? QColor(230, 225, 190) : QColor(20 + v / 2, 40 + v, 20 + v / 3));
        p.drawEllipse(x, y, 2 + rnd.bounded(7), 2 + rnd.bounded(7));
    }
    return img;
}

// A game-like busy texture: stones and leaves in many colours with specks of light.
QImage texture(int w, int h, quint32 seed) {
    QRandomGenerator rnd(seed);
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(50, 60, 40));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < w * h / 120; ++i) {
        const int kind = rnd.bounded(10);
        const int size = kind < 2 ? 20 + rnd.bounded(30) : 6 + rnd.bounded(18);
        QColor c = kind < 2   ? QColor(100 + rnd.bounded(80), 95 + rnd.bounded(60), 80 + rnd.bounded(50))
                   : kind < 9 ? QColor(30 + rnd.bounded(120), 70 + rnd.bounded(130), 20 + rnd.bounded(60))
                              : QColor(235, 240, 210);
        p.setPen(kind < 2 ? QPen(QColor(25, 25, 20), 2) : Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(rnd.bounded(w) - size / 2, rnd.bounded(h) - size / 2, size, size / 2 + rnd.bounded(size));
    }
    return img;
}

// The video: its picture at the playing time, the subtitle of the script over it, repainted at
// 25 frames a second.
class VideoWindow : public QWidget {
public:
    VideoWindow(const loop::Rect& rect, Kind kind, std::vector<Cue> cues, quint32 seed)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint),
          kind_(kind),
          cues_(std::move(cues)) {
        setGeometry(rect[0], rect[1], rect[2], rect[3]);
        setAttribute(Qt::WA_OpaquePaintEvent);
        picture_ = kind == Kind::Texture ? texture(rect[2] * 3, rect[3] * 2, seed) : photo(rect[2] * 2, rect[3] * 2, seed);
        font_.setFamily("DejaVu Sans");
        font_.setPixelSize(34);
        connect(&timer_, &QTimer::timeout, this, &VideoWindow::tick);
    }
    void play() {
        start_ = now_s();
        show();
        timer_.start(40);
    }
    bool over() const { return now_s() - start_ > cues_.back().start + cues_.back().length + 1.5; }
    const std::vector<Cue>& cues() const { return cues_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const double t = time_;
        QRectF source(0, 0, width(), height());
        if (kind_ == Kind::Photo) {  // a slow pan and zoom, to and fro
            const double zoom = 1.0 + 0.15 * (0.5 - 0.5 * std::cos(t / 6.0));
            source.setSize(QSizeF(width() / zoom, height() / zoom));
            source.moveTo(width() * 0.5 * (0.5 - 0.5 * std::cos(t / 11.0)), height() * 0.3 * (0.5 - 0.5 * std::cos(t / 7.0)));
        } else if (kind_ == Kind::Texture) {  // scrolls as the player walks
            source.moveTo(std::fmod(t * 60.0, picture_.width() - width()), height() * 0.5 * (0.5 - 0.5 * std::cos(t / 3.0)));
        }
        if (kind_ == Kind::Novel) {
            tt::NovelWindow::paint_scene(p, size(), speaker_, shown_full_, int(text_.size()));
            return;
        }
        p.drawImage(QRectF(rect()), picture_, source);
        if (!text_.isEmpty()) {
            const QFontMetrics fm(font_);
            QPainterPath path;
            path.addText((width() - fm.horizontalAdvance(shown_full_)) / 2, height() - 30, font_, text_);
            p.setRenderHint(QPainter::Antialiasing);
            p.strokePath(path, QPen(Qt::black, 4));
            p.fillPath(path, Qt::white);
        }
    }

private:
    void tick() {
        time_ = now_s() - start_;
        text_.clear();
        shown_full_.clear();
        speaker_.clear();
        Cue* on = nullptr;
        int index = 0;
        for (std::size_t i = 0; i < cues_.size(); ++i)
            if (time_ >= cues_[i].start && time_ < cues_[i].start + cues_[i].length) on = &cues_[i], index = int(i);
        if (on) {
            const int letters = typed(kind_, index) ? int((time_ - on->start) * TYPING_CPS) + 1 : int(on->text.size());
            speaker_ = on->speaker;
            text_ = on->text.left(letters);
            shown_full_ = on->text;  // typed text starts where the whole line will stand
        }
        repaint();
        tt::sync_display();
        if (on && on->shown < 0 && text_ == on->text) on->shown = now_s();
    }

    Kind kind_;
    std::vector<Cue> cues_;
    QImage picture_;
    QFont font_;
    QTimer timer_;
    double start_ = 0, time_ = 0;
    QString text_, shown_full_, speaker_;
};

struct Report {
    double at;
    QString en;
};

// Each report is the line of the subtitle it equals, when that one was on the screen (or had just
// gone) and had no line yet; otherwise it is the wrong line of the latest subtitle without one, or
// spurious.
nlohmann::json score(const std::vector<Cue>& cues, const std::vector<Report>& reports) {
    std::vector<int> got(cues.size(), 0);  // 0 none, 1 exact, 2 wrong
    int spurious = 0;
    std::vector<double> latency;
    for (const auto& r : reports) {
        std::optional<std::size_t> match, latest;
        for (std::size_t i = 0; i < cues.size(); ++i) {
            if (cues[i].shown < 0 || cues[i].shown > r.at) continue;
            latest = i;
            const QString want = cues[i].speaker.isEmpty() ? cues[i].text : cues[i].speaker + ": " + cues[i].text;
            if (!got[i] && r.en == want) match = i;
        }
        if (match) {
            got[*match] = 1;
            latency.push_back((r.at - cues[*match].shown) * 1000.0);
        } else if (latest && !got[*latest]) {
            got[*latest] = 2;
        } else {
            ++spurious;
        }
    }
    const auto count = [&](int v) { return std::count(got.begin(), got.end(), v); };
    return {{"cues", cues.size()},
            {"exact", count(1)},
            {"wrong", count(2)},
            {"missed", count(0)},
            {"spurious", spurious},
            {"latency_median_ms", quantile(latency, 0.5)},
            {"latency_p90_ms", quantile(latency, 0.9)}};
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::string kind_name = "photo";
    double seconds = 120;
    int threads = 2;
    quint32 seed = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--case") kind_name = v;
        else if (a == "--seconds")
            seconds = std::stod(v);
        else if (a == "--threads")
            threads = std::stoi(v);
        else if (a == "--seed")
            seed = quint32(std::stoul(v));
        else if (a == "--ocr")
            engine::set_ocr_model_dir(v);
        else {
            std::cerr
                << "usage: bench_video --case still|photo|texture|typing|novel [--seconds S] [--threads N] [--seed N] [--ocr DIR]\n";
            return 2;
        }
    }
    const std::map<std::string, Kind> kinds = {{"still", Kind::Still},
                                               {"photo", Kind::Photo},
                                               {"texture", Kind::Texture},
                                               {"typing", Kind::Typing},
                                               {"novel", Kind::Novel}};
    if (!kinds.count(kind_name)) {
        std::cerr << "unknown case " << kind_name << "\n";
        return 2;
    }
    const Kind kind = kinds.at(kind_name);
    const std::vector<Cue> script = make_script(kind, seconds, seed);
    QString corpus = tt::NovelWindow::MENU + u'\n';
    for (const auto& c : script) corpus += c.speaker + u' ' + c.text + u'\n';
    const tt::TinyModels models(corpus.toStdString());

    const loop::Rect rect = kind == Kind::Novel ? loop::Rect{160, 700, 1280, 250} : loop::Rect{160, 820, 1280, 160};
    VideoWindow video(rect, kind, script, seed);

    std::mutex mutex;
    std::vector<Report> reports;
    bench::WorkerRun worker_run(bench::engines_at(models.tok, models.model, threads));
    worker::Worker* w = worker_run.worker();
    QObject::connect(
        w, &worker::Worker::line, w,
        [&](const worker::LineReport& r) {
            std::lock_guard lock(mutex);
            reports.push_back({now_s(), r.en});
        },
        Qt::DirectConnection);
    if (const auto failure = worker_run.load()) {
        std::cerr << failure->toStdString() << "\n";
        return 1;
    }

    const pid_t gui = static_cast<pid_t>(gettid());
    video.play();
    const double cpu0 = cpu_seconds_except(gui), t0 = now_s();
    worker_run.start(rect);
    tt::spin_until([&] { return video.over(); });
    const double cpu = cpu_seconds_except(gui) - cpu0, wall = now_s() - t0;
    worker_run.stop();

    if (std::getenv("BENCH_VIDEO_LOG")) {
        for (const auto& c : video.cues())
            std::fprintf(stderr, "cue %.2f %s: %s\n", c.shown, qPrintable(c.speaker), qPrintable(c.text));
        for (const auto& r : reports) std::fprintf(stderr, "line %.2f %s\n", r.at, qPrintable(r.en));
    }
    nlohmann::json out = score(video.cues(), reports);
    out["case"] = kind_name;
    out["threads"] = threads;
    out["video_s"] = wall;
    out["cpu_s_per_min"] = cpu / (wall / 60.0);
    out["cores"] = cpu / wall;
    std::printf("%s\n", out.dump().c_str());
    return 0;
}
