/*
 * Checks the release library's helpers and its artifact record with tables of inputs and exact
 * outputs. The helper tests cover size texts and the rules for storage paths. The model test reads
 * a map, writes it back and reads it again, then builds the selection label from the record, which
 * brings in the size text as well.
 */
#include "app/platform/backend/timestamp.h"
#include "app/release/app_release_library_artifact_model.h"
#include "app/release/app_release_library_helper.h"

#include "tests/fixtures/fake_clock.h"

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

TEST(AppReleaseLibraryHelperTest, SizesReadShort)
{
    // The unit follows from the byte count before rounding, so 1048575 stays in KB and reads 1024
    // KB, while one byte more gives 1.0 MB. 1536 is 1.5 KB and rounds up to 2.
    const std::pair<qint64, QString> cases[] = {
        {0, "0 B"},          {1023, "1023 B"},     {1024, "1 KB"},       {1536, "2 KB"},
        {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {98566144, "94.0 MB"},
    };
    for (const auto &[bytes, text] : cases)
        EXPECT_EQ(AppReleaseLibraryHelper::formatSize(bytes), text) << bytes;
}

TEST(AppReleaseLibraryHelperTest, PathRulesRefuseDotsAnywhere)
{
    // A library path is also a valid source, while a staging path is a source alone. Two dots are
    // refused even inside a file name such as a..tar.gz, and libraryx fails because the folder
    // name must match as a whole.
    const struct {
        QString path;
        bool source;
        bool library;
    } cases[] = {
        {"AppReleases/library/windows/id/a.tar.gz", true, true},
        {" AppReleases\\library\\windows\\id\\a.tar.gz ", true, true},
        {"AppReleases/staging/id/windows.tar.gz", true, false},
        {"AppReleases/public/latest-windows-setup.exe", false, false},
        {"AppReleases/library", false, false},
        {"AppReleases/libraryx/a", false, false},
        {"AppReleases/library/windows/id/a..tar.gz", false, false},
        {"AppReleases/library/../staging/x", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AppReleaseLibraryHelper::isAllowedInstallerSourcePath(c.path), c.source) << c.path.toStdString();
        EXPECT_EQ(AppReleaseLibraryHelper::isLibraryInstallerPath(c.path), c.library) << c.path.toStdString();
    }
    EXPECT_EQ(AppReleaseLibraryHelper::storagePath("id", " /tmp/out/orvane-builder-linux.tar.gz ", "windows"),
              QStringLiteral("AppReleases/library/windows/id/orvane-builder-linux.tar.gz"));
}

TEST(AppReleaseLibraryModelTest, RecordsReadWithDefaultsAndWriteBack)
{
    FakeClock clock;
    const auto empty = AppReleaseLibraryArtifactModel::fromMap({});
    EXPECT_EQ(empty.builtByDisplayName, QStringLiteral("Admin"));
    EXPECT_EQ(empty.hostLabel, QStringLiteral("other"));
    EXPECT_EQ(empty.sizeBytes, 0);
    EXPECT_EQ(empty.builtAt, clock.now());

    // Fractions are cut, so 2048.9 gives 2048, and digits in a string are read as a number. A
    // boolean gives 0, not 1.
    const std::pair<QVariant, qint64> sizes[] = {
        {QVariant(qint64(2048)), 2048}, {QVariant(2048.9), 2048}, {QVariant("4096"), 4096},
        {QVariant("big"), 0},           {QVariant(true), 0},
    };
    for (const auto &[value, expected] : sizes)
        EXPECT_EQ(AppReleaseLibraryArtifactModel::fromMap({{"sizeBytes", value}}).sizeBytes, expected)
            << value.toString().toStdString();

    const QDateTime built = QDateTime::fromMSecsSinceEpoch(1767225600123, Qt::UTC);
    const QVariantMap map{{"uid", "id-1"},
                          {"platform", "windows"},
                          {"version", "1.4.2"},
                          {"fileName", "orvane-builder-linux.tar.gz"},
                          {"storagePath", "AppReleases/library/windows/id-1/orvane-builder-linux.tar.gz"},
                          {"sizeBytes", 98566144},
                          {"builtAt", QVariant::fromValue(Timestamp::fromDateTime(built))},
                          {"builtByUid", "u"},
                          {"builtByDisplayName", "Ana"},
                          {"hostLabel", "linux"}};
    const auto artifact = AppReleaseLibraryArtifactModel::fromMap(map);
    EXPECT_EQ(artifact.builtAt, built);
    EXPECT_FALSE(artifact.isMacInstaller());
    QVariantMap written = artifact.toMap();
    // The written map leaves out uid, so the test puts it back to give the second read the same id
    // as the first.
    EXPECT_FALSE(written.contains("uid"));
    written.insert("uid", "id-1");
    EXPECT_EQ(AppReleaseLibraryArtifactModel::fromMap(written), artifact);
    EXPECT_EQ(AppReleaseLibraryHelper::selectionLabel(artifact),
              QStringLiteral("1.4.2 · 94.0 MB · In library · Built on Linux"));
    EXPECT_TRUE(artifact.toString().contains(QStringLiteral("\"builtAt\":\"2026-01-01T00:00:00.123Z\"")));
}
