#pragma once

#include "app/core/clock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace orvane {

class ControllerIdeSession;
class ControllerProject;

// The IDE session's side of remembered tabs: writes the open tabs of the
// project shortly after they change, and restores them once into an empty
// tab list when the project is opened and its root is known.
class IdeOpenEditorFilesPersistence : public QObject {
public:
    static constexpr qint64 persistDelayMs = 50;

    // `project` holds the project open in the dashboard, whose tabs these
    // are once the session has named none.
    IdeOpenEditorFilesPersistence(ControllerIdeSession &session, ControllerProject &project);

    void schedulePersistOpenEditorFiles();
    void persistOpenEditorFilesNow();
    // Opening a project: its saved tabs are restored as soon as possible.
    void restoreOpenEditorFilesForProject(const QString &projectId);
    // The session's reset: the snapshot is written first, then the ids, the
    // undo histories and the viewports go.
    void onEditorStateReset();
    // The session ends: a restore that never came and a snapshot being
    // applied are forgotten, and the tabs are written now.
    void onSessionDisposed();

    const std::optional<QString> &openFilesProjectId() const { return _openFilesProjectId; }
    const std::optional<QString> &pendingRestoreProjectId() const { return _pendingRestoreProjectId; }

private:
    void onSessionChanged();
    void ensureOpenFilesProjectId();
    void tryRestoreOpenEditorFiles();
    bool waitsForCloudListing() const;

    ControllerIdeSession &m_session;
    // Guarded: at the process's end the project may go before the session,
    // whose disposal still writes the tabs.
    QPointer<ControllerProject> m_project;
    std::optional<QString> _openFilesProjectId;
    std::optional<QString> _pendingRestoreProjectId;
    bool _applyingOpenEditorFilesSnapshot = false;
    TimerHandle _persistOpenEditorFilesTimer;
    QStringList m_seenTabs;
    std::optional<QString> m_seenSelection;
};

} // namespace orvane
