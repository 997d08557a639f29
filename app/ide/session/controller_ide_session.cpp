/*
 * Keeps what the IDE knows about the open project: its root, the open tabs, AI diff reviews and
 * the marks that mute the disk watch. Most setters store under a path key and then notify the
 * listeners. Opening a project sets the root and raises the disk revision, resetEditorState()
 * empties the session for another one, and dispose() ends its timers and audience. Calls into the
 * assistant go through a function set by setAssistant(), and their failures are logged rather than
 * thrown to the caller.
 */
#include "app/ide/session/controller_ide_session.h"

#include "app/ai/controller/controller_ai_assistant.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/project/project_workspace_helper.h"
#include "app/ide/session/ide_open_editor_files_persistence.h"
#include "app/ide/session/ide_session_disk_watch.h"
#include "app/project/project_disk_read_cache.h"

namespace orvane {

// Turns " .\src\main.txt " into "src/main.txt". Letter case and "../" are left alone, and a path
// of only slashes or blanks comes out empty.
QString ControllerIdeSession::normalizePath(const QString &path)
{
    QString normalized = path.trimmed();
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (normalized.startsWith(QLatin1String("./")))
        normalized.remove(0, 2);
    while (normalized.startsWith(QLatin1Char('/')))
        normalized.remove(0, 1);
    return normalized;
}

ControllerIdeSession::~ControllerIdeSession()
{
    // Both pointers are null before the services go, so code run during that teardown that tests
    // them skips the call.
    m_diskWatch = nullptr;
    m_tabPersistence = nullptr;
    m_services.reset();
}

void ControllerIdeSession::openLocalProjectRoot(const QString &root)
{
    // Only the separators change: normalizePath() would strip the leading slash and turn an
    // absolute root into a relative one.
    m_projectRoot = QString(root).replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_localDiskIsSourceOfTruth = true;
    ++m_diskRevision;
    // Told last, when the root and the source flag already describe the new project.
    if (m_diskWatch)
        m_diskWatch->onDiskSourceOfTruthEnabled(*m_projectRoot);
    notifyListeners();
}

// Differs from a local root in the source flag and in leaving the disk watch alone.
void ControllerIdeSession::enableCloudWorkspaceSource(const QString &root)
{
    m_projectRoot = QString(root).replace(QLatin1Char('\\'), QLatin1Char('/'));
    m_localDiskIsSourceOfTruth = false;
    ++m_diskRevision;
    notifyListeners();
}

void ControllerIdeSession::resetEditorState()
{
    // Called while the root and the tabs are still in place, before the lines below clear them.
    if (m_tabPersistence)
        m_tabPersistence->onEditorStateReset();
    m_diskRevisionNotify.cancel();
    m_projectRoot.reset();
    m_openFilePaths.clear();
    m_activeFilePath.reset();
    m_localDiskIsSourceOfTruth = false;
    // Starts again from 0, so the next project opened gets revision 1. m_reloadGeneration below
    // only counts up, which is how work begun before the reset can tell that it is out of date.
    m_diskRevision = 0;
    m_aiDiffBaselines.clear();
    m_aiDiffReviewDisplays.clear();
    m_ownWriteUntil.clear();
    m_suppressedUntil.clear();
    m_watchedPaths.clear();
    m_openRequests.clear();
    m_pendingReveal.reset();
    m_openDiffReviews.clear();
    m_openFileSeeds.clear();
    m_syncedCleanContent.clear();
    m_editedContent.clear();
    // Waiting saves are cancelled here, not written. The timers are stopped before the writers
    // they belong to are dropped.
    for (TimerHandle &timer : m_diskSaveTimers)
        timer.cancel();
    m_diskSaveTimers.clear();
    m_pendingDiskWriters.clear();
    m_dirtyPaths.clear();
    m_pathContentStamps.clear();
    m_agentConflictPaths.clear();
    m_diskStamps.clear();
    m_diskRevisionNotifyPending = false;
    m_diskRevisionBumpPending = false;
    m_localContentWriteRevision = 0;
    m_localWriteCount = 0;
    // Saves and prefetches still running for the old project find it gone.
    ++m_reloadGeneration;
    if (m_diskWatch)
        m_diskWatch->resetForEditorState();
    // The explorer keeps its expanded folders, and nobody is told: every
    // caller goes on to change other state and rebuilds after that.
}

// Ends the session's activity but leaves its data readable, unlike resetEditorState().
void ControllerIdeSession::dispose()
{
    if (m_tabPersistence)
        m_tabPersistence->onSessionDisposed();
    if (m_diskWatch)
        m_diskWatch->stopDiskWatch();
    m_diskRevisionNotify.cancel();
    for (TimerHandle &timer : m_diskSaveTimers)
        timer.cancel();
    m_diskSaveTimers.clear();
    m_pendingDiskWriters.clear();
    // Writes still running finish without an audience.
    disconnect(this, &ChangeNotifier::changed, nullptr, nullptr);
}

void ControllerIdeSession::setOpenFiles(const QStringList &paths, const std::optional<QString> &activePath)
{
    if (paths == m_openFilePaths && activePath == m_activeFilePath)
        return;
    // Worked out before the member is overwritten. Closing a background tab notifies but does not
    // move, so nothing is fetched; switching from one tab to another does both.
    const bool moves = activePath != m_activeFilePath;
    m_openFilePaths = paths;
    m_activeFilePath = activePath;
    notifyListeners();
    // A restored tab of a cloud project has no text on this machine yet:
    // without the fetch it would show, and could save, an empty file.
    if (moves && activePath)
        prefetchCloudFileIfNeeded(pathKey(*activePath));
}

// An empty baseline that was stored comes back as empty text; nullopt means that none was stored.
std::optional<QString> ControllerIdeSession::aiDiffBaselineForPath(const QString &path) const
{
    const auto it = m_aiDiffBaselines.constFind(pathKey(path));
    return it == m_aiDiffBaselines.cend() ? std::nullopt : std::optional<QString>(*it);
}

// Only a baseline makes a review pending; a display pair alone does not.
bool ControllerIdeSession::hasPendingAiDiffReview(const QString &path) const
{
    return m_aiDiffBaselines.contains(pathKey(path));
}

// Replaces an earlier baseline for the same file and notifies even when the text is equal.
void ControllerIdeSession::setAiDiffBaseline(const QString &path, const QString &baseline)
{
    const QString key = pathKey(path);
    if (key.isEmpty())
        return;
    m_aiDiffBaselines.insert(key, baseline);
    notifyListeners();
}

std::optional<ControllerIdeSession::AiDiffReviewDisplay>
ControllerIdeSession::aiDiffReviewDisplayForPath(const QString &path) const
{
    const auto it = m_aiDiffReviewDisplays.constFind(pathKey(path));
    return it == m_aiDiffReviewDisplays.cend() ? std::nullopt : std::optional<AiDiffReviewDisplay>(*it);
}

void ControllerIdeSession::setAiDiffReviewDisplayPair(int changedLineCount, const QString &after,
                                                      const QString &before, const QString &path)
{
    const QString key = pathKey(path);
    // An empty text after the change is dropped without a word, and an earlier pair for the path
    // stays.
    if (after.isEmpty() || key.isEmpty())
        return;
    m_aiDiffReviewDisplays.insert(key, AiDiffReviewDisplay{changedLineCount, after, before});
    notifyListeners();
}

void ControllerIdeSession::clearAiDiffReviewDisplayPair(const QString &path)
{
    if (m_aiDiffReviewDisplays.remove(pathKey(path)) > 0)
        notifyListeners();
}

bool ControllerIdeSession::dismissAiDiff(const QString &path)
{
    const QString key = pathKey(path);
    // Both removals run before the test, so a file that has a pair and a baseline loses both with
    // a single notification.
    const bool hadPair = m_aiDiffReviewDisplays.remove(key) > 0;
    const bool hadBaseline = m_aiDiffBaselines.remove(key) > 0;
    if (!hadPair && !hadBaseline)
        return false;
    notifyListeners();
    return true;
}

void ControllerIdeSession::suppressDiskWatchForPath(const QString &path)
{
    const QString key = pathKey(path);
    // A repeated call replaces the end time, so the mute runs from the latest call.
    if (!key.isEmpty())
        m_suppressedUntil.insert(key, Clock::instance().nowMs() + diskWatchSuppressMs);
    // A change that was queued before the mute began would otherwise still be handled.
    if (m_diskWatch && !key.isEmpty())
        m_diskWatch->dropPendingPath(key);
}

void ControllerIdeSession::noteExternalDiskRevision()
{
    // Raised before the bump is applied; listeners are told through the scheduled notification,
    // not from here.
    m_diskRevisionBumpPending = true;
    applyPendingDiskRevisionBump();
    scheduleDiskRevisionNotification();
}

bool ControllerIdeSession::isUntil(const QHash<QString, qint64> &until, const QString &path)
{
    const auto it = until.constFind(normalizePath(path));
    // The end is exclusive: with an end time of 5000 the answer is true at 4999 and false at 5000.
    // Entries that have run out stay in the table and simply answer false.
    return it != until.cend() && Clock::instance().nowMs() < *it;
}

bool ControllerIdeSession::isOwnRecentWrite(const QString &path) const { return isUntil(m_ownWriteUntil, path); }

bool ControllerIdeSession::isDiskWatchMuted(const QString &path) const
{
    // The session's own writes count as muted too, so a save does not come back as a change from
    // outside.
    return isUntil(m_suppressedUntil, path) || isUntil(m_ownWriteUntil, path);
}

void ControllerIdeSession::setAssistant(std::function<ControllerAiAssistant &()> assistant)
{
    // Kept as a function and called at each use, so the assistant is not needed yet when it is
    // wired.
    m_assistant = std::move(assistant);
}

// A failed pull is only logged, so whoever awaits this can go on to open the file. The path is
// taken by value because a reference could dangle once the coroutine suspends.
QCoro::Task<void> ControllerIdeSession::prepareFileForEditor(QString path)
{
    if (!m_assistant) {
        log(QStringLiteral("ControllerIdeSession.prepareFileForEditor: no assistant wired"));
        co_return;
    }
    try {
        QCoro::Task<void> pull = m_assistant().pullChangedCloudPath(path);
        co_await std::move(pull);
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.prepareFileForEditor: ") + errorText(std::current_exception()));
    }
}

void ControllerIdeSession::syncAssistantCopy(const QString &key, const QString &text)
{
    // Keys that start with "@external:" never reach the assistant, here or in
    // forgetAssistantCopy().
    if (!m_assistant || key.startsWith(QStringLiteral("@external:")))
        return;
    try {
        ControllerAiAssistant &assistant = m_assistant();
        // A file outside the followed folders still has a copy once the
        // agent wrote it. Left as the agent wrote it, that copy becomes the
        // next turn's text from before, and the user's saved edit would be
        // overwritten with nothing to review or reject.
        if (!ProjectWorkspaceHelper::shouldTrackInAiSession(key) && !assistant.hasSessionContentForPath(key))
            return;
        assistant.updateFileContentLocal(text, key, false, false);
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.syncAssistantCopy: ") + errorText(std::current_exception()));
    }
}

// Counterpart of syncAssistantCopy(): deletes the assistant's local copy under that key. It does
// not ask whether the file is tracked.
void ControllerIdeSession::forgetAssistantCopy(const QString &key)
{
    if (!m_assistant || key.isEmpty() || key.startsWith(QStringLiteral("@external:")))
        return;
    try {
        m_assistant().deleteFileLocal(key);
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.forgetAssistantCopy: ") + errorText(std::current_exception()));
    }
}

void ControllerIdeSession::noteFileSavedToDisk(const QString &path)
{
    // Logged here, whereas the two copy methods above return silently without an assistant.
    if (!m_assistant) {
        log(QStringLiteral("ControllerIdeSession.noteFileSavedToDisk: no assistant wired"));
        return;
    }
    try {
        // The assistant is fetched inside the try, so an exception from the wired function is
        // logged as well.
        m_assistant().noteDiskEditDuringActiveTurn(path);
    } catch (...) {
        log(QStringLiteral("ControllerIdeSession.noteFileSavedToDisk: ") + errorText(std::current_exception()));
    }
}

} // namespace orvane
