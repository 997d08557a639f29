#include "app/ide/session/controller_ide_session.h"
#include "app/ide/session/ide_version_history_link.h"
#include "app/core/spawn.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace orvane;
using namespace orvane::test;

namespace {

// Records what version history is told, in order.
class RecordingVersionHistory : public IdeVersionHistoryLink {
public:
    bool selected = true;
    bool applyingGitWrite = false;
    bool turnWork = false;
    bool turnWorkThrows = false;
    QStringList calls;

    bool hasSelectedProject() const override { return selected; }
    bool isApplyingGitWrite() const override { return applyingGitWrite; }
    void noteLocalEdits() override { calls.append(QStringLiteral("noteLocalEdits")); }
    void expectGitDirtyCatchUp() override { calls.append(QStringLiteral("expectGitDirtyCatchUp")); }
    void noteRestoredClean() override { calls.append(QStringLiteral("noteRestoredClean")); }
    void scheduleRefresh() override { calls.append(QStringLiteral("scheduleRefresh")); }
    bool hasPendingVisibleProjectTurnWork() const override
    {
        if (turnWorkThrows)
            throw std::runtime_error("no assistant yet");
        return turnWork;
    }
};

QCoro::Task<bool> cloudSyncTestWrite(QString file, QString text)
{
    QFile out(file);
    co_return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(text.toUtf8()) >= 0;
}

QCoro::Task<bool> cloudSyncTestHeldWrite(std::shared_ptr<detail::SharedOutcome<void>> gate, QString file, QString text)
{
    detail::SharedOutcomeAwaiter<void> waiting(gate);
    co_await waiting;
    QCoro::Task<bool> writing = cloudSyncTestWrite(file, text);
    const bool ok = co_await std::move(writing);
    co_return ok;
}

const QString kCloudSyncPath = QStringLiteral("lib/a.dart");

class IdeSessionCloudSyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("lib"))));
        QFile seed(dir.filePath(kCloudSyncPath));
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        seed.write("one");
        seed.close();
        session.openLocalProjectRoot(dir.path());
        session.setVersionHistory(&history);
    }
    ControllerIdeSession::DiskWriter writer()
    {
        const QString file = dir.filePath(kCloudSyncPath);
        return [file](QString text) { return cloudSyncTestWrite(file, std::move(text)); };
    }
    // Schedules an edit and saves it; only what the save told history is kept.
    void saveEdit(const QString &text)
    {
        session.scheduleDiskSave(kCloudSyncPath, text, false, writer());
        history.calls.clear();
        runTask(session.flushPendingDiskSaveForPath(kCloudSyncPath));
    }

    FakeClock clock;
    QTemporaryDir dir;
    RecordingVersionHistory history;
    ControllerIdeSession session;
};

TEST_F(IdeSessionCloudSyncTest, ASaveTellsVersionHistoryWhatTheFileBecame)
{
    struct Case {
        const char *name;
        bool selected;
        bool applyingGitWrite;
        bool turnWork;
        bool turnWorkThrows;
        bool backToCleanCopy;
        QStringList expected;
    };
    const QStringList changed{QStringLiteral("noteLocalEdits"), QStringLiteral("expectGitDirtyCatchUp"),
                              QStringLiteral("scheduleRefresh")};
    const Case cases[] = {
        {"a changed file", true, false, false, false, false, changed},
        {"no project selected", false, false, false, false, false, {}},
        {"history applying its own write", true, true, false, false, false, {QStringLiteral("scheduleRefresh")}},
        {"the turn refreshes it later", true, false, true, false, false,
         {QStringLiteral("noteLocalEdits"), QStringLiteral("expectGitDirtyCatchUp")}},
        {"an assistant that cannot say", true, false, false, true, false, changed},
        {"back to the synced text", true, false, false, false, true,
         {QStringLiteral("noteLocalEdits"), QStringLiteral("noteRestoredClean")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        history.selected = c.selected;
        history.applyingGitWrite = c.applyingGitWrite;
        history.turnWork = c.turnWork;
        history.turnWorkThrows = c.turnWorkThrows;
        session.setSyncedCleanContent(kCloudSyncPath, QStringLiteral("clean"));
        saveEdit(c.backToCleanCopy ? QStringLiteral("clean") : QStringLiteral("edited ") + QString::fromLatin1(c.name));
        EXPECT_EQ(history.calls, c.expected);
        EXPECT_FALSE(session.isPathDirty(kCloudSyncPath));
    }
}

TEST_F(IdeSessionCloudSyncTest, BecomingDirtyNotesLocalEditsOnceAndOnlyForSyncedFiles)
{
    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("a"), false, writer());
    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("ab"), false, writer());
    session.scheduleDiskSave(QStringLiteral("build/out.js"), QStringLiteral("x"), false, writer());
    EXPECT_EQ(history.calls, QStringList{QStringLiteral("noteLocalEdits")});

    // Typing on while a write runs still counts as a local change.
    history.calls.clear();
    std::shared_ptr<detail::SharedOutcome<void>> gate = std::make_shared<detail::SharedOutcome<void>>();
    const QString file = dir.filePath(kCloudSyncPath);
    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("abc"), false, [gate, file](QString text) {
        return cloudSyncTestHeldWrite(gate, file, std::move(text));
    });
    spawn(session.flushPendingDiskSaveForPath(kCloudSyncPath), QStringLiteral("test flush"));
    session.scheduleDiskSave(kCloudSyncPath, QStringLiteral("abcd"), false, writer());
    gate->finish();
    EXPECT_TRUE(session.isPathDirty(kCloudSyncPath));
    EXPECT_EQ(history.calls, (QStringList{QStringLiteral("noteLocalEdits"), QStringLiteral("expectGitDirtyCatchUp"),
                                          QStringLiteral("scheduleRefresh")}));
}

} // namespace
