#pragma once
// The end of a program that a test started as a process.
#include <gtest/gtest.h>
#include <QProcess>

namespace tirven::testing {

// The exit code once the process has ended; -1 (and a failure) when it is still running after
// `timeout_ms` or crashed.
inline int finish(QProcess& p, int timeout_ms = 30000) {
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "the program did not end";
        return -1;
    }
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return p.exitCode();
}

}  // namespace tirven::testing
