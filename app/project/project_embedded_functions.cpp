/*
 * Answers two project requests inside the process, each taking a request map and the caller's id
 * and returning a result map. Both pass through ownedProjectDocument before they change anything,
 * and a refusal leaves as an OrvaneCallableException with a code and a message. Deletion works
 * from the outside in: related documents, stored files, the project document and then the
 * workspace folder.
 */
#include "app/project/project_embedded_functions.h"

#include "app/core/file_jobs.h"
#include "app/platform/app_constant.h"
#include "app/platform/backend/backend_app.h"
#include "app/project/project_model.h"
#include "app/remote/crud_firebase_storage.h"
#include "app/remote/crud_firestore.h"
#include "app/remote/embedded_functions.h"
#include "app/remote/orvane_callable_exception.h"
#include "app/workspace/embedded_workspace_transport.h"
#include "app/workspace/project_machine_plan.h"

#include <QDir>
#include <QFileInfo>

namespace orvane {

namespace {

// These functions act as the back end: they check their caller themselves and
// then work on the back end's own handle, which no client rule binds.

// The project document, once the caller is shown to own it.
QCoro::Task<QVariantMap> ownedProjectDocument(QString projectId, QString callerUid)
{
    // Also shields the callers below, which pass on an id from the request without testing it for
    // emptiness.
    if (projectId.trimmed().isEmpty())
        throw OrvaneCallableException(QStringLiteral("invalid-argument"), QStringLiteral("projectId is required."));
    CRUDFirestore documents(BackendApp::backEndStore());
    const std::optional<QVariantMap> doc = co_await documents.getDocument(QStringLiteral("Projects"), projectId.trimmed());
    if (!doc)
        throw OrvaneCallableException(QStringLiteral("not-found"), QStringLiteral("Project not found."));
    const QString owner = doc->value(QStringLiteral("ownerUid")).toString();
    const QString role = doc->value(QStringLiteral("memberRoles")).toMap().value(callerUid).toString();
    // Either the ownerUid field or an owner role in memberRoles is enough. The empty caller is
    // refused first, because a missing ownerUid also reads as an empty text and would match it.
    if (callerUid.isEmpty() || (owner != callerUid && role != toWire(ProjectRole::owner)))
        throw OrvaneCallableException(QStringLiteral("permission-denied"),
                                      QStringLiteral("Only the project owner can do this."));
    co_return *doc;
}

QCoro::Task<QVariantMap> setProjectMachineFunction(QVariantMap request, QString callerUid)
{
    const QString projectId = request.value(QStringLiteral("projectId")).toString().trimmed();
    const QString planId = request.value(QStringLiteral("planId")).toString().trimmed();
    // Awaited only for its checks; the document itself is not needed.
    co_await ownedProjectDocument(projectId, callerUid);
    // Comparing the ids refuses a plan that byId returns under another id than the one asked for.
    if (ProjectMachinePlanHelper::byId(planId).id != planId)
        throw OrvaneCallableException(QStringLiteral("invalid-argument"), QStringLiteral("Unknown machine plan."));
    // Holds the one field to change, and is built only after the plan id has been accepted.
    const QVariantMap update{{QStringLiteral("machinePlan"), planId}};
    CRUDFirestore documents(BackendApp::backEndStore());
    const bool written = co_await documents.updateDocument(QStringLiteral("Projects"), update, projectId);
    if (!written)
        throw OrvaneCallableException(QStringLiteral("internal"), QStringLiteral("Could not save the machine plan."));
    co_return QVariantMap{{QStringLiteral("ok"), true}, {QStringLiteral("planId"), planId}};
}

QCoro::Task<QVariantMap> deleteProjectRemoteFunction(QVariantMap request, QString callerUid)
{
    const QString projectId = request.value(QStringLiteral("projectId")).toString().trimmed();
    co_await ownedProjectDocument(projectId, callerUid);
    CRUDFirestore store(BackendApp::backEndStore());
    const QString field = QStringLiteral("projectId");
    // The project document goes after these and the stored files, because the owner check reads
    // it. If a step here throws, the owner can call again; with the document gone, the call would
    // end in "not-found".
    co_await store.deleteDocumentsWhere(QStringLiteral("Notifications"), field, projectId);
    co_await store.deleteDocumentsWhere(QStringLiteral("Marketplace"), field, projectId);
    for (const QString &prefix : AppConstant::projectStoragePrefixes(projectId))
        co_await CRUDFirebaseStorage::instance().deletePrefix(prefix);
    // A false result does not stop the folder removal below; it is only reported as "ok".
    const bool deleted = co_await store.deleteDocument(QStringLiteral("Projects"), projectId);
    // The workspace folder is confined to the workspaces root; a link there
    // is removed as a link, never followed.
    const QString folder = EmbeddedWorkspaceTransport::projectFolder(projectId);
    // An empty path means there is no folder to work on.
    if (!folder.isEmpty()) {
        const QFileInfo info(folder);
        // isDir is also true for a link to a folder, so the link test has to come first.
        if (info.isSymLink())
            QFile::remove(folder);
        else if (info.isDir())
            co_await FileJobs::removeTree(folder);
    }
    co_return QVariantMap{{QStringLiteral("ok"), deleted}};
}

} // namespace

// Callers reach the functions by these names, so this has to run before the first such call.
void ProjectEmbeddedFunctions::install()
{
    EmbeddedFunctions::registerFunction(QStringLiteral("setProjectMachine"), &setProjectMachineFunction);
    EmbeddedFunctions::registerFunction(QStringLiteral("deleteProjectRemote"), &deleteProjectRemoteFunction);
}

} // namespace orvane
