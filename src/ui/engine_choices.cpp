/*
 * Stores the engine choices made on the page and runs the quality-mode download. The choice
 * handlers share one helper that sets the value, saves and shows a note. A set job_ means that a
 * download is in progress. Its callbacks only hand text to `report`; the answer returns through
 * on_dl_msg, which drops the finished job and works out the page's state again.
 */
#include "ui/engine_choices.h"

#include "config/pyfmt.h"
#include "ui/dashboard_page.h"
#include "ui/model_files.h"

namespace tirven::ui {
namespace {

constexpr double GB = 1073741824.0;

QString num(const std::string& text) {
    return QString::fromStdString(text);
}

const QString NEXT_START = QStringLiteral("Değişiklik program yeniden açılınca uygulanır.");

}  // namespace

// With 1 of 4 GB done at 25 MB/s the text reads "1.0 / 4.0 GB %25 (25 MB/sn, yaklaşık 2 dk
// kaldı)": 3072 MB left / 25 / 60 = 2.05 minutes.
QString progress_text(const std::string& name, std::int64_t done, std::int64_t total, double speed) {
    QString t = QString::fromStdString(name) + QStringLiteral(" indiriliyor: ") +
                num(pyfmt::fixed(static_cast<double>(done) / GB, 1)) + QStringLiteral(" / ") +
                num(pyfmt::fixed(static_cast<double>(total) / GB, 1)) + QStringLiteral(" GB ");
    if (total != 0)
        t += u'%' + QString::number(pyfmt::round_half_even(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
    t += QStringLiteral(" (") + num(pyfmt::fixed(speed, 0)) + QStringLiteral(" MB/sn");
    if (total != 0 && speed > 0) {
        // Speed counts in units of 2^20 bytes per second. Below one minute the text says "az
        // kaldı", so a time of 0 minutes is not shown.
        const double m = static_cast<double>(total - done) / 1048576.0 / speed / 60.0;
        t += m >= 1 ? QStringLiteral(", yaklaşık ") + num(pyfmt::fixed(m, 0)) + QStringLiteral(" dk kaldı")
                    : QStringLiteral(", az kaldı");
    }
    return t + u')';
}

// The page is held by reference and must exist for as long as these handlers can run.
EngineChoices::EngineChoices(Deps deps, bool quality_mode) : d_(std::move(deps)) {
    DashboardPage* dash = &d_.dash;
    connect(dash, &DashboardPage::device_chosen, this, &EngineChoices::on_device);
    connect(dash, &DashboardPage::mt_engine_chosen, this, &EngineChoices::on_mt_engine);
    connect(dash, &DashboardPage::llm_model_chosen, this, &EngineChoices::on_llm_model);
    connect(dash, &DashboardPage::game_first_switched, this, &EngineChoices::on_game_first);
    connect(dash, &DashboardPage::download_clicked, this, &EngineChoices::download_quality);
    if (quality_mode) quality_hint();
}

// job_ is declared after d_ and is therefore destroyed first, while the dependencies still exist.
EngineChoices::~EngineChoices() = default;

// Leaves the page as it is: neither the button nor the note changes.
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
        dash.enable_quality(true);
        dash.hide_download();
        note = v != 0 ? QStringLiteral("Kaliteli mod kurulu. Ekran kartı belleği: ") + vram + QStringLiteral(" GB.")
                      : QStringLiteral("Kaliteli mod kurulu.");
    } else {
        const int n = engine::LLM_MIN_VRAM;
        dash.enable_quality(false);
        // Three cases: enough memory offers the download, a smaller amount names the minimum, and
        // 0 means that the memory could not be read. The size offered is that of the files in the
        // plan, rounded to whole GB.
        if (v >= n) {
            const long long gb = pyfmt::round_half_even(indirici::total_gb(d_.plan()));
            const QString g = QString::number(gb);
            note = QStringLiteral("Ekran kartın (") + vram +
                   QStringLiteral(
                       " GB) kaliteli modu çalıştırabilir. Bir kez indirmen "
                       "yeterli (yaklaşık ") +
                   g + QStringLiteral(" GB), sonra internetsiz çalışır.");
            dash.offer_download(gb);
        } else if (v != 0) {
            note = QStringLiteral("Kaliteli mod için en az ") + QString::number(n) +
                   QStringLiteral(" GB belleği olan bir ekran kartı gerekir.");
        } else {
            note = QStringLiteral("Ekran kartı belleği okunamadı; kaliteli mod için en az 10 GB gerekir.");
        }
    }
    // Reached in each case above, so the model entries follow the files even when the quality mode
    // is not installed.
    dash.show_model_files(present(d_.paths.big_model), present(d_.paths.model));
    dash.show_note(note);
}

// ---- choices for the next start ----

void EngineChoices::store(std::string_view key, config::Json value, const QString& note) {
    // save() takes no argument, so the value has to be in the settings before the call.
    d_.s.top().set(key, std::move(value));
    d_.save();
    d_.dash.show_note(note);
}

void EngineChoices::on_device(const QString& device) {
    store("ocr_device", device.toStdString(), NEXT_START);
}

void EngineChoices::on_mt_engine(worker::MtEngine engine) {
    // Stores the entry's setting text, not the enum's number, so reordering the enum does not
    // change what a stored choice means.
    store(worker::MT_ENGINE_KEY, std::string(worker::mt_engine_entry(engine).setting), NEXT_START);
}

void EngineChoices::on_llm_model(const QString& chosen) {
    const std::string model = chosen.toStdString();
    // Only "26b" adds the memory warning; "auto" and "12b" get the plain note.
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

void EngineChoices::download_quality() {
    // After cancel() the job stays in job_ until its end message arrives, so another click in
    // between cancels again and cannot start a second download.
    if (job_) {
        job_->cancel();  // the job ends at its next piece and says so
        return;
    }
    // The callbacks run on the download thread, so they capture a copy of `report` and not `this`;
    // they touch neither the page nor job_.
    const auto report = d_.report;
    job_ = d_.install_job([report](const std::string& label, std::int64_t done, std::int64_t total,
                                   double speed) { report(progress_text(label, done, total, speed), false); },
                          [report](const indirici::Outcome& outcome) { report(QString::fromStdString(outcome.text), true); });
    // Only a job that runs turns the button into its cancel button.
    d_.dash.show_downloading(true);
}

void EngineChoices::on_dl_msg(const QString& text, bool finished) {
    if (!finished) {
        d_.dash.show_note(text);
        return;
    }
    // Dropped before the page is updated, so downloading() is already false and the next click
    // starts a new job.
    job_.reset();
    // Whatever the hint decides next, the button no longer cancels.
    d_.dash.show_downloading(false);
    quality_hint();
    // quality_hint() writes a note of its own; the end message has to come after it to stay
    // readable.
    d_.dash.show_note(text);
}

}  // namespace tirven::ui
