/*
 * Compares the files on disk with those the quality mode needs, and fetches what is missing.
 * install() walks the list from plan(): an item with a URL goes straight to download(), while one
 * without goes through install_server(), which looks the archive up, verifies it and swaps it in.
 * InstallJob runs install() on a detached thread and turns its end, normal or by exception, into
 * one Outcome. Thread and job share a State through a shared_ptr, so the thread can outlive the
 * job.
 */
#include "indirici/indirici.h"

#include "config/constants.h"
#include "config/log.h"
#include "indirici/unpack.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace tirven::indirici {
namespace {

// Does not follow links, so even a dangling link counts as present. A path whose lookup fails, for
// example for lack of permission, counts as missing.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Creates `dir` (mode 0700) and checks that it is a real folder of this user that nobody else can open.
void make_private_dir(const fs::path& dir) {
    fs::create_directories(dir.parent_path());
    // EEXIST is accepted because the folder outlives a stopped download; the lstat below then
    // judges what is there.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("indirme klasörü oluşturulamadı: " + dir.string() + " (" + std::strerror(errno) + ")");
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw std::runtime_error("indirme klasörü güvenli değil: " + dir.string());
    // 0077 selects the rights of group and others: 0755 leaves 0055 and is tightened, 0700 leaves
    // 0.
    if ((st.st_mode & 0077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        throw std::runtime_error("indirme klasörü güvenli değil: " + dir.string());
}

std::string sha256_of(const fs::path& file) {
    QFile f(QString::fromStdString(file.string()));
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // addData reads the device to its end and answers false on a read error, so a partly read file
    // never yields a digest.
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f)) throw std::runtime_error("sunucu arşivi okunamadı: " + file.string());
    return hash.result().toHex().toStdString();
}

void install_server(const DownloadItem& item, const Progress& progress, const Cancel& cancel, const Setup& setup) {
    const ServerArchive found = llama_zip_url(setup.releases_url, setup.net);
    // Checked before the folder is touched or the archive fetched, as the digest also gives the
    // archive its name.
    if (!found.sha256) throw std::runtime_error("sunucu arşivinin SHA-256 özeti sürüm listesinde yok, arşiv doğrulanamaz");
    make_private_dir(setup.work_dir);
    // Named after its digest, so that a part file of another release is never continued.
    const fs::path archive = setup.work_dir / ("tirven-llama-" + found.sha256->substr(0, 16) + found.suffix);
    const fs::path part = archive.string() + ".part";
    // Clears leftovers of earlier runs, including archives that were complete, and spares only the
    // part file that download() can continue.
    for (const auto& entry : fs::directory_iterator(setup.work_dir))
        if (entry.path() != part) fs::remove_all(entry.path());
    download(found.url, archive, progress, item.name, cancel, setup.net);
    if (sha256_of(archive) != *found.sha256) {
        fs::remove(archive);
        throw std::runtime_error("sunucu arşivi doğrulanamadı (SHA-256 özeti yayımlanan özetle uyuşmuyor), arşiv silindi");
    }
    // Unpacked beside the server folder and renamed into place complete, with its mark.
    const fs::path staging = item.dest.string() + ".kurulum";
    // A staging folder left by an interrupted run would otherwise mix its files with the new ones.
    fs::remove_all(staging);
    unpack(archive, staging);
    fs::remove(archive);
    const std::string server_name = setup.paths.server.filename().string();
    lift_server(staging, server_name);
    // unpack() writes files with mode 0644, so the server cannot be run until this step.
    if (fs::is_regular_file(fs::symlink_status(staging / server_name)))
        fs::permissions(staging / server_name, fs::perms(0755), fs::perm_options::replace);
    const fs::path mark = staging / setup.paths.server_mark().filename();
    std::ofstream(mark).close();
    // An ofstream does not throw by default; a mark that could not be created shows only here.
    if (!fs::exists(mark)) throw std::runtime_error("kurulum işareti yazılamadı: " + mark.string());
    // A folder cannot be renamed onto one that has content, so the old one goes first. If the run
    // ends between the two steps, plan() finds no server and lists it again.
    fs::remove_all(item.dest);
    fs::rename(staging, item.dest);
}

std::string failure_text(const std::exception& e) {
    if (const auto* fe = dynamic_cast<const fs::filesystem_error*>(&e))
        return "dosya işlemi yapılamadı: " + fe->path1().string() + " (" + fe->code().message() + ")";
    return e.what();
}

}  // namespace

Setup Setup::standard() {
    Setup s;
    s.paths = engine::llm_config().paths();
    // Stored as a function, so the graphics memory is probed when plan() calls it and not when the
    // Setup is made.
    s.vram_gb = [] { return engine::llm_config().gpu_vram_gb(); };
    s.work_dir = config::paths().data_dir / "indirme";
    return s;
}

std::vector<DownloadItem> plan(const Setup& setup) {
    std::vector<DownloadItem> items;
    const auto& p = setup.paths;
    if (!present(p.server) || !present(p.server_mark()))
        items.push_back({"Çeviri sunucusu", std::nullopt, p.server.parent_path(), SERVER_BYTES});
    const double vram = setup.vram_gb();
    if (!present(p.model)) items.push_back({"Gemma 4 12B", setup.gemma_12b, p.model, GEMMA_12B_BYTES});
    if (vram >= engine::LLM_BIG_MIN_VRAM && !present(p.big_model))
        items.push_back({"Gemma 4 26B", setup.gemma_26b, p.big_model, GEMMA_26B_BYTES});
    return items;
}

// Adds whole bytes and divides once: the 12B model alone gives 7666516623 / 1073741824 = 7.14, all
// three items about 19.86.
double total_gb(const std::vector<DownloadItem>& items) {
    std::int64_t bytes = 0;
    for (const auto& item : items) bytes += item.approx_bytes;
    return static_cast<double>(bytes) / 1073741824.0;
}

void install(const Progress& progress, const Cancel& cancel, const Setup& setup) {
    fs::create_directories(setup.paths.dir);
    // The list is made once, before the first download. Items finished before a failure stay on
    // disk, so the next call leaves them out.
    for (const auto& item : plan(setup)) {
        if (item.url) download(*item.url, item.dest, progress, item.name, cancel, setup.net);
        else
            install_server(item, progress, cancel, setup);
        log::get("indirici").info("indirildi: " + item.name);
    }
}

InstallJob::InstallJob(Progress progress, Finished finished, Setup setup) {
    // Captures the shared state and not `this`, since the job may be destroyed while the thread
    // runs.
    std::thread([state = state_, progress = std::move(progress), finished = std::move(finished), setup = std::move(setup)] {
        const auto report = [&state](const auto& callback, const auto&... args) {
            // The lock is held through the callback, which lets the destructor wait for it. A
            // callback must therefore not destroy its own job: it would lock the same mutex twice.
            std::lock_guard lock(state->callbacks);
            if (callback && !state->abandoned) callback(args...);
        };
        Outcome outcome{Outcome::Kind::Done, "Kaliteli mod hazır. Çeviri kalitesinden Kaliteli'yi seçebilirsin."};
        try {
            install([&](const std::string& label, std::int64_t done, std::int64_t total,
                        double speed) { report(progress, label, done, total, speed); },
                    [&state] { return state->cancel.load(); }, setup);
        } catch (const Cancelled&) {
            // Cancelled derives from std::runtime_error, so its handler has to precede the one for
            // std::exception, or a stop would be reported as a failure.
            outcome = {Outcome::Kind::Cancelled, "İndirme durduruldu. Tekrar başlatınca kaldığı yerden devam eder."};
        } catch (const std::exception& e) {
            log::get("ui").exception("kaliteli mod indirilemedi");
            outcome = {Outcome::Kind::Failed,
                       "İndirilemedi: " + failure_text(e) + ". İnternet bağlantını kontrol edip tekrar dene."};
        } catch (...) {
            log::get("ui").exception("kaliteli mod indirilemedi");
            outcome = {Outcome::Kind::Failed, "İndirilemedi: bilinmeyen hata. İnternet bağlantını kontrol edip tekrar dene."};
        }
        // Cleared before the last callback, so `finished` already sees running() as false.
        state->running = false;
        report(finished, outcome);
    }).detach();
}

InstallJob::~InstallJob() {
    // Set before waiting for the lock, so the download can stop meanwhile; `abandoned` is a plain
    // bool and is touched only under the lock.
    state_->cancel = true;
    std::lock_guard lock(state_->callbacks);
    state_->abandoned = true;
}

}  // namespace tirven::indirici
