/*
 * Finds the text to show for a path, and turns typing into a pending save, an immediate write or
 * nothing. Reading tries the session's seed and unsaved edit, then a small cache, then the
 * assistant, the file list or the disk; loaded text also becomes the session's clean copy if the
 * path has none and is not dirty. Typing is compared with that clean copy and with the disk. The
 * maps are keyed by the path with forward slashes. Writes can finish after this object is gone, so
 * their coroutines hold guarded pointers.
 */
#include "app/ide/editor/development_editor_content.h"

#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/core/spawn.h"
#include "app/ide/editor/development_editor_body_rules.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/project/project_workspace_helper.h"
#include "app/workspace/cloud_workspace_file_cache.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace orvane {
namespace {

QString contentSlashes(const QString &path) { return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/')); }

} // namespace

// The sources are kept by reference and must outlive this object; the session sits in a QPointer,
// which turns null when the session is deleted.
DevelopmentEditorContent::DevelopmentEditorContent(ControllerIdeSession &session,
                                                   const DevelopmentEditorSources &sources, QObject *parent)
    : QObject(parent), m_session(&session), m_sources(sources)
{
}

bool DevelopmentEditorContent::admitsProjectPath(const std::optional<QString> &projectRoot, const QString &path)
{
    if (!projectRoot)
        return PathConfinement::isPlainRelative(path);
    if (DevelopmentEditorBodyRules::isCloudWorkspaceRoot(*projectRoot))
        return PathConfinement::isPlainRelative(path);
    return PathConfinement::resolveRelative(*projectRoot, path).has_value();
}

bool DevelopmentEditorContent::isTooLargeToOpen(const std::optional<QString> &projectRoot, const QString &path)
{
    if (!projectRoot)
        return false;
    if (DevelopmentEditorBodyRules::isCloudWorkspaceRoot(*projectRoot))
        return CloudWorkspaceFileCache::isTooLargeToHold(path);
    const std::optional<QString> local = PathConfinement::resolveRelative(*projectRoot, path);
    // A file of exactly maxTextFileBytes still opens. A path that does not resolve inside the root
    // answers false here; admitsProjectPath is what turns it away.
    return local && QFileInfo(*local).size() > CloudWorkspaceFileCache::maxTextFileBytes;
}

QString DevelopmentEditorContent::_resolveEditorContent(int contentStamp, const QList<FileModel> &files,
                                                        bool filesLoading, const std::optional<QString> &path)
{
    if (!path || !m_session)
        return QString();
    const QString normalised = contentSlashes(*path);
    if (DevelopmentEditorBodyRules::isExternalPath(normalised)) {
        const std::optional<QString> absolute = DevelopmentEditorBodyRules::decodeExternalPath(normalised);
        const std::optional<QString> text =
            absolute ? ProjectWorkspaceHelper::_readTextFileSync(*absolute) : std::nullopt;
        if (text && !text->isEmpty())
            return *text;
    }
    // A path that would leave the project shows nothing of anywhere.
    if (!DevelopmentEditorBodyRules::isExternalPath(normalised) &&
        !admitsProjectPath(m_session->projectRoot(), normalised))
        return QString();
    // An empty seed is passed over, whereas an empty edit below is returned, since the user may
    // have deleted all the text.
    if (const std::optional<QString> seed = m_session->openFileContentSeedForPath(normalised); seed && !seed->isEmpty())
        return *seed;
    if (const std::optional<QString> edit = m_session->editedContentForPath(normalised))
        return *edit;
    if (const std::optional<ResolvedFileContent> cached =
            _resolvedContentCacheEntryFor(contentStamp, m_session->seedRevision(), normalised);
        cached && !cached->resolvedText.isEmpty())
        return cached->resolvedText;
    const QString loaded = _loadContentForPath(files, filesLoading, normalised);
    // A refused file ends the search before the clean copy, so no older text stands in for a file
    // whose content could not be read as text.
    if (refusalFor(normalised))
        return QString();
    if (!loaded.isEmpty()) {
        // The session is tested again after this call, in case the call leads to its deletion. The
        // revision is read only afterwards, so the entry is stored under the one then in force.
        m_session->clearOpenFileContentSeed(normalised);
        if (!m_session)
            return loaded;
        _rememberResolvedContent(loaded, contentStamp, m_session->seedRevision(), normalised);
        return loaded;
    }
    const std::optional<QString> clean = m_session->syncedCleanContentForPath(normalised);
    return clean ? *clean : QString();
}

QString DevelopmentEditorContent::_loadContentForPath(const QList<FileModel> &files, bool filesLoading,
                                                      const QString &path)
{
    const std::optional<QString> root = m_session->projectRoot();
    const QString key = contentSlashes(path);
    // An earlier refusal must not outlive this load: the file may be readable now, or another
    // source may answer.
    m_refusals.remove(key);
    if (isTooLargeToOpen(root, path))
        return QString();
    TextFileCodec::Refusal refusal = TextFileCodec::Refusal::none;
    const auto readProjectFile = [&]() -> std::optional<QString> {
        // The text last read or written is what the file holds while its
        // size and time are those of then: typing back to it reads nothing.
        const std::optional<DiskStamp> stamp = diskStampOf(*root, path);
        if (const auto known = m_diskTexts.constFind(key); stamp && known != m_diskTexts.cend() && known->stamp == *stamp)
            return known->text;
        std::optional<QString> text = ProjectWorkspaceHelper::readFileSync(*root, path, &refusal);
        if (refusal != TextFileCodec::Refusal::none)
            m_refusals.insert(key, refusal);
        // The stamps from before and after the read must agree. If the file changed in between,
        // the text is still returned but not remembered.
        if (text && stamp && stamp == diskStampOf(*root, path))
            m_diskTexts.insert(key, DiskText{*stamp, *text});
        return text;
    };
    // Here the assistant and the file list are not asked at all, and a failed read gives an empty
    // text.
    if (m_session->localDiskIsSourceOfTruth() && root)
        return readProjectFile().value_or(QString());
    // Session content wins even when empty and even while files load; the assistant's other text
    // below counts only when it is not empty.
    if (m_sources.assistant->hasSessionContentForPath(path))
        return m_sources.assistant->contentForPath(path);
    if (!filesLoading) {
        const QString assistant = m_sources.assistant->contentForPath(path);
        if (!assistant.isEmpty())
            return assistant;
        for (const FileModel &file : files) {
            if (file.path == path)
                return file.content;
        }
    }
    if (root) {
        if (const std::optional<QString> stored = readProjectFile())
            return *stored;
    }
    return QString();
}

std::optional<TextFileCodec::Refusal> DevelopmentEditorContent::refusalFor(const QString &path) const
{
    const auto it = m_refusals.constFind(contentSlashes(path));
    if (it == m_refusals.cend())
        return std::nullopt;
    return *it;
}

std::optional<DevelopmentEditorContent::ResolvedFileContent>
DevelopmentEditorContent::_resolvedContentCacheEntryFor(int contentStamp, int seedRevision, const QString &path)
{
    const QString key = contentSlashes(path);
    const auto it = _resolvedContentCache.find(key);
    if (it == _resolvedContentCache.end() || it->second.contentStamp != contentStamp ||
        it->second.seedRevision != seedRevision)
        return std::nullopt;
    // The entry is copied first because erase invalidates the iterator. The map keeps insertion
    // order, so inserting the copy again moves it to the end, furthest from eviction.
    const ResolvedFileContent hit = it->second;
    _resolvedContentCache.erase(it);
    _resolvedContentCache.insert({key, hit});
    return hit;
}

void DevelopmentEditorContent::_rememberResolvedContent(const QString &text, int contentStamp, int seedRevision,
                                                        const QString &path)
{
    const QString key = contentSlashes(path);
    // insert leaves an existing key untouched, so the old entry must go first. With 24 other paths
    // held, the new one then pushes out the front entry, the least recently used.
    _resolvedContentCache.erase(key);
    _resolvedContentCache.insert({key, ResolvedFileContent{text, contentStamp, seedRevision}});
    while (_resolvedContentCache.size() > std::size_t(cacheCapacity))
        _resolvedContentCache.erase(_resolvedContentCache.begin());
    // An existing clean copy is kept, because _onCodeEdited measures typing against it; a dirty
    // path gets none from here.
    if (m_session && !m_session->isPathDirty(key) && !m_session->syncedCleanContentForPath(key))
        m_session->setSyncedCleanContent(key, text);
}

void DevelopmentEditorContent::_invalidateResolvedContentCache(const std::optional<QString> &path)
{
    if (path)
        _resolvedContentCache.erase(contentSlashes(*path));
    else
        _resolvedContentCache.clear();
}

QStringList DevelopmentEditorContent::cachedPaths() const
{
    QStringList paths;
    for (const auto &entry : _resolvedContentCache)
        paths.append(entry.first);
    return paths;
}

bool DevelopmentEditorContent::autoSaveEnabled() const
{
    return m_sources.project->cloudAutoSaveEnabled();
}

std::optional<DevelopmentEditorContent::DiskStamp> DevelopmentEditorContent::diskStampOf(const QString &root,
                                                                                      const QString &path)
{
    if (DevelopmentEditorBodyRules::isCloudWorkspaceRoot(root))
        return std::nullopt;
    const std::optional<QString> local = PathConfinement::resolveRelative(root, path);
    if (!local)
        return std::nullopt;
    struct stat info {};
    if (::stat(QFile::encodeName(*local).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds join into one count: 2 s and 5 ns become 2000000005. The inode tells
    // apart a replacement file of the same size and time.
    return DiskStamp{qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec,
                     quint64(info.st_ino)};
}

void DevelopmentEditorContent::rememberDiskText(const QString &root, const QString &path, const QString &text)
{
    // Without a stamp the old entry is dropped, as nothing could later show that it is current.
    if (const std::optional<DiskStamp> stamp = diskStampOf(root, path))
        m_diskTexts.insert(contentSlashes(path), DiskText{*stamp, text});
    else
        m_diskTexts.remove(contentSlashes(path));
}

bool DevelopmentEditorContent::contentMatchesOnDisk(const QString &root, const QString &path,
                                                    const IdeEditedText &text)
{
    // A look at the file's size, time and inode first: while they are those
    // of the text last read or written, that text is what the file holds.
    const QString key = contentSlashes(path);
    const std::optional<DiskStamp> stamp = diskStampOf(root, path);
    if (const auto known = m_diskTexts.constFind(key); stamp && known != m_diskTexts.cend() && known->stamp == *stamp)
        return text.sameText(known->text);
    const std::optional<QString> disk = ProjectWorkspaceHelper::readFileSync(root, path);
    if (disk && stamp && stamp == diskStampOf(root, path))
        m_diskTexts.insert(key, DiskText{*stamp, *disk});
    else
        m_diskTexts.remove(key);
    // A file that cannot be read answers false, so the caller treats the typed text as still to be
    // written.
    return disk && text.sameText(*disk);
}

QCoro::Task<bool> DevelopmentEditorContent::writeRemembered(QPointer<DevelopmentEditorContent> self, TextWrite write,
                                                            QString root, QString path, QString text, bool flushToDisk)
{
    // All parameters are held by value, so they last across the wait, and the shared pointer keeps
    // the actions alive. self is tested only after the write, because the object may be gone by
    // then.
    QCoro::Task<bool> writing = write->writeText(text, root, path, flushToDisk);
    const bool written = co_await std::move(writing);
    if (written && self)
        self->rememberDiskText(root, path, text);
    co_return written;
}

void DevelopmentEditorContent::_onCodeChanged(const QString &text, const QString &path)
{
    _onCodeEdited(IdeEditedText(text), path);
}

void DevelopmentEditorContent::_onCodeEdited(const IdeEditedText &text, const QString &path)
{
    if (!m_session)
        return;
    if (const std::optional<bool> applying = m_sources.project->isApplyingGitWrite(); applying && *applying)
        return;
    if (!m_sources.project->canEditProject() || DevelopmentEditorBodyRules::isExternalPath(path))
        return;
    const QString normalised = contentSlashes(path);
    const std::optional<QString> selected = m_session->activeFilePath();
    const std::optional<QString> root = m_session->projectRoot();
    // Only the active file takes edits: a late report for a file the user has left is dropped.
    if (!selected || contentSlashes(*selected) != normalised || !root)
        return;
    if (!admitsProjectPath(root, normalised)) {
        log(QStringLiteral("DevelopmentEditorContent: refused an edit of ") + normalised);
        return;
    }
    const bool cloudRoot = DevelopmentEditorBodyRules::isCloudWorkspaceRoot(*root);
    const std::optional<QString> seed = m_session->openFileContentSeedForPath(normalised);
    const std::optional<QString> clean = m_session->syncedCleanContentForPath(normalised);
    const bool dirty = m_session->isPathDirty(normalised);
    const bool edit = m_session->hasEditedContent(normalised);
    const bool known = ProjectWorkspaceHelper::projectRelativeFileExists(*root, normalised) ||
                       (cloudRoot && (seed || dirty));
    // A stray report for an unknown path does not create a file, but a dirty path goes on, so
    // typing into a file that has vanished is still scheduled.
    if (!known && !dirty)
        return;
    // The seed only stood in until the real text came; what the user typed
    // is newer, and a seed left in place would be shown over it again.
    if (seed)
        m_session->clearOpenFileContentSeed(normalised);

    const TextWrite write = m_sources.actions;
    const QPointer<DevelopmentEditorContent> self(this);
    // Text that differs from the clean copy, or has none to compare with, becomes a pending save.
    // If the file already holds exactly this text, an earlier pending save is withdrawn instead.
    if (!clean || !text.sameText(*clean)) {
        if (contentMatchesOnDisk(*root, normalised, text)) {
            m_session->clearPendingDiskSave(normalised);
            m_sources.project->noteRestoredClean();
        } else {
            const QString writerRoot = *root;
            // Root and path are captured as they are now, so a later change of project or
            // selection cannot send the text elsewhere.
            ControllerIdeSession::DiskWriter writer = [self, write, writerRoot, normalised](QString saved) {
                return writeRemembered(self, write, writerRoot, normalised, std::move(saved), false);
            };
            m_session->scheduleDiskSave(normalised, text, autoSaveEnabled(), std::move(writer));
        }
        _invalidateResolvedContentCache(normalised);
        return;
    }
    // From here the text equals the clean copy. Say that copy is "a" while the file holds "ab"
    // from a save: undoing to "a" makes matchesDisk false, and "a" is written at once.
    const bool matchesDisk = contentMatchesOnDisk(*root, normalised, text);
    if (!dirty && !edit && matchesDisk)
        return;
    // The pending save holds text the user has just undone and must not run after this.
    m_session->clearPendingDiskSave(normalised);
    if (matchesDisk) {
        // An exception from this notice is dropped, so the cached entry below is still removed.
        try {
            m_sources.project->noteRestoredClean();
        } catch (...) {
        }
    } else {
        spawn(writeCleanCopy(self, m_session, write, *root, normalised, text.text()),
              QStringLiteral("DevelopmentEditorContent.writeCleanCopy"));
    }
    _invalidateResolvedContentCache(normalised);
}

QCoro::Task<void> DevelopmentEditorContent::writeCleanCopy(QPointer<DevelopmentEditorContent> self,
                                                           QPointer<ControllerIdeSession> session, TextWrite write,
                                                           QString root, QString path, QString text)
{
    bool written = false;
    // An exception counts as a failed write: written stays false, and the undo is put back below
    // as a pending save.
    try {
        QCoro::Task<bool> writing = writeRemembered(self, write, root, path, text, true);
        written = co_await std::move(writing);
    } catch (...) {
        log(QStringLiteral("DevelopmentEditorContent: writing the clean copy of ") + path + QStringLiteral(" failed"));
    }
    if (!session)
        co_return;
    if (written) {
        if (self)
            session->markPathWrittenToDisk(path, text);
        co_return;
    }
    // The file still holds other text: the undo stays unsaved, waiting for a
    // save, unless a newer edit of the path already took its place.
    if (session->editedContentForPath(path))
        co_return;
    ControllerIdeSession::DiskWriter writer = [self, write, root, path](QString saved) {
        return writeRemembered(self, write, root, path, std::move(saved), false);
    };
    // The false keeps auto-save out of it even where it is enabled, so the failed write is not
    // simply repeated.
    session->scheduleDiskSave(path, text, false, std::move(writer));
}

} // namespace orvane
