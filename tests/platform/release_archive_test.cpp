/*
 * Packs small archives, unpacks them into temporary folders and looks at what reaches the disk.
 * Together the tests cover cleaned-up names and modes, entries that are refused, and archives that
 * are damaged or absent. A refused entry has to fail the whole call with an OrvaneError, not
 * merely be skipped.
 */
#include "app/core/errors.h"
#include "app/platform/release_archive.h"

#include "tests/fixtures/release_archive_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace orvane;
using namespace orvane::test;

namespace {

using ArchiveEntry = TestArchiveEntry;
using EntryKind = TestArchiveEntry::Kind;

} // namespace

TEST(ReleaseArchiveTest, UnpacksFoldersAndFilesWithTheirExecuteBit)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("r.tar.gz"));
    // The names are untidy on purpose: a leading "./", a doubled slash, and a "share" folder that
    // has no entry of its own and must be created for its file.
    writeTestTarGz(archive, {
                                {QStringLiteral("./"), {}, EntryKind::Folder, {}, 0755},
                                {QStringLiteral("./bin/"), {}, EntryKind::Folder, {}, 0700},
                                {QStringLiteral("./bin/tool"), "#!/bin/sh\n", EntryKind::File, {}, 04755},
                                {QStringLiteral("share//notes.txt"), "notes", EntryKind::File, {}, 0600},
                                {QStringLiteral("empty"), {}, EntryKind::File, {}, 0644},
                            });
    const QString out = dir.filePath(QStringLiteral("out"));
    ReleaseArchive::extract(archive, out);
    EXPECT_EQ(readTestFile(out + QStringLiteral("/bin/tool")), QByteArray("#!/bin/sh\n"));
    EXPECT_EQ(readTestFile(out + QStringLiteral("/share/notes.txt")), QByteArray("notes"));
    EXPECT_EQ(readTestFile(out + QStringLiteral("/empty")), QByteArray());
    const auto mode = [&](const QString &name) {
        // Starts at zero, so a file that is not there yields mode 0 and fails the comparisons.
        struct stat info = {};
        ::lstat(QFile::encodeName(out + name).constData(), &info);
        // The mask keeps the set-user-id bit, so 04755 would show if it were carried over.
        return info.st_mode & 07777;
    };
    // Modes are normalised: no set-user-id bit, nothing left unreadable.
    EXPECT_EQ(mode(QStringLiteral("/bin/tool")), 0755u);
    // 0600 in the archive becomes 0644 here, and the folder packed as 0700 becomes 0755.
    EXPECT_EQ(mode(QStringLiteral("/share/notes.txt")), 0644u);
    EXPECT_EQ(mode(QStringLiteral("/bin")), 0755u);
}

TEST(ReleaseArchiveTest, EntriesThatCouldReachOutsideFailTheWholeArchive)
{
    struct Case {
        const char *label;
        ArchiveEntry entry;
    };
    // Links are refused whatever they point to, even the relative one that names a neighbour in
    // the same folder.
    const Case cases[] = {
        {"parent", {QStringLiteral("../x"), "x"}},
        {"parent inside", {QStringLiteral("bin/../../x"), "x"}},
        {"parent folder", {QStringLiteral("../"), {}, EntryKind::Folder}},
        {"absolute", {QStringLiteral("/tmp/x"), "x"}},
        {"dots only", {QStringLiteral("bin/.../x"), "x"}},
        {"symlink", {QStringLiteral("bin/link"), {}, EntryKind::Symlink, QStringLiteral("/etc/passwd")}},
        {"relative symlink", {QStringLiteral("bin/link"), {}, EntryKind::Symlink, QStringLiteral("tool")}},
        {"hard link", {QStringLiteral("bin/hard"), {}, EntryKind::Hardlink, QStringLiteral("bin/tool")}},
        {"fifo", {QStringLiteral("bin/pipe"), {}, EntryKind::Fifo}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("r.tar.gz"));
        // A valid entry comes first, so the refusal has to happen with good content already read.
        writeTestTarGz(archive, {{QStringLiteral("bin/tool"), "tool", EntryKind::File, {}, 0755}, c.entry});
        // Two levels deep, so a name that climbs out still lands in the temporary folder:
        // "bin/../../x" would end up as nest/x, which is checked below.
        const QString out = dir.filePath(QStringLiteral("nest/out"));
        EXPECT_THROW(ReleaseArchive::extract(archive, out), OrvaneError);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("nest/x"))));
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x"))));
        // Asks about the link itself, since an existence check would follow it to its target.
        EXPECT_FALSE(QFileInfo(out + QStringLiteral("/bin/link")).isSymLink());
    }
}

TEST(ReleaseArchiveTest, ADamagedArchiveFails)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("r.tar.gz"));
    writeTestTarGz(archive, {{QStringLiteral("bin/tool"), QByteArray(100000, 't'), EntryKind::File, {}, 0755}});
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Cutting the file in half ends the compressed stream early, while its beginning is still
    // valid.
    file.resize(file.size() / 2);
    file.close();
    EXPECT_THROW(ReleaseArchive::extract(archive, dir.filePath(QStringLiteral("out"))), OrvaneError);
    EXPECT_THROW(ReleaseArchive::extract(dir.filePath(QStringLiteral("none.tar.gz")), dir.filePath(QStringLiteral("o2"))),
                 OrvaneError);
}
