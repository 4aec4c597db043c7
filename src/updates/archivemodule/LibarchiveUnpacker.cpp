/*
 * Unpacks a gzip-compressed or plain tar archive into a staging folder in two passes over the same
 * file. The first pass reads the headers and refuses the whole archive on a bad path, link, type
 * or size; the second writes the entries through libarchive's disk writer. An empty result means
 * success, any other text is the reason for stopping. A failure in the second pass leaves the
 * entries written so far in the staging folder.
 */
#include "UpdateUnpacker.h"
#include "platform/FeatureModuleEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <archive.h>
#include <archive_entry.h>
#include <memory>

namespace {

using ReadArchive = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

// libarchive gives null when it has recorded no message; the fallback text keeps such a failure
// from looking like the empty success result. The text is copied into the QString, so it outlives
// the archive handle that the caller's return frees.
QString errorOf(struct archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromUtf8(text) : QStringLiteral("unreadable archive");
}

class LibarchiveUnpacker : public UpdateUnpacker {
public:
    QString extract(const QString &archivePath, const QString &stagingFolder,
                    const std::function<void(double)> &progress, PathCheck isSafePath,
                    Limits limits) override
    {
        // The size of the archive file itself, not of its content; it is the denominator of the
        // progress.
        const qint64 total = QFileInfo(archivePath).size();
        // First pass: every entry is checked before a single byte is written.
        {
            ReadArchive reader(archive_read_new(), &archive_read_free);
            archive_read_support_filter_gzip(reader.get());
            archive_read_support_format_tar(reader.get());
            if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(),
                                           64 * 1024) != ARCHIVE_OK)
                return errorOf(reader.get());
            struct archive_entry *entry = nullptr;
            qint64 count = 0;
            qint64 unpacked = 0;
            int status;
            while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
                // The UTF-8 form is null when the stored name cannot be converted; the name as
                // stored is then used instead.
                const QString path = QString::fromUtf8(archive_entry_pathname_utf8(entry)
                                                           ? archive_entry_pathname_utf8(entry)
                                                           : archive_entry_pathname(entry));
                if (!isSafePath(path))
                    return QStringLiteral("unsafe entry path: %1").arg(path);
                // libarchive has no file type for hard links, only a target on the entry, so the
                // type test below could not be relied on to stop one.
                if (archive_entry_hardlink(entry))
                    return QStringLiteral("hard link in archive: %1").arg(path);
                // A link's target has to pass the same check as an entry path.
                if (archive_entry_filetype(entry) == AE_IFLNK &&
                    !isSafePath(QString::fromUtf8(archive_entry_symlink(entry))))
                    return QStringLiteral("link leads outside: %1").arg(path);
                const auto type = archive_entry_filetype(entry);
                // Devices, pipes and sockets end here; only files, folders and symbolic links go
                // on.
                if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK)
                    return QStringLiteral("unsupported entry: %1").arg(path);
                unpacked += archive_entry_size(entry);
                // Both limits are inclusive: with maxEntries 3 the third entry passes and the
                // fourth is refused. Default Limits are 0, so they refuse an archive with even one
                // entry.
                if (++count > limits.maxEntries || unpacked > limits.maxUnpackedBytes)
                    return QStringLiteral("archive too large");
                archive_read_data_skip(reader.get());
            }
            // The loop stops on anything but ARCHIVE_OK, warnings included, so an archive
            // libarchive merely warns about is refused too.
            if (status != ARCHIVE_EOF)
                return errorOf(reader.get());
        }

        if (!QDir().mkpath(stagingFolder))
            return QStringLiteral("cannot create the staging folder");
        // Written below the folder's canonical path: links above it (a linked cache or home
        // folder) are the user's own, while the writer refuses any link on the way.
        const QString canonicalStaging = QFileInfo(stagingFolder).canonicalFilePath();
        // canonicalFilePath is empty for a path that does not exist, which is why mkpath has to
        // come first.
        if (canonicalStaging.isEmpty())
            return QStringLiteral("cannot find the staging folder");
        // A libarchive reader only moves forward, so the second pass opens the file anew.
        ReadArchive reader(archive_read_new(), &archive_read_free);
        archive_read_support_filter_gzip(reader.get());
        archive_read_support_format_tar(reader.get());
        std::unique_ptr<struct archive, decltype(&archive_write_free)> writer(
            archive_write_disk_new(), &archive_write_free);
        // NODOTDOT refuses ".." in a target and SYMLINKS refuses to write through a link, such as
        // one an earlier entry created. ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS cannot be added,
        // because the targets built below are absolute.
        archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_PERM |
                                                         ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                         ARCHIVE_EXTRACT_SECURE_SYMLINKS);
        if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(),
                                       64 * 1024) != ARCHIVE_OK)
            return errorOf(reader.get());
        // Entries were checked above; they are written under the staging folder's absolute path.
        const QByteArray base = QFile::encodeName(canonicalStaging) + '/';
        struct archive_entry *entry = nullptr;
        int status;
        while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
            // The joined path is a copy of its own, made before the entry's name is replaced.
            const QByteArray target = base + archive_entry_pathname(entry);
            archive_entry_set_pathname(entry, target.constData());
            // Nothing of an update runs with another user's or group's rights.
            archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
            if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
                return errorOf(writer.get());
            const void *block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int data;
            while ((data = archive_read_data_block(reader.get(), &block, &size, &offset)) ==
                   ARCHIVE_OK) {
                // Each block goes to its own offset, so the gaps of a sparse file are kept.
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return errorOf(writer.get());
            }
            if (data != ARCHIVE_EOF)
                return errorOf(reader.get());
            if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
                return errorOf(writer.get());
            // Filter -1 counts the raw bytes taken from the archive file, the same unit as total:
            // 256 KiB read of 1 MiB gives 0.25. Reading runs ahead in blocks, so this is slightly
            // more than what has been written.
            if (progress && total > 0)
                progress(qBound(0.0, double(archive_filter_bytes(reader.get(), -1)) / total, 1.0));
        }
        if (status != ARCHIVE_EOF)
            return errorOf(reader.get());
        // Sent even when total was 0 or the archive had no entries, so a successful run ends at
        // 1.0.
        if (progress)
            progress(1.0);
        return {};
    }
};

// Has no fields: each extract call makes its own readers and writer.
LibarchiveUnpacker unpacker;

} // namespace

LANTERNFOX_FEATURE_MODULE(UpdateUnpacker::interfaceName, unpacker)
