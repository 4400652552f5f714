#pragma once
// Small ZIP and gzip tar archives written by the tests, entry by entry.
#include <filesystem>
#include <string>
#include <vector>

namespace tirven::testing {

struct ArchiveEntry {
    enum class Kind { File, Folder, Symlink, Hardlink, Fifo, Device };
    std::string name;
    Kind kind = Kind::File;
    std::string data;  // a file's bytes, or the target of a link
    int mode = 0644;
};

enum class ArchiveFormat { Zip, TarGz };

void make_archive(const std::filesystem::path& out, ArchiveFormat format, const std::vector<ArchiveEntry>& entries);

}  // namespace tirven::testing
