/*
 * Writes a ZIP or a gzip-compressed tar through libarchive, taking the entries in the given order:
 * header first, then the bytes if the entry is a file with content. Links carry their target in
 * the field that holds a file's bytes. A failure to open the archive or to write a header ends in
 * an exception with libarchive's text.
 */
#include "archive_fixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <stdexcept>

namespace tirven::testing {

void make_archive(const std::filesystem::path& out, ArchiveFormat format, const std::vector<ArchiveEntry>& entries) {
    archive* a = archive_write_new();
    if (format == ArchiveFormat::Zip) {
        archive_write_set_format_zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        // Tar has no compression of its own, so gzip is added as a filter around it.
        archive_write_add_filter_gzip(a);
    }
    if (archive_write_open_filename(a, out.c_str()) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
    for (const auto& e : entries) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, e.name.c_str());
        archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
        using Kind = ArchiveEntry::Kind;
        switch (e.kind) {
        case Kind::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            // Needed before the header is written, because the header records the size.
            archive_entry_set_size(entry, static_cast<la_int64_t>(e.data.size()));
            break;
        case Kind::Folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case Kind::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, e.data.c_str());
            break;
        case Kind::Hardlink:
            // A hard link is stored as a regular file with a link name and no data.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.data.c_str());
            break;
        case Kind::Fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
        case Kind::Device:
            archive_entry_set_filetype(entry, AE_IFCHR);
            // Only recorded in the archive; no device is created here.
            archive_entry_set_rdev(entry, makedev(1, 3));
            break;
        }
        if (archive_write_header(a, entry) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(a));
        if (e.kind == Kind::File && !e.data.empty()) archive_write_data(a, e.data.data(), e.data.size());
        archive_entry_free(entry);
    }
    archive_write_close(a);
    archive_write_free(a);
}

}  // namespace tirven::testing
