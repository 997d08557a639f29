/*
 * Keeps one document per user under a project's presence subcollection and turns the live document
 * list into model entries; the rest are rules over such lists that touch no store. The heartbeat
 * is filled in by the server, so a snapshot can carry an entry whose time is not resolved yet.
 * coalescePendingHeartbeats therefore has to run before activeMembers, which drops entries without
 * a heartbeat. Store failures in the two coroutines end in the log, while stream errors go to the
 * caller's error listener.
 */
#include "app/project/project_editor_presence_helper.h"

#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/field_value.h"
#include "app/remote/crud_firestore.h"

#include <QHash>
#include <QSet>

namespace orvane {

ProjectEditorPresenceHelper &ProjectEditorPresenceHelper::instance()
{
    // Built on the first call and kept until the program ends; it holds a reference to the shared
    // store object, not a copy.
    static ProjectEditorPresenceHelper helper(CRUDFirestore::instance());
    return helper;
}

ProjectEditorPresenceHelper::ProjectEditorPresenceHelper(CRUDFirestore &firestore) : m_firestore(firestore) {}

QCoro::Task<bool> ProjectEditorPresenceHelper::upsertPresence(QString displayName, bool isSupport,
                                                              ProjectEditorPresenceMode mode, QString projectId,
                                                              QString userId)
{
    // Both ids are part of the document's path, so nothing is sent while either is missing.
    if (projectId.isEmpty() || userId.isEmpty())
        co_return false;
    using Fields = AppConstant::PresenceFields;
    // The user id is not among the fields, because it is passed separately as the document id. The
    // heartbeat is a server-side marker instead of a local time, so a wrong clock on this machine
    // does not shift it.
    const QVariantMap data{
        {Fields::displayName, displayName},
        {Fields::isSupport, isSupport},
        {Fields::mode, toWire(mode)},
        {Fields::heartbeatAt, QVariant::fromValue(FieldValue::serverTimestamp())},
    };
    try {
        QCoro::Task<std::optional<QString>> writing = m_firestore.setSubcollectionDocument(
            data, userId, AppConstant::projectsCollection, projectId, AppConstant::editorPresenceSubcollection,
            true);
        const std::optional<QString> written = co_await std::move(writing);
        co_return written.has_value();
    } catch (...) {
        // The exception stops here and control falls through to the false below, the same result
        // as for a missing id.
        log(QStringLiteral("ProjectEditorPresenceHelper.upsertPresence: ") + errorText(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<void> ProjectEditorPresenceHelper::leavePresence(QString projectId, QString userId)
{
    if (projectId.isEmpty() || userId.isEmpty())
        co_return;
    try {
        QCoro::Task<bool> deleting = m_firestore.deleteSubcollectionDocument(
            AppConstant::projectsCollection, projectId, AppConstant::editorPresenceSubcollection, userId);
        // The result is dropped: only an exception leaves a trace in the log.
        co_await std::move(deleting);
    } catch (...) {
        log(QStringLiteral("ProjectEditorPresenceHelper.leavePresence: ") + errorText(std::current_exception()));
    }
}

Subscription ProjectEditorPresenceHelper::streamPresence(const QString &projectId, PresenceListener onList,
                                                         ErrorListener onError)
{
    // Both listeners are moved into the callbacks, so they live as long as the stream holds those.
    // onList is called unchecked and must hold a function; onError may be empty.
    return m_firestore.streamSubcollectionDocuments(
        AppConstant::projectsCollection, projectId, AppConstant::editorPresenceSubcollection,
        [onList = std::move(onList)](const QList<QVariantMap> &docs) {
            QList<ProjectEditorPresenceModel> entries;
            entries.reserve(docs.size());
            for (const QVariantMap &doc : docs)
                entries.append(ProjectEditorPresenceModel::fromMap(doc));
            onList(entries);
        },
        [onError = std::move(onError)](const StoreError &error) {
            if (onError)
                onError(error.message());
        });
}

QList<ProjectEditorPresenceModel> ProjectEditorPresenceHelper::coalescePendingHeartbeats(
    const QList<ProjectEditorPresenceModel> &incoming, const QList<ProjectEditorPresenceModel> &previous)
{
    if (previous.isEmpty())
        return incoming;
    QHash<QString, ProjectEditorPresenceModel> previousByUid;
    for (const ProjectEditorPresenceModel &entry : previous) {
        // Entries without a user id cannot be matched to anyone. If an id occurs twice, the later
        // entry replaces the earlier one.
        if (!entry.uid.isEmpty())
            previousByUid.insert(entry.uid, entry);
    }
    QList<ProjectEditorPresenceModel> merged;
    merged.reserve(incoming.size());
    for (const ProjectEditorPresenceModel &entry : incoming) {
        const auto found = previousByUid.constFind(entry.uid);
        // The incoming list decides who is present and in which order. With A at 12:00:00 before,
        // and now A without a time plus B, the result is A at 12:00:00 and B as received; a user
        // found only in the previous list is gone.
        merged.append(found == previousByUid.constEnd() ? entry : found->mergeIncomingSnapshot(entry));
    }
    return merged;
}

QList<ProjectEditorPresenceModel> ProjectEditorPresenceHelper::withLocalMember(
    const std::optional<ProjectEditorPresenceModel> &local, const QList<ProjectEditorPresenceModel> &list)
{
    if (!local || local->uid.isEmpty())
        return list;
    // An entry already in the list wins over the local one, so the local user is never shown
    // twice.
    for (const ProjectEditorPresenceModel &entry : list) {
        if (entry.uid == local->uid)
            return list;
    }
    QList<ProjectEditorPresenceModel> out = list;
    out.append(*local);
    return out;
}

QList<ProjectEditorPresenceModel> ProjectEditorPresenceHelper::activeMembers(
    const QList<ProjectEditorPresenceModel> &list, const QDateTime &now)
{
    QList<ProjectEditorPresenceModel> out;
    for (const ProjectEditorPresenceModel &entry : list) {
        // An entry without a heartbeat counts as expired and is left out too.
        if (!entry.uid.isEmpty() && !entry.isExpired(now))
            out.append(entry);
    }
    return out;
}

QString ProjectEditorPresenceHelper::personLabel(const ProjectEditorPresenceModel &entry)
{
    const QString name = entry.displayName.trimmed();
    // A name of blanks only is treated like an empty one.
    return name.isEmpty() ? QStringLiteral("Collaborator") : name;
}

} // namespace orvane
