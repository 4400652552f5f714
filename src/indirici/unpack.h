#pragma once
// Safe unpacking of the server archive, and the lift of the server out of a nested folder.
#include <filesystem>
#include <string>

namespace tirven::indirici {

// Unpacks a ZIP or gzip tar archive into `dest`, every file with mode 0644. Throws
// std::runtime_error for an entry with an absolute name, a drive letter or a ".." part (with
// either slash), a device, a hard link, or a symbolic link other than one to a file of the archive
// in its own folder (such a link becomes a copy of that file). Never writes through a link that
// exists under `dest`: such a link is refused, and an existing file is replaced, not written into.
void unpack(const std::filesystem::path& archive, const std::filesystem::path& dest);

// When `dest` holds no file `server_name`: the first folder below it, top-down, whose files
// include `server_name` has all its entries moved into `dest`. No such folder: nothing happens.
void lift_server(const std::filesystem::path& dest, const std::string& server_name);

}  // namespace tirven::indirici
