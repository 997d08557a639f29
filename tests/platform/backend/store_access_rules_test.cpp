#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/field_value.h"

#include "app/platform/backend/backend_app.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

using test::storeCodeThrownBy;

QVariant rulesUnion(const QString &uid) { return QVariant::fromValue(FieldValue::arrayUnion({uid})); }
QVariant rulesRemove(const QString &uid) { return QVariant::fromValue(FieldValue::arrayRemove({uid})); }
QVariant rulesDelete() { return QVariant::fromValue(FieldValue::deleteField()); }

// One project owned by "owner" with "editor" as member, a pending invitation
// for "invitee" (by account) and one for "mail@x.dev" (by e-mail only), and
// a staff account.
class StoreAccessRulesTest : public ::testing::Test {
protected:
    StoreAccessRulesTest()
    {
        fixture.put("Users/staff", {{"userRole", "dev"}});
        fixture.put("Users/editor", {{"userRole", "member"}});
        fixture.put("Projects/p1", {{"name", "shop"},
                                    {"ownerUid", "owner"},
                                    {"memberUids", QVariantList{"owner", "editor"}},
                                    {"memberRoles", QVariantMap{{"owner", "owner"}, {"editor", "edit"}}}});
        fixture.put("Notifications/inv", invitation("inv", "invitee", "invitee@x.dev", "edit"));
        fixture.put("Notifications/own", invitation("own", "invitee", "invitee@x.dev", "owner"));
        fixture.put("Notifications/mail", invitation("mail", QString(), "mail@x.dev", "view"));
        fixture.put("Notifications/other", invitation("other", "someone", "someone@x.dev", "edit"));
    }

    static QVariantMap invitation(const QString &id, const QString &inviteeUid, const QString &email,
                                  const QString &role)
    {
        QVariantMap map{{"type", "invitation"}, {"projectId", "p1"}, {"inviterUid", "owner"},
                        {"inviteeEmail", email}, {"role", role},       {"status", "pending"}};
        if (!inviteeUid.isEmpty())
            map.insert("inviteeUid", inviteeUid);
        Q_UNUSED(id);
        return map;
    }

    std::shared_ptr<DocumentStore> as(const QString &uid, const QString &email = QString())
    {
        if (uid.isEmpty())
            return fixture.shared()->boundTo([] { return std::optional<StoreCaller>(); });
        return fixture.shared()->boundTo([uid, email] { return std::optional<StoreCaller>(StoreCaller{uid, email}); });
    }

    static QVariantMap join(const QString &uid, const QString &invitationId, const QString &role)
    {
        return {{"joinInvitationId", invitationId},
                {"memberUids", rulesUnion(uid)},
                {"pendingInviteeUids", rulesRemove(uid)},
                {"memberRoles." + uid, role}};
    }

    test::StoreFixture fixture;
};

struct RuleCase {
    const char *name;
    QString caller;
    QString email;
    std::function<void(WriteBatch &)> write;
    bool allowed;
};

TEST_F(StoreAccessRulesTest, EachWriteIsCheckedForItsCaller)
{
    const QVariantMap presence{{"displayName", "A"}, {"isSupport", false}, {"mode", "edit"}};
    QVariantMap supportPresence = presence;
    supportPresence.insert("isSupport", true);
    const std::vector<RuleCase> cases{
        {"owner changes a role", "owner", "", [](WriteBatch &b) { b.update("Projects/p1", {{"memberRoles.editor", "view"}}); }, true},
        {"member changes a role", "editor", "", [](WriteBatch &b) { b.update("Projects/p1", {{"memberRoles.editor", "owner"}}); }, false},
        {"member renames", "editor", "", [](WriteBatch &b) { b.update("Projects/p1", {{"name", "shop2"}}); }, true},
        {"stranger renames", "stranger", "", [](WriteBatch &b) { b.update("Projects/p1", {{"name", "x"}}); }, false},
        {"staff renames", "staff", "", [](WriteBatch &b) { b.update("Projects/p1", {{"name", "x"}}); }, true},
        {"nobody signed in", "", "", [](WriteBatch &b) { b.update("Projects/p1", {{"name", "x"}}); }, false},
        {"member leaves", "editor", "", [](WriteBatch &b) {
             b.update("Projects/p1", {{"memberUids", rulesRemove("editor")}, {"memberRoles.editor", rulesDelete()},
                                      {"pendingInviteeUids", rulesRemove("editor")}});
         }, true},
        {"member removes another", "editor", "", [](WriteBatch &b) {
             b.update("Projects/p1", {{"memberUids", rulesRemove("owner")}, {"memberRoles.owner", rulesDelete()}});
         }, false},
        {"member deletes the project", "editor", "", [](WriteBatch &b) { b.remove("Projects/p1"); }, false},
        {"owner deletes the project", "owner", "", [](WriteBatch &b) { b.remove("Projects/p1"); }, true},
        {"member clears its join id", "editor", "", [](WriteBatch &b) { b.update("Projects/p1", {{"joinInvitationId", rulesDelete()}}); }, true},
        {"invitee joins", "invitee", "invitee@x.dev", [](WriteBatch &b) { b.update("Projects/p1", join("invitee", "inv", "edit")); }, true},
        {"invitee joins above its role", "invitee", "invitee@x.dev", [](WriteBatch &b) { b.update("Projects/p1", join("invitee", "inv", "owner")); }, false},
        {"join without an invitation", "stranger", "s@x.dev", [](WriteBatch &b) { b.update("Projects/p1", join("stranger", "nope", "edit")); }, false},
        {"join on another's invitation", "stranger", "s@x.dev", [](WriteBatch &b) { b.update("Projects/p1", join("stranger", "other", "edit")); }, false},
        {"join by credential e-mail", "newbie", "Mail@x.dev", [](WriteBatch &b) { b.update("Projects/p1", join("newbie", "mail", "view")); }, true},
        {"join by a wrong e-mail", "newbie", "else@x.dev", [](WriteBatch &b) { b.update("Projects/p1", join("newbie", "mail", "view")); }, false},
        {"owner join moves ownership", "invitee", "invitee@x.dev", [](WriteBatch &b) {
             QVariantMap data = join("invitee", "own", "owner");
             data.insert("ownerUid", "invitee");
             data.insert("memberRoles.owner", "edit");
             b.update("Projects/p1", data);
         }, true},
        {"project created for oneself", "stranger", "", [](WriteBatch &b) {
             b.set("Projects/p2", {{"ownerUid", "stranger"}, {"memberUids", QVariantList{"stranger"}},
                                   {"memberRoles", QVariantMap{{"stranger", "owner"}}}});
         }, true},
        {"project created with others", "stranger", "", [](WriteBatch &b) {
             b.set("Projects/p2", {{"ownerUid", "stranger"}, {"memberUids", QVariantList{"stranger", "owner"}},
                                   {"memberRoles", QVariantMap{{"stranger", "owner"}, {"owner", "edit"}}}});
         }, false},
        {"owner invites", "owner", "", [](WriteBatch &b) {
             b.set("Notifications/n", {{"type", "invitation"}, {"projectId", "p1"}, {"inviterUid", "owner"}, {"status", "pending"}});
         }, true},
        {"member invites", "editor", "", [](WriteBatch &b) {
             b.set("Notifications/n", {{"type", "invitation"}, {"projectId", "p1"}, {"inviterUid", "editor"}, {"status", "pending"}});
         }, false},
        {"owner writes an accepted invitation", "owner", "", [](WriteBatch &b) {
             b.set("Notifications/n", {{"type", "invitation"}, {"projectId", "p1"}, {"inviterUid", "owner"}, {"status", "accepted"}});
         }, false},
        {"invitee accepts", "invitee", "invitee@x.dev", [](WriteBatch &b) {
             b.update("Notifications/inv", {{"status", "accepted"}, {"inviteeUid", "invitee"}});
         }, true},
        {"other accepts", "stranger", "invitee@x.dev", [](WriteBatch &b) {
             b.update("Notifications/inv", {{"status", "accepted"}, {"inviteeUid", "stranger"}});
         }, false},
        {"invitee raises its role", "invitee", "invitee@x.dev", [](WriteBatch &b) { b.update("Notifications/inv", {{"role", "owner"}}); }, false},
        {"owner cancels", "owner", "", [](WriteBatch &b) { b.update("Notifications/inv", {{"status", "cancelled"}}); }, true},
        {"member cancels", "editor", "", [](WriteBatch &b) { b.update("Notifications/inv", {{"status", "cancelled"}}); }, false},
        {"owner accepts for the invitee", "owner", "", [](WriteBatch &b) {
             b.update("Notifications/inv", {{"status", "accepted"}});
         }, false},
        {"own presence", "editor", "", [=](WriteBatch &b) { b.set("Projects/p1/EditorPresence/editor", presence, WriteMode::Merge); }, true},
        {"another's presence", "editor", "", [=](WriteBatch &b) { b.set("Projects/p1/EditorPresence/owner", presence, WriteMode::Merge); }, false},
        {"stranger's presence", "stranger", "", [=](WriteBatch &b) { b.set("Projects/p1/EditorPresence/stranger", presence, WriteMode::Merge); }, false},
        {"member claims support", "editor", "", [=](WriteBatch &b) { b.set("Projects/p1/EditorPresence/editor", supportPresence, WriteMode::Merge); }, false},
        {"staff in support", "staff", "", [=](WriteBatch &b) { b.set("Projects/p1/EditorPresence/staff", supportPresence, WriteMode::Merge); }, true},
        {"member promotes itself", "editor", "", [](WriteBatch &b) { b.set("Users/editor", {{"userRole", "admin"}}, WriteMode::Merge); }, false},
        {"a chat by a member", "editor", "", [](WriteBatch &b) { b.set("Projects/p1/Chats/c1", {{"t", 1}}); }, true},
        {"a chat by a stranger", "stranger", "", [](WriteBatch &b) { b.set("Projects/p1/Chats/c1", {{"t", 1}}); }, false},
        {"open collections stay open", "", "", [](WriteBatch &b) { b.set("Errors/e1", {{"t", 1}}); }, true},
    };
    for (const RuleCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = fixture.read("Projects/p1");
        const auto invitation = fixture.read("Notifications/inv");
        WriteBatch batch;
        c.write(batch);
        // A harmless write in the same batch must not slip through with it.
        batch.set("Errors/marker", {{"case", c.name}});
        auto store = as(c.caller, c.email);
        const auto code = storeCodeThrownBy([&] { test::runTask(store->commit(batch)); });
        if (c.allowed) {
            EXPECT_EQ(code, std::nullopt);
        } else {
            EXPECT_EQ(code, StoreCode::PermissionDenied);
            EXPECT_EQ(fixture.read("Projects/p1"), project);
            EXPECT_EQ(fixture.read("Notifications/inv"), invitation);
            EXPECT_EQ(fixture.read("Errors/marker"), std::nullopt);
        }
        // Every case starts from the same documents.
        fixture.store().faults().clear();
        test::runTask(fixture.store().remove("Errors/marker"));
        test::runTask(fixture.store().remove("Projects/p2"));
        test::runTask(fixture.store().remove("Notifications/n"));
        if (project)
            fixture.put("Projects/p1", *project);
        if (invitation)
            fixture.put("Notifications/inv", *invitation);
    }
}

TEST_F(StoreAccessRulesTest, TransactionsAndSingleWritesAreCheckedToo)
{
    auto editor = as("editor");
    EXPECT_EQ(storeCodeThrownBy([&] { test::runTask(editor->update("Projects/p1", {{"ownerUid", "editor"}})); }),
              StoreCode::PermissionDenied);
    const auto code = storeCodeThrownBy([&] {
        test::runTask(editor->runTransaction<void>([](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot project = co_await tx.get(QStringLiteral("Projects/p1"));
            Q_UNUSED(project);
            tx.update(QStringLiteral("Projects/p1"), {{QStringLiteral("ownerUid"), QStringLiteral("editor")}});
        }));
    });
    EXPECT_EQ(code, StoreCode::PermissionDenied);
    EXPECT_EQ(fixture.read("Projects/p1")->value("ownerUid"), "owner");
    // The unbound store is the back end's own access and is not checked.
    test::runTask(fixture.store().update("Projects/p1", {{"ownerUid", "editor"}}));
    EXPECT_EQ(fixture.read("Projects/p1")->value("ownerUid"), "editor");
}

TEST(BackendAppRulesTest, TheProgramsStoreWritesAsTheSignedInUser)
{
    test::InstalledFakeAuth auth;
    BackendApp::reset();
    BackendApp::initialize(BackendOptions{QString(), true});
    const QVariantMap mine{{"ownerUid", "user-1"},
                           {"memberUids", QVariantList{"user-1"}},
                           {"memberRoles", QVariantMap{{"user-1", "owner"}}}};
    EXPECT_EQ(storeCodeThrownBy([&] { test::runTask(BackendApp::documentStore()->set("Projects/p1", mine)); }),
              StoreCode::PermissionDenied);
    auth->setUser(test::FakeAuthClient::sampleUser("user-1"));
    test::runTask(BackendApp::documentStore()->set("Projects/p1", mine));
    auth->setUser(test::FakeAuthClient::sampleUser("user-2"));
    EXPECT_EQ(storeCodeThrownBy([&] { test::runTask(BackendApp::documentStore()->remove("Projects/p1")); }),
              StoreCode::PermissionDenied);
    EXPECT_TRUE(test::runTask(BackendApp::documentStore()->get("Projects/p1")).exists);
    BackendApp::reset();
}

} // namespace
} // namespace orvane
