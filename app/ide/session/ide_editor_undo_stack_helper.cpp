/*
 * Keeps undo controllers in a process-wide hash under normalised paths. Lookups, discards and
 * renames normalise the same way, so different spellings of a path meet at one controller.
 */
#include "app/ide/session/ide_editor_undo_stack_helper.h"

#include "app/platform/project_disk_sync_helper.h"
#include "scrivet/core/undo_redo_controller.h"

#include <QStringList>

namespace orvane {

IdeEditorUndoStackHelper &IdeEditorUndoStackHelper::instance()
{
    static IdeEditorUndoStackHelper helper;
    return helper;
}

std::shared_ptr<UndoRedoController> IdeEditorUndoStackHelper::controllerForPath(const QString &path)
{
    const QString key = ProjectDiskSyncHelper::normalizePath(path);
    // operator[] adds a null entry for an unknown path, and the reference lets the new controller
    // land in that same entry.
    auto &slot = m_controllers[key];
    if (!slot || slot->isDisposed())
        slot = std::make_shared<UndoRedoController>();
    return slot;
}

void IdeEditorUndoStackHelper::discardPath(const QString &path)
{
    const auto it = m_controllers.constFind(ProjectDiskSyncHelper::normalizePath(path));
    if (it != m_controllers.cend() && *it)
        (*it)->clear(); // a disposed controller ignores it
}

void IdeEditorUndoStackHelper::discardAll()
{
    for (const auto &controller : std::as_const(m_controllers)) {
        if (controller)
            controller->clear();
    }
}

void IdeEditorUndoStackHelper::remapPaths(const std::function<QString(const QString &)> &resolver)
{
    // The loop takes entries out and inserts others, so it walks a copy of the keys.
    const QStringList keys = m_controllers.keys();
    for (const QString &key : keys) {
        const QString target = ProjectDiskSyncHelper::normalizePath(resolver(key));
        if (target == key || !m_controllers.contains(key))
            continue;
        std::shared_ptr<UndoRedoController> moved = m_controllers.take(key);
        // The entry is already out of the hash, so an empty target drops the history.
        if (!moved || target.isEmpty())
            continue;
        // Fetched before the insert overwrites it; clearing it also reaches holders of that shared
        // controller.
        std::shared_ptr<UndoRedoController> displaced = m_controllers.value(target);
        m_controllers.insert(target, moved);
        if (displaced && displaced != moved)
            displaced->clear();
    }
}

} // namespace orvane
