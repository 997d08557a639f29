/*
 * Builds a test client whose collaboration controller works on the shared store under one
 * identity, with local deletion, git attachment and the invitation notices replaced by callbacks
 * that append to the client's event list. Tests read that list to see which side effects ran and
 * in what order. Two small helpers build a user document and a store timestamp.
 */
#include "tests/project/collaboration_fixture.h"

#include "app/core/errors.h"

namespace orvane::test {

namespace {

ControllerProjectCollaboration::Deps clientDeps(CollaborationClient &client)
{
    ControllerProjectCollaboration::Deps deps;
    deps.firestore = &client.firestore;
    deps.dashboard = &client.dashboard;
    deps.project = &client.project;
    // Evaluated on each call, so a test can clear signedIn later; the store handle keeps its
    // caller regardless.
    deps.identity = [&client]() -> std::optional<CollaborationIdentity> {
        if (!client.signedIn)
            return std::nullopt;
        return client.identity;
    };
    deps.inviteSent = [&client](const QString &role) { client.events << "invite_sent:" + role; };
    deps.inviteJoined = [&client](const QString &role) { client.events << "invite_joined:" + role; };
    deps.deleteLocalCopyForLeave = [&client](std::optional<QString>, QString projectId) -> QCoro::Task<void> {
        // Recorded before the failure check, so a delete that throws still leaves its event.
        client.events << "local_delete:" + projectId;
        if (client.failLocalDelete)
            throw OrvaneError(QStringLiteral("disk_busy"));
        co_return;
    };
    deps.attachProjectGit = [&client](QString projectId, QString root) -> QCoro::Task<void> {
        client.events << "attach:" + projectId + ":" + root;
        co_return;
    };
    return deps;
}

} // namespace

CollaborationClient::CollaborationClient(const std::shared_ptr<EmbeddedDocumentStore> &store, CollaborationIdentity who)
    : identity(std::move(who)),
      handle(store->boundTo([uid = identity.uid, email = identity.email] {
          return std::optional<StoreCaller>(StoreCaller{uid, email});
      })),
      firestore(handle),
      dashboard(ControllerDashboard::Deps{}),
      presenceHelper(firestore),
      presence(presenceHelper),
      collaboration(clientDeps(*this))
{
}

QVariantMap collaborationUserDoc(const QString &name, const QString &email)
{
    return {{"userProvider", QVariantMap{{"displayName", name}, {"email", email}}}, {"userRole", "member"}};
}

QVariant collaborationTime(qint64 ms) { return QVariant::fromValue(Timestamp::fromMillisecondsSinceEpoch(ms)); }

} // namespace orvane::test
