/*
 * Turns a project's open tabs into a storable snapshot and back. Writing goes through
 * persistableSnapshot() and write(); restoring goes through read(), which decodes the stored value
 * leniently, and then sanitize(), which drops tabs whose files are gone. A per-project memo of the
 * snapshot last read or written lets write() skip storage when nothing changed.
 */
#include "app/ide/session/ide_open_editor_files_restore_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/get_storage_helper.h"
#include "app/platform/project_disk_sync_helper.h"

#include <QDir>

namespace orvane {
namespace {

const QString kRestoreExternalPrefix = QStringLiteral("@external:");


// Paths under this prefix are neither saved as tabs nor restored.
bool ideRestoreIsVirtual(const QString &path)
{
    return ProjectDiskSyncHelper::normalizePath(path).startsWith(QLatin1String("__orvane_chat_mermaid__/"));
}

// Accepts "/a" and "C:/a" by their form, whatever the platform; "C:" and "C:a" count as relative.
bool ideRestoreLooksAbsolute(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) ||
           (path.size() > 2 && path[1] == QLatin1Char(':') && (path[2] == QLatin1Char('/') || path[2] == QLatin1Char('\\')));
}

} // namespace

QString IdeOpenEditorFilesRestoreHelper::storageKey(const QString &projectId)
{
    // The id is trimmed here as in the memo's keys, so " 7 " and "7" share one entry.
    return QStringLiteral("ControllerIdeSession._storageOpenEditorFilesPrefix") + projectId.trimmed();
}

QHash<QString, IdeOpenEditorFilesSnapshot> &IdeOpenEditorFilesRestoreHelper::lastWritten()
{
    static QHash<QString, IdeOpenEditorFilesSnapshot> memo;
    return memo;
}

// Normalises the tabs, drops empty, virtual and repeated ones, and then fits the selection and the
// viewports to what is left.
IdeOpenEditorFilesSnapshot
IdeOpenEditorFilesRestoreHelper::persistableSnapshot(const QStringList &paths, const std::optional<QString> &selectedPath,
                                                     const IdeOpenEditorFilesSnapshot::Viewports &viewports)
{
    IdeOpenEditorFilesSnapshot out;
    for (const QString &raw : paths) {
        const QString path = ProjectDiskSyncHelper::normalizePath(raw);
        if (path.isEmpty() || ideRestoreIsVirtual(path) || out.openFilePaths.contains(path))
            continue;
        out.openFilePaths.append(path);
    }
    const QString selected = selectedPath ? ProjectDiskSyncHelper::normalizePath(*selectedPath) : QString();
    if (selectedPath && out.openFilePaths.contains(selected))
        out.selectedFilePath = selected;
    else if (!out.openFilePaths.isEmpty())
        out.selectedFilePath = out.openFilePaths.last();
    // Viewports come out in tab order, and the first entry that matches a tab wins.
    for (const QString &path : std::as_const(out.openFilePaths)) {
        for (const auto &[key, viewport] : viewports) {
            if (ProjectDiskSyncHelper::normalizePath(key) == path) {
                out.viewports.append({path, viewport});
                break;
            }
        }
    }
    return out;
}

bool IdeOpenEditorFilesRestoreHelper::existsOnDisk(const ExistsCheck &absoluteExists, const QString &path,
                                                   const ExistsCheck &relativeExists)
{
    const QString slashed = ProjectDiskSyncHelper::normalizePath(path);
    if (slashed.isEmpty() || ideRestoreIsVirtual(slashed))
        return false;
    // Tested before the absolute form, because the prefix hides it: "@external:/tmp/a.txt" is
    // checked as "/tmp/a.txt".
    if (slashed.startsWith(kRestoreExternalPrefix)) {
        const QString rest = slashed.mid(kRestoreExternalPrefix.size());
        if (rest.isEmpty())
            return false;
        return absoluteExists(QDir::cleanPath(rest));
    }
    return ideRestoreLooksAbsolute(slashed) ? absoluteExists(slashed) : relativeExists(slashed);
}

IdeOpenEditorFilesSnapshot IdeOpenEditorFilesRestoreHelper::sanitize(const ExistsCheck &absoluteExists,
                                                                     const ExistsCheck &relativeExists,
                                                                     const IdeOpenEditorFilesSnapshot &input)
{
    // Stored data gets the same cleaning as live tabs; decode() lets repeated paths through, for
    // example.
    const IdeOpenEditorFilesSnapshot clean =
        persistableSnapshot(input.openFilePaths, input.selectedFilePath, input.viewports);
    IdeOpenEditorFilesSnapshot out;
    for (const QString &path : clean.openFilePaths) {
        if (existsOnDisk(absoluteExists, path, relativeExists))
            out.openFilePaths.append(path);
    }
    if (clean.selectedFilePath && out.openFilePaths.contains(*clean.selectedFilePath))
        out.selectedFilePath = clean.selectedFilePath;
    else if (!out.openFilePaths.isEmpty())
        out.selectedFilePath = out.openFilePaths.first();
    for (const auto &[path, viewport] : clean.viewports) {
        if (out.openFilePaths.contains(path))
            out.viewports.append({path, viewport});
    }
    return out;
}

void IdeOpenEditorFilesRestoreHelper::write(const QString &projectId, const IdeOpenEditorFilesSnapshot &snapshot)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        return;
    // An unchanged snapshot costs no storage access, which matters because each tab or selection
    // change can end here.
    const auto memo = lastWritten().constFind(id);
    if (memo != lastWritten().cend() && *memo == snapshot)
        return;
    GetStorageHelper &storage = GetStorageHelper::instance();
    // The memo stays as it was, so the same snapshot can still be written once storage is ready.
    if (!storage.isReady())
        return;
    try {
        storage.setByKey(storageKey(id), snapshot.toMap());
        // Recorded after setByKey() returns; if that throws, the memo does not claim the write and
        // a later call tries again.
        lastWritten().insert(id, snapshot);
    } catch (...) {
        log(QStringLiteral("IdeOpenEditorFilesRestoreHelper.write failed: ") + errorText(std::current_exception()));
    }
}

IdeOpenEditorFilesSnapshot IdeOpenEditorFilesRestoreHelper::read(const QString &projectId)
{
    const QString id = projectId.trimmed();
    GetStorageHelper &storage = GetStorageHelper::instance();
    if (id.isEmpty() || !storage.isReady())
        return {};
    try {
        IdeOpenEditorFilesSnapshot snapshot = decode(storage.getByKey(storageKey(id)));
        // After a restore, persisting the same tabs and viewports finds them here and writes
        // nothing.
        lastWritten().insert(id, snapshot);
        return snapshot;
    } catch (...) {
        log(QStringLiteral("IdeOpenEditorFilesRestoreHelper.read failed: ") + errorText(std::current_exception()));
        return {};
    }
}

// Judges each field by itself: a value of the wrong type is skipped and the others are still used.
// A value that is not a map gives an empty snapshot.
IdeOpenEditorFilesSnapshot IdeOpenEditorFilesRestoreHelper::decode(const QVariant &stored)
{
    IdeOpenEditorFilesSnapshot out;
    if (stored.typeId() != QMetaType::QVariantMap)
        return out;
    const QVariantMap map = stored.toMap();
    const QVariant paths = map.value(QStringLiteral("openFilePaths"));
    // toList() converts a string list too, so the loop handles both kinds alike.
    if (paths.typeId() == QMetaType::QVariantList || paths.typeId() == QMetaType::QStringList) {
        for (const QVariant &element : paths.toList()) {
            if (element.typeId() != QMetaType::QString)
                continue;
            const QString path = ProjectDiskSyncHelper::normalizePath(element.toString());
            if (!path.isEmpty())
                out.openFilePaths.append(path);
        }
    }
    const QVariant selected = map.value(QStringLiteral("selectedFilePath"));
    if (selected.typeId() == QMetaType::QString && !selected.toString().isEmpty())
        out.selectedFilePath = ProjectDiskSyncHelper::normalizePath(selected.toString());
    const QVariant viewports = map.value(QStringLiteral("viewports"));
    if (viewports.typeId() == QMetaType::QVariantMap) {
        const QVariantMap entries = viewports.toMap();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            const QString key = ProjectDiskSyncHelper::normalizePath(it.key());
            // Needs the paths decoded above. A viewport without a listed tab is dropped, as is a
            // second one whose key normalises to the same path.
            if (key.isEmpty() || !out.openFilePaths.contains(key) || out.viewportFor(key))
                continue;
            // A malformed viewport costs its own entry, not the tab.
            if (const auto viewport = IdeEditorViewport::fromMap(it.value()))
                out.viewports.append({key, *viewport});
        }
    }
    return out;
}

// Touches the memo alone, not storage; the next write for this project goes through even if its
// snapshot is unchanged.
void IdeOpenEditorFilesRestoreHelper::forget(const QString &projectId) { lastWritten().remove(projectId.trimmed()); }

} // namespace orvane
