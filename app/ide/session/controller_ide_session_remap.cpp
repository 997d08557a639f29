#include "app/ide/session/controller_ide_session.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/ide/session/ide_editor_undo_stack_helper.h"
#include "app/ide/session/ide_editor_viewport_helper.h"
#include "app/ide/session/ide_open_editor_files_persistence.h"

#include <QPointer>

namespace orvane {
namespace {

// The mapping of one tracked path when oldPath became newPath: the path
// itself and everything below it move, a sibling that merely shares the
// prefix ("lib/ab.dart" beside "lib/a") stays.
QString ideRemapPath(const QString &path, const QString &oldPath, const QString &newPath)
{
    const QString normalized = ControllerIdeSession::normalizePath(path);
    if (normalized == oldPath)
        return newPath;
    if (normalized.startsWith(oldPath + QLatin1Char('/')))
        return newPath + normalized.mid(oldPath.size());
    return normalized;
}

bool ideRemapIsUnder(const QString &key, const QString &oldPath)
{
    return key == oldPath || key.startsWith(oldPath + QLatin1Char('/'));
}

// Moves each entry whose key maps elsewhere; a moved entry replaces what
// was stored under its new key.
template <typename Map, typename Mapping>
void ideRemapRekey(Map &map, const Mapping &mapping)
{
    const QStringList keys = map.keys();
    for (const QString &key : keys) {
        const QString mapped = mapping(key);
        if (mapped == key)
            continue;
        auto value = map.take(key);
        map.insert(mapped, std::move(value));
    }
}

template <typename Mapping>
QSet<QString> ideRemapSet(const QSet<QString> &set, const Mapping &mapping)
{
    QSet<QString> mapped;
    for (const QString &member : set)
        mapped.insert(mapping(member));
    return mapped;
}

} // namespace

QCoro::Task<void> ControllerIdeSession::flushPendingDiskSavesUnder(QString oldPath)
{
    QPointer<ControllerIdeSession> self(this);
    const QString old = pathKey(oldPath);
    if (old.isEmpty())
        co_return;
    QStringList keys;
    for (auto it = m_diskSaveTimers.cbegin(); it != m_diskSaveTimers.cend(); ++it) {
        if (ideRemapIsUnder(it.key(), old))
            keys.append(it.key());
    }
    for (auto it = m_pendingDiskWriters.cbegin(); it != m_pendingDiskWriters.cend(); ++it) {
        if (ideRemapIsUnder(it.key(), old) && !keys.contains(it.key()))
            keys.append(it.key());
    }
    for (const QString &key : std::as_const(keys)) {
        // A save that cannot be written now keeps its edit, which the remap
        // carries to the new path; the move itself goes ahead.
        try {
            QCoro::Task<void> saving = flushPendingDiskSaveForPath(key);
            co_await std::move(saving);
        } catch (...) {
            log(QStringLiteral("ControllerIdeSession.flushPendingDiskSavesUnder: ") +
                errorText(std::current_exception()));
        }
        if (!self)
            co_return;
    }
}

void ControllerIdeSession::remapTrackedPathsWithPrefix(const QString &oldPath, const QString &newPath)
{
    const QString from = normalizePath(QString(oldPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString to = normalizePath(QString(newPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (from.isEmpty() || to.isEmpty() || from == to)
        return;
    const auto mapping = [&from, &to](const QString &path) { return ideRemapPath(path, from, to); };

    QStringList tabs;
    for (const QString &path : std::as_const(m_openFilePaths)) {
        const QString mapped = mapping(path);
        if (!tabs.contains(mapped))
            tabs.append(mapped);
    }
    m_openFilePaths = tabs;
    if (m_activeFilePath)
        m_activeFilePath = mapping(*m_activeFilePath);

    ideRemapRekey(m_editedContent, mapping);
    m_dirtyPaths = ideRemapSet(m_dirtyPaths, mapping);
    m_expandedExplorerFolders = ideRemapSet(m_expandedExplorerFolders, mapping);
    ideRemapRekey(m_aiDiffBaselines, mapping);
    ideRemapRekey(m_syncedCleanContent, mapping);
    // A review or a seed left on the old key would show for a file that
    // is no longer there and miss the one that is.
    ideRemapRekey(m_aiDiffReviewDisplays, mapping);
    m_openDiffReviews = ideRemapSet(m_openDiffReviews, mapping);
    ideRemapRekey(m_openFileSeeds, mapping);
    ++m_seedRevision;

    if (m_tabPersistence)
        m_tabPersistence->schedulePersistOpenEditorFiles();
    IdeEditorUndoStackHelper::instance().remapPaths(mapping);
    IdeEditorViewportHelper::instance().remapPaths(mapping);
    notifyListeners();
}

} // namespace orvane
