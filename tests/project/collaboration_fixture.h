#pragma once

#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/timestamp.h"
#include "app/project/controller_dashboard.h"
#include "app/project/controller_project.h"
#include "app/project/controller_project_collaboration.h"
#include "app/project/controller_project_editor_presence.h"
#include "app/project/project_editor_presence_helper.h"
#include "app/remote/crud_firestore.h"

#include "tests/fixtures/store_fixture.h"

#include <QStringList>

#include <memory>

namespace orvane::test {

// One signed-in program on the shared store: its own caller-bound handle,
// store wrapper, dashboard, open project and collaboration and presence
// controllers, as the registry would make them.
struct CollaborationClient {
    CollaborationClient(const std::shared_ptr<EmbeddedDocumentStore> &store, CollaborationIdentity who);

    CollaborationIdentity identity;
    std::shared_ptr<DocumentStore> handle;
    CRUDFirestore firestore;
    ControllerProject project;
    ControllerDashboard dashboard;
    ProjectEditorPresenceHelper presenceHelper;
    ControllerProjectEditorPresence presence;
    QStringList events; // "invite_sent:edit", "local_delete:p1", "attach:p1:cloud://p1"
    bool failLocalDelete = false;
    ControllerProjectCollaboration collaboration;
    bool signedIn = true;
};

QVariantMap collaborationUserDoc(const QString &name, const QString &email);
QVariant collaborationTime(qint64 ms);

} // namespace orvane::test
