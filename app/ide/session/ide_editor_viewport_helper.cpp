/*
 * Remembers viewports in a process-wide hash by normalised path, and holds one callback through
 * which the mounted editor can be asked for its current place. A caller that wants up-to-date
 * values runs captureMounted() before snapshotForPaths(), which reads just what is stored.
 */
#include "app/ide/session/ide_editor_viewport_helper.h"

#include "app/platform/project_disk_sync_helper.h"

#include <algorithm>

namespace orvane {

IdeEditorViewportHelper &IdeEditorViewportHelper::instance()
{
    static IdeEditorViewportHelper helper;
    return helper;
}

void IdeEditorViewportHelper::save(const QString &path, const IdeEditorViewport &viewport)
{
    const QString key = ProjectDiskSyncHelper::normalizePath(path);
    if (!key.isEmpty())
        m_viewports.insert(key, viewport);
}

std::optional<IdeEditorViewport> IdeEditorViewportHelper::viewportForPath(const QString &path) const
{
    const auto it = m_viewports.constFind(ProjectDiskSyncHelper::normalizePath(path));
    if (it == m_viewports.cend())
        return std::nullopt;
    return *it;
}

// Follows the order of the given paths and leaves out those without a stored viewport.
IdeOpenEditorFilesSnapshot::Viewports IdeEditorViewportHelper::snapshotForPaths(const QStringList &paths) const
{
    IdeOpenEditorFilesSnapshot::Viewports out;
    for (const QString &path : paths) {
        const QString key = ProjectDiskSyncHelper::normalizePath(path);
        const auto it = m_viewports.constFind(key);
        if (key.isEmpty() || it == m_viewports.cend())
            continue;
        // Two spellings of a path can normalise to the same key; the first one makes the entry.
        const bool seen = std::any_of(out.cbegin(), out.cend(), [&](const auto &entry) { return entry.first == key; });
        if (!seen)
            out.append({key, *it});
    }
    return out;
}

void IdeEditorViewportHelper::restoreAll(const IdeOpenEditorFilesSnapshot::Viewports &viewports)
{
    // Going through save() normalises the keys again, and a restored viewport overwrites one
    // already stored for that path.
    for (const auto &[path, viewport] : viewports)
        save(path, viewport);
}

void IdeEditorViewportHelper::remapPaths(const std::function<QString(const QString &)> &resolver)
{
    const QStringList keys = m_viewports.keys();
    for (const QString &key : keys) {
        const QString target = ProjectDiskSyncHelper::normalizePath(resolver(key));
        if (target == key)
            continue;
        // Taken out before the target is looked at, so the old key goes even when the target is
        // empty or occupied and the viewport is dropped.
        const IdeEditorViewport viewport = m_viewports.take(key);
        if (!target.isEmpty() && !m_viewports.contains(target))
            m_viewports.insert(target, viewport);
    }
}

// The bound capture stays, so a later captureMounted() still calls it.
void IdeEditorViewportHelper::discardAll() { m_viewports.clear(); }

void IdeEditorViewportHelper::discardPath(const QString &path) { m_viewports.remove(ProjectDiskSyncHelper::normalizePath(path)); }

int IdeEditorViewportHelper::bindMountedCapture(std::function<void()> capture)
{
    m_capture = std::move(capture);
    // If one editor gets 1 and a newer one gets 2, a late unbind with 1 no longer equals the
    // counter and leaves the newer callback in place.
    return ++m_captureBinding;
}

void IdeEditorViewportHelper::unbindMountedCapture(int binding)
{
    if (binding == m_captureBinding)
        m_capture = nullptr;
}

void IdeEditorViewportHelper::captureMounted()
{
    if (m_capture)
        m_capture();
}

} // namespace orvane
