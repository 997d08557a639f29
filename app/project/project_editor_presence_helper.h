/*
 * Gives the presence documents of a project a typed interface: coroutines to write and remove the
 * user's own entry, a subscription for the whole list, and static functions that refine a received
 * list. The static functions keep no state, so the caller has to hold the previous list and the
 * local entry and pass them in.
 */
#pragma once

#include "app/core/subscription.h"
#include "app/project/project_editor_presence_model.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace orvane {

class CRUDFirestore;

// Writes, deletes and streams the presence documents of projects, and the
// rules for reading presence lists.
class ProjectEditorPresenceHelper {
public:
    using PresenceListener = std::function<void(const QList<ProjectEditorPresenceModel> &)>;
    using ErrorListener = std::function<void(const QString &error)>;

    // Over the app's document store.
    static ProjectEditorPresenceHelper &instance();
    // Keeps only a reference, so the store must outlive this object.
    explicit ProjectEditorPresenceHelper(CRUDFirestore &firestore);

    // True when written; never throws.
    QCoro::Task<bool> upsertPresence(QString displayName, bool isSupport, ProjectEditorPresenceMode mode,
                                     QString projectId, QString userId);
    // Never throws.
    QCoro::Task<void> leavePresence(QString projectId, QString userId);
    Subscription streamPresence(const QString &projectId, PresenceListener onList, ErrorListener onError = {});

    // Fills gaps in `incoming` from `previous`; pass the last merged list, not the last raw one,
    // or a second pending snapshot in a row loses the time.
    static QList<ProjectEditorPresenceModel> coalescePendingHeartbeats(
        const QList<ProjectEditorPresenceModel> &incoming, const QList<ProjectEditorPresenceModel> &previous);
    static QList<ProjectEditorPresenceModel> withLocalMember(const std::optional<ProjectEditorPresenceModel> &local,
                                                             const QList<ProjectEditorPresenceModel> &list);
    static QList<ProjectEditorPresenceModel> activeMembers(const QList<ProjectEditorPresenceModel> &list,
                                                           const QDateTime &now);
    static QString personLabel(const ProjectEditorPresenceModel &entry);

private:
    // Not owned.
    CRUDFirestore &m_firestore;
};

} // namespace orvane
