/*
 * Turns a path from a click, a chat or a listing into an open editor tab. A raw path is resolved
 * to a project-relative key, checked for confinement and for something to show, and then becomes a
 * tab, the active file and an open request. Seeds, unsaved edits, clean texts and diff reviews sit
 * in containers that share that key, so lookups go through pathKey or the same normalization.
 * Edits here stay in memory; the disk is reached through the save timers and writers. Changes to
 * what the editor shows end in notifyListeners, after the state is complete.
 */
#include "app/ide/session/controller_ide_session.h"

#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/ide/ide_missing_file_notice_helper.h"
#include "app/ide/session/ide_external_editor_path_helper.h"
#include "app/platform/cloud_workspace_helper.h"
#include "app/platform/navigation_service.h"
#include "app/platform/project_new_file_types_helper.h"
#include "app/project/project_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QPointer>

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace orvane {
namespace {

const QString kIdeExternalPrefix = QStringLiteral("@external:");
const QString kIdeChatDiagramPrefix = QStringLiteral("__orvane_chat_mermaid__/");

// Accepts both slash styles, so "C:\src" is read as "C:/src" and counts as absolute, while "C:"
// alone is too short and "a:b" has no slash after the colon.
bool ideSessionLooksAbsolute(const QString &path)
{
    const QString slashed = QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return slashed.startsWith(QLatin1Char('/')) ||
           (slashed.size() > 2 && slashed[1] == QLatin1Char(':') && slashed[2] == QLatin1Char('/'));
}

bool ideSessionIsLocalRoot(const std::optional<QString> &root)
{
    return root && !root->isEmpty() && !CloudWorkspaceHelper::isVirtualRoot(*root);
}

// Paths from chats, agent reports and listings name files of the project:
// one that leaves the root (by "..", an absolute path, NUL or a link) is
// treated as a file that is not there, before anything reads it.
bool ideSessionPathIsConfined(const std::optional<QString> &root, const QString &raw, const QString &resolved)
{
    // The raw text is searched for NUL as well, because the resolved form may already have been
    // rewritten.
    if (resolved.trimmed().isEmpty() || raw.contains(QChar(0)))
        return false;
    // An external key is judged by whether it decodes to an absolute path; the project root plays
    // no part in it.
    if (resolved.startsWith(kIdeExternalPrefix))
        return IdeExternalEditorPathHelper::decodeAbsolute(resolved).has_value();
    // An absolute path that points into the project is still welcome, so the root is cut off
    // first. With root "/w/app/" the raw path "/w/app/lib/a.dart" becomes "lib/a.dart". The added
    // slash keeps "/w/app2/x" from matching, and that path then fails the absolute test below.
    QString rootRelative = QString(raw.trimmed()).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (root && !root->isEmpty()) {
        QString rootPath = QString(*root).replace(QLatin1Char('\\'), QLatin1Char('/'));
        while (rootPath.endsWith(QLatin1Char('/')))
            rootPath.chop(1);
        if (rootRelative.startsWith(rootPath + QLatin1Char('/')))
            rootRelative = rootRelative.mid(rootPath.size() + 1);
    }
    if (ideSessionLooksAbsolute(rootRelative))
        return false;
    // A local root gives a real folder to resolve against. For a virtual or missing root only the
    // form of the path can be judged.
    if (ideSessionIsLocalRoot(root))
        return PathConfinement::resolveRelative(*root, resolved).has_value();
    return PathConfinement::isPlainRelative(resolved);
}

// Answers true where the disk cannot tell, which is the case without a root and for a cloud root.
// A file of a cloud project is therefore admitted here and its text is fetched later.
bool ideSessionExistsOnDisk(const std::optional<QString> &root, const QString &resolved)
{
    if (resolved.startsWith(kIdeExternalPrefix)) {
        const std::optional<QString> absolute = IdeExternalEditorPathHelper::decodeAbsolute(resolved);
        return absolute && QFileInfo(*absolute).isFile();
    }
    if (!root || root->isEmpty() || CloudWorkspaceHelper::isVirtualRoot(*root))
        return true;
    return ProjectWorkspaceHelper::projectRelativeFileExists(*root, resolved);
}

} // namespace

// Maps what the caller typed or clicked to a tab key. With only "lib/main.dart" open, "main.dart"
// gives "lib/main.dart"; with "test/main.dart" open as well the name is ambiguous and stays
// "main.dart". External keys pass unchanged apart from trimming.
QString ControllerIdeSession::resolveEditorRelativePath(const QString &path) const
{
    const QString trimmed = path.trimmed();
    if (trimmed.startsWith(kIdeExternalPrefix))
        return trimmed;
    const QString normalized = canonicalEditorPath(trimmed);
    // A bare file name that names exactly one open tab is that tab.
    if (!normalized.contains(QLatin1Char('/'))) {
        QStringList matches;
        for (const QString &open : m_openFilePaths) {
            if (open.section(QLatin1Char('/'), -1) == normalized)
                matches << open;
        }
        if (matches.size() == 1)
            return matches.first();
    }
    return normalized;
}

// Gate shared by openFile and openFileAtLine. On true the caller goes on with the key in resolved.
// On false the notice has been shown and the caller must stop; resolved is set in both cases.
bool ControllerIdeSession::admitEditorPath(const QString &path, QString &resolved)
{
    resolved = resolveEditorRelativePath(path);
    if (!resolved.startsWith(kIdeExternalPrefix))
        resolved = normalizePath(resolved);
    const bool confined = ideSessionPathIsConfined(m_projectRoot, path, resolved);
    const bool alreadyOpen = confined && m_openFilePaths.contains(resolved);
    const bool virtualPath = resolved.startsWith(kIdeChatDiagramPrefix);
    // A file with text or a review in memory can open even when the disk no longer has it.
    // Confinement is still required, for these and for chat diagrams.
    const bool inMemory = m_openFileSeeds.contains(resolved) || m_editedContent.contains(resolved) ||
                          m_openDiffReviews.contains(resolved) || m_aiDiffBaselines.contains(resolved);
    const bool canOpen = confined && (virtualPath || inMemory || ideSessionExistsOnDisk(m_projectRoot, resolved));
    if (canOpen)
        return true;
    IdeMissingFileNoticeHelper::show(NavigationService::currentContext(), resolved.isEmpty() ? path : resolved);
    // A tab whose file vanished can still be brought to the front.
    if (alreadyOpen && m_activeFilePath != resolved) {
        m_activeFilePath = resolved;
        notifyListeners();
    }
    return false;
}

void ControllerIdeSession::addOpenTab(const QString &key)
{
    // Must be read before canonicalizeOpenFilePaths is given the key, since a tab that was already
    // open keeps the disk stamp it has. A fresh stamp would accept an outside change as known, and
    // the next automatic save would overwrite it.
    const bool wasOpen = m_openFilePaths.contains(key);
    canonicalizeOpenFilePaths(key);
    if (wasOpen)
        return;
    // The editor reads the file as it opens; an automatic save later checks
    // that nobody else wrote it since.
    if (!m_dirtyPaths.contains(key) && !m_diskStamps.contains(key))
        rememberDiskStamp(key);
}

// Has to run before m_activeFilePath is changed, as it finds the tab being left through that
// field. A path without a running save timer has nothing to hurry and is skipped.
void ControllerIdeSession::flushSaveOfTabLeft(const QString &key)
{
    // Leaving a tab writes its pending edit now rather than after the pause.
    if (!m_activeFilePath || *m_activeFilePath == key || !m_diskSaveTimers.contains(*m_activeFilePath))
        return;
    spawn(flushPendingDiskSaveForPath(*m_activeFilePath), QStringLiteral("ControllerIdeSession.openFile flush"));
}

// Opens or refocuses a tab. The order matters: the tab is added, the old tab's save is flushed
// while it is still the active one, and only then does the active path change and the listeners
// hear of it.
void ControllerIdeSession::openFile(const QString &path)
{
    QString key;
    if (!admitEditorPath(path, key))
        return;
    if (m_assistant)
        spawn(prepareFileForEditor(key), QStringLiteral("ControllerIdeSession.openFile"));
    // Computed before the tab is added and made active, because afterwards both conditions would
    // be false and no cloud text would be prefetched.
    const bool moves = m_activeFilePath != key || !m_openFilePaths.contains(key);
    // Appended even when the file is already the active tab, so a repeated open is still visible
    // as a request. No line and column are given here.
    m_openRequests.append(OpenRequest{key, std::nullopt, std::nullopt});
    addOpenTab(key);
    flushSaveOfTabLeft(key);
    m_activeFilePath = key;
    notifyListeners();
    if (moves)
        prefetchCloudFileIfNeeded(key);
}

// Fills an opened cloud file with text, from the cache when possible and otherwise by an
// asynchronous read. Local projects, external files and paths that are not editable text are left
// alone.
void ControllerIdeSession::prefetchCloudFileIfNeeded(const QString &key)
{
    if (!m_projectRoot || !CloudWorkspaceHelper::isVirtualRoot(*m_projectRoot) || key.startsWith(kIdeExternalPrefix))
        return;
    const QString relative = CloudWorkspaceHelper::toProjectRelativePath(key);
    if (relative.isEmpty() || !ProjectNewFileTypesHelper::isEditableTextPath(relative))
        return;
    const std::optional<QString> cached = CloudWorkspaceFileCache::content(relative);
    // An empty cached text counts as not cached and is read again.
    if (!cached || cached->isEmpty()) {
        spawn(prefetchCloudFile(key), QStringLiteral("ControllerIdeSession.prefetchCloudFile"));
        return;
    }
    if (!m_syncedCleanContent.value(key).isEmpty())
        return;
    // Text already seeded or typed by the user wins over the cached copy.
    if (m_openFileSeeds.value(key).isEmpty() && !editedContentForPath(key))
        applyPrefetchedCloudContent(key, *cached);
}

QCoro::Task<void> ControllerIdeSession::prefetchCloudFile(QString key)
{
    // The session may be destroyed while the read is suspended, so the pointer is tested before
    // any member is touched. The generation and the root are copied now in order to be compared
    // after the read.
    QPointer<ControllerIdeSession> self(this);
    const int generation = m_reloadGeneration;
    const QString root = m_projectRoot.value_or(QString());
    QCoro::Task<std::optional<QString>> reading = ProjectWorkspaceHelper::readFile(root, key);
    const std::optional<QString> text = co_await std::move(reading);
    // A reload or another project since the read began owns the file now.
    if (!self || !text || generation != m_reloadGeneration || m_projectRoot != std::optional<QString>(root))
        co_return;
    applyPrefetchedCloudContent(key, *text);
}

void ControllerIdeSession::applyPrefetchedCloudContent(const QString &path, const QString &text)
{
    const QString key = pathKey(path);
    if (key.isEmpty())
        return;
    // Empty text is not stored as a seed, but the revision still moves and listeners still hear
    // that the fetch has ended.
    if (text.isEmpty()) {
        ++m_seedRevision;
        notifyListeners();
        return;
    }
    m_openFileSeeds.insert(key, text);
    ++m_seedRevision;
    // The fetched text becomes the clean reference only when nothing better is known: no unsaved
    // edit, no AI baseline and no clean text that is already filled. Replacing such a reference
    // would change what later comparisons call unmodified.
    if (!m_dirtyPaths.contains(key) && !m_aiDiffBaselines.contains(key)) {
        const auto clean = m_syncedCleanContent.constFind(key);
        if (clean == m_syncedCleanContent.cend() || clean->isEmpty())
            m_syncedCleanContent.insert(key, text);
    }
    notifyListeners();
}

void ControllerIdeSession::openFileAtLine(const QString &path, int line, int column)
{
    QString key;
    if (!admitEditorPath(path, key))
        return;
    const bool moves = m_activeFilePath != key || !m_openFilePaths.contains(key);
    m_openRequests.append(OpenRequest{key, std::clamp(line, 1, kMaxRevealPosition),
                                      std::clamp(column, 1, kMaxRevealPosition)});
    // Kept apart from the request list: it holds just the latest position and stays until
    // consumePendingReveal clears it. It is set before listeners are notified, so they find it
    // together with the new active file.
    m_pendingReveal = PendingReveal{key, std::clamp(line, 1, kMaxRevealPosition),
                                    std::clamp(column, 1, kMaxRevealPosition)};
    addOpenTab(key);
    flushSaveOfTabLeft(key);
    m_activeFilePath = key;
    notifyListeners();
    if (moves)
        prefetchCloudFileIfNeeded(key);
}

// Calling it again without a new reveal does nothing, which keeps a listener that consumes on
// notification from causing endless notifications.
void ControllerIdeSession::consumePendingReveal()
{
    if (!m_pendingReveal)
        return;
    m_pendingReveal.reset();
    notifyListeners();
}

void ControllerIdeSession::openDiffReview(const QString &path)
{
    const QString key = pathKey(path);
    if (key.isEmpty())
        return;
    // The review opens only for a file the project holds.
    const QString resolved = normalizePath(resolveEditorRelativePath(path));
    if (!ideSessionPathIsConfined(m_projectRoot, path, resolved))
        return;
    // Must come before openFile, since admitEditorPath treats an open review as content in memory.
    // That lets the review of a file that is gone from disk still open.
    m_openDiffReviews.insert(resolved);
    openFile(resolved);
}

bool ControllerIdeSession::isDiffReviewOpen(const QString &path) const
{
    return m_openDiffReviews.contains(pathKey(path));
}

void ControllerIdeSession::clearDiffReview(const QString &path)
{
    if (m_openDiffReviews.remove(pathKey(path)))
        notifyListeners();
}

// Empty text is ignored and leaves an earlier seed in place; clearOpenFileContentSeed is the way
// to remove one.
void ControllerIdeSession::seedOpenFileContent(const QString &text, const QString &path)
{
    const QString key = pathKey(path);
    if (text.isEmpty() || key.isEmpty())
        return;
    m_openFileSeeds.insert(key, text);
    ++m_seedRevision;
    notifyListeners();
}

// Distinguishes no seed, which gives nullopt, from a stored text.
std::optional<QString> ControllerIdeSession::openFileContentSeedForPath(const QString &path) const
{
    const auto it = m_openFileSeeds.constFind(pathKey(path));
    return it == m_openFileSeeds.cend() ? std::nullopt : std::optional<QString>(*it);
}

void ControllerIdeSession::clearOpenFileContentSeed(const QString &path)
{
    if (m_openFileSeeds.remove(pathKey(path)) > 0)
        notifyListeners();
}

std::optional<QString> ControllerIdeSession::syncedCleanContentForPath(const QString &path) const
{
    const auto it = m_syncedCleanContent.constFind(pathKey(path));
    return it == m_syncedCleanContent.cend() ? std::nullopt : std::optional<QString>(*it);
}

// Replaces any earlier clean text and accepts an empty one, since an empty file can be clean too.
// Listeners are not told.
void ControllerIdeSession::setSyncedCleanContent(const QString &path, const QString &text)
{
    const QString key = pathKey(path);
    if (!key.isEmpty())
        m_syncedCleanContent.insert(key, text);
}

// Needs both the dirty mark and the text, in line with editedContentForPath.
bool ControllerIdeSession::hasEditedContent(const QString &path) const
{
    const QString key = pathKey(path);
    return m_dirtyPaths.contains(key) && m_editedContent.contains(key);
}

std::optional<QString> ControllerIdeSession::editedContentForPath(const QString &path) const
{
    // A text left behind by a clean path is stale and answers nothing.
    const QString key = pathKey(path);
    if (!m_dirtyPaths.contains(key))
        return std::nullopt;
    const auto it = m_editedContent.constFind(key);
    return it == m_editedContent.cend() ? std::nullopt : std::optional<QString>(*it);
}

// Records an edit in memory only. No writer or timer is registered, so nothing reaches the disk
// until scheduleDiskSave is called for the path.
void ControllerIdeSession::setEditedContent(const QString &path, const QString &text)
{
    const QString key = pathKey(path);
    if (key.isEmpty())
        return;
    m_editedContent.insert(key, text);
    m_dirtyPaths.insert(key);
    notifyListeners();
}

// Drops the timer, writer, dirty mark and text of a path together. A given text is passed on to
// the cloud sync bookkeeping before listeners run.
void ControllerIdeSession::clearPendingDiskSave(const QString &path, const std::optional<QString> &text)
{
    const QString key = pathKey(path);
    if (key.isEmpty())
        return;
    if (auto timer = m_diskSaveTimers.find(key); timer != m_diskSaveTimers.end()) {
        timer->cancel();
        m_diskSaveTimers.erase(timer);
    }
    m_pendingDiskWriters.remove(key);
    const bool wasDirty = m_dirtyPaths.remove(key);
    // A dirty path's text goes too: left behind it would pass for a newer
    // edit when a closing write answers, and keep a vanished file openable.
    const bool hadText = m_editedContent.remove(key) > 0;
    if (text)
        noteCloudSyncAfterDroppedSave(key, *text);
    if (wasDirty || hadText)
        notifyListeners();
}

// Sets the clean reference once. A dirty path is refused, because its buffer is not the saved
// state, and an existing reference is never replaced.
void ControllerIdeSession::ensureSyncedCleanContent(const QString &path, const QString &text)
{
    const QString key = pathKey(path);
    if (key.isEmpty() || m_dirtyPaths.contains(key) || m_syncedCleanContent.contains(key))
        return;
    m_syncedCleanContent.insert(key, text);
}

// Makes the confinement check of this file's unnamed namespace available to the rest of the class.
bool ControllerIdeSession::admitsProjectPath(const QString &raw, const QString &key) const
{
    return ideSessionPathIsConfined(m_projectRoot, raw, key);
}

// Expands each parent folder of the file: "lib/src/a.dart" adds "lib" and then "lib/src". A file
// at the top level has no slash, so nothing changes and nobody is notified.
void ControllerIdeSession::revealPathInExplorer(const QString &path)
{
    const QString key = normalizePath(resolveEditorRelativePath(path));
    bool changed = false;
    qsizetype slash = key.indexOf(QLatin1Char('/'));
    while (slash > 0) {
        if (!m_expandedExplorerFolders.contains(key.left(slash))) {
            m_expandedExplorerFolders.insert(key.left(slash));
            changed = true;
        }
        slash = key.indexOf(QLatin1Char('/'), slash + 1);
    }
    if (changed)
        notifyListeners();
}

} // namespace orvane
