// Writes that the disk refuses: a settings save keeps the old file and says why, the log keeps
// whole records, tells standard error once per failure run and goes on. On a small tmpfs in a
// mount namespace of the test's own where the machine allows one; else through writes that fail
// by design (/dev/full, a folder that is not there).
#include "config/log.h"
#include "config/settings.h"
#include "support/namespaces.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
namespace cfg = tirven::config;
namespace lg = tirven::log;
using tirven::testing::TempDir;

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Takes every free byte of the file system of `dir` but about `leave` bytes.
void fill(const fs::path& dir, std::size_t leave) {
    const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT, 0600);
    const std::string block(1024, 'f');
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
    }
    ::close(fd);
    fs::resize_file(dir / "filler", fs::file_size(dir / "filler") - leave);
}

// Runs `body` in a child process whose own mount namespace has a tmpfs of `size` ("64k") at a
// fresh folder; what `body` returned (empty: all was as expected), or none when the machine allows
// no mount.
std::optional<std::string> on_small_tmpfs(const char* size, const std::function<std::string(const fs::path&)>& body) {
    TempDir dir;
    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string result = "\x01";  // no mount
        if (tirven::testing::own_namespaces(CLONE_NEWNS) && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0)
            result = body(dir.path());
        [[maybe_unused]] const auto n = ::write(out[1], result.data(), result.size());
        _exit(0);
    }
    ::close(out[1]);
    std::string result;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status)) return "the child process died";
    if (result == "\x01") return std::nullopt;
    return result;
}

// Standard error of this process into a memory file while it lives.
class CapturedStderr {
public:
    CapturedStderr() : fd_(memfd_create("stderr", 0)), saved_(::dup(STDERR_FILENO)) { ::dup2(fd_, STDERR_FILENO); }
    ~CapturedStderr() {
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        ::close(fd_);
    }
    std::string text() const {
        std::string out(static_cast<std::size_t>(::lseek(fd_, 0, SEEK_END)), '\0');
        [[maybe_unused]] const auto n = ::pread(fd_, out.data(), out.size(), 0);
        return out;
    }

private:
    int fd_, saved_;
};

long count_of(const std::string& text, const std::string& part) {
    long n = 0;
    for (std::size_t pos = 0; (pos = text.find(part, pos)) != std::string::npos; pos += part.size()) ++n;
    return n;
}

// A record of three lines, as an error with its stack is.
std::string record(int i) {
    return "12:00:00 ERROR test: kayıt " + std::to_string(i) + "\nStack:\n  " + std::string(900, 's') + " son";
}

// What went wrong with the log file of `dir` after 200 records on a disk that had room for a few.
std::string whole_records_and_one_report(const fs::path& dir) {
    std::string problems;
    const CapturedStderr err;
    {
        lg::RotatingFileHandler h(dir / "app.log", lg::LOG_MAX_BYTES, lg::LOG_BACKUPS);
        fill(dir, 6000);
        for (int i = 0; i < 200; ++i) h.write(record(i));
        const std::string text = read_all(dir / "app.log");
        const long started = count_of(text, "ERROR test: kayıt "), ended = count_of(text, " son\r\n");
        if (started == 0 || started >= 200) problems += "records kept: " + std::to_string(started) + "; ";
        if (started != ended || text.compare(text.size() - 2, 2, "\r\n") != 0)
            problems += "a record was cut: " + std::to_string(started) + " begun, " + std::to_string(ended) + " ended; ";
        if (count_of(err.text(), "günlük dosyasına yazılamıyor") != 1) problems += "stderr: [" + err.text() + "]; ";
        fs::remove(dir / "filler");
        h.write(record(1000));
    }
    const std::string text = read_all(dir / "app.log");
    const auto gap = text.find("WARNING root: günlük yazılamadığı için ");
    if (gap == std::string::npos || text.find("kayıt kaybedildi\r\n", gap) == std::string::npos ||
        text.find("kayıt 1000\r\n") < gap || text.compare(text.size() - 6, 6, " son\r\n") != 0)
        problems += "after room came back: [" + text.substr(text.size() > 1500 ? text.size() - 1500 : 0) + "]";
    return problems;
}

}  // namespace

TEST(FullDisk, ASettingsSaveSaysWhyAndKeepsTheOldFile) {
    const auto result = on_small_tmpfs("64k", [](const fs::path& dir) {
        std::string problems;
        const fs::path path = dir / "settings.json";
        if (!cfg::save_settings(cfg::defaults(), path).empty()) problems += "the first save failed; ";
        const std::string before = read_all(path);
        fill(dir, 2000);
        cfg::Json big = cfg::defaults();
        big["not"] = std::string(20000, 'n');
        const std::string full = cfg::save_settings(big, path);
        if (full != "diskte yer kalmadı (" + dir.string() + ")") problems += "full: [" + full + "]; ";
        if (read_all(path) != before) problems += "the old file changed; ";
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".tmp") != std::string::npos) problems += "left " + e.path().string() + "; ";
        fs::remove(dir / "filler");
        if (::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) {
            const std::string ro = cfg::save_settings(big, path);
            if (ro != "klasör salt okunur (" + dir.string() + ")") problems += "read-only: [" + ro + "]; ";
        }
        return problems;
    });
    if (result) {
        EXPECT_EQ(*result, "");
    }
    // Everywhere: a folder that went away meanwhile.
    TempDir dir;
    EXPECT_EQ(cfg::save_settings(cfg::defaults(), dir / "gone" / "settings.json"),
              "klasör bulunamadı (" + (dir / "gone").string() + ")");
    EXPECT_EQ(cfg::save_settings(cfg::defaults(), dir / "settings.json"), "");
    if (!result) GTEST_SKIP() << "no mount allowed here: the full disk was not tried";
}

TEST(FullDisk, TheLogKeepsWholeRecordsSaysItOnceAndGoesOn) {
    const auto result = on_small_tmpfs("64k", whole_records_and_one_report);
    if (result) {
        EXPECT_EQ(*result, "");
        return;
    }
    // Without a mount: a file whose every write fails by design.
    const CapturedStderr err;
    lg::RotatingFileHandler h("/dev/full", lg::LOG_MAX_BYTES, lg::LOG_BACKUPS);
    for (int i = 0; i < 200; ++i) h.write(record(i));
    EXPECT_EQ(count_of(err.text(), "günlük dosyasına yazılamıyor (No space left on device): /dev/full"), 1) << err.text();
}

TEST(StaleTemporaries, OnlyOurOwnGoAtStart) {
    TempDir dir;
    const auto touch = [&](const std::string& name) { std::ofstream(dir / name) << "x"; };
    for (const char* name : {"settings.json", "settings.json.tmp.Ab3xYz", "settings.json.tmp.000000", "settings.json.tmp.short",
                             "settings.json.tmp", "settings.json.bozuk", "other.json.tmp.Ab3xYz", "settings.json.tmp.Ab3xYz7"})
        touch(name);
    fs::create_directory(dir / "settings.json.tmp.folder");
    EXPECT_EQ(cfg::remove_stale_temporaries(dir / "settings.json"), 2);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir.path())) left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left,
              (std::vector<std::string>{"other.json.tmp.Ab3xYz", "settings.json", "settings.json.bozuk", "settings.json.tmp",
                                        "settings.json.tmp.Ab3xYz7", "settings.json.tmp.folder", "settings.json.tmp.short"}));
    EXPECT_EQ(cfg::remove_stale_temporaries(dir / "gone" / "settings.json"), 0);
}

TEST(SettingsNotice, AResetSaysWhereTheCopyIs) {
    TempDir dir;
    const fs::path path = dir / "settings.json";
    std::string notice = "left over";
    cfg::load_settings(path, dir / "legacy.json", &notice);
    EXPECT_EQ(notice, "left over") << "a missing file is no reset";
    std::ofstream(path) << R"({"overlay": 5})";
    cfg::load_settings(path, dir / "legacy.json", &notice);
    EXPECT_EQ(notice,
              "Ayar dosyası okunamadığı için ayarlar varsayılanlara döndü. Eski dosyanın kopyası: " + path.string() + ".bozuk");
    EXPECT_EQ(read_all(path.string() + ".bozuk"), R"({"overlay": 5})");
    std::string none;
    std::ofstream(path) << R"({"interval": 0.5})";
    cfg::load_settings(path, dir / "legacy.json", &none);
    EXPECT_EQ(none, "");
}
