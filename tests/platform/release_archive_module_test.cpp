/*
 * Loads the archive reader as a separate module from a list of folders, and checks the error given
 * when no module is found. The first test uses the loaded reader directly. The second also goes
 * through ReleaseArchive::extract, which depends on a reader shared by the whole program.
 */
#include "app/core/errors.h"
#include "app/platform/archive/libarchive_release_archive_reader.h"
#include "app/platform/release_archive.h"
#include "tests/fixtures/release_archive_writer.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using test::TestArchiveEntry;

TEST(ReleaseArchiveModuleTest, TheModuleBesideTheProgramUnpacksAnArchive)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString archive = dir.filePath(QStringLiteral("r.tar.gz"));
    test::writeTestTarGz(archive, {{QStringLiteral("bin/tool"), "tool", TestArchiveEntry::Kind::File, {}, 0755}});
    // The folder comes from a build definition. Calling the returned reader directly leaves the
    // installed one out of this test.
    const std::shared_ptr<ReleaseArchiveReader> reader =
        ReleaseArchive::loadReader({QStringLiteral(ORVANE_PROGRAM_MODULE_DIR)});
    ASSERT_NE(reader, nullptr);
    const QString out = dir.filePath(QStringLiteral("out"));
    reader->extract(archive, out);
    EXPECT_EQ(test::readTestFile(out + QStringLiteral("/bin/tool")), QByteArray("tool"));
}

TEST(ReleaseArchiveModuleTest, AModuleFoundNowhereFailsNamingWhereItWasLookedFor)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    try {
        ReleaseArchive::loadReader({dir.path()});
        FAIL() << "a reader without its module";
    } catch (const OrvaneError &error) {
        EXPECT_EQ(error.kind(), OrvaneError::Kind::State);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("the archive module could not be loaded (")))
            << error.message().toStdString();
        // The message must name the searched folder, so that a user can see where the module was
        // expected.
        EXPECT_TRUE(error.message().contains(dir.path())) << error.message().toStdString();
    }

    // The test program has no module beside it: with the reader it installed
    // taken away, unpacking fails before it touches the folder.
    const QString archive = dir.filePath(QStringLiteral("r.tar.gz"));
    test::writeTestTarGz(archive, {{QStringLiteral("tool"), "tool"}});
    const QString out = dir.filePath(QStringLiteral("out"));
    ReleaseArchive::installReader(nullptr);
    // Later tests in this process need a reader, so the guard is set up before anything can fail
    // or throw.
    const auto reinstall =
        qScopeGuard([] { ReleaseArchive::installReader(std::make_shared<LibarchiveReleaseArchiveReader>()); });
    try {
        ReleaseArchive::extract(archive, out);
        ADD_FAILURE() << "unpacked without the module";
    } catch (const OrvaneError &error) {
        EXPECT_EQ(error.kind(), OrvaneError::Kind::State);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("the archive module could not be loaded (")))
            << error.message().toStdString();
    }
    // Shows that the missing reader was noticed before the output folder was created.
    EXPECT_FALSE(QFileInfo::exists(out));
}

} // namespace
} // namespace orvane
