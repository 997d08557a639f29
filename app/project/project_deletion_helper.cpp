#include "app/project/project_deletion_helper.h"

#include "app/core/app_container.h"
#include "app/core/errors.h"
#include "app/core/log.h"
#include "app/core/spawn.h"
#include "app/platform/app_constant.h"
#include "app/platform/auth_client.h"
#include "app/platform/get_storage_helper.h"
#include "app/project/project_editor_session.h"
#include "app/project/project_last_opened_helper.h"
#include "app/project/project_model.h"
#include "app/remote/ai_chat_local_transcript_store.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/remote/services.h"
#include "app/ui/orvane_scaffold_messenger.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace orvane {

namespace {

QSet<QString> &remoteDeleteInFlight()
{
    static QSet<QString> ids;
    return ids;
}

void deletionShowSnackBar(const QString &message)
{
    if (OrvaneScaffoldMessenger *host = OrvaneScaffoldMessenger::of(nullptr)) {
        SnackBarRequest request;
        request.content = message;
        host->showSnackBar(request);
    }
}

ProjectDeletionHelper::Notice &deletionNotice()
{
    static ProjectDeletionHelper::Notice notice = &deletionShowSnackBar;
    return notice;
}

std::optional<QString> deletionSignedInUid()
{
    const std::optional<AuthUser> user = AuthClient::instance().currentUser();
    if (!user || user->uid.isEmpty())
        return std::nullopt;
    return user->uid;
}

enum class FallbackDecision { run, alreadyGone, refused };

// The client deletes the project itself only when a fresh read shows that
// the signed-in user owns it: a refused caller must not get around the
// back end's own check.
QCoro::Task<FallbackDecision> deletionFallbackDecision(QString projectId)
{
    const std::optional<QString> uid = deletionSignedInUid();
    if (!uid)
        co_return FallbackDecision::refused;
    const FirestoreDocumentRead read =
        co_await CRUDFirestore::instance().getDocumentFromServer(QStringLiteral("Projects"), projectId);
    if (read.status == FirestoreDocumentReadStatus::missing)
        co_return FallbackDecision::alreadyGone;
    if (read.status != FirestoreDocumentReadStatus::found || !read.data)
        co_return FallbackDecision::refused;
    const QString owner = read.data->value(QStringLiteral("ownerUid")).toString();
    const QString role = read.data->value(QStringLiteral("memberRoles")).toMap().value(*uid).toString();
    co_return (owner == *uid || role == QLatin1String("owner")) ? FallbackDecision::run : FallbackDecision::refused;
}

QCoro::Task<void> runRemoteDeletion(QString projectId)
{
    std::optional<QVariantMap> reply;
    bool permissionDenied = false;
    try {
        reply = co_await Services::instance().deleteProjectRemote(projectId);
    } catch (const OrvaneCallableException &e) {
        permissionDenied = e.code() == QLatin1String("permission-denied");
        log(QStringLiteral("ProjectDeletionHelper: deleteProjectRemote CF error — ") + errorWithStack(e.text()));
    } catch (...) {
        log(QStringLiteral("ProjectDeletionHelper: deleteProjectRemote CF error — ") +
            errorWithStack(errorText(std::current_exception())));
    }
    if (reply && reply->value(QStringLiteral("ok")) == QVariant(true))
        co_return;
    if (reply) {
        const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(*reply)).toJson(QJsonDocument::Compact);
        log(QStringLiteral("ProjectDeletionHelper: deleteProjectRemote CF returned ") + QString::fromUtf8(json));
    }
    FallbackDecision decision = FallbackDecision::refused;
    if (!permissionDenied)
        decision = co_await deletionFallbackDecision(projectId);
    if (decision == FallbackDecision::alreadyGone)
        co_return;
    bool deleted = false;
    if (decision == FallbackDecision::run) {
        log(QStringLiteral("ProjectDeletionHelper: falling back to client-side remote delete"));
        co_await ProjectDeletionHelper::cleanupProjectArtifacts(projectId);
        deleted = co_await ProjectDeletionHelper::deleteProjectDocument(projectId);
    } else {
        log(QStringLiteral("ProjectDeletionHelper: no client-side delete for ") + projectId +
            QStringLiteral(" — the caller does not own it"));
    }
    if (!deleted)
        deletionNotice()(ProjectDeletionHelper::cloudDeleteFailedNotice);
}

} // namespace

QStringList ProjectDeletionLocalCacheKeys::forProject(const QString &projectId)
{
    const QString id = projectId.trimmed();
    if (id.isEmpty())
        return {};
    static const QStringList prefixes{
        QStringLiteral("ai_project_skill_settings_"),
        QStringLiteral("project_unclean_editor_session_"),
        QStringLiteral("ControllerAiAssistant._storageSelectedChatPrefix"),
        QStringLiteral("ControllerAiAssistant._storageOpenChatTabsPrefix"),
        QStringLiteral("ControllerAiAssistant._storageAllTabsClosedPrefix"),
        QStringLiteral("ControllerAiAssistant._storageFirstEntryDefaultChatPrefix"),
        QStringLiteral("ai_chat_draft_sessions_v1_"),
        QStringLiteral("ai_prompt_queues_v1_"),
        QStringLiteral("ControllerIdeSession._storageOpenEditorFilesPrefix"),
    };
    QStringList keys;
    for (const QString &prefix : prefixes)
        keys.append(prefix + id);
    return keys;
}

ProjectDeletionHelper::Notice ProjectDeletionHelper::setFailureNotice(Notice notice)
{
    return std::exchange(deletionNotice(), notice ? std::move(notice) : Notice(&deletionShowSnackBar));
}

bool ProjectDeletionHelper::isRemoteDeleteInFlight(const QString &projectId)
{
    return remoteDeleteInFlight().contains(projectId);
}

QCoro::Task<bool> ProjectDeletionHelper::deleteRemoteProject(QString projectId, Progress progress)
{
    const auto report = [&progress](double fraction, const QString &detail) {
        if (progress)
            progress(fraction, detail);
    };
    report(0.1, QStringLiteral("Clearing local project cache…"));
    _clearLocalProjectCache(projectId);
    report(0.35, QStringLiteral("Scheduling cloud cleanup…"));
    spawn(_deleteRemoteInBackground(projectId), QStringLiteral("ProjectDeletionHelper"));
    report(1.0, QStringLiteral("Cloud cleanup scheduled"));
    co_return true;
}

QCoro::Task<void> ProjectDeletionHelper::_deleteRemoteInBackground(QString projectId)
{
    QSet<QString> &inFlight = remoteDeleteInFlight();
    if (inFlight.contains(projectId)) {
        log(QStringLiteral("ProjectDeletionHelper: deleteProjectRemote already in flight for ") + projectId +
            QStringLiteral(" — skipping duplicate"));
        co_return;
    }
    inFlight.insert(projectId);
    try {
        co_await runRemoteDeletion(projectId);
    } catch (...) {
        log(QStringLiteral("ProjectDeletionHelper: ") + errorText(std::current_exception()));
    }
    remoteDeleteInFlight().remove(projectId);
}

QCoro::Task<void> ProjectDeletionHelper::cleanupProjectArtifacts(QString projectId)
{
    try {
        co_await CRUDFirestore::instance().deleteDocumentsWhere(QStringLiteral("Notifications"),
                                                               QStringLiteral("projectId"), projectId);
    } catch (...) {
        log(QStringLiteral("ProjectDeletionHelper._deleteNotifications: ") + errorText(std::current_exception()));
        co_return;
    }
    try {
        co_await CRUDFirestore::instance().deleteDocumentsWhere(QStringLiteral("Marketplace"),
                                                               QStringLiteral("projectId"), projectId);
    } catch (...) {
        log(QStringLiteral("ProjectDeletionHelper._deleteMarketplaceListings: ") +
            errorText(std::current_exception()));
        co_return;
    }
    _clearLocalProjectCache(projectId);
    for (const QString &prefix : AppConstant::projectStoragePrefixes(projectId))
        co_await CRUDFirebaseStorage::instance().deletePrefix(prefix);
}

QCoro::Task<bool> ProjectDeletionHelper::deleteProjectDocument(QString projectId)
{
    co_return co_await CRUDFirestore::instance().deleteDocument(QStringLiteral("Projects"), projectId);
}

void ProjectDeletionHelper::_clearLocalProjectCache(const QString &projectId)
{
    try {
        appContainer().port<ProjectEditorSession>().forgetOpenEditorFiles(projectId);
        GetStorageHelper &storage = GetStorageHelper::instance();
        if (storage.isReady()) {
            KeyValueBox &box = storage.getStorage();
            for (const QString &key : ProjectDeletionLocalCacheKeys::forProject(projectId))
                box.remove(key);
            const QString memberDisk = memberDiskKeyPrefix + projectId + QLatin1Char('_');
            const QString lastOpened = ProjectLastOpenedHelper::storageKeyPrefix(projectId);
            QStringList collected;
            for (const QString &key : box.getKeys()) {
                if (key.startsWith(memberDisk) || key.startsWith(lastOpened))
                    collected.append(key);
            }
            for (const QString &key : collected)
                box.remove(key);
        }
        spawn(AiChatLocalTranscriptStore::instance().removeProject(projectId),
              QStringLiteral("ProjectDeletionHelper._clearLocalProjectCache"));
    } catch (...) {
        log(QStringLiteral("ProjectDeletionHelper._clearLocalProjectCache: ") + errorText(std::current_exception()));
    }
}

} // namespace orvane
