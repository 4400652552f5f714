#pragma once
// Fatal-fault reports and the redirection of the process's standard streams.
#include <filesystem>

namespace tirven::config {

// Opens `path` for appending and, on SIGSEGV, SIGILL, SIGFPE, SIGBUS or SIGABRT, writes the kind of
// fault and the call stack there from a handler on an alternate stack; the process then dies as it
// would have. Best effort: returns false and changes nothing when the file cannot be opened.
bool enable_crash_reports(const std::filesystem::path& path);

// Points standard output and standard error at per-user files (append, user-only, no links
// followed). Best effort: a stream whose file cannot be opened stays as it was.
void redirect_std_streams(const std::filesystem::path& out_path, const std::filesystem::path& err_path);

}  // namespace tirven::config
