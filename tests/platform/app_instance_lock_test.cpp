#include "app/platform/app_instance_lock.h"
#include "app/platform/desktop_window_helper.h"
#include "tests/fixtures/fake_window_manager.h"
#include "tests/fixtures/task_runner.h"
#include "tests/platform/child_process_mode.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace orvane;
using namespace orvane::test;

namespace {

// A later start of the program is a child process claiming the folder named
// by the variable; its exit code tells how the claim ended.
constexpr const char *kLaterStartMode = "ORVANE_INSTANCE_LOCK_LATER_START";
constexpr const char *kLaterStartPatience = "ORVANE_INSTANCE_LOCK_PATIENCE_MS";
// Set: the child begins its claim on the lock's own thread before claiming.
constexpr const char *kLaterStartBeginsEarly = "ORVANE_INSTANCE_LOCK_BEGINS_EARLY";
constexpr int kHandedOff = 0;
constexpr int kFirst = 10;
constexpr int kUnanswered = 20;

int laterStartChild(const QByteArray &folder)
{
    AppInstanceLock lock(QString::fromUtf8(folder));
    if (qEnvironmentVariableIsSet(kLaterStartBeginsEarly))
        lock.beginClaim();
    const int patience = qEnvironmentVariableIsSet(kLaterStartPatience)
                             ? qEnvironmentVariableIntValue(kLaterStartPatience)
                             : 10000;
    switch (lock.claim(patience)) {
    case AppInstanceLock::Claim::first:
        return kFirst;
    case AppInstanceLock::Claim::handedOff:
        return kHandedOff;
    case AppInstanceLock::Claim::unanswered:
        return kUnanswered;
    }
    return 99;
}

const bool laterStartRan = runAsChildWhenAsked(kLaterStartMode, &laterStartChild);

// Runs the event loop while the child claims, so that a holder in this
// process answers it; gives the child's exit code.
int laterStart(const QString &folder, int patienceMs = 10000, bool beginsEarly = false)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kLaterStartMode), folder);
    if (beginsEarly)
        environment.insert(QString::fromLatin1(kLaterStartBeginsEarly), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(kLaterStartPatience), QString::number(patienceMs));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted(30000))
        return -1;
    if (!pumpUntil([&] { return child.state() == QProcess::NotRunning; }, 60000))
        return -2;
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -3;
}

} // namespace

TEST(AppInstanceLockTest, ALaterStartOnTheSameFolderBringsTheHolderForwardAndEndsAnotherFolderStarts)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("data"));
    const QString otherFolder = root.filePath(QStringLiteral("other data"));

    FakeWindowManager window;
    window.minimized = true;
    auto holder = std::make_unique<AppInstanceLock>(folder);
    ASSERT_EQ(holder->claim(), AppInstanceLock::Claim::first);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(AppInstanceLock::kLockFileName)));
    int raises = 0;
    ASSERT_TRUE(holder->listen([&] {
        ++raises;
        DesktopWindowHelper::bringToFront(window);
    }));

    EXPECT_EQ(laterStart(folder), kHandedOff);
    EXPECT_EQ(raises, 1);
    EXPECT_EQ(window.calls, (QStringList{"restore", "focus"}));
    EXPECT_FALSE(window.minimized);
    EXPECT_EQ(laterStart(folder), kHandedOff);
    EXPECT_EQ(raises, 2);

    EXPECT_EQ(laterStart(otherFolder), kFirst);
    EXPECT_EQ(raises, 2);

    // Anything but the one request is dropped unanswered.
    QLocalSocket stranger;
    stranger.connectToServer(AppInstanceLock::socketNameFor(folder));
    ASSERT_TRUE(stranger.waitForConnected(5000));
    stranger.write("quit\n");
    EXPECT_TRUE(pumpUntil([&] { return stranger.state() == QLocalSocket::UnconnectedState; }));
    EXPECT_EQ(stranger.readAll(), QByteArray());
    EXPECT_EQ(raises, 2);

    holder.reset();
    EXPECT_EQ(laterStart(folder), kFirst);
}

TEST(AppInstanceLockTest, AClaimBegunEarlyEndsAsAClaimMadeAtOnce)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("new/data"));

    // The first try runs on its own thread and creates the folder there.
    auto holder = std::make_unique<AppInstanceLock>(folder);
    holder->beginClaim();
    holder->beginClaim();
    ASSERT_EQ(holder->claim(), AppInstanceLock::Claim::first);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(AppInstanceLock::kLockFileName)));
    int raises = 0;
    ASSERT_TRUE(holder->listen([&] { ++raises; }));

    // A later start whose first try found the lock taken asks the holder.
    EXPECT_EQ(laterStart(folder, 10000, true), kHandedOff);
    EXPECT_EQ(raises, 1);
    EXPECT_EQ(laterStart(folder, 300, true), kHandedOff);
    EXPECT_EQ(raises, 2);

    holder.reset();
    EXPECT_EQ(laterStart(folder, 10000, true), kFirst);

    // Begun and never claimed: the lock it took goes with it.
    auto abandoned = std::make_unique<AppInstanceLock>(folder);
    abandoned->beginClaim();
    abandoned.reset();
    EXPECT_EQ(laterStart(folder, 300, true), kFirst);
}

TEST(AppInstanceLockTest, AHolderThatDoesNotAnswerKeepsTheFolderHoweverOldItsLock)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("data"));
    AppInstanceLock holder(folder);
    ASSERT_EQ(holder.claim(), AppInstanceLock::Claim::first);
    // A program left open for hours has a lock this old.
    QFile lockFile(QDir(folder).filePath(AppInstanceLock::kLockFileName));
    ASSERT_TRUE(lockFile.open(QIODevice::ReadOnly));
    ASSERT_TRUE(lockFile.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-7200),
                                     QFileDevice::FileModificationTime));
    lockFile.close();

    EXPECT_EQ(laterStart(folder, 300), kUnanswered);
}

TEST(AppInstanceLockTest, ALaterStartWaitsForAHolderThatIsEnding)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("data"));
    auto holder = std::make_unique<AppInstanceLock>(folder);
    ASSERT_EQ(holder->claim(), AppInstanceLock::Claim::first);
    // A holder on its way out: the later start's request is its cue to let
    // the folder go, unanswered.
    QLocalServer ending;
    QLocalServer::removeServer(AppInstanceLock::socketNameFor(folder));
    ASSERT_TRUE(ending.listen(AppInstanceLock::socketNameFor(folder)));
    int requests = 0;
    QObject::connect(&ending, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *peer = ending.nextPendingConnection()) {
            ++requests;
            holder.reset();
            peer->abort();
            peer->deleteLater();
        }
    });

    EXPECT_EQ(laterStart(folder), kFirst);
    EXPECT_GE(requests, 1);
}
