// Unpacking of the server archive (ZIP and gzip tar made here) and the lift of the server.
#include "indirici/unpack.h"
#include "archive_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using tirven::indirici::lift_server;
using tirven::indirici::unpack;
using namespace tirven::testing;
using Kind = ArchiveEntry::Kind;
namespace fs = std::filesystem;

namespace {

const ArchiveFormat FORMATS[] = {ArchiveFormat::Zip, ArchiveFormat::TarGz};

const char* format_name(ArchiveFormat f) {
    return f == ArchiveFormat::Zip ? "zip" : "tar.gz";
}

int mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return static_cast<int>(st.st_mode & 07777);
}

// Every entry below `dir`, files with their bytes, folders with a slash.
std::map<std::string, std::string> tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        const auto name = fs::relative(e.path(), dir).generic_string();
        if (e.is_symlink()) {
            out[name] = "-> " + fs::read_symlink(e.path()).string();
        } else if (e.is_directory()) {
            out[name + "/"] = "";
        } else {
            out[name] = read_file(e.path());
        }
    }
    return out;
}

}  // namespace

TEST(Unpack, WritesFilesWithoutTheRunBitAndLinksAsCopies) {
    // As the Linux server archives hold it: a top folder, programs with the run bit, a chain of
    // library links to plain names beside them.
    const std::vector<ArchiveEntry> entries = {
        {"./", Kind::Folder, ""},
        {"llama-b1/", Kind::Folder, "", 0755},
        {"llama-b1/llama-server", Kind::File, "ELF server", 0755},
        {"llama-b1/libggml.so", Kind::Symlink, "libggml.so.0"},
        {"llama-b1/libggml.so.0", Kind::Symlink, "libggml.so.0.0.1"},
        {"llama-b1/libggml.so.0.0.1", Kind::File, "ELF lib", 0755},
        {"llama-b1/sub/dir\\note.txt", Kind::File, "note"},
        {"llama-b1/./LICENSE", Kind::File, "MIT"},
    };
    const std::map<std::string, std::string> expected = {
        {"llama-b1/", ""},
        {"llama-b1/llama-server", "ELF server"},
        {"llama-b1/libggml.so", "ELF lib"},
        {"llama-b1/libggml.so.0", "ELF lib"},
        {"llama-b1/libggml.so.0.0.1", "ELF lib"},
        {"llama-b1/sub/", ""},
        {"llama-b1/sub/dir/", ""},
        {"llama-b1/sub/dir/note.txt", "note"},
        {"llama-b1/LICENSE", "MIT"},
    };
    for (const auto format : FORMATS) {
        SCOPED_TRACE(format_name(format));
        TempDir dir;
        make_archive(dir / "a", format, entries);
        const fs::path dest = dir / "llama";
        write_file(dest / "llama-b1" / "LICENSE", "an older, longer licence text");

        unpack(dir / "a", dest);

        EXPECT_EQ(tree(dest), expected);
        for (const auto& [name, bytes] : expected) {
            if (!name.ends_with('/')) {
                EXPECT_EQ(mode_of(dest / name), 0644) << name;
            }
        }
    }
}

TEST(Unpack, RefusesEntriesThatCouldReachOutsideOrAreNoPlainFiles) {
    struct Case {
        const char* name;
        ArchiveEntry entry;
        bool tar_only;
    } cases[] = {
        {"absolute", {"/tmp/evil", Kind::File, "x"}, false},
        {"parent folder", {"../evil", Kind::File, "x"}, false},
        {"parent folder inside", {"a/../../evil", Kind::File, "x"}, false},
        {"climbing backslashes", {"a\\..\\..\\evil", Kind::File, "x"}, false},
        {"drive letter", {"C:\\evil", Kind::File, "x"}, false},
        {"link to an absolute path", {"lib.so", Kind::Symlink, "/etc/passwd"}, false},
        {"link to the parent folder", {"lib.so", Kind::Symlink, "../outside"}, false},
        {"link into a folder", {"lib.so", Kind::Symlink, "a/ok"}, false},
        {"link to nothing", {"lib.so", Kind::Symlink, "missing.so"}, false},
        {"hard link", {"hard", Kind::Hardlink, "a/ok"}, true},
        {"fifo", {"fifo", Kind::Fifo, ""}, true},
        {"device", {"null", Kind::Device, ""}, true},
    };
    for (const auto format : FORMATS) {
        for (const auto& c : cases) {
            if (c.tar_only && format == ArchiveFormat::Zip) continue;
            SCOPED_TRACE(std::string(format_name(format)) + ": " + c.name);
            TempDir dir;
            write_file(dir / "outside", "mine");
            make_archive(dir / "a", format, {{"a/ok", Kind::File, "ok"}, c.entry});
            const fs::path dest = dir / "deep" / "llama";
            try {
                unpack(dir / "a", dest);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()).rfind("sunucu arşivinde güvensiz girdi reddedildi: ", 0), 0u) << e.what();
            }
            EXPECT_EQ(read_file(dir / "outside"), "mine");
            for (const auto& e : fs::directory_iterator(dir.path()))
                EXPECT_TRUE(e.path().filename() == "outside" || e.path().filename() == "a" || e.path().filename() == "deep")
                    << e.path();
            EXPECT_FALSE(fs::exists(dir / "deep" / "evil"));
            EXPECT_FALSE(fs::exists(fs::symlink_status(dest / c.entry.name)));
        }
    }
}

TEST(Unpack, NeverWritesThroughALinkThatExists) {
    for (const auto format : FORMATS) {
        SCOPED_TRACE(format_name(format));
        TempDir dir;
        write_file(dir / "elsewhere" / "file", "mine");
        write_file(dir / "elsewhere" / "hard", "mine too");
        const fs::path dest = dir / "llama";
        fs::create_directories(dest);
        fs::create_directory_symlink(dir / "elsewhere", dest / "folder");
        fs::create_symlink(dir / "elsewhere" / "file", dest / "file");
        fs::create_hard_link(dir / "elsewhere" / "hard", dest / "hard");

        const struct {
            const char* entry;
            bool refused;
        } cases[] = {{"folder/file", true}, {"file", true}, {"hard", false}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.entry);
            make_archive(dir / "a", format, {{c.entry, Kind::File, "theirs"}});
            if (c.refused) {
                EXPECT_THROW(unpack(dir / "a", dest), std::runtime_error);
            } else {
                unpack(dir / "a", dest);
                EXPECT_EQ(read_file(dest / c.entry), "theirs");
            }
        }
        EXPECT_EQ(read_file(dir / "elsewhere" / "file"), "mine");
        EXPECT_EQ(read_file(dir / "elsewhere" / "hard"), "mine too");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "elsewhere"), fs::directory_iterator()), 2);
    }
}

TEST(Unpack, ADamagedArchiveFails) {
    TempDir dir;
    write_file(dir / "a", "PK\x03\x04 not really");
    make_archive(dir / "b", ArchiveFormat::TarGz, {{"llama-server", Kind::File, std::string(100000, 'x')}});
    const auto whole = read_file(dir / "b");
    write_file(dir / "b", whole.substr(0, whole.size() / 2));
    for (const char* name : {"a", "b"}) {
        SCOPED_TRACE(name);
        try {
            unpack(dir / name, dir / "llama");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("sunucu arşivi açılamadı (", 0), 0u) << e.what();
        }
    }
}

TEST(Lift, MovesTheFolderOfTheServerUp) {
    using Tree = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Tree before;
        Tree after;
        bool fails = false;
    } cases[] = {
        {"server at the top: nothing moves",
         {{"llama-server", "s"}, {"x/llama-server", "other"}},
         {{"llama-server", "s"}, {"x/", ""}, {"x/llama-server", "other"}}},
        {"two folders down",
         {{"a/b/llama-server", "s"}, {"a/b/lib.so", "l"}, {"a/b/sub/f", "f"}},
         {{"llama-server", "s"}, {"lib.so", "l"}, {"sub/", ""}, {"sub/f", "f"}, {"a/", ""}, {"a/b/", ""}}},
        {"a folder's own files before its sub-folders",
         {{"a/b/llama-server", "deep"}, {"a/llama-server", "s"}},
         {{"llama-server", "s"}, {"b/", ""}, {"b/llama-server", "deep"}, {"a/", ""}}},
        {"no server: nothing moves",
         {{"a/llama-server.exe", "w"}, {"a/LLAMA-SERVER", "w"}},
         {{"a/", ""}, {"a/llama-server.exe", "w"}, {"a/LLAMA-SERVER", "w"}}},
        {"a folder of that name does not count",
         {{"a/llama-server/x", "x"}},
         {{"a/", ""}, {"a/llama-server/", ""}, {"a/llama-server/x", "x"}}},
        {"a file of the same name is replaced",
         {{"a/llama-server", "s"}, {"a/lib.so", "new"}, {"lib.so", "old"}},
         {{"llama-server", "s"}, {"lib.so", "new"}, {"a/", ""}}},
        {"a folder of the same name receives the entry",
         {{"a/llama-server", "s"}, {"a/sub/f", "new"}, {"sub/g", "old"}},
         {{"llama-server", "s"}, {"a/", ""}, {"sub/", ""}, {"sub/g", "old"}, {"sub/sub/", ""}, {"sub/sub/f", "new"}}},
        {"a folder onto a file fails", {{"a/llama-server", "s"}, {"a/sub/f", "new"}, {"sub", "file"}}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path dest = dir / "llama";
        for (const auto& [name, bytes] : c.before) write_file(dest / name, bytes);
        if (c.fails) {
            EXPECT_THROW(lift_server(dest, "llama-server"), std::exception);
            continue;
        }
        lift_server(dest, "llama-server");
        EXPECT_EQ(tree(dest), c.after);
    }
}
