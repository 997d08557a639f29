/*
 * Forwards the disk watch's questions and reports to the IDE session, keeping no state of its own
 * beyond the session reference and the conflict callback. Both must stay usable for as long as the
 * adapter is called.
 */
#include "app/ide/session/ide_session_disk_change_adapter.h"

#include "app/ide/session/controller_ide_session.h"
#include "app/project/version/cloud_sync_view_hooks.h"

namespace orvane {

IdeSessionDiskChangeAdapter::IdeSessionDiskChangeAdapter(ControllerIdeSession &session,
                                                         std::function<void(const QString &)> markConflict)
    : m_session(session), m_markConflict(std::move(markConflict))
{
}

std::optional<QString> IdeSessionDiskChangeAdapter::projectRoot() const { return m_session.projectRoot(); }

bool IdeSessionDiskChangeAdapter::diskSourceOfTruth() const { return m_session.localDiskIsSourceOfTruth(); }

QStringList IdeSessionDiskChangeAdapter::openFilePaths() const { return m_session.openFilePaths(); }

bool IdeSessionDiskChangeAdapter::isPathDirty(const QString &path) const { return m_session.isPathDirty(path); }

bool IdeSessionDiskChangeAdapter::isDiskWatchMuted(const QString &path) const
{
    return m_session.isDiskWatchMuted(path);
}

void IdeSessionDiskChangeAdapter::dropEditedText(const QString &path)
{
    // Only a clean path loses its pending disk save. A dirty one is left untouched, so calling
    // this never costs the user unsaved text.
    if (!m_session.isPathDirty(path))
        m_session.clearPendingDiskSave(path);
}

void IdeSessionDiskChangeAdapter::markDiskConflict(const QString &path) { m_markConflict(path); }

void IdeSessionDiskChangeAdapter::applyLocalDiskChange(const QString &path)
{
    // One outside change is reported three ways: to the session as a disk write, to the cloud sync
    // views, and to the session again as a file now saved.
    m_session.notifyLocalDiskWrite(path);
    CloudSyncViewHooks::notifyLocalWrite();
    m_session.noteFileSavedToDisk(path);
}

void IdeSessionDiskChangeAdapter::raiseDiskRevisionFromRefresh() { m_session.noteExternalDiskRevision(); }

} // namespace orvane
