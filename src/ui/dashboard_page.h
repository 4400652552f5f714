#pragma once
// The first page of the main window: the live line, the times of the last pass, the engines and
// their choices for the next start, and the capture strip and interval.
#include "config/settings.h"
#include "engine/llm_config.h"
#include "worker/mt_engine.h"
#include "worker/reports.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

#include <functional>

namespace tirven::ui {

class Toggle;

// The index of the first item whose data is `value`, else 0.
int initial_index(const QComboBox& combo, const QString& value);

class DashboardPage : public QScrollArea {
    Q_OBJECT
public:
    // Reads the engine choices from `s` and the language-model files from `llm`; saves nothing.
    // `llm_installed` is asked only in a build with the quality mode.
    DashboardPage(const config::Settings& s, const engine::LlmPaths& llm, const std::function<bool()>& llm_installed);

    // The page's widgets, written by the page alone; tests read and drive them.
    // The live line and the times of its pass, the engine state.
    QLabel* en_line;
    QLabel* tr_line;  // the live Turkish (`tr` is QObject's)
    QLabel* conf;
    QLabel* m_ocr;
    QLabel* m_mt;
    QLabel* m_total;
    QLabel* m_hint;
    QLabel* e_state;  // rich text: the program's own markup, dynamic parts escaped
    QLabel* e_info;
    // The engine choices that take effect at the next start.
    QComboBox* dev;
    QComboBox* mtq;
    QComboBox* mdl;
    QWidget* mdl_row;
    Toggle* t_game;
    QWidget* game_row;
    QLabel* dev_note;
    QPushButton* dl_btn;
    // The settings card.
    QLabel* area_lbl;
    QPushButton* area_btn;
    QLabel* int_lbl;

    // The line of a pass as the overlay shows it (`shown`), its English, reading confidence and times.
    void show_line(const worker::LineReport& d);
    // The better translation of the line on show, and its time.
    void show_refined(const worker::LineReport& d);
    // The live card waits for the next subtitle.
    void show_waiting();
    // The models loaded: the time it took and the engines.
    void show_ready(const worker::ReadyReport& info);
    // The engine state: an error (loading, the run) or a warning (the screen watcher); as typed.
    void show_error(const QString& message);
    void show_warning(const QString& message);
    // The stored capture strip, and the interval in seconds.
    void show_strip(const config::Json& rect);
    void show_interval(double seconds);
    // The strip cannot be changed from here during a run.
    void set_running(bool running);

    // Without a graphics-card provider for text recognition, "Ekran kartı" is not offered (a
    // stored "gpu" stays stored and shows the first entry) and the note says why. Runs no handler.
    void offer_gpu(bool available);

public slots:
    // The note under the engine choices.
    void show_note(const QString& text);
    // Whether the quality entry of the translation engines can be chosen.
    void enable_quality(bool on);
    // The language-model entries that can be chosen, and the model row only with both files.
    void show_model_files(bool big, bool small);
    // The download button offers the quality mode's `gb` GB; or it goes.
    void offer_download(long long gb);
    void hide_download();
    // The download button cancels the download under way, or offers it again ("Kaliteli modu indir").
    void show_downloading(bool downloading);

signals:
    // "−" and "+" of the interval: the step in seconds.
    void interval_step(double seconds);
    // "Değiştir" of the capture strip.
    void strip_asked();
    // The user's engine choices: the recognition device's and the model's item data ("auto",
    // "cpu", "gpu"; "auto", "26b", "12b"), the translation engine, the game-first switch.
    void device_chosen(const QString& device);
    void mt_engine_chosen(tirven::worker::MtEngine engine);
    void llm_model_chosen(const QString& model);
    void game_first_switched(bool on);
    // The download button, whether it offers or cancels.
    void download_clicked();

private slots:
    void on_device();
    void on_mt_engine();
    void on_llm_model();

private:
    QWidget* live_card();
    QWidget* performance_card();
    QWidget* engine_card(const config::Settings& s, const engine::LlmPaths& llm, const std::function<bool()>& llm_installed);
    QWidget* settings_card();
};

}  // namespace tirven::ui
