/*
 * Extracts a zip or gzipped tar archive below a folder and brings the server to its top. unpack()
 * turns each entry name into an inner path, writes regular files through Output and only notes
 * symbolic links. Once all entries are read, it writes each link as a copy of the file it leads
 * to, so the result holds no links from the archive. lift_server() works on the unpacked folder
 * afterwards. An exception can leave a partly filled folder, which the caller has to discard.
 */
#include "indirici/unpack.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace tirven::indirici {
namespace {

std::runtime_error refused(const std::string& name) {
    return std::runtime_error("sunucu arşivinde güvensiz girdi reddedildi: " + name);
}

// Reads errno when called, so a caller whose failure set none assigns it first, as make_folders
// does with ENOTDIR.
std::runtime_error system_error(const std::string& what, const fs::path& p) {
    return std::runtime_error(what + ": " + p.string() + " (" + std::strerror(errno) + ")");
}

std::runtime_error through_link(const fs::path& p) {
    return std::runtime_error("var olan bir bağlantının üzerinden yazılmaz: " + p.string());
}

// The entry's name as a path below the target folder; none when it would leave that folder.
std::optional<fs::path> inner_path(std::string name) {
    // Done before the checks, so that "bin\..\x" is split into parts and refused like "bin/../x".
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.starts_with('/')) return std::nullopt;
    // Refuses a drive prefix, both "C:/x" and "C:x".
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return std::nullopt;
    fs::path out;
    size_t at = 0;
    // `at` may equal the size: "lib/" gives "lib", then an empty part that is skipped, then at = 5
    // ends the loop. An empty name yields an empty path, not a refusal.
    while (at <= name.size()) {
        const size_t slash = std::min(name.find('/', at), name.size());
        const std::string part = name.substr(at, slash - at);
        at = slash + 1;
        if (part.empty() || part == ".") continue;
        // Refused even where the path would stay inside, as in "a/../b".
        if (part == "..") return std::nullopt;
        out /= part;
    }
    return out;
}

// A link target that names a file beside the link.
bool plain_name(const std::string& target) {
    return !target.empty() && target != "." && target != ".." && target.find_first_of("/\\") == std::string::npos;
}

// Creates the folders of `inner` below `dest`, refusing any that is a link.
void make_folders(const fs::path& dest, const fs::path& inner) {
    fs::path at = dest;
    // Goes level by level, because a system call on the full path would follow a link in the
    // middle of it.
    for (const auto& part : inner) {
        at /= part;
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT || ::mkdir(at.c_str(), 0755) != 0) throw system_error("klasör oluşturulamadı", at);
        } else if (S_ISLNK(st.st_mode)) {
            throw through_link(at);
        } else if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            throw system_error("klasör oluşturulamadı", at);
        }
    }
}

// Owns a file descriptor and closes it on every way out, including an exception. It cannot be
// copied, since two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    // Leaves -1 behind, so the destructor does not close what was handed over.
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Writes the file `inner` below `dest` with mode 0644, never through a link: an existing file
// is removed first, so a hard link to a file elsewhere is left alone.
class Output {
public:
    Output(const fs::path& dest, const fs::path& inner) : path_(dest / inner), fd_(open_file(dest, inner, path_)) {}

    void write(const char* data, size_t n) {
        while (n > 0) {
            // One call may take less than asked: of 65536 bytes with 40000 written, the loop goes
            // on with the remaining 25536.
            const ssize_t w = ::write(fd_.get(), data, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                throw system_error("dosyaya yazılamadı", path_);
            }
            data += w;
            n -= static_cast<size_t>(w);
        }
    }
    // Some write errors surface only on closing, and the destructor would ignore them, so a
    // finished file has to be closed here.
    void close() {
        if (::close(fd_.release()) != 0) throw system_error("dosyaya yazılamadı", path_);
    }

private:
    static int open_file(const fs::path& dest, const fs::path& inner, const fs::path& path) {
        make_folders(dest, inner.parent_path());
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) throw through_link(path);
            // A folder is not removed; the exclusive open below then fails on it.
            if (!S_ISDIR(st.st_mode) && ::unlink(path.c_str()) != 0) throw system_error("dosya silinemedi", path);
        }
        // O_EXCL demands that the name is free at this moment, so a file or link that appeared
        // since the check is not written through.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == ELOOP) throw through_link(path);
            throw system_error("dosya açılamadı", path);
        }
        // The mode given to open is cut by the umask, 0077 for example leaving 0600; fchmod sets
        // 0644 regardless.
        if (::fchmod(fd, 0644) != 0) {
            ::close(fd);
            throw system_error("dosya izinleri ayarlanamadı", path);
        }
        return fd;
    }

    // Must stay before fd_: members are initialised in the order of declaration, and open_file
    // takes this path.
    fs::path path_;
    Fd fd_;
};

// `from` and `to` are both relative to `dest`. The source is opened before Output creates the
// target, so a missing source leaves no empty file.
void copy_file(const fs::path& dest, const fs::path& from, const fs::path& to) {
    const fs::path source = dest / from;
    Fd in(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.get() < 0) throw system_error("dosya açılamadı", source);
    Output out(dest, to);
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw system_error("dosya okunamadı", source);
        if (n == 0) break;
        out.write(buffer.data(), static_cast<size_t>(n));
    }
    out.close();
}

struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};

std::runtime_error damaged(archive* a) {
    const char* detail = archive_error_string(a);
    return std::runtime_error(std::string("sunucu arşivi açılamadı (") + (detail ? detail : "bilinmeyen hata") + ")");
}

// The file a link leads to through links beside it; none for a link that leads elsewhere.
std::optional<fs::path> link_file(fs::path at, const std::map<fs::path, fs::path>& links, const std::set<fs::path>& files) {
    // The limit ends circles such as a -> b -> a. With x.so -> x.so.1 -> x.so.1.2, unpack() starts
    // at x.so.1 and the second round finds the file.
    for (int hop = 0; hop < 16; ++hop) {
        if (files.count(at)) return at;
        const auto it = links.find(at);
        if (it == links.end()) return std::nullopt;
        at = it->second;
    }
    return std::nullopt;
}

}  // namespace

void unpack(const fs::path& archive_path, const fs::path& dest) {
    std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
    // Only these formats are enabled, matching the suffixes ".zip" and ".tar.gz"; any other fails
    // on opening.
    archive_read_support_format_zip(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_filter_gzip(a.get());
    if (archive_read_open_filename(a.get(), archive_path.c_str(), 1 << 16) != ARCHIVE_OK) throw damaged(a.get());
    fs::create_directories(dest);

    std::map<fs::path, fs::path> links;  // link -> what it names, both below dest
    std::set<fs::path> files;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF) break;
        // libarchive's codes fall with severity, so a mere warning passes and the entry is still
        // used.
        if (r < ARCHIVE_WARN) throw damaged(a.get());
        const char* raw = archive_entry_pathname_utf8(entry);
        // The UTF-8 form is null when the name cannot be converted; the raw bytes are used then.
        if (!raw) raw = archive_entry_pathname(entry);
        const std::string name = raw ? raw : "";
        const auto inner = inner_path(name);
        if (!inner || archive_entry_hardlink(entry)) throw refused(name);
        if (inner->empty()) continue;  // the archive's own top folder, "./"
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR: make_folders(dest, *inner); break;
        case AE_IFREG: {
            Output out(dest, *inner);
            for (;;) {
                const la_ssize_t n = archive_read_data(a.get(), buffer.data(), buffer.size());
                if (n < 0) throw damaged(a.get());
                if (n == 0) break;
                out.write(buffer.data(), static_cast<size_t>(n));
            }
            out.close();
            files.insert(*inner);
            // A later entry of the same name wins. Each path is in `files` or in `links`, not in
            // both.
            links.erase(*inner);
            break;
        }
        case AE_IFLNK: {
            const char* target = archive_entry_symlink(entry);
            if (!target || !plain_name(target)) throw refused(name);
            // Only noted, because the target may come later in the archive. The name is taken
            // beside the link: "lib/a.so" to "a.so.1" becomes "lib/a.so.1".
            links[*inner] = inner->parent_path() / target;
            files.erase(*inner);
            break;
        }
        default: throw refused(name);
        }
    }
    // Needs the complete `files` and `links`. A link to a folder, to a missing file or in a circle
    // has no file and fails the unpacking.
    for (const auto& [link, target] : links) {
        const auto file = link_file(target, links, files);
        if (!file) throw refused(link.generic_string());
        copy_file(dest, *file, link);
    }
}

namespace {

// The first folder, top-down, whose files include `name`: a folder's files before its sub-folders.
std::optional<fs::path> folder_with(const fs::path& dir, const std::string& name) {
    std::vector<fs::path> folders;
    for (const auto& e : fs::directory_iterator(dir)) {
        // The status of the entry itself: links to folders are not entered, so the search cannot
        // run in circles.
        const auto st = e.symlink_status();
        if (fs::is_regular_file(st) && e.path().filename() == name) return dir;
        if (fs::is_directory(st)) folders.push_back(e.path());
    }
    for (const auto& sub : folders)
        if (auto found = folder_with(sub, name)) return found;
    return std::nullopt;
}

// Moves `from` into `dest` under its name; into a folder of that name when there is one.
void move_into(const fs::path& from, const fs::path& dest) {
    // An existing folder is kept and the entry goes inside it, unless its name is taken there too.
    // A file moved onto an existing file replaces it.
    fs::path to = dest / from.filename();
    if (fs::is_directory(fs::symlink_status(to))) {
        to /= from.filename();
        if (fs::exists(fs::symlink_status(to)))
            throw std::runtime_error("sunucu dosyası taşınamadı, hedefte zaten var: " + to.string());
    }
    fs::rename(from, to);
}

}  // namespace

// With the server at build/bin below `dest`, all entries of build/bin move up, so files beside the
// server stay beside it; the emptied folder remains. Nothing is moved when the server is already
// on top or is not found.
void lift_server(const fs::path& dest, const std::string& server_name) {
    if (fs::exists(fs::symlink_status(dest / server_name))) return;
    const auto nested = folder_with(dest, server_name);
    if (!nested) return;
    // Collected first, because renaming entries out of a folder while iterating over it could make
    // the iterator miss some.
    std::vector<fs::path> entries;
    for (const auto& e : fs::directory_iterator(*nested)) entries.push_back(e.path());
    for (const auto& e : entries) move_into(e, dest);
}

}  // namespace tirven::indirici
