/*
 * Stands in for the cloud sync port so that views can be driven without a real repository or
 * network. Getters return public fields directly, while the asynchronous operations append a text
 * tag to one shared call log and then answer from preset fields. No operation alters the status,
 * log or change list, so a test that wants a save to show must set those fields itself. Setting a
 * field signals nothing; call notify() afterwards so that listeners read the new values.
 */
#pragma once

#include "app/core/clock.h"
#include "app/project/version/cloud_sync_view_port.h"

#include <QHash>
#include <QLabel>
#include <QSet>

#include <stdexcept>

namespace orvane::test {

// A version history and its surroundings held in fields: tests set what the
// views read and see what they called. Replies wait on the clock for the
// delay a test asks for.
class FakeCloudSyncViewPort : public CloudSyncViewPort {
public:
    ScmStatusSnapshotModel statusValue;
    QList<GitLogEntry> logValue;
    bool refreshing = false;
    bool busy = false;
    std::optional<QString> busyLabelValue;
    std::optional<QString> lastErrorValue;
    QList<CloudPushFileChangeView> changes;
    bool localEdits = false;
    bool applyingGitWrite = false;
    std::optional<QString> version;
    QStringList branches{QStringLiteral("main")};

    // Asynchronous operations share this list, so it shows their order across kinds, for example
    // "save" followed by "refresh". Entries are added when an operation starts, not when it
    // finishes.
    QStringList calls;
    int noteLocalEditsCalls = 0;
    int scheduleRefreshCalls = 0;
    // Handed back by the save, discard, undo and fetch operations alike. It is not reset after
    // use, so it applies to later writes until the test changes it.
    std::optional<QString> writeAnswer;
    qint64 writeDelayMs = 0;
    QString branchAnswer = QStringLiteral("This project keeps one line of versions");
    std::optional<QString> branchRefusal;
    // Delay per path, with 0 for a path not listed. With 50 for "a" and nothing for "b", a diff of
    // "a" requested first finishes after a diff of "b", which lets a test check that a late reply
    // does not replace a newer one.
    QHash<QString, qint64> diffDelayMs;
    // Gains one entry per diffForPath call, in step with the "diff:" entries in calls. Commit
    // diffs add nothing here, so the indexes of the two lists do not match directly.
    QList<std::optional<QString>> diffTexts;
    QHash<QString, QList<CloudPushFileChangeView>> commitFiles;
    qint64 commitFilesDelayMs = 0;
    bool commitFilesFail = false;

    std::optional<QString> user = QStringLiteral("u1");
    bool support = false;
    std::optional<ProjectModel> selected;
    std::optional<QString> root = QStringLiteral("cloud://p1");
    // Independent of the unsaved list below: filling one does not change the other, so a test
    // needing a consistent state sets both.
    bool unsavedEdits = false;
    QStringList unsaved;
    qint64 writes = 0;
    QHash<QString, QString> edited;
    QSet<QString> existing;
    bool ai = false;
    bool firebase = false;
    qint64 usedBytes = 0;
    int buyCalls = 0;

    void notify() { Q_EMIT changed(); }

    ScmStatusSnapshotModel status() const override { return statusValue; }
    QList<GitLogEntry> log() const override { return logValue; }
    bool isRefreshing() const override { return refreshing; }
    bool isBusy() const override { return busy; }
    std::optional<QString> busyLabel() const override { return busyLabelValue; }
    std::optional<QString> lastError() const override { return lastErrorValue; }
    QList<CloudPushFileChangeView> changeViews() const override { return changes; }
    // Derived from changes, so the paths keep the same order and any duplicates, and cannot drift
    // from changeViews().
    QStringList visibleChangedPaths() const override
    {
        QStringList paths;
        for (const CloudPushFileChangeView &change : changes)
            paths.append(change.path);
        return paths;
    }
    bool hasLocalEdits() const override { return localEdits; }
    bool isApplyingGitWrite() const override { return applyingGitWrite; }
    std::optional<QString> currentVersion() const override { return version; }
    QStringList branchNames() const override { return branches; }
    // The argument is ignored: each log entry becomes one row whatever is passed. The braces fill
    // the row by position, so the order of values must follow the field order of the summary type.
    QList<CloudPushHistorySummary> historySummaries(const std::optional<QString> &) const override
    {
        QList<CloudPushHistorySummary> rows;
        for (const GitLogEntry &entry : logValue)
            rows.append({entry.sha, entry.date, entry.author, entry.fileCount, entry.message});
        return rows;
    }
    // Only counts the call; localEdits stays as the test set it.
    void noteLocalEdits() override { ++noteLocalEditsCalls; }
    void scheduleRefresh() override { ++scheduleRefreshCalls; }

    QCoro::Task<void> attachProject(QString projectId, std::optional<QString> rootPath) override
    {
        // A missing root is logged as empty text, so project "p1" without a root gives
        // "attach:p1:", the same as with an empty root.
        calls.append(QStringLiteral("attach:") + projectId + QLatin1Char(':') + rootPath.value_or(QString()));
        co_return;
    }
    QCoro::Task<void> refresh(bool allowCleanChrome) override
    {
        calls.append(allowCleanChrome ? QStringLiteral("refresh:clean") : QStringLiteral("refresh"));
        co_return;
    }
    // Common path for the operations that answer with an optional text. The call is logged before
    // the wait, so a test can see a write that is still pending. The busy flag is not touched; a
    // test sets it by hand.
    QCoro::Task<std::optional<QString>> write(QString call)
    {
        calls.append(call);
        if (writeDelayMs > 0)
            co_await Clock::delay(writeDelayMs);
        // Read after the wait, so a test may still change the answer while the write is pending.
        std::optional<QString> answer = writeAnswer;
        co_return answer;
    }
    QCoro::Task<std::optional<QString>> saveVersion() override { return write(QStringLiteral("save")); }
    QCoro::Task<std::optional<QString>> discardAll() override { return write(QStringLiteral("discardAll")); }
    QCoro::Task<std::optional<QString>> discardFile(QString path) override
    {
        return write(QStringLiteral("discardFile:") + path);
    }
    QCoro::Task<std::optional<QString>> undoLatestSave(QString sha) override
    {
        return write(QStringLiteral("undo:") + sha);
    }
    QCoro::Task<std::optional<QString>> fetchLatest() override { return write(QStringLiteral("fetch")); }
    // Unlike write(), this never waits, so writeDelayMs has no effect on branch operations, and
    // the answer is plain text that is always present.
    QCoro::Task<QString> branchWrite(QString call)
    {
        calls.append(call);
        QString answer = branchAnswer;
        co_return answer;
    }
    QCoro::Task<QString> switchVersion() override { return branchWrite(QStringLiteral("switchVersion")); }
    QCoro::Task<QString> combineWith() override { return branchWrite(QStringLiteral("combineWith")); }
    QCoro::Task<QString> createVersion() override { return branchWrite(QStringLiteral("createVersion")); }
    std::optional<QString> newBranchRefusal() const override { return branchRefusal; }
    // Parameters are taken by value because path is used again after the wait, when a reference to
    // the caller's string could be dangling.
    QCoro::Task<CloudPushFileDiffResult> diffForPath(QString path, std::optional<QString> editorText) override
    {
        calls.append(QStringLiteral("diff:") + path);
        // Keeps a missing editor text distinct from an empty one, so tests can tell which the view
        // passed.
        diffTexts.append(editorText);
        const qint64 delay = diffDelayMs.value(path, 0);
        if (delay > 0)
            co_await Clock::delay(delay);
        CloudPushFileDiffResult result;
        result.path = path;
        result.message = QStringLiteral("diff of ") + path;
        co_return result;
    }
    QCoro::Task<CloudPushFileDiffResult> diffForCommitPath(QString path, QString sha) override
    {
        calls.append(QStringLiteral("commitDiff:") + sha + QLatin1Char(':') + path);
        CloudPushFileDiffResult result;
        result.path = path;
        result.message = QStringLiteral("diff of ") + path + QStringLiteral(" in ") + sha;
        co_return result;
    }
    QCoro::Task<QList<CloudPushFileChangeView>> changesForCommit(QString sha) override
    {
        calls.append(QStringLiteral("files:") + sha);
        if (commitFilesDelayMs > 0)
            co_await Clock::delay(commitFilesDelayMs);
        // Checked after the delay, so a failure can arrive late too. The exception is held in the
        // task and reaches the caller when it awaits the result.
        if (commitFilesFail)
            throw std::runtime_error("workspace_http_503");
        // A sha with no entry yields an empty list, not an error.
        QList<CloudPushFileChangeView> files = commitFiles.value(sha);
        co_return files;
    }

    std::optional<QString> userId() const override { return user; }
    bool openedAsSupport() const override { return support; }
    std::optional<ProjectModel> selectedProject() const override { return selected; }
    std::optional<QString> projectRoot() const override { return root; }
    bool hasVisibleUnsavedEdits() const override { return unsavedEdits; }
    QStringList unsavedPaths() const override { return unsaved; }
    qint64 localWriteCounter() const override { return writes; }
    std::optional<QString> editedContentForPath(const QString &path) const override
    {
        // Tells a path with no edit, which gives nullopt, from one edited down to empty text,
        // which gives an empty string.
        if (!edited.contains(path))
            return std::nullopt;
        return edited.value(path);
    }
    QString resolveEditorRelativePath(const QString &path) const override { return path; }
    // Looks up the path alone and ignores the first argument, so entries in existing must be
    // spelled exactly as the view asks for them.
    bool fileExists(const QString &, const QString &path) const override { return existing.contains(path); }
    bool aiTurnWorkPending(const QString &) const override { return ai; }
    bool firebaseSetupActive(const QString &) const override { return firebase; }
    qint64 usedGitBytes() const override { return usedBytes; }
    void openBuyStorage(QWidget *, const ProjectModel &, qint64) override { ++buyCalls; }
    QWidget *createDiffView(const QString &path, const CloudPushFileDiffResult &) override
    {
        // Created without a parent, so whoever receives the widget must give it one or delete it.
        // The label text carries the path, and the object name lets a test find it with findChild.
        auto *view = new QLabel(QStringLiteral("diff view ") + path);
        view->setObjectName(QStringLiteral("fakeDiffView"));
        return view;
    }
    QWidget *createMediaPreview(const QString &path, const std::optional<QString> &) override
    {
        auto *view = new QLabel(QStringLiteral("media ") + path);
        view->setObjectName(QStringLiteral("fakeMediaPreview"));
        return view;
    }
};

} // namespace orvane::test
