/*
 * Runs ControllerAppRelease against ReleaseFakeBackend and the store fixture, with a fake clock
 * for times. A test arranges the caller, replies and failures in the fake, awaits a controller
 * call with runTask, and then checks both the returned text and the traces left behind: uploads,
 * publishes, deletions, store documents and progress reports. Publishing, deleting and exporting
 * return an error text, or no value on success; building returns a result that can hold an
 * installer path together with a warning.
 */
#include "app/platform/app_constant.h"
#include "app/release/app_release_library_helper.h"
#include "app/release/controller_app_release.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"
#include "tests/release/release_fake_backend.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace orvane;
using namespace orvane::test;

namespace {

QString controllerReadFile(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// The id and the storage path are left to the caller because the tests vary them to probe the path
// rules; the other fields describe one fixed Linux archive filed under windows.
AppReleaseLibraryArtifactModel libraryEntry(const QString &id, const QString &storagePath)
{
    AppReleaseLibraryArtifactModel artifact;
    artifact.artifactId = id;
    artifact.platform = QStringLiteral("windows");
    artifact.version = QStringLiteral("1.4.2");
    artifact.fileName = QStringLiteral("orvane-builder-linux.tar.gz");
    artifact.storagePath = storagePath;
    return artifact;
}

class ControllerAppReleaseTest : public ::testing::Test {
protected:
    void SetUp() override { controller.setBackend(fake.backend()); }

    QList<QPair<double, QString>> reports;
    AppReleaseProgress progress()
    {
        return [this](double fraction, const QString &detail) { reports.append({fraction, detail}); };
    }
    QList<double> fractions() const
    {
        QList<double> out;
        for (const auto &r : reports)
            out.append(r.first);
        return out;
    }

    FakeClock clock;
    StoreFixture store;
    LogCapture logs;
    ReleaseFakeBackend fake;
    // Declared last, so it is built after the clock, the store and the fake it works with, and
    // destroyed before them.
    ControllerAppRelease controller;
};

} // namespace

TEST_F(ControllerAppReleaseTest, NonStaffAreRefusedEverywhereAndNothingHappens)
{
    // This caller has an id and a name but is not staff: being signed in is not enough.
    fake.caller = AppReleaseCaller{QStringLiteral("dev-1"), QStringLiteral("Dev"), false};
    const QString refused = QStringLiteral("Only admin accounts can publish app releases.");
    const QString path = fake.archive();
    EXPECT_EQ(runTask(controller.publishRelease("Body", "Title", "1.0.0", std::nullopt, std::nullopt, std::nullopt,
                                                path, progress())),
              refused);
    EXPECT_EQ(runTask(controller.generateWindowsInstaller(progress(), fake.local, "1.0.0")).error, refused);
    EXPECT_EQ(runTask(controller.generateMacInstaller(progress(), fake.local, "1.0.0")).error, refused);
    const AppReleaseLibraryListing listing = runTask(controller.listLibraryArtifacts(false));
    EXPECT_EQ(listing.error, refused);
    EXPECT_TRUE(listing.artifacts.isEmpty());
    // Puts a document where the delete call would find it; it must still be there at the end.
    store.put(AppConstant::releaseLibraryPath + "/a", {{"platform", "windows"}});
    EXPECT_EQ(runTask(controller.deleteLibraryArtifact(libraryEntry("a", "AppReleases/library/windows/a/x.tar.gz"))),
              refused);
    // A local archive is handed over as the source, so without the refusal this call could write
    // out.tar.gz.
    EXPECT_EQ(runTask(controller.exportInstaller(std::nullopt, fake.dir.filePath("out.tar.gz"), path)), refused);

    // An error text alone would not prove the refusal: these checks show that it comes before
    // uploads, builds, store changes and progress reports.
    EXPECT_TRUE(fake.uploads.isEmpty());
    EXPECT_TRUE(fake.publishes.isEmpty());
    EXPECT_TRUE(fake.deleted.isEmpty());
    EXPECT_EQ(fake.builds, 0);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(store.read(AppConstant::releaseLibraryPath + "/a"));
    EXPECT_FALSE(QFile::exists(fake.dir.filePath("out.tar.gz")));
}

TEST_F(ControllerAppReleaseTest, PublishChecksItsTextsFirst)
{
    const auto path = std::optional<QString>(fake.archive());
    const struct {
        QString body, title, version, expected;
    } cases[] = {
        {"Body", "Title", "  ", "Version is required."},
        {"Body", " ", "1.0.0", "Changelog title is required."},
        {"", "Title", "1.0.0", "Changelog body is required."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runTask(controller.publishRelease(c.body, c.title, c.version, std::nullopt, std::nullopt,
                                                    std::nullopt, path, progress())),
                  c.expected);
    // Here the texts are fine and both sources are absent: no library entry and no local archive.
    EXPECT_EQ(runTask(controller.publishRelease("Body", "Title", "1.0.0", std::nullopt, std::nullopt, std::nullopt,
                                                std::nullopt, progress())),
              QStringLiteral("Choose a macOS or Linux installer from the library."));
    EXPECT_TRUE(fake.publishes.isEmpty());
}

TEST_F(ControllerAppReleaseTest, LinuxOnlyPublishUploadsTheLocalArchiveWithItsSignature)
{
    const QString path = fake.archive();
    // An entry outside the library, or with "..", counts as none.
    const auto outside = libraryEntry("x", "AppReleases/library/../public/latest.tar.gz");
    EXPECT_EQ(runTask(controller.publishRelease(" Body ", " Title ", " 2.0.0 ", std::nullopt, std::nullopt, outside,
                                                path, progress())),
              std::nullopt);
    ASSERT_EQ(fake.uploads.size(), 2);
    // The local archive is renamed to windows.tar.gz below a fresh id, and its signature goes up
    // second under the same name with .sig added.
    EXPECT_EQ(fake.uploads[0].storagePath, QStringLiteral("AppReleases/staging/id-1/windows.tar.gz"));
    EXPECT_EQ(fake.uploads[0].contentType, QStringLiteral("application/gzip"));
    EXPECT_EQ(fake.uploads[1].storagePath, QStringLiteral("AppReleases/staging/id-1/windows.tar.gz.sig"));
    ASSERT_EQ(fake.publishes.size(), 1);
    EXPECT_EQ(fake.publishes[0].version, QStringLiteral("2.0.0"));
    EXPECT_EQ(fake.publishes[0].title, QStringLiteral("Title"));
    EXPECT_EQ(fake.publishes[0].body, QStringLiteral("Body"));
    EXPECT_FALSE(fake.publishes[0].macPath);
    EXPECT_EQ(fake.publishes[0].windowsPath, QStringLiteral("AppReleases/staging/id-1/windows.tar.gz"));
    EXPECT_EQ(fake.configRefreshes, 1);
    // Comparing the exact list also shows that no step is reported twice and that the value does
    // not fall.
    EXPECT_EQ(fractions(), (QList<double>{0.35, 0.7, 0.95, 1.0}));
    EXPECT_EQ(reports.last().second, QStringLiteral("Release published."));
}

TEST_F(ControllerAppReleaseTest, PublishFromTheLibraryUploadsNothingAndReportsFailures)
{
    // Blanks and backslashes do not stop the path from counting as a library path. The publish
    // request gets it trimmed but with its backslashes kept.
    const auto entry = libraryEntry("a", "  AppReleases\\library\\windows\\a\\orvane-builder-linux.tar.gz ");
    EXPECT_EQ(runTask(controller.publishRelease("Body", "Title", "1.0.0", std::nullopt, std::nullopt, entry,
                                                std::nullopt, progress())),
              std::nullopt);
    EXPECT_TRUE(fake.uploads.isEmpty());
    EXPECT_EQ(fake.publishes.last().windowsPath,
              QStringLiteral("AppReleases\\library\\windows\\a\\orvane-builder-linux.tar.gz"));

    // Three failures in turn: no reply gives the connection text, a failure with a text is
    // returned and logged as it is, and a failure without one falls back to the general message.
    fake.publishReply.reset();
    EXPECT_EQ(runTask(controller.publishRelease("Body", "Title", "1.0.0", std::nullopt, std::nullopt, entry,
                                                std::nullopt, progress())),
              QStringLiteral("Could not publish release. Check your connection and try again."));
    fake.publishFailure = QStringLiteral("Only staff may publish.");
    EXPECT_EQ(runTask(controller.publishRelease("Body", "Title", "1.0.0", std::nullopt, std::nullopt, entry,
                                                std::nullopt, progress())),
              QStringLiteral("Only staff may publish."));
    EXPECT_TRUE(logs.contains(QStringLiteral("ControllerAppRelease.publishRelease: Only staff may publish.")));
    fake.publishFailure = QString();
    EXPECT_EQ(runTask(controller.publishRelease("Body", "Title", "1.0.0", std::nullopt, std::nullopt, entry,
                                                std::nullopt, progress())),
              QStringLiteral("Release publish failed."));
    // An unsigned local archive is never published.
    const QString unsigned_ = fake.archive(QStringLiteral("unsigned.tar.gz"), false);
    EXPECT_EQ(runTask(controller.publishRelease("Body", "Title", "1.0.0", std::nullopt, std::nullopt, std::nullopt,
                                                unsigned_, progress())),
              QStringLiteral("Linux installer upload failed."));
}

TEST_F(ControllerAppReleaseTest, FailedThenSuccessfulLibraryUploadWritesOneDocument)
{
    // One outcome is queued as a failure, so the first upload fails and the retry goes through.
    // The retry takes a new id: id-1 leaves no document, and the stored one is id-2.
    fake.uploadOutcomes = {false};
    fake.uploadError = QStringLiteral(" quota exceeded ");
    // The long name and the long version below check the cuts: of 100 n 79 are stored, and of 40
    // nines 31.
    fake.caller->displayName = QString(100, u'n');
    const AppReleaseBuildResult result =
        runTask(controller.generateWindowsInstaller(progress(), fake.local, QString(40, u'9')));
    ASSERT_TRUE(result.artifact);
    EXPECT_FALSE(result.error);
    EXPECT_FALSE(result.warning);
    EXPECT_EQ(result.installerPath, fake.dir.filePath("local/orvane-builder-linux.tar.gz"));
    // The failed upload does not restart the progress: the list moves from 0.41 to 1.0 without a
    // step back.
    EXPECT_EQ(fractions(), (QList<double>{0.41, 0.86, 0.88, 1.0}));
    EXPECT_EQ(reports.last().second, QStringLiteral("Saved to installer library."));

    EXPECT_FALSE(store.read(AppConstant::releaseLibraryPath + "/id-1"));
    const auto doc = store.read(AppConstant::releaseLibraryPath + "/id-2");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->value("storagePath").toString(),
              QStringLiteral("AppReleases/library/windows/id-2/orvane-builder-linux.tar.gz"));
    EXPECT_EQ(doc->value("version").toString(), QString(31, u'9'));
    EXPECT_EQ(doc->value("builtByDisplayName").toString(), QString(79, u'n'));
    EXPECT_EQ(doc->value("hostLabel").toString(), QStringLiteral("linux"));
    EXPECT_EQ(doc->value("platform").toString(), QStringLiteral("windows"));
    // 13 is the length of "archive bytes", the content the export test finds in a copied archive.
    EXPECT_EQ(doc->value("sizeBytes").toLongLong(), 13);
    EXPECT_TRUE(QFile::exists(fake.cloudFile("AppReleases/library/windows/id-2/orvane-builder-linux.tar.gz.sig")));

    const AppReleaseLibraryListing listing = runTask(controller.listLibraryArtifacts(false));
    ASSERT_EQ(listing.artifacts.size(), 1);
    EXPECT_EQ(listing.artifacts.first().artifactId, QStringLiteral("id-2"));
    EXPECT_EQ(listing.artifacts.first().builtAt, clock.now());
    // With true, the same library lists nothing: the flag selects a different set, and the windows
    // entry is not part of it.
    EXPECT_TRUE(runTask(controller.listLibraryArtifacts(true)).artifacts.isEmpty());
}

TEST_F(ControllerAppReleaseTest, BuildsThatCannotBeKeptOrMadeSayWhy)
{
    // Two queued failures use up the first upload and its retry. The build still counts: the
    // installer path is returned, and the upload error is trimmed and added to the warning.
    fake.uploadOutcomes = {false, false};
    fake.uploadError = QStringLiteral(" quota exceeded ");
    const AppReleaseBuildResult notKept = runTask(controller.generateWindowsInstaller(progress(), fake.local, " "));
    EXPECT_FALSE(notKept.artifact);
    EXPECT_TRUE(notKept.installerPath);
    EXPECT_EQ(notKept.warning, QStringLiteral("Installer built, but uploading it to the library failed. quota exceeded"));

    // A uid of blanks counts as not signed in. The result is again a warning and not an error, as
    // the installer itself was built.
    fake.caller->uid = QStringLiteral("  ");
    EXPECT_EQ(runTask(controller.generateWindowsInstaller(progress(), fake.local, "1.0.0")).warning,
              QStringLiteral("Installer built, but you need to be signed in to save it to the library. Sign in and "
                             "try Generate again."));

    // A build that fails is an error and leaves no installer path, in contrast to the warnings
    // above.
    fake.buildFailure = QStringLiteral("Linux release build failed (exit 2).");
    const AppReleaseBuildResult failed = runTask(controller.generateWindowsInstaller(progress(), fake.local, "1.0.0"));
    EXPECT_EQ(failed.error, QStringLiteral("Bad state: Linux release build failed (exit 2)."));
    EXPECT_FALSE(failed.installerPath);
    EXPECT_EQ(runTask(controller.generateMacInstaller(progress(), fake.local, "1.0.0")).error,
              QStringLiteral("Unsupported operation: macOS installers must be built on macOS."));
}

TEST_F(ControllerAppReleaseTest, DeleteRemovesTheDocumentThenBothObjects)
{
    const QString path = QStringLiteral("AppReleases/library/windows/a/orvane-builder-linux.tar.gz");
    store.put(AppConstant::releaseLibraryPath + "/a", {{"platform", "windows"}, {"storagePath", path}});
    // Both refusals come before a deletion: a blank id, and a staging path with a valid id. The
    // path check keeps this call from removing objects outside the library.
    EXPECT_EQ(runTask(controller.deleteLibraryArtifact(libraryEntry(" ", path))),
              QStringLiteral("Could not delete installer: missing library id."));
    EXPECT_EQ(runTask(controller.deleteLibraryArtifact(libraryEntry("a", "AppReleases/staging/a/windows.tar.gz"))),
              QStringLiteral("Could not delete installer: invalid library path."));
    EXPECT_TRUE(fake.deleted.isEmpty());
    EXPECT_EQ(runTask(controller.deleteLibraryArtifact(libraryEntry("a", path))), std::nullopt);
    EXPECT_FALSE(store.read(AppConstant::releaseLibraryPath + "/a"));
    // The comparison covers the order too: the archive is deleted first, then its signature.
    EXPECT_EQ(fake.deleted, (QStringList{path, path + ".sig"}));
}

TEST_F(ControllerAppReleaseTest, ExportReplacesTheTargetOnlyOnSuccess)
{
    const QString target = fake.dir.filePath("saved.tar.gz");
    // A file already stands at the target, so the test can tell whether a failed download leaves
    // its content as it was.
    QFile existing(target);
    existing.open(QIODevice::WriteOnly);
    existing.write("the user's own file");
    existing.close();
    const auto missing = libraryEntry("a", "AppReleases/library/windows/a/orvane-builder-linux.tar.gz");
    // The entry is well formed, but nothing has been put in the cloud under its path yet, so the
    // download fails.
    EXPECT_EQ(runTask(controller.exportInstaller(missing, target)),
              QStringLiteral("Could not download installer from the library."));
    EXPECT_EQ(controllerReadFile(target), QStringLiteral("the user's own file"));
    // Partial files are named after the target; an empty list shows that the failed attempt left
    // none of them behind.
    EXPECT_EQ(QDir(fake.dir.path()).entryList({"saved.tar.gz.partial-*"}, QDir::Files), QStringList());

    fake.putInCloud(missing.storagePath, "from the cloud");
    EXPECT_EQ(runTask(controller.exportInstaller(missing, target)), std::nullopt);
    EXPECT_EQ(controllerReadFile(target), QStringLiteral("from the cloud"));

    // A local archive that still exists is copied; nothing is downloaded.
    fake.putInCloud(missing.storagePath, "changed in the cloud");
    // Different bytes in the cloud make the source visible: the target ends up with the local
    // ones, and the signature is written next to it.
    EXPECT_EQ(runTask(controller.exportInstaller(missing, target, fake.archive())), std::nullopt);
    EXPECT_EQ(controllerReadFile(target), QStringLiteral("archive bytes"));
    EXPECT_EQ(controllerReadFile(target + ".sig"), QStringLiteral("c2lnbmF0dXJl\n"));
    EXPECT_EQ(runTask(controller.exportInstaller(std::nullopt, target)),
              QStringLiteral("No installer in the library to download."));
}
