/*
 * Checks the crash report and the redirected standard streams from outside the process that uses
 * them. A crash ends its process and a redirection would take over the test runner's own output,
 * so these run in a forked child; the parent then judges the wait status and the files left
 * behind.
 */
#include "config/crash.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

using tirven::testing::read_file;
using tirven::testing::TempDir;

namespace {

// Runs `body` in a child process and returns its wait status.
template <class F>
int in_child(F body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // When body returns, _exit skips destructors and exit handlers, so the child does not
        // delete the temporary folder the parent still reads. It leaves stdio buffers unflushed
        // too.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

// A real access fault, which the sanitizers of scripts/test --sanitize must not catch first.
__attribute__((no_sanitize("undefined", "address"))) void write_to_nowhere() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

}  // namespace

TEST(CrashReport, FaultIsReportedAndTheProcessStillDies) {
    TempDir dir;
    const auto path = dir / "crash.txt";
    tirven::testing::write_file(path, "earlier run\n");
    // A failed ASSERT in the child only leaves the lambda, and the child then exits with 0; the
    // WIFSIGNALED check in the parent turns that into a failure.
    const int status = in_child([&] {
        ASSERT_TRUE(tirven::config::enable_crash_reports(path));
        write_to_nowhere();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string text = read_file(path);
    EXPECT_EQ(text.rfind("earlier run\n", 0), 0u);
    EXPECT_NE(text.find("Fatal error: Segmentation fault"), std::string::npos);
    EXPECT_NE(text.find("Current thread"), std::string::npos);
}

TEST(CrashReport, AbortIsReported) {
    TempDir dir;
    const auto path = dir / "crash.txt";
    const int status = in_child([&] {
        tirven::config::enable_crash_reports(path);
        std::abort();
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_NE(read_file(path).find("Fatal error: Aborted"), std::string::npos);
}

TEST(CrashReport, MissingFolderIsHarmless) {
    TempDir dir;
    EXPECT_FALSE(tirven::config::enable_crash_reports(dir / "gone" / "crash.txt"));
}

TEST(StdStreams, GoToUserOnlyFilesAndNeverThroughLinks) {
    TempDir dir;
    // err.log links to victim, so a victim still empty at the end shows that nothing was written
    // through the link.
    tirven::testing::write_file(dir / "victim", "");
    ::symlink((dir / "victim").c_str(), (dir / "err.log").c_str());
    const int status = in_child([&] {
        tirven::config::redirect_std_streams(dir / "out.log", dir / "err.log");
        std::printf("to stdout\n");
        std::fflush(stdout);
        std::fprintf(stderr, "to stderr\n");
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(read_file(dir / "out.log"), "to stdout\n");
    EXPECT_EQ(read_file(dir / "victim"), "");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "out.log").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
