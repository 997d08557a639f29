/*
 * Publishes the local user's presence in one project at a time and follows who is present in that
 * project and in the watched ones. Starting a session writes the first entry, then a timer repeats
 * it until the session is paused or stopped. Streams are opened once per project and shared
 * between the session and the watcher; one is dropped when neither needs it. Snapshots land in a
 * per-project list, into which the local user is seeded so that they show without waiting for the
 * store. A generation counter, raised by each start and stop, keeps an overtaken start from
 * launching the timer.
 */
#include "app/project/controller_project_editor_presence.h"

#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/project/project_editor_presence_helper.h"

namespace orvane {

ControllerProjectEditorPresence::ControllerProjectEditorPresence()
    : ControllerProjectEditorPresence(ProjectEditorPresenceHelper::instance())
{
}

// Holds a reference only, so the helper must outlive this controller.
ControllerProjectEditorPresence::ControllerProjectEditorPresence(ProjectEditorPresenceHelper &helper)
    : m_helper(helper)
{
}

ControllerProjectEditorPresence::~ControllerProjectEditorPresence()
{
    // Timer and stream callbacks capture this, so both are let go here. Leaving the project in the
    // store is the work of stopSession, not of the destructor.
    _heartbeatTimer.cancel();
    _subscriptionsByProject.clear();
}

ProjectEditorPresenceMode ControllerProjectEditorPresence::activeMode() const
{
    return _activeEditing ? ProjectEditorPresenceMode::edit : ProjectEditorPresenceMode::view;
}

QCoro::Task<void> ControllerProjectEditorPresence::startSession(QString displayName, bool editing, bool asSupport,
                                                                QString userId, ProjectModel project)
{
    // No user means no change: a running session stays as it is.
    if (userId.isEmpty())
        co_return;
    // A repeated start for the same user and project updates the mode only, which avoids a leave
    // and a new join.
    if (_activeProjectId == project.uid && _activeUid == userId) {
        QCoro::Task<void> syncing = syncEditingMode(editing);
        co_await std::move(syncing);
        co_return;
    }
    // The old session has to leave before the fields below are overwritten, since they hold the
    // ids it leaves with.
    QCoro::Task<void> stopping = stopSession();
    co_await std::move(stopping);

    // If this start holds 2 and another start comes during the write, its stop makes 3 and its own
    // step 4. This one then sees 4 instead of 2 and gives up without starting the timer.
    const quint64 generation = ++_sessionGeneration;
    _activeProjectId = project.uid;
    _activeUid = userId;
    _activeDisplayName = displayName;
    _activeIsSupport = asSupport;
    _activeEditing = editing;
    // Needs the fields set above. Run before the stream and the write, it makes the user visible
    // to listeners at once.
    _seedJoinedMember(project.uid);
    notifyListeners();
    _ensureStream(project.uid);

    const ProjectEditorPresenceMode mode = activeMode();
    QCoro::Task<bool> writing = m_helper.upsertPresence(displayName, asSupport, mode, project.uid, userId);
    co_await std::move(writing);
    // A start or stop while the first write ran owns the session now.
    if (_sessionGeneration != generation)
        co_return;
    _startHeartbeat();
    notifyListeners();
}

QCoro::Task<void> ControllerProjectEditorPresence::stopSession()
{
    // Raised even without a session, so that a start still waiting for its write finds itself
    // overtaken.
    ++_sessionGeneration;
    _stopHeartbeat();
    // Both ids are taken out before the wait below. A second stop during that wait finds none and
    // does not leave twice.
    const std::optional<QString> projectId = std::exchange(_activeProjectId, std::nullopt);
    const std::optional<QString> uid = std::exchange(_activeUid, std::nullopt);
    _activeDisplayName.reset();
    _activeIsSupport = false;
    _activeEditing = false;
    if (projectId && uid) {
        QCoro::Task<void> leaving = m_helper.leavePresence(*projectId, *uid);
        co_await std::move(leaving);
    }
    // Works out the needed projects afresh after the wait, so the stream survives if a watcher or
    // a newer session uses the project.
    _pruneUnusedStreams();
    notifyListeners();
}

QCoro::Task<void> ControllerProjectEditorPresence::syncEditingMode(bool editing)
{
    if (editing == _activeEditing)
        co_return;
    // Set before the session check, so the next heartbeat carries the new mode as well.
    _activeEditing = editing;
    if (!_activeProjectId || !_activeUid || !_activeDisplayName)
        co_return;
    // Local copies, because a stop during the write resets the fields.
    const QString name = *_activeDisplayName;
    const QString projectId = *_activeProjectId;
    const QString uid = *_activeUid;
    QCoro::Task<bool> writing = m_helper.upsertPresence(name, _activeIsSupport, activeMode(), projectId, uid);
    co_await std::move(writing);
}

// Stops the timer but keeps the session's fields, which lets resuming go on with the same session.
void ControllerProjectEditorPresence::onAppLifecyclePaused() { _stopHeartbeat(); }

QCoro::Task<void> ControllerProjectEditorPresence::onAppLifecycleResumed()
{
    if (!_activeProjectId)
        co_return;
    // Beats at once, as the restarted timer would first tick a full period later. The session may
    // end during this wait; _startHeartbeat checks for that itself.
    QCoro::Task<void> beating = _sendHeartbeat();
    co_await std::move(beating);
    _startHeartbeat();
}

void ControllerProjectEditorPresence::_startHeartbeat()
{
    // Cancels the earlier timer first, so that repeated starts leave one running.
    _stopHeartbeat();
    if (!_activeProjectId || !_activeUid)
        return;
    // The session's first write was the start's own, so the first tick
    // comes one period later.
    _heartbeatTimer = Clock::instance().periodic(AppConstant::presenceHeartbeatInterval.count(), this,
                                                 [this](const TimerHandle &) {
                                                     spawn(_sendHeartbeat(), QStringLiteral("presence heartbeat"));
                                                 });
}

void ControllerProjectEditorPresence::_stopHeartbeat()
{
    _heartbeatTimer.cancel();
    _heartbeatTimer = TimerHandle();
}

QCoro::Task<void> ControllerProjectEditorPresence::_sendHeartbeat()
{
    // A tick that comes while the previous write is still running is skipped, not queued.
    if (_heartbeatInFlight || !_activeProjectId || !_activeUid || !_activeDisplayName)
        co_return;
    _heartbeatInFlight = true;
    const QString name = *_activeDisplayName;
    const QString projectId = *_activeProjectId;
    const QString uid = *_activeUid;
    try {
        QCoro::Task<bool> writing = m_helper.upsertPresence(name, _activeIsSupport, activeMode(), projectId, uid);
        co_await std::move(writing);
    } catch (...) {
        // Lowered before the error goes on; otherwise every later heartbeat would return early.
        _heartbeatInFlight = false;
        throw;
    }
    _heartbeatInFlight = false;
}

void ControllerProjectEditorPresence::_ensureStream(const QString &projectId)
{
    // Session and watcher may ask for the same project, and the second request reuses the open
    // stream.
    if (projectId.isEmpty() || _subscriptionsByProject.count(projectId))
        return;
    _subscriptionsByProject.emplace(
        projectId, m_helper.streamPresence(
                       projectId,
                       [this, projectId](const QList<ProjectEditorPresenceModel> &list) {
                           // The new snapshot is combined with the list held so far, so the old
                           // list must be read before it is replaced.
                           _presenceByProject.insert(projectId, ProjectEditorPresenceHelper::coalescePendingHeartbeats(
                                                                    list, _presenceByProject.value(projectId)));
                           // The snapshot has just replaced the list and may not contain the local
                           // user yet, so the entry is seeded again before listeners look.
                           if (_activeProjectId == projectId)
                               _seedJoinedMember(projectId);
                           notifyListeners();
                       },
                       [projectId](const QString &error) {
                           log(QStringLiteral("ControllerProjectEditorPresence.stream ") + projectId +
                               QStringLiteral(": ") + error);
                       }));
}

// Watched projects p1 and p2 with a session in p3 give p1, p2 and p3.
QSet<QString> ControllerProjectEditorPresence::_neededProjectIds() const
{
    QSet<QString> needed;
    for (const QSet<QString> &ids : _watchersByKey)
        needed.unite(ids);
    if (_activeProjectId)
        needed.insert(*_activeProjectId);
    return needed;
}

void ControllerProjectEditorPresence::_pruneUnusedStreams()
{
    const QSet<QString> needed = _neededProjectIds();
    for (auto it = _subscriptionsByProject.begin(); it != _subscriptionsByProject.end();) {
        if (needed.contains(it->first)) {
            ++it;
            continue;
        }
        // Must come before the erase, which destroys the key that the iterator points to.
        _presenceByProject.remove(it->first);
        it = _subscriptionsByProject.erase(it);
    }
}

void ControllerProjectEditorPresence::watchProjectIds(const QStringList &projectIds)
{
    QSet<QString> ids;
    // Trimming and the set remove blanks and repeats: " p1", "p1" and "" leave just p1.
    for (const QString &id : projectIds) {
        const QString trimmed = id.trimmed();
        if (!trimmed.isEmpty())
            ids.insert(trimmed);
    }
    // The same set again changes nothing. An empty set with no watcher registered also ends here,
    // because the missing key reads as empty.
    if (ids == _watchersByKey.value(supportWatcherKey))
        return;
    // Stored before pruning, so the streams opened next count as needed while those of projects no
    // longer watched are dropped.
    _watchersByKey.insert(supportWatcherKey, ids);
    for (const QString &id : ids)
        _ensureStream(id);
    _pruneUnusedStreams();
    notifyListeners();
}

void ControllerProjectEditorPresence::unwatch()
{
    if (!_watchersByKey.contains(supportWatcherKey))
        return;
    _watchersByKey.remove(supportWatcherKey);
    // The active session's project keeps its stream, even if it was watched too.
    _pruneUnusedStreams();
    notifyListeners();
}

std::optional<ProjectEditorPresenceModel> ControllerProjectEditorPresence::_localJoinedMember() const
{
    if (!_activeUid || _activeUid->isEmpty() || !_activeDisplayName)
        return std::nullopt;
    ProjectEditorPresenceModel entry;
    entry.uid = *_activeUid;
    entry.displayName = *_activeDisplayName;
    entry.isSupport = _activeIsSupport;
    entry.mode = activeMode();
    // Stamped with the current time and not that of the last write, so the local entry is fresh
    // each time it is built.
    entry.heartbeatAt = Clock::instance().now();
    return entry;
}

// Replaces the user's entry and puts it last: u1 and u2 with u1 as the local user become u2, u1.
void ControllerProjectEditorPresence::_seedJoinedMember(const QString &projectId)
{
    const std::optional<ProjectEditorPresenceModel> local = _localJoinedMember();
    if (!local)
        return;
    QList<ProjectEditorPresenceModel> list;
    for (const ProjectEditorPresenceModel &entry : _presenceByProject.value(projectId)) {
        if (entry.uid != local->uid)
            list.append(entry);
    }
    list.append(*local);
    _presenceByProject.insert(projectId, list);
}

QList<ProjectEditorPresenceModel> ControllerProjectEditorPresence::membersFor(const QString &projectId) const
{
    // Activity is judged by the clock at each call, so the answer can change without a new
    // snapshot.
    const QList<ProjectEditorPresenceModel> active =
        ProjectEditorPresenceHelper::activeMembers(_presenceByProject.value(projectId), Clock::instance().now());
    if (_activeProjectId != projectId)
        return active;
    // Only the session's own project gets the local user merged in; for other projects the
    // streamed entries stand alone.
    return ProjectEditorPresenceHelper::withLocalMember(_localJoinedMember(), active);
}

int ControllerProjectEditorPresence::countFor(const QString &projectId) const
{
    return int(membersFor(projectId).size());
}

QString ControllerProjectEditorPresence::personLabel(const ProjectEditorPresenceModel &entry)
{
    return ProjectEditorPresenceHelper::personLabel(entry);
}

// Lists open streams, including those that have not delivered a snapshot yet.
QStringList ControllerProjectEditorPresence::streamedProjectIds() const
{
    QStringList ids;
    for (const auto &[id, subscription] : _subscriptionsByProject)
        ids.append(id);
    return ids;
}

void ControllerProjectEditorPresence::dispose()
{
    // Cannot be awaited here, so the leaving write is spawned. The streams are dropped right away
    // without waiting for it.
    spawn(stopSession(), QStringLiteral("ControllerProjectEditorPresence.dispose"));
    _subscriptionsByProject.clear();
}

} // namespace orvane
