#include "ui/engine_choices.h"

#include "config/pyfmt.h"
#include "ui/dashboard_page.h"
#include "ui/object_names.h"
#include "ui/toggle.h"
#include "worker/mt_engine.h"

#include <QStandardItemModel>
#include <QStyle>

#include <filesystem>

namespace tirven::ui {
namespace {

constexpr double GB = 1073741824.0;

QString num(const std::string& text) {
    return QString::fromStdString(text);
}

bool present(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::exists(p, ec);
}

void enable_item(QComboBox* c, int row, bool on) {
    if (auto* items = qobject_cast<QStandardItemModel*>(c->model()))
        if (QStandardItem* item = items->item(row)) item->setEnabled(on);
}

// The dashboard's engine entries are the engine table's rows.
constexpr int QUALITY_ROW = static_cast<int>(worker::MtEngine::Quality);

const QString NEXT_START = QStringLiteral("Değişiklik program yeniden açılınca uygulanır.");
const QString OFFER_IDLE = QStringLiteral("Kaliteli modu indir");  // the dashboard's own text

}  // namespace

QString progress_text(const std::string& name, std::int64_t done, std::int64_t total, double speed) {
    QString t = QString::fromStdString(name) + QStringLiteral(" indiriliyor: ") +
                num(pyfmt::fixed(static_cast<double>(done) / GB, 1)) + QStringLiteral(" / ") +
                num(pyfmt::fixed(static_cast<double>(total) / GB, 1)) + QStringLiteral(" GB ");
    if (total != 0)
        t += u'%' + QString::number(pyfmt::round_half_even(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
    t += QStringLiteral(" (") + num(pyfmt::fixed(speed, 0)) + QStringLiteral(" MB/sn");
    if (total != 0 && speed > 0) {
        const double m = static_cast<double>(total - done) / 1048576.0 / speed / 60.0;
        t += m >= 1 ? QStringLiteral(", yaklaşık ") + num(pyfmt::fixed(m, 0)) + QStringLiteral(" dk kaldı")
                    : QStringLiteral(", az kaldı");
    }
    return t + u')';
}

EngineChoices::EngineChoices(Deps deps, bool quality_mode) : d_(std::move(deps)) {
    DashboardPage& dash = d_.dash;
    connect(dash.dev, &QComboBox::currentIndexChanged, this, &EngineChoices::on_device);
    connect(dash.mtq, &QComboBox::currentIndexChanged, this, &EngineChoices::on_mt_engine);
    connect(dash.mdl, &QComboBox::currentIndexChanged, this, &EngineChoices::on_llm_model);
    connect(dash.t_game, &QAbstractButton::toggled, this, &EngineChoices::on_game_first);
    connect(dash.dl_btn, &QPushButton::clicked, this, &EngineChoices::download_quality);
    if (quality_mode) quality_hint();
}

EngineChoices::~EngineChoices() = default;

void EngineChoices::abandon_download() {
    job_.reset();
}

// ---- the quality mode's state ----

void EngineChoices::quality_hint() {
    DashboardPage& dash = d_.dash;
    const double v = d_.vram_gb();
    const QString vram = num(pyfmt::general(v));
    QString note;
    if (d_.llm_installed()) {
        enable_item(dash.mtq, QUALITY_ROW, true);
        dash.dl_btn->hide();
        note = v != 0 ? QStringLiteral("Kaliteli mod kurulu. Ekran kartı belleği: ") + vram + QStringLiteral(" GB.")
                      : QStringLiteral("Kaliteli mod kurulu.");
    } else {
        const int n = engine::LLM_MIN_VRAM;
        enable_item(dash.mtq, QUALITY_ROW, false);
        if (v >= n) {
            const QString g = QString::number(pyfmt::round_half_even(indirici::total_gb(d_.plan())));
            note = QStringLiteral("Ekran kartın (") + vram +
                   QStringLiteral(
                       " GB) kaliteli modu çalıştırabilir. Bir kez indirmen "
                       "yeterli (yaklaşık ") +
                   g + QStringLiteral(" GB), sonra internetsiz çalışır.");
            dash.dl_btn->setText(QStringLiteral("Kaliteli modu indir (") + g + QStringLiteral(" GB)"));
            dash.dl_btn->show();
        } else if (v != 0) {
            note = QStringLiteral("Kaliteli mod için en az ") + QString::number(n) +
                   QStringLiteral(" GB belleği olan bir ekran kartı gerekir.");
        } else {
            note = QStringLiteral("Ekran kartı belleği okunamadı; kaliteli mod için en az 10 GB gerekir.");
        }
    }
    const bool big = present(d_.paths.big_model), small = present(d_.paths.model);
    enable_item(dash.mdl, 1, big);
    enable_item(dash.mdl, 2, small);
    dash.mdl_row->setVisible(big && small);
    dash.dev_note->setText(note);
}

// ---- choices for the next start ----

void EngineChoices::store(std::string_view key, config::Json value, const QString& note) {
    d_.s.top().set(key, std::move(value));
    d_.save();
    d_.dash.dev_note->setText(note);
}

void EngineChoices::on_device() {
    store("ocr_device", d_.dash.dev->currentData().toString().toStdString(), NEXT_START);
}

void EngineChoices::on_mt_engine() {
    const auto engine = static_cast<worker::MtEngine>(d_.dash.mtq->currentIndex());
    store(worker::MT_ENGINE_KEY, std::string(worker::mt_engine_entry(engine).setting), NEXT_START);
}

void EngineChoices::on_llm_model() {
    const std::string model = d_.dash.mdl->currentData().toString().toStdString();
    store("llm_model", model,
          model == "26b" ? NEXT_START + QStringLiteral(" 26B 13,6 GB ekran belleği kullanır; oyun da çok bellek "
                                                       "kullanıyorsa çeviri yavaşlayabilir. Öyle olursa 12B'ye dön.")
                         : NEXT_START);
}

void EngineChoices::on_game_first(bool on) {
    store("game_first", on,
          on ? NEXT_START : NEXT_START + QStringLiteral(" Kapalıyken çeviri biraz hızlanır ama oyun takılabilir."));
}

// ---- the download ----

void EngineChoices::set_button(const QString& text, bool primary) {
    QPushButton* b = d_.dash.dl_btn;
    b->setText(text);
    b->setObjectName(primary ? QString::fromLatin1(names::PRIMARY) : QString());
    b->style()->unpolish(b);
    b->style()->polish(b);
}

void EngineChoices::download_quality() {
    if (job_) {
        job_->cancel();  // the job ends at its next piece and says so
        return;
    }
    const auto report = d_.report;
    job_ = d_.install_job([report](const std::string& label, std::int64_t done, std::int64_t total,
                                   double speed) { report(progress_text(label, done, total, speed), false); },
                          [report](const indirici::Outcome& outcome) { report(QString::fromStdString(outcome.text), true); });
    // Only a job that runs turns the button into its cancel button.
    set_button(CANCEL, false);
}

void EngineChoices::on_dl_msg(const QString& text, bool finished) {
    if (!finished) {
        d_.dash.dev_note->setText(text);
        return;
    }
    job_.reset();
    // Whatever the hint decides next, the button no longer cancels.
    set_button(OFFER_IDLE, true);
    quality_hint();
    d_.dash.dev_note->setText(text);
}

}  // namespace tirven::ui
