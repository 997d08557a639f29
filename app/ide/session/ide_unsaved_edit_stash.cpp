/*
 * Saves the session's unsaved texts to the local store under a per-project key and later puts them
 * back as edits. Both directions do nothing for a blank project id or a store that is not ready,
 * and both log storage errors instead of passing them on.
 */
#include "app/ide/session/ide_unsaved_edit_stash.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/path_confinement.h"
#include "app/ide/session/controller_ide_session.h"
#include "app/platform/get_storage_helper.h"

#include <QVariantMap>

#include <algorithm>

namespace orvane {

QString IdeUnsavedEditStash::storageKey(const QString &projectId)
{
    return QStringLiteral("IdeUnsavedEditStash.") + projectId.trimmed();
}

void IdeUnsavedEditStash::stash(const ControllerIdeSession &session, const QString &projectId)
{
    GetStorageHelper &storage = GetStorageHelper::instance();
    if (projectId.trimmed().isEmpty() || !storage.isReady())
        return;
    QVariantMap kept;
    for (const QString &path : session.dirtyPaths()) {
        if (!PathConfinement::isPlainRelative(path))
            continue;
        // A dirty path for which the session has no text is left out, not stored as an empty file.
        if (const std::optional<QString> text = session.editedContentForPath(path))
            kept.insert(path, *text);
    }
    try {
        // A null value takes the place of an empty map, so texts from an earlier stash cannot come
        // back once nothing is left to keep.
        storage.setByKey(storageKey(projectId), kept.isEmpty() ? QVariant() : QVariant(kept));
    } catch (...) {
        log(QStringLiteral("IdeUnsavedEditStash.stash failed: ") + errorText(std::current_exception()));
    }
}

QStringList IdeUnsavedEditStash::restoreInto(ControllerIdeSession &session, const QString &projectId)
{
    GetStorageHelper &storage = GetStorageHelper::instance();
    if (projectId.trimmed().isEmpty() || !storage.isReady())
        return {};
    QStringList restored;
    try {
        const std::optional<QVariantMap> kept = storage.getByKey<QVariantMap>(storageKey(projectId));
        if (!kept)
            return {};
        for (auto it = kept->cbegin(); it != kept->cend(); ++it) {
            // Only plain project paths with text: a damaged entry is skipped.
            if (!PathConfinement::isPlainRelative(it.key()) || it.value().typeId() != QMetaType::QString ||
                session.isPathDirty(it.key()))
                continue;
            session.setEditedContent(it.key(), it.value().toString());
            restored.append(it.key());
        }
        // Cleared only after the loop: if handing back a text throws, the stored entry remains and
        // the paths restored so far are still returned.
        storage.setByKey(storageKey(projectId), QVariant());
    } catch (...) {
        log(QStringLiteral("IdeUnsavedEditStash.restore failed: ") + errorText(std::current_exception()));
    }
    return restored;
}

QString IdeUnsavedEditStash::noticeFor(const QStringList &paths)
{
    // A single file is named without its folders: "lib/ui/main.dart" shows as "main.dart". Any
    // other count is shown as a number.
    if (paths.size() == 1)
        return QStringLiteral("Unsaved changes to %1 were kept from your last session.")
            .arg(paths.first().section(QLatin1Char('/'), -1));
    return QStringLiteral("Unsaved changes to %1 files were kept from your last session.").arg(paths.size());
}

} // namespace orvane
