#pragma once

#include "app/core/change_notifier.h"
#include "app/core/clock.h"
#include "app/core/subscription.h"
#include "app/project/project_editor_presence_model.h"
#include "app/project/project_model.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <map>
#include <optional>

namespace orvane {

class ProjectEditorPresenceHelper;

// Who has which project open: the signed-in user's own presence session
// (written at once, then every 30 s) and one live stream per project that the
// session or a watcher (the support desk) needs.
class ControllerProjectEditorPresence : public ChangeNotifier {
    Q_OBJECT
public:
    static inline const QString supportWatcherKey = QStringLiteral("support");

    ControllerProjectEditorPresence();
    // `helper` must outlive the controller.
    explicit ControllerProjectEditorPresence(ProjectEditorPresenceHelper &helper);
    ~ControllerProjectEditorPresence() override;

    QCoro::Task<void> startSession(QString displayName, bool editing, bool asSupport, QString userId,
                                   ProjectModel project);
    QCoro::Task<void> stopSession();
    QCoro::Task<void> syncEditingMode(bool editing);
    void onAppLifecyclePaused();
    QCoro::Task<void> onAppLifecycleResumed();
    void watchProjectIds(const QStringList &projectIds);
    void unwatch();

    int countFor(const QString &projectId) const;
    QList<ProjectEditorPresenceModel> membersFor(const QString &projectId) const;
    static QString personLabel(const ProjectEditorPresenceModel &entry);
    void dispose();

    // For tests and the support desk: what is streamed and whether the
    // heartbeat runs.
    QStringList streamedProjectIds() const;
    bool heartbeatRunning() const { return _heartbeatTimer.isActive(); }
    const std::optional<QString> &activeProjectId() const { return _activeProjectId; }

private:
    void _ensureStream(const QString &projectId);
    void _pruneUnusedStreams();
    QSet<QString> _neededProjectIds() const;
    void _startHeartbeat();
    void _stopHeartbeat();
    QCoro::Task<void> _sendHeartbeat();
    void _seedJoinedMember(const QString &projectId);
    std::optional<ProjectEditorPresenceModel> _localJoinedMember() const;
    ProjectEditorPresenceMode activeMode() const;

    ProjectEditorPresenceHelper &m_helper;
    QHash<QString, QList<ProjectEditorPresenceModel>> _presenceByProject;
    std::map<QString, Subscription> _subscriptionsByProject;
    QHash<QString, QSet<QString>> _watchersByKey;
    std::optional<QString> _activeProjectId;
    std::optional<QString> _activeUid;
    std::optional<QString> _activeDisplayName;
    bool _activeIsSupport = false;
    bool _activeEditing = false;
    TimerHandle _heartbeatTimer;
    bool _heartbeatInFlight = false;
    quint64 _sessionGeneration = 0;
};

} // namespace orvane
