/*
 * Exercises a self-updater against a loopback HTTP server and temporary folders, from the download
 * and signature check to the relaunch. The fixture lays out an install and publishes an archive
 * with a matching signature. Tests then change the served responses, the key or the address and
 * compare the failure text with the files left in the pending folder. The server's handler and the
 * tests share the two response objects under one mutex. The relaunch test replaces process start,
 * process exit and pending writes with hooks and moves a fake clock by hand.
 */
#include "app/core/errors.h"
#include "app/core/release_signature.h"
#include "app/platform/app_constant.h"
#include "app/shell/app_auto_update_helper.h"

#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

using namespace orvane;
using namespace orvane::test;

namespace {

const QString kArchivePath = QStringLiteral("/releases/orvane-linux.tar.gz");

// An exception_ptr can't be inspected directly, so the error is rethrown to learn its type. An
// OrvaneError yields its bare message and anything else goes through errorText. Null is skipped,
// as rethrowing it is undefined, and yields a marker text, so a comparison with an expected
// failure reads clearly when the download succeeded.
QString updateFailureMessage(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const OrvaneError &failure) {
        return failure.message();
    } catch (...) {
        return errorText(std::current_exception());
    }
    return QStringLiteral("<no failure>");
}

struct UpdateProgress {
    double fraction;
    QString detail;
};

// An install folder, a pending-update folder, a key pair made here and a
// loopback release server that serves one archive and its signature.
class AutoUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir().mkpath(root.filePath(QStringLiteral("app/bin")));
        // The file is empty: its presence is what counts. SelfUpdateIsOnOnlyForASignedInstall
        // removes it and then expects forExecutable to return nothing.
        writeFile(root.filePath(QStringLiteral("app/orvane-install")), {});
        writeFile(root.filePath(QStringLiteral("app/bin/orvane_rezerer")), "program");
        // The optional is dereferenced unchecked, so the folder, the marker file and the program
        // file must already exist here and the key must be valid.
        install = *AppUpdateInstall::forExecutable(root.filePath(QStringLiteral("app/bin/orvane_rezerer")),
                                                   root.filePath(QStringLiteral("data/pending_update")),
                                                   QString::fromLatin1(keys.publicKey.toBase64()));
        // The returned response is copied while the lock is still held, so a request can't see one
        // that publish() has only half replaced.
        server.setHandler([this](const FakeRequest &request) {
            std::lock_guard lock(served);
            if (request.path == kArchivePath)
                return archive;
            if (request.path == kArchivePath + QStringLiteral(".sig"))
                return signature;
            // Any path other than the archive and its ".sig" gets a 404.
            FakeResponse missing;
            missing.status = 404;
            return missing;
        });
    }

    // Returns void because ASSERT_TRUE needs that. A failed open leaves only this helper, and the
    // caller goes on. The file is closed when `file` goes out of scope, so the bytes can be read
    // back once this returns.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Serves `bytes` as the archive, signed with `signingKey` (the test's
    // own by default).
    void publish(const QByteArray &bytes, std::optional<QByteArray> signingKey = std::nullopt)
    {
        // Signing works on a file, so the bytes go to disk first. The scratch folder is separate
        // from the install, which keeps this copy out of what pendingFiles() lists.
        const QString path = scratch.filePath(QStringLiteral("signed.bin"));
        writeFile(path, bytes);
        // The mutex is not recursive and is released on return. Tests that alter a response lock
        // it again after publish() and must not hold it while calling.
        std::lock_guard lock(served);
        // Fresh objects drop a status, chunked flag or announced length set by an earlier case.
        // Overrides therefore have to come after publish(), or they are lost.
        archive = FakeResponse{};
        archive.body = bytes;
        archive.contentType = "application/gzip";
        signature = FakeResponse{};
        signature.body = ReleaseSignature::signFile(path, signingKey.value_or(keys.secretKey)).toLatin1();
        signature.contentType = "text/plain";
    }

    // Compares the whole path, so the request for the ".sig" file is not counted.
    int archiveRequests() const
    {
        int count = 0;
        for (const FakeRequest &request : server.requests())
            count += request.path == kArchivePath ? 1 : 0;
        return count;
    }

    // Hidden files are included so that a leftover dot file would show up too. Sorting by name
    // keeps list comparisons stable, and a folder that doesn't exist gives an empty list, the same
    // as an empty folder.
    QStringList pendingFiles() const
    {
        return QDir(install.pendingFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    QString archiveUrl() const { return server.url(kArchivePath).toString(); }

    // Turns a thrown failure into a value: null means the run succeeded. `reports` may be null;
    // otherwise the list must live until the run ends, because the callback holds only the
    // pointer.
    std::exception_ptr runDownload(AppAutoUpdateHelper &helper, QList<UpdateProgress> *reports = nullptr)
    {
        try {
            runTask(helper.downloadAndInstall(archiveUrl(), [reports](double fraction, const QString &detail) {
                if (reports)
                    reports->append({fraction, detail});
            }));
        } catch (...) {
            return std::current_exception();
        }
        return nullptr;
    }

    QTemporaryDir root;
    QTemporaryDir scratch;
    ReleaseSignature::KeyPair keys = ReleaseSignature::generateKeyPair();
    AppUpdateInstall install;
    // Guards `archive` and `signature`, which the handler reads while tests replace or edit them.
    std::mutex served;
    FakeResponse archive;
    FakeResponse signature;
    // Last, so it stops before what its handler reads goes away.
    FakeHttpServer server;
};

} // namespace

TEST(AppAutoUpdateFormatTest, MegabytesAndDownloadDetails)
{
    EXPECT_EQ(appUpdateFormatMegabytes(5242880), QStringLiteral("5.0 MB"));
    // From 10 MB up the decimals go: 15728640 / 1048576 is 15 and prints without ".0", while
    // 5242880 gives "5.0 MB".
    EXPECT_EQ(appUpdateFormatMegabytes(15728640), QStringLiteral("15 MB"));
    // The number of decimals is chosen before rounding. 9.96 is below ten, so it keeps one decimal
    // and rounds to "10.0 MB", while exactly 10485760 bytes prints "10 MB".
    EXPECT_EQ(appUpdateFormatMegabytes(qint64(9.96 * 1048576)), QStringLiteral("10.0 MB"));
    EXPECT_EQ(appUpdateFormatMegabytes(10485760), QStringLiteral("10 MB"));
    // A total of 0 stands for an unknown size, so the text names only the received amount and ends
    // in an ellipsis.
    EXPECT_EQ(appUpdateDownloadDetail(1048576, 0), QStringLiteral("Downloading 1.0 MB…"));
    EXPECT_EQ(appUpdateDownloadDetail(1048576, 5242880), QStringLiteral("Downloading 1.0 MB / 5.0 MB"));
}

TEST_F(AutoUpdateTest, SizeLengthAndStatusRulesDecideWhatIsStaged)
{
    struct Case {
        const char *label;
        int size;
        bool chunked;
        qint64 announced;
        int status;
        QString failure; // empty: staged
    };
    // 65536 bytes is the smallest size accepted here, and 65535 is refused. The two status cases
    // serve 70000 bytes, above that limit, so only the status can explain their failure. The
    // cut-short case announces 200000 bytes but has a body of 100000.
    const Case cases[] = {
        {"one byte under 64 KiB", 65535, false, -1, 200,
         QStringLiteral("Downloaded file is too small to be an installer (65535 bytes).")},
        {"64 KiB without a length", 65536, true, -1, 200, QString()},
        {"cut short", 100000, false, 200000, 200, QStringLiteral("Download incomplete (100000 / 200000 bytes).")},
        {"missing", 70000, false, -1, 404,
         QStringLiteral(
             "Installer not found on the server (404). Publish a desktop release before forcing an update.")},
        {"server error", 70000, false, -1, 500, QStringLiteral("Download failed (500).")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The second case leaves a staged archive behind, which would break the empty-folder check
        // of the cases after it.
        QDir(install.pendingFolder).removeRecursively();
        publish(QByteArray(c.size, 'u'));
        {
            // Applied after publish(), which resets these fields. The body is left alone, so its
            // signature still matches and can't be the cause of a failure.
            std::lock_guard lock(served);
            archive.chunked = c.chunked;
            archive.announcedLength = c.announced;
            archive.status = c.status;
        }
        AppAutoUpdateHelper helper(install);
        const std::exception_ptr failure = runDownload(helper);
        if (c.failure.isEmpty()) {
            EXPECT_FALSE(failure) << errorText(failure).toStdString();
            // The signature is staged beside the archive. The archive's name is a prefix of the
            // other, so it sorts first.
            EXPECT_EQ(pendingFiles(), QStringList({AppConstant::stagedUpdateFileName,
                                                   AppConstant::stagedUpdateFileName + QStringLiteral(".sig")}));
            EXPECT_EQ(QFileInfo(install.stagedArchivePath()).size(), c.size);
        } else {
            EXPECT_EQ(updateFailureMessage(failure), c.failure);
            EXPECT_EQ(pendingFiles(), QStringList());
        }
    }
}

TEST_F(AutoUpdateTest, WithoutALengthProgressStaysAtMostAtSeventyTwoPercentUntilDone)
{
    // Three times 1048576 bytes, which gives the "3.0 MB" expected in the completion text below.
    publish(QByteArray(3 * 1048576, 'p'));
    {
        std::lock_guard lock(served);
        // Chunked transfer carries no Content-Length, so the helper can't work out a true fraction
        // from the total.
        archive.chunked = true;
    }
    AppAutoUpdateHelper helper(install);
    QList<UpdateProgress> reports;
    ASSERT_FALSE(runDownload(helper, &reports));
    ASSERT_GE(reports.size(), 5);
    EXPECT_EQ(reports.first().detail, QStringLiteral("Connecting to update server…"));
    EXPECT_EQ(reports.first().fraction, 0.0);
    int firstDone = -1;
    for (int i = 0; i < reports.size(); ++i) {
        // The 0.72 ceiling holds only up to the first report of 1.0 or more; the loop stops there
        // and remembers its index.
        if (reports[i].fraction >= 1.0) {
            firstDone = i;
            break;
        }
        EXPECT_LE(reports[i].fraction, 0.72) << reports[i].detail.toStdString();
        if (i > 0 && reports[i].detail.startsWith(QStringLiteral("Downloading"))) {
            // Progress may slip back by at most 0.0005 between neighbours. After 0.5000, a report
            // of 0.4996 passes and 0.4990 fails.
            EXPECT_GE(reports[i].fraction + 0.0005, reports[i - 1].fraction);
        }
    }
    // Also protects the index below: firstDone stays -1 when no report reaches 1.0.
    ASSERT_GT(firstDone, 1);
    EXPECT_EQ(reports[firstDone].detail, QStringLiteral("Download complete (3.0 MB)"));
    EXPECT_EQ(reports.last().detail, QStringLiteral("Restarting…"));
    EXPECT_EQ(reports.last().fraction, 1.0);
}

TEST_F(AutoUpdateTest, OverlappingCallsShareOneDownload)
{
    publish(QByteArray(200000, 'o'));
    AppAutoUpdateHelper helper(install);
    int secondCallbackCalls = 0;
    // Both calls are made before events are pumped, so the second finds the first still running
    // and joins it. The joined call finishes with the same success, but its own progress callback
    // is not called.
    auto first = observe(helper.downloadAndInstall(archiveUrl(), {}));
    auto second = observe(helper.downloadAndInstall(archiveUrl(), [&](double, const QString &) {
        ++secondCallbackCalls;
    }));
    ASSERT_TRUE(pumpUntil([&] { return first->done && second->done; }));
    EXPECT_FALSE(first->error) << errorText(first->error).toStdString();
    EXPECT_FALSE(second->error) << errorText(second->error).toStdString();
    EXPECT_EQ(archiveRequests(), 1);
    EXPECT_EQ(secondCallbackCalls, 0);
    EXPECT_TRUE(QFileInfo::exists(install.stagedArchivePath()));
}

TEST_F(AutoUpdateTest, ABadOrMissingSignatureStagesNothing)
{
    // A well-formed pair that the install doesn't know, so its signature is valid in form but
    // belongs to another key.
    const ReleaseSignature::KeyPair otherKeys = ReleaseSignature::generateKeyPair();
    struct Case {
        const char *label;
        std::function<void()> arrange;
    };
    // The four causes must give the same message and stage nothing. Each archive has 80000 bytes,
    // above the 65536 minimum, so the size rule can't be what stops it.
    const Case cases[] = {
        {"signed with another key", [&] { publish(QByteArray(80000, 'b'), otherKeys.secretKey); }},
        {"no signature",
         [&] {
             publish(QByteArray(80000, 'b'));
             std::lock_guard lock(served);
             signature.status = 404;
         }},
        {"not a signature",
         [&] {
             publish(QByteArray(80000, 'b'));
             std::lock_guard lock(served);
             signature.body = "c2lnbmF0dXJl";
         }},
        {"archive changed after signing",
         [&] {
             publish(QByteArray(80000, 'b'));
             std::lock_guard lock(served);
             // Changes one byte and keeps the length, so the size checks still pass and only the
             // comparison with the signature can notice it.
             archive.body[4000] = 'c';
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        c.arrange();
        AppAutoUpdateHelper helper(install);
        EXPECT_EQ(updateFailureMessage(runDownload(helper)), AppAutoUpdateHelper::verificationFailedMessage);
        EXPECT_EQ(pendingFiles(), QStringList());
    }
}

TEST_F(AutoUpdateTest, OnlySecureOrLoopbackAddressesAreFetched)
{
    // The first entry is a loopback host with an ftp scheme, so the host alone doesn't make an
    // address acceptable. Text without a scheme and blank text end in the same error as a refused
    // scheme.
    const QString addresses[] = {
        QStringLiteral("ftp://127.0.0.1/releases/x.tar.gz"),
        QStringLiteral("http://updates.example.com/x.tar.gz"),
        QStringLiteral("file:///tmp/x.tar.gz"),
        QStringLiteral("no address"),
        QStringLiteral("   "),
    };
    AppAutoUpdateHelper helper(install);
    for (const QString &address : addresses) {
        SCOPED_TRACE(address.toStdString());
        auto run = observe(helper.downloadAndInstall(address, {}));
        ASSERT_TRUE(pumpUntil([&] { return run->done; }));
        EXPECT_EQ(updateFailureMessage(run->error), QStringLiteral("Invalid download URL."));
    }
    // The addresses are turned down before any request reaches the server.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(AutoUpdateTest, RelaunchSavesFirstStartsTheApplyRunAndExitsAfter400Ms)
{
    // The exit must come at 400 ms in both modes, whether the writes finish at once or are still
    // waiting.
    for (const bool writesHang : {false, true}) {
        SCOPED_TRACE(writesHang ? "writes never finish" : "writes finish");
        FakeClock clock;
        QStringList steps;
        QStringList started;
        std::optional<int> exitCode;
        qint64 exitedAt = -1;
        const qint64 start = clock.nowMs();
        AppAutoUpdateHelper::Hooks hooks;
        hooks.finishWrites = [&, writesHang]() -> QCoro::Task<void> {
            steps << QStringLiteral("writes");
            // 60000 ms lies far beyond the 400 ms exit, so an exit that waited for the writes
            // would be noticed.
            if (writesHang)
                co_await Clock::delay(60000);
        };
        // The parameters are taken by value, so the coroutine frame owns them. The executable is
        // put in front of the arguments so that one list comparison covers the whole command.
        hooks.startDetached = [&](QString executable, QStringList arguments) -> QCoro::Task<void> {
            steps << QStringLiteral("start");
            started = arguments;
            started.prepend(executable);
            co_return;
        };
        // Only records the code and the fake time, so the test process lives on and the relaunch
        // task can run to its end.
        hooks.exitProcess = [&](int code) {
            exitCode = code;
            exitedAt = clock.nowMs() - start;
        };
        // Comes back as the last argument of the started command, after "--apply-update".
        hooks.processId = 4242;
        AppAutoUpdateHelper helper(install, hooks);
        auto run = observe(helper.relaunchApp());
        // Lets queued work run up to its timers before the clock moves. At 399 ms no exit may have
        // happened; one more millisecond reaches 400.
        processEvents();
        clock.advance(399);
        EXPECT_FALSE(exitCode);
        clock.advance(1);
        ASSERT_TRUE(pumpUntil([&] { return run->done; }));
        EXPECT_FALSE(run->error);
        EXPECT_EQ(steps, QStringList({QStringLiteral("writes"), QStringLiteral("start")}));
        EXPECT_EQ(started, QStringList({install.executablePath, QStringLiteral("--apply-update"),
                                        QStringLiteral("4242")}));
        EXPECT_EQ(exitCode, std::optional<int>(0));
        EXPECT_EQ(exitedAt, 400);
        // Lets the late writes end before the clock goes.
        clock.advance(60000);
        processEvents();
    }
}

TEST_F(AutoUpdateTest, SelfUpdateIsOnOnlyForASignedInstall)
{
    const QString key = QString::fromLatin1(keys.publicKey.toBase64());
    const QString pending = install.pendingFolder;
    QDir().mkpath(root.filePath(QStringLiteral("loose")));
    writeFile(root.filePath(QStringLiteral("loose/orvane_rezerer")), "program");
    struct Case {
        const char *label;
        QString executable;
        QString key;
        bool on;
    };
    // The first row is the valid install. Each later row spoils one condition: no key, a malformed
    // key, a program outside a bin folder, or a program file that doesn't exist.
    const Case cases[] = {
        {"install with a key", install.executablePath, key, true},
        {"key empty", install.executablePath, QString(), false},
        {"not a key", install.executablePath, QStringLiteral("abc"), false},
        {"not in a bin folder", root.filePath(QStringLiteral("loose/orvane_rezerer")), key, false},
        {"no such program", root.filePath(QStringLiteral("app/bin/other")), key, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(AppUpdateInstall::forExecutable(c.executable, pending, c.key).has_value(), c.on);
    }
    // Done after the table, whose first row needs the marker. The same program, folder and key
    // that passed there now give no install.
    QFile::remove(root.filePath(QStringLiteral("app/orvane-install")));
    EXPECT_FALSE(AppUpdateInstall::forExecutable(install.executablePath, pending, key));

    // The test program is no install: the built-in updater and its text stay.
    AppSelfUpdateHelper::install(nullptr);
    // With no install found this returns false. instance() can still be called after the reset to
    // null, and its download ends with unavailableMessage.
    EXPECT_FALSE(AppAutoUpdateHelper::installWhenEnabled());
    auto run = observe(AppSelfUpdateHelper::instance()->downloadAndInstall(archiveUrl(), {}));
    ASSERT_TRUE(pumpUntil([&] { return run->done; }));
    EXPECT_EQ(updateFailureMessage(run->error), AppSelfUpdateHelper::unavailableMessage);
}
