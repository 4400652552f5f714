#pragma once
// Runs Python as a reference for the tests that compare with it.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace tirven::testing {

// The project's interpreter, else the system's; empty when there is none.
inline QString python_path() {
    const QStringList candidates{
        qEnvironmentVariable("TIRVEN_SOURCE_DIR") + QStringLiteral("/.venv/bin/python"),
        QStringLiteral("/usr/bin/python3"),
    };
    for (const QString& p : candidates) {
        if (QFile::exists(p)) return p;
    }
    return {};
}

// Standard output of script run on input, or nothing when Python is missing or fails.
inline std::optional<QByteArray> run_python(const QByteArray& script, const QByteArray& input = {}) {
    const QString python = python_path();
    if (python.isEmpty()) return std::nullopt;
    QProcess proc;
    proc.start(python, {QStringLiteral("-c"), QString::fromUtf8(script)});
    if (!proc.waitForStarted(10000)) return std::nullopt;
    proc.write(input);
    proc.closeWriteChannel();
    if (!proc.waitForFinished(120000) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) return std::nullopt;
    return proc.readAllStandardOutput();
}

}  // namespace tirven::testing
