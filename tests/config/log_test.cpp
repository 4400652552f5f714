/*
 * Exercises the logger through what it finally emits: lines held by a LogCapture, or the bytes of
 * a log file in a temporary directory. Handlers are shared by all loggers, so a test that calls
 * setup_logging takes them off again with set_handlers({}) before it reads the file. The rotation
 * test goes round the loggers and writes to a RotatingFileHandler directly, which keeps its byte
 * counts exact.
 */
#include "config/log.h"

#include "support/log_capture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <regex>
#include <stdexcept>

namespace lg = tirven::log;
using tirven::testing::LogCapture;
using tirven::testing::read_file;
using tirven::testing::TempDir;

TEST(Log, LineFormatAndLevels) {
    LogCapture logs;
    lg::get("main").info("başlıyor");
    lg::get("main").debug("görünmez");
    lg::get("engine.ocr").warning(QStringLiteral("uyarı %1").arg(3));
    const auto lines = logs.lines();
    ASSERT_EQ(lines.size(), 2u);
    // regex_match has to cover the whole line, so a stray prefix or a trailing line break would
    // fail; the time is checked by shape only.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d:\d\d:\d\d INFO main: başlıyor)"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(R"(\d\d:\d\d:\d\d WARNING engine\.ocr: uyarı 3)"))) << lines[1];
}

TEST(Log, LibraryLoggersKeepOnlyErrors) {
    TempDir dir;
    lg::setup_logging(dir / "app.log");
    lg::get("onnxruntime").warning("chatter");
    // The limit set for the library must also hold for loggers below it in the dotted name.
    lg::get("onnxruntime.session").info("more chatter");
    lg::get("onnxruntime").error("real problem");
    lg::set_handlers({});
    const std::string text = read_file(dir / "app.log");
    // Both dropped messages contain this word, so one search covers them.
    EXPECT_EQ(text.find("chatter"), std::string::npos);
    EXPECT_NE(text.find("ERROR onnxruntime: real problem\r\n"), std::string::npos);
}

TEST(Log, ExceptionsCarryTheirDescription) {
    LogCapture logs;
    try {
        throw std::runtime_error("disk full");
    } catch (...) {
        // current_exception() is null outside a handler, so the hook has to be called from within
        // the catch block.
        lg::hook(std::current_exception());
    }
    const auto lines = logs.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("CRITICAL crash: yakalanmamış hata\nstd::runtime_error: disk full\n"), std::string::npos);
}

TEST(Log, RotatesAtTheLimitWithTwoBackups) {
    TempDir dir;
    const auto path = dir / "app.log";
    const std::string line(98, 'x');  // 100 bytes with CR LF
    lg::RotatingFileHandler h(path, 1000, 2);
    for (int i = 0; i < 9; ++i) h.write(line);
    EXPECT_EQ(std::filesystem::file_size(path), 900u);
    EXPECT_FALSE(std::filesystem::exists(dir / "app.log.1"));
    h.write(line);  // would reach 1000: goes into a new file
    EXPECT_EQ(std::filesystem::file_size(path), 100u);
    EXPECT_EQ(std::filesystem::file_size(dir / "app.log.1"), 900u);
    for (int i = 0; i < 30; ++i) h.write(std::to_string(i) + line.substr(2));
    EXPECT_TRUE(std::filesystem::exists(dir / "app.log.2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "app.log.3"));
    // The newest lines are in app.log, the ones before in .1 and .2, in order.
    const std::string all = read_file(dir / "app.log.2") + read_file(dir / "app.log.1") + read_file(path);
    EXPECT_NE(all.find("29" + line.substr(2) + "\r\n"), std::string::npos);
    EXPECT_LT(all.find("1" + line.substr(2)), all.find("29" + line.substr(2)));
}

TEST(Log, RestartAppends) {
    TempDir dir;
    for (int run = 0; run < 2; ++run) {
        // The second pass finds the file already there; opening it with truncation would lose "run
        // 0".
        lg::setup_logging(dir / "app.log");
        lg::get("main").info("run " + std::to_string(run));
        lg::set_handlers({});
    }
    const std::string text = read_file(dir / "app.log");
    EXPECT_NE(text.find("run 0"), std::string::npos);
    EXPECT_NE(text.find("run 1"), std::string::npos);
}
