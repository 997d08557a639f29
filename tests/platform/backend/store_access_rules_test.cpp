#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/embedded_file_store.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/hosted/hosted_document_store.h"

#include "app/platform/backend/backend_app.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_firestore/fake_firestore_server.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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
        {"an error report before sign-in", "", "", [](WriteBatch &b) { b.set("Errors/e1", {{"t", 1}}); }, true},
        {"a collection without a rule", "owner", "", [](WriteBatch &b) { b.set("Secrets/e1", {{"t", 1}}); }, false},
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
    EXPECT_EQ(storeCodeThrownBy([&] { test::runTask(BackendApp::documentStore()->get("Projects/p1")); }),
              StoreCode::PermissionDenied);
    EXPECT_TRUE(test::runTask(BackendApp::backEndStore()->get("Projects/p1")).exists);
    BackendApp::reset();
}

// One write as the rules see it: the document before (none: absent) is put
// in place by the back end, then the caller replaces it with `after` (none:
// deletes it).
struct WriteCase {
    const char *name;
    QString caller;
    QString path;
    std::optional<QVariantMap> before;
    std::optional<QVariantMap> after;
    bool allowed;
};

QVariantMap withField(QVariantMap map, const QString &key, const QVariant &value)
{
    map.insert(key, value);
    return map;
}

QVariantMap withoutField(QVariantMap map, const QString &key)
{
    map.remove(key);
    return map;
}

// Users with roles in every spelling the program reads, a project of
// "owner" with "member", and a support ticket of "member".
class StoreRuleTableTest : public ::testing::Test {
protected:
    StoreRuleTableTest()
    {
        fixture.put("Users/staff", {{"userRole", "Dev"}});
        fixture.put("Users/chief", {{"userRole", "SuperAdmin"}});
        fixture.put("Users/books", {{"userRole", "accountant"}});
        fixture.put("Users/owner", {{"userRole", "member"}});
        fixture.put("Users/member", memberRecord());
        fixture.put("Projects/p1", {{"ownerUid", "owner"},
                                    {"memberUids", QVariantList{"owner", "member"}},
                                    {"memberRoles", QVariantMap{{"owner", "owner"}, {"member", "edit"}}}});
        fixture.put(kTicket, ticket("member"));
    }

    static inline const QString kTicket = QStringLiteral("Support/tickets/SupportTickets/t1");

    static QVariantMap memberRecord()
    {
        return {{"userProvider", QVariantMap{{"uid", "member"}, {"displayName", "Mia"}, {"email", "mia@x.dev"}}},
                {"provider", "google"},
                {"userRole", "member"},
                {"tokenBalance", 10},
                {"profile", QVariantMap{{"city", "Oslo"}, {"complete", true}}}};
    }

    static QVariantMap renamed(const QString &name)
    {
        QVariantMap record = memberRecord();
        QVariantMap provider = record.value("userProvider").toMap();
        provider.insert("displayName", name);
        record.insert("userProvider", provider);
        return record;
    }

    static QVariantMap ticket(const QString &owner)
    {
        return {{"ownerUid", owner}, {"projectId", "p1"},   {"status", "open"},
                {"unreadCount", 0},  {"ownerUnreadCount", 1}, {"subject", "Support"}};
    }

    static QVariantMap message(const QString &sender, bool asStaff)
    {
        return {{"ticketId", "t1"}, {"senderUid", sender}, {"body", "hi"}, {"isStaff", asStaff}};
    }

    std::shared_ptr<DocumentStore> as(const QString &uid)
    {
        if (uid.isEmpty())
            return fixture.shared()->boundTo([] { return std::optional<StoreCaller>(); });
        const QString email = uid + QStringLiteral("@x.dev");
        return fixture.shared()->boundTo([uid, email] { return std::optional<StoreCaller>(StoreCaller{uid, email}); });
    }

    void place(const QString &path, const std::optional<QVariantMap> &data)
    {
        if (data)
            fixture.put(path, *data);
        else
            test::runTask(fixture.store().remove(path));
    }

    test::StoreFixture fixture;
};

TEST_F(StoreRuleTableTest, EveryWrittenCollectionHasItsRule)
{
    const QVariantMap member = memberRecord();
    const QVariantMap signUp{{"userProvider", QVariantMap{{"uid", "newbie"}, {"email", "newbie@x.dev"}}},
                             {"provider", "google"},
                             {"profile", QVariantMap{{"complete", false}}}};
    const QVariantMap legacy = withField(member, "companyName", "Old Co");
    const QVariantMap banned = withField(member, "isBanned", true);
    const QVariantMap presence{{"displayName", "A"}, {"isSupport", false}};
    const QVariantMap invitation{{"type", "invitation"}, {"projectId", "p1"}, {"inviterUid", "owner"},
                                 {"status", "pending"}};
    const QVariantMap listing{{"projectId", "p1"}, {"title", "Shop"}};
    const QVariantMap feedback{{"userUid", "member"}, {"rating", "like"}};
    const QVariantMap purchase{{"userUid", "member"}, {"amountUsd", 5}};
    const QVariantMap release{{"version", "1.2.0"}};
    const QVariantMap locked = withField(ticket("member"), "supportLockUid", "staff");
    const QVariantMap agentKey{{"personalCursorApiKey", "key_0123456789wxyz"}};
    const std::vector<WriteCase> cases{
        // The user's own record: client-owned fields only.
        {"a user edits its profile", "member", "Users/member", member,
         withField(member, "profile", QVariantMap{{"city", "Bergen"}, {"complete", true}}), true},
        {"a user drops a legacy profile key", "member", "Users/member", legacy, member, true},
        {"a user signs up", "newbie", "Users/newbie", std::nullopt, signUp, true},
        {"a user deletes its record", "member", "Users/member", member, std::nullopt, true},
        {"a stranger renames another user", "owner", "Users/member", member, renamed("Eve"), false},
        {"staff rename another user", "staff", "Users/member", member, renamed("Eve"), false},
        {"a stranger deletes another user", "owner", "Users/member", member, std::nullopt, false},
        {"a user raises its balance", "member", "Users/member", member, withField(member, "tokenBalance", 999), false},
        {"a user signs up with a balance", "newbie", "Users/newbie", std::nullopt,
         withField(signUp, "tokenBalance", 1), false},
        {"a user writes \"SuperAdmin\"", "member", "Users/member", member, withField(member, "userRole", "SuperAdmin"), false},
        {"a user writes \"ADMIN\"", "member", "Users/member", member, withField(member, "userRole", "ADMIN"), false},
        {"a user writes \"Dev\"", "member", "Users/member", member, withField(member, "userRole", "Dev"), false},
        {"a user writes \"accountant\"", "member", "Users/member", member, withField(member, "userRole", "accountant"), false},
        {"a user writes \"salesmanager\"", "member", "Users/member", member, withField(member, "userRole", "salesmanager"), false},
        {"staff demote another user", "chief", "Users/member", member, withField(member, "userRole", "sales"), false},
        {"staff ban another user", "chief", "Users/member", member, withField(member, "isBanned", true), false},
        {"a banned user lifts its ban", "member", "Users/member", banned, withoutField(banned, "isBanned"), false},
        {"a user plants its key in another record", "owner", "Users/member", member,
         withField(member, "personalCursorApiKey", "key-of-owner"), false},
        // The agent key: the private record and the fingerprint, by administrators.
        {"an administrator assigns a key without its fingerprint", "chief", "Users/member/Private/agent",
         std::nullopt, agentKey, false},
        {"an administrator removes a key that shows no fingerprint", "chief", "Users/member/Private/agent", agentKey,
         std::nullopt, true},
        {"a user writes its own key", "member", "Users/member/Private/agent", std::nullopt, agentKey, false},
        {"a developer assigns a key", "staff", "Users/member/Private/agent", std::nullopt, agentKey, false},
        {"an administrator writes more than the key", "chief", "Users/member/Private/agent", std::nullopt,
         withField(agentKey, "userRole", "admin"), false},
        {"an administrator writes a blank key", "chief", "Users/member/Private/agent", std::nullopt,
         QVariantMap{{"personalCursorApiKey", " "}}, false},
        {"an administrator writes another private record", "chief", "Users/member/Private/other", std::nullopt,
         agentKey, false},
        {"an administrator sets the fingerprint of no key", "chief", "Users/member", member,
         withField(member, "personalCursorApiKeyFingerprint", "\u2022\u2022\u2022\u2022wxyz"), false},
        {"a user sets its fingerprint", "member", "Users/member", member,
         withField(member, "personalCursorApiKeyFingerprint", "\u2022\u2022\u2022\u2022wxyz"), false},
        {"an administrator puts a key in the user record", "chief", "Users/member", member,
         withField(withField(member, "personalCursorApiKeyFingerprint", "f"), "personalCursorApiKey", "k"), false},
        {"a user claims another's e-mail", "member", "Users/member", member,
         withField(member, "userProvider", QVariantMap{{"uid", "member"}, {"email", "owner@x.dev"}}), false},
        {"a record written before sign-in", "", "Users/member", member, renamed("Eve"), false},
        // Error records.
        {"a user files its error", "member", "Users/member/Errors/e1", std::nullopt, QVariantMap{{"t", 1}}, true},
        {"a user files another's error", "member", "Users/owner/Errors/e1", std::nullopt, QVariantMap{{"t", 1}}, false},
        {"an error report in one's name", "member", "Errors/e1", std::nullopt, QVariantMap{{"uid", "member"}}, true},
        {"an error report in another's name", "member", "Errors/e1", std::nullopt, QVariantMap{{"uid", "owner"}}, false},
        {"an error report rewritten", "member", "Errors/e1", QVariantMap{{"uid", "member"}}, QVariantMap{{"uid", QVariant()}}, false},
        // Everything below a project.
        {"a member writes a chat", "member", "Projects/p1/Chats/c1", std::nullopt, QVariantMap{{"t", 1}}, true},
        {"a stranger writes a chat", "books", "Projects/p1/Chats/c1", std::nullopt, QVariantMap{{"t", 1}}, false},
        {"a member writes a chat message", "member", "Projects/p1/Chats/c1/Messages/m1", std::nullopt, QVariantMap{{"t", 1}}, true},
        {"a stranger writes a chat message", "books", "Projects/p1/Chats/c1/Messages/m1", std::nullopt, QVariantMap{{"t", 1}}, false},
        {"a member deletes git refs", "member", "Projects/p1/GitRefs/main", QVariantMap{{"t", 1}}, std::nullopt, true},
        {"a stranger writes git refs", "books", "Projects/p1/GitRefs/main", std::nullopt, QVariantMap{{"t", 1}}, false},
        {"staff delete app-service settings", "staff", "Projects/p1/FirebaseConfig/web", QVariantMap{{"t", 1}}, std::nullopt, true},
        {"a stranger writes app-service settings", "books", "Projects/p1/FirebaseConfig/web", std::nullopt, QVariantMap{{"t", 1}}, false},
        {"a member's own presence", "member", "Projects/p1/EditorPresence/member", std::nullopt, presence, true},
        {"a member's presence for another", "member", "Projects/p1/EditorPresence/owner", std::nullopt, presence, false},
        {"a member writes where no rule is", "member", "Projects/p1/Secrets/s1", std::nullopt, QVariantMap{{"t", 1}}, false},
        // Notifications and listings of a project.
        {"the owner invites", "owner", "Notifications/n1", std::nullopt, invitation, true},
        {"a member invites", "member", "Notifications/n1", std::nullopt, withField(invitation, "inviterUid", "member"), false},
        {"a notice that is no invitation", "owner", "Notifications/n1", std::nullopt, QVariantMap{{"projectId", "p1"}}, false},
        {"the owner clears a project notice", "owner", "Notifications/n1", QVariantMap{{"projectId", "p1"}}, std::nullopt, true},
        {"a member clears a project notice", "member", "Notifications/n1", QVariantMap{{"projectId", "p1"}}, std::nullopt, false},
        {"the owner removes a listing", "owner", "Marketplace/l1", listing, std::nullopt, true},
        {"a member removes a listing", "member", "Marketplace/l1", listing, std::nullopt, false},
        {"the owner writes a listing", "owner", "Marketplace/l1", std::nullopt, listing, false},
        // Support tickets and their messages.
        {"a user opens its ticket", "owner", "Support/tickets/SupportTickets/t2", std::nullopt, ticket("owner"), true},
        {"a ticket opened for another", "owner", "Support/tickets/SupportTickets/t2", std::nullopt, ticket("member"), false},
        {"a ticket opened locked", "owner", "Support/tickets/SupportTickets/t2", std::nullopt,
         withField(ticket("owner"), "supportLockUid", "owner"), false},
        {"the owner reads its replies", "member", kTicket, ticket("member"), withField(ticket("member"), "ownerUnreadCount", 0), true},
        {"the owner closes its ticket", "member", kTicket, ticket("member"), withField(ticket("member"), "status", "closed"), false},
        {"a stranger touches a ticket", "owner", kTicket, ticket("member"), withField(ticket("member"), "unreadCount", 5), false},
        {"staff change the status", "staff", kTicket, ticket("member"), withField(ticket("member"), "status", "inProgress"), true},
        {"staff take the reply lock", "staff", kTicket, ticket("member"), locked, true},
        {"staff lock for another", "chief", kTicket, ticket("member"), locked, false},
        {"staff move a ticket to another owner", "staff", kTicket, ticket("member"), ticket("owner"), false},
        {"a user deletes its ticket", "member", kTicket, ticket("member"), std::nullopt, false},
        {"the owner writes", "member", kTicket + "/Messages/m1", std::nullopt, message("member", false), true},
        {"the owner writes as staff", "member", kTicket + "/Messages/m1", std::nullopt, message("member", true), false},
        {"the owner writes in another's name", "member", kTicket + "/Messages/m1", std::nullopt, message("staff", false), false},
        {"a stranger writes to a ticket", "owner", kTicket + "/Messages/m1", std::nullopt, message("owner", false), false},
        {"staff reply", "staff", kTicket + "/Messages/m1", std::nullopt, message("staff", true), true},
        {"staff write a staff-only note", "staff", kTicket + "/Messages/m1", std::nullopt,
         withField(message("staff", true), "staffOnly", true), false},
        {"the owner's message says it is not a note", "member", kTicket + "/Messages/m1", std::nullopt,
         withField(message("member", false), "staffOnly", false), true},
        {"a note flag that is not a flag", "member", kTicket + "/Messages/m1", std::nullopt,
         withField(message("member", false), "staffOnly", "no"), false},
        {"the owner rewrites a message", "member", kTicket + "/Messages/m1", message("member", false),
         withField(message("member", false), "body", "edited"), false},
        {"a message to no ticket", "member", "Support/tickets/SupportTickets/none/Messages/m1", std::nullopt,
         message("member", false), false},
        // Response feedback, billing records and the release library.
        {"a user rates a reply", "member", "AI/agent/feedback/m1", std::nullopt, feedback, true},
        {"a rating in another's name", "owner", "AI/agent/feedback/m1", std::nullopt, feedback, false},
        {"a rating rewritten", "member", "AI/agent/feedback/m1", feedback, withField(feedback, "rating", "dislike"), false},
        {"a user deletes its purchases", "member", "Billing/commerce/TransactionHistory/h1", purchase, std::nullopt, true},
        {"a user deletes another's purchases", "owner", "Billing/commerce/TransactionHistory/h1", purchase, std::nullopt, false},
        {"a user writes a purchase", "member", "Billing/commerce/TransactionHistory/h1", std::nullopt, purchase, false},
        {"an administrator files a release", "chief", "Product/Releases/Library/r1", std::nullopt, release, true},
        {"a developer files a release", "staff", "Product/Releases/Library/r1", std::nullopt, release, false},
        // Paths no rule covers.
        {"a collection without a rule", "chief", "Product/roadmap/feedback/f1", std::nullopt, QVariantMap{{"t", 1}}, false},
        {"a root collection without a rule", "member", "Ledger/member", std::nullopt, QVariantMap{{"t", 1}}, false},
    };
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        place(c.path, c.before);
        // A write the caller may make rides in the same batch: a refused
        // change must take it down too.
        const QString companion = c.caller.isEmpty() ? QStringLiteral("Errors/companion")
                                                     : QStringLiteral("Users/%1/Errors/companion").arg(c.caller);
        WriteBatch batch;
        batch.set(companion, {{"case", c.name}});
        if (c.after)
            batch.set(c.path, *c.after);
        else
            batch.remove(c.path);
        const auto code = storeCodeThrownBy([&] { test::runTask(as(c.caller)->commit(batch)); });
        if (c.allowed) {
            EXPECT_EQ(code, std::nullopt);
            EXPECT_EQ(fixture.read(c.path), c.after);
            EXPECT_TRUE(fixture.read(companion).has_value());
        } else {
            EXPECT_EQ(code, StoreCode::PermissionDenied);
            EXPECT_EQ(fixture.read(c.path), c.before);
            EXPECT_EQ(fixture.read(companion), std::nullopt);
        }
        test::runTask(fixture.store().remove(companion));
        place(c.path, c.before);
    }
}

TEST_F(StoreRuleTableTest, TheAgentKeyAndItsFingerprintArriveInOneCommit)
{
    const QString keyPath = QStringLiteral("Users/member/Private/agent");
    const QString fingerprintField = QStringLiteral("personalCursorApiKeyFingerprint");
    const QString key = QStringLiteral("key_0123456789wxyz");
    const QString shown = QStringLiteral("\u2022\u2022\u2022\u2022wxyz");
    struct Case {
        const char *name;
        QString caller;
        bool keySetBefore;
        std::optional<QString> keyAfter;
        std::optional<QString> fingerprintAfter;
        bool allowed;
    };
    const Case cases[] = {
        {"an administrator assigns both", "chief", false, key, shown, true},
        {"the fingerprint of another key", "chief", false, key, QStringLiteral("\u2022\u2022\u2022\u2022abcd"), false},
        {"an administrator removes both", "chief", true, std::nullopt, std::nullopt, true},
        {"the key goes, its fingerprint stays", "chief", true, std::nullopt, shown, false},
        {"the fingerprint goes, the key stays", "chief", true, key, std::nullopt, false},
        {"a member assigns both", "member", false, key, shown, false},
        {"a developer assigns both", "staff", false, key, shown, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QVariantMap userBefore =
            c.keySetBefore ? withField(memberRecord(), fingerprintField, shown) : memberRecord();
        const std::optional<QVariantMap> keyBefore =
            c.keySetBefore ? std::optional<QVariantMap>(QVariantMap{{"personalCursorApiKey", key}}) : std::nullopt;
        place("Users/member", userBefore);
        place(keyPath, keyBefore);

        WriteBatch batch;
        if (c.keyAfter)
            batch.set(keyPath, {{"personalCursorApiKey", *c.keyAfter}});
        else
            batch.remove(keyPath);
        batch.set("Users/member",
                  {{fingerprintField, c.fingerprintAfter ? QVariant(*c.fingerprintAfter) : rulesDelete()}},
                  WriteMode::Merge);
        const auto code = storeCodeThrownBy([&] { test::runTask(as(c.caller)->commit(batch)); });

        const std::optional<QVariantMap> keyNow = fixture.read(keyPath);
        const QVariantMap userNow = fixture.read("Users/member").value_or(QVariantMap());
        if (c.allowed) {
            EXPECT_EQ(code, std::nullopt);
            EXPECT_EQ(keyNow.has_value(), c.keyAfter.has_value());
            EXPECT_EQ(userNow.contains(fingerprintField), c.fingerprintAfter.has_value());
        } else {
            EXPECT_EQ(code, StoreCode::PermissionDenied);
            EXPECT_EQ(keyNow, keyBefore);
            EXPECT_EQ(userNow, userBefore);
        }
    }
}

// One read as the rules see it: a document alone (also live and in a
// transaction), or a list of a collection (also live) with at most one
// filter and a limit.
enum class Verdict { Allowed, Refused };
enum class ReadKind { Alone, List };

struct ReadCase {
    const char *name;
    QString caller;
    Verdict verdict;
    QString path; // a document, or the collection of a list
    ReadKind kind = ReadKind::Alone;
    QString field;
    QueryOperator op = QueryOperator::Equal;
    QVariant value;
    int limit = 0;
};

// Every read of a caller-bound handle: the code it fails with, or none.
std::optional<StoreCode> readCode(DocumentStore &store, const ReadCase &c)
{
    if (c.kind == ReadKind::Alone) {
        return storeCodeThrownBy([&] { test::runTask(store.get(c.path)); });
    }
    Query query(c.path);
    if (!c.field.isEmpty())
        query = query.where(c.field, c.op, c.value);
    if (c.limit > 0)
        query = query.limit(c.limit);
    return storeCodeThrownBy([&] { test::runTask(store.get(query)); });
}

// What a listener of the same read is told first: a snapshot, or the error.
std::optional<StoreCode> listenCode(DocumentStore &store, const ReadCase &c)
{
    std::optional<StoreCode> code;
    bool answered = false;
    const auto onError = [&](const StoreError &error) {
        code = error.code();
        answered = true;
    };
    Subscription live;
    if (c.kind == ReadKind::Alone) {
        live = store.listenDocument(c.path, [&](const DocumentSnapshot &) { answered = true; }, onError);
    } else {
        Query query(c.path);
        if (!c.field.isEmpty())
            query = query.where(c.field, c.op, c.value);
        if (c.limit > 0)
            query = query.limit(c.limit);
        live = store.listenQuery(query, [&](const QuerySnapshot &) { answered = true; }, onError);
    }
    // Embedded or hosted, the first answer is a snapshot or an error.
    EXPECT_TRUE(test::pumpUntil([&] { return answered; }));
    return code;
}

std::optional<StoreCode> transactionCode(DocumentStore &store, const QString &path)
{
    return storeCodeThrownBy([&] {
        test::runTask(store.runTransaction<void>([path](Transaction &tx) -> QCoro::Task<void> {
            const DocumentSnapshot read = co_await tx.get(path);
            Q_UNUSED(read);
        }));
    });
}

// The documents every read row below reads, beside the fixture's users,
// project and ticket.
void putReadDocuments(const std::function<void(const QString &, const QVariantMap &)> &put)
{
    put("Users/invitee", {{"userRole", "member"}});
    put("Users/mail", {{"userRole", "member"}});
    put("Projects/p1", {{"ownerUid", "owner"},
                                {"memberUids", QVariantList{"owner", "member"}},
                                {"memberRoles", QVariantMap{{"owner", "owner"}, {"member", "edit"}}},
                                {"pendingInviteeUids", QVariantList{"invitee"}}});
    for (const char *path : {"Projects/p1/Chats/c1", "Projects/p1/Chats/c1/Messages/m1", "Projects/p1/GitRefs/main",
                             "Projects/p1/FirebaseConfig/web", "Projects/p1/EditorPresence/member",
                             "Users/member/Errors/e1", "Users/member/AiTurns/a1", "Users/member/AiTurnLedger/h1",
                             "Users/member/Private/agent", "Errors/e1", "Marketplace/l1", "Product/Releases/Library/r1",
                             "Product/roadmap/feedback/f1", "Product/roadmap/changelog/n1", "Secrets/s1"})
        put(QLatin1String(path), {{"t", 1}});
    put("Notifications/n1", {{"type", "invitation"}, {"projectId", "p1"}, {"inviterUid", "owner"},
                                     {"inviteeUid", "invitee"}, {"inviteeEmail", "invitee@x.dev"}, {"status", "pending"}});
    put("Notifications/n2", {{"type", "invitation"}, {"projectId", "p1"}, {"inviterUid", "member"},
                                     {"inviteeEmail", "mail@x.dev"}, {"status", "pending"}});
    put("AI/agent/feedback/f1", {{"userUid", "member"}, {"rating", "like"}});

}

std::vector<ReadCase> readCases()
{
    const QString chat = QStringLiteral("Projects/p1/Chats/c1");
    const QString presence = QStringLiteral("Projects/p1/EditorPresence/member");
    const QString members = QStringLiteral("memberUids");
    const QueryOperator contains = QueryOperator::ArrayContains;
    return {
        // A project and everything below it.
        {"a member reads the project", "member", Verdict::Allowed, "Projects/p1"},
        {"a stranger reads the project", "books", Verdict::Refused, "Projects/p1"},
        {"support staff read the project", "staff", Verdict::Allowed, "Projects/p1"},
        {"a pending invitee reads the project", "invitee", Verdict::Allowed, "Projects/p1"},
        {"nobody signed in reads the project", "", Verdict::Refused, "Projects/p1"},
        {"a member reads a chat", "member", Verdict::Allowed, chat},
        {"a stranger reads a chat", "books", Verdict::Refused, chat},
        {"a pending invitee reads a chat", "invitee", Verdict::Refused, chat},
        {"support staff read a chat", "staff", Verdict::Allowed, chat},
        {"a member reads a chat message", "member", Verdict::Allowed, chat + "/Messages/m1"},
        {"a stranger reads a chat message", "books", Verdict::Refused, chat + "/Messages/m1"},
        {"a member reads git refs", "member", Verdict::Allowed, "Projects/p1/GitRefs/main"},
        {"a stranger reads git refs", "books", Verdict::Refused, "Projects/p1/GitRefs/main"},
        {"a member reads app-service settings", "member", Verdict::Allowed, "Projects/p1/FirebaseConfig/web"},
        {"a stranger reads app-service settings", "books", Verdict::Refused, "Projects/p1/FirebaseConfig/web"},
        {"a member reads presence", "owner", Verdict::Allowed, presence},
        {"a stranger reads presence", "books", Verdict::Refused, presence},
        {"a member lists its projects", "member", Verdict::Allowed, "Projects", ReadKind::List, members, contains, "member"},
        {"a member lists projects unfiltered", "member", Verdict::Refused, "Projects", ReadKind::List},
        {"a member lists another's projects", "member", Verdict::Refused, "Projects", ReadKind::List, members, contains, "owner"},
        {"a member lists projects by their owner", "member", Verdict::Refused, "Projects", ReadKind::List, "ownerUid", QueryOperator::Equal, "owner"},
        {"support staff list every project", "staff", Verdict::Allowed, "Projects", ReadKind::List},
        {"a member lists the chats", "member", Verdict::Allowed, "Projects/p1/Chats", ReadKind::List},
        {"a stranger lists the chats", "books", Verdict::Refused, "Projects/p1/Chats", ReadKind::List},
        {"a pending invitee lists the chats", "invitee", Verdict::Refused, "Projects/p1/Chats", ReadKind::List},
        {"a member lists chat messages", "member", Verdict::Allowed, chat + "/Messages", ReadKind::List},
        {"a stranger lists presence", "books", Verdict::Refused, "Projects/p1/EditorPresence", ReadKind::List},
        {"support staff list presence", "chief", Verdict::Allowed, "Projects/p1/EditorPresence", ReadKind::List},
        // Invitations.
        {"the inviter reads its invitation", "owner", Verdict::Allowed, "Notifications/n1"},
        {"the invitee reads its invitation", "invitee", Verdict::Allowed, "Notifications/n1"},
        {"an invitee by e-mail reads its invitation", "mail", Verdict::Allowed, "Notifications/n2"},
        {"the project's owner reads another's invitation", "owner", Verdict::Allowed, "Notifications/n2"},
        {"a member reads another's invitation", "member", Verdict::Refused, "Notifications/n1"},
        {"a stranger reads an invitation", "books", Verdict::Refused, "Notifications/n1"},
        {"the invitee lists by its id", "invitee", Verdict::Allowed, "Notifications", ReadKind::List, "inviteeUid", QueryOperator::Equal, "invitee"},
        {"a stranger lists by the invitee's id", "books", Verdict::Refused, "Notifications", ReadKind::List, "inviteeUid", QueryOperator::Equal, "invitee"},
        {"an invitee lists by its e-mail", "mail", Verdict::Allowed, "Notifications", ReadKind::List, "inviteeEmail", QueryOperator::Equal, "Mail@x.dev"},
        {"the owner lists by another's e-mail", "owner", Verdict::Refused, "Notifications", ReadKind::List, "inviteeEmail", QueryOperator::Equal, "mail@x.dev"},
        {"the inviter lists its invitations", "member", Verdict::Allowed, "Notifications", ReadKind::List, "inviterUid", QueryOperator::Equal, "member"},
        {"the owner lists its project's invitations", "owner", Verdict::Allowed, "Notifications", ReadKind::List, "projectId", QueryOperator::Equal, "p1"},
        {"a member lists the project's invitations", "member", Verdict::Refused, "Notifications", ReadKind::List, "projectId", QueryOperator::Equal, "p1"},
        {"support staff list invitations unfiltered", "chief", Verdict::Refused, "Notifications", ReadKind::List},
        // Users and what is theirs alone.
        {"a user reads another's record", "owner", Verdict::Allowed, "Users/member"},
        {"nobody signed in reads a record", "", Verdict::Refused, "Users/member"},
        {"a user reads its errors", "member", Verdict::Allowed, "Users/member/Errors/e1"},
        {"a user reads another's errors", "owner", Verdict::Refused, "Users/member/Errors/e1"},
        {"a user reads its AI turns", "member", Verdict::Allowed, "Users/member/AiTurns/a1"},
        {"a user reads another's AI turns", "owner", Verdict::Refused, "Users/member/AiTurns/a1"},
        {"a user reads another's holds", "chief", Verdict::Refused, "Users/member/AiTurnLedger/h1"},
        {"a user reads its private record", "member", Verdict::Allowed, "Users/member/Private/agent"},
        {"an administrator reads another's private record", "chief", Verdict::Refused, "Users/member/Private/agent"},
        {"a user lists its private records", "member", Verdict::Allowed, "Users/member/Private", ReadKind::List},
        {"a user lists another's private records", "owner", Verdict::Refused, "Users/member/Private", ReadKind::List},
        {"an administrator reads an error report", "chief", Verdict::Allowed, "Errors/e1"},
        {"a developer reads an error report", "staff", Verdict::Refused, "Errors/e1"},
        {"a user lists error reports", "member", Verdict::Refused, "Errors", ReadKind::List},
        {"a user looks up ten users by e-mail", "owner", Verdict::Allowed, "Users", ReadKind::List, "userProvider.email", QueryOperator::Equal, "mia@x.dev", 10},
        {"a user looks up eleven users by e-mail", "owner", Verdict::Refused, "Users", ReadKind::List, "userProvider.email", QueryOperator::Equal, "mia@x.dev", 11},
        {"a user looks up users without a limit", "owner", Verdict::Refused, "Users", ReadKind::List, "userProvider.email", QueryOperator::Equal, "mia@x.dev"},
        {"a user lists users by a range", "owner", Verdict::Refused, "Users", ReadKind::List, "tokenBalance", QueryOperator::GreaterThan, 0, 10},
        {"a user lists every user", "owner", Verdict::Refused, "Users", ReadKind::List},
        {"an accountant lists every user", "books", Verdict::Allowed, "Users", ReadKind::List},
        // Response feedback.
        {"a user reads its rating", "member", Verdict::Allowed, "AI/agent/feedback/f1"},
        {"a user reads another's rating", "owner", Verdict::Refused, "AI/agent/feedback/f1"},
        {"a user lists its ratings", "member", Verdict::Allowed, "AI/agent/feedback", ReadKind::List, "userUid", QueryOperator::Equal, "member"},
        {"a user lists another's ratings", "owner", Verdict::Refused, "AI/agent/feedback", ReadKind::List, "userUid", QueryOperator::Equal, "member"},
        {"an administrator lists ratings unfiltered", "chief", Verdict::Refused, "AI/agent/feedback", ReadKind::List},
        // The product's documents and the marketplace.
        {"an administrator reads the release library", "chief", Verdict::Allowed, "Product/Releases/Library/r1"},
        {"a developer reads the release library", "staff", Verdict::Refused, "Product/Releases/Library/r1"},
        {"a user lists the release library", "member", Verdict::Refused, "Product/Releases/Library", ReadKind::List},
        {"an administrator lists the release library", "chief", Verdict::Allowed, "Product/Releases/Library", ReadKind::List},
        {"a user reads the roadmap", "member", Verdict::Allowed, "Product/roadmap/feedback/f1"},
        {"a user lists the changelog", "member", Verdict::Allowed, "Product/roadmap/changelog", ReadKind::List},
        {"nobody signed in reads the changelog", "", Verdict::Refused, "Product/roadmap/changelog/n1"},
        {"a user reads a listing", "member", Verdict::Allowed, "Marketplace/l1"},
        {"a user lists the marketplace", "owner", Verdict::Allowed, "Marketplace", ReadKind::List},
        // What no rule names.
        {"an administrator reads where no rule is", "chief", Verdict::Refused, "Secrets/s1"},
        {"an administrator lists where no rule is", "chief", Verdict::Refused, "Secrets", ReadKind::List},
    };
}

TEST_F(StoreRuleTableTest, EveryReadCollectionHasItsRuleAloneInListsAndLive)
{
    putReadDocuments([this](const QString &path, const QVariantMap &data) { fixture.put(path, data); });
    const std::vector<ReadCase> cases = readCases();
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = as(c.caller);
        const std::optional<StoreCode> expected =
            c.verdict == Verdict::Allowed ? std::nullopt : std::optional<StoreCode>(StoreCode::PermissionDenied);
        EXPECT_EQ(readCode(*store, c), expected);
        EXPECT_EQ(listenCode(*store, c), expected);
        if (c.kind == ReadKind::Alone) {
            EXPECT_EQ(transactionCode(*store, c.path), expected);
        }
    }
}

// The same rows over the hosted client: each caller signs its calls with
// the ID token the authentication emulator would give it, and the document
// service holds the store's rules for the caller the token names.
TEST_F(StoreRuleTableTest, TheHostedStoreHoldsTheSameReadRules)
{
    test::StoreFixture hosted(test::StoreKind::Hosted);
    for (const char *path : {"Users/staff", "Users/chief", "Users/books", "Users/owner", "Users/member", "Projects/p1",
                             "Support/tickets/SupportTickets/t1"})
        hosted.put(QLatin1String(path), *fixture.read(QLatin1String(path)));
    putReadDocuments([&hosted](const QString &path, const QVariantMap &data) { hosted.put(path, data); });
    for (const ReadCase &c : readCases()) {
        if (c.caller.isEmpty())
            continue; // a call without a token is the service's to answer
        SCOPED_TRACE(c.name);
        const QString token = test::FakeFirestoreServer::idTokenFor(c.caller, c.caller + QStringLiteral("@x.dev"));
        HostedDocumentStore store(hosted.server().host(), hosted.server().databaseName(),
                                  test::FakeAuthClient::signedIn(token));
        const std::optional<StoreCode> expected =
            c.verdict == Verdict::Allowed ? std::nullopt : std::optional<StoreCode>(StoreCode::PermissionDenied);
        EXPECT_EQ(readCode(store, c), expected);
        EXPECT_EQ(listenCode(store, c), expected);
    }
}

TEST_F(StoreRuleTableTest, AListIsRefusedWholeNeverThinnedOut)
{
    fixture.put("Projects/p2", {{"ownerUid", "owner"}, {"memberUids", QVariantList{"owner"}}});
    const auto member = as("member");
    const auto ids = [](const QuerySnapshot &snapshot) {
        QStringList out;
        for (const DocumentSnapshot &doc : snapshot.docs)
            out << doc.id;
        return out;
    };
    // Asked by id, a member gets only the projects its filter proves; a
    // list by id alone is refused, not cut down to what it may see.
    const Query byIds = Query("Projects").where(FieldPath::documentId(), QueryOperator::In, QVariantList{"p1", "p2"});
    EXPECT_EQ(storeCodeThrownBy([&] { test::runTask(member->get(byIds)); }), StoreCode::PermissionDenied);
    EXPECT_EQ(ids(test::runTask(member->get(Query(byIds).where("memberUids", QueryOperator::ArrayContains, "member")))),
              QStringList{"p1"});

    // A live list ends with "permission-denied" when the caller stops being
    // a member, instead of quietly dropping the project.
    std::vector<QStringList> seen;
    std::optional<StoreError> failure;
    Subscription live = member->listenQuery(
        Query("Projects/p1/Chats"), [&](const QuerySnapshot &snapshot) { seen.push_back(ids(snapshot)); },
        [&](const StoreError &error) { failure = error; });
    fixture.put("Projects/p1/Chats/c1", {{"t", 1}});
    test::StoreFixture::deliver();
    fixture.put("Projects/p1", {{"ownerUid", "owner"}, {"memberUids", QVariantList{"owner"}}});
    fixture.put("Projects/p1/Chats/c2", {{"t", 2}});
    test::StoreFixture::deliver();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), QStringList{"c1"});
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->code(), StoreCode::PermissionDenied);
}

TEST_F(StoreRuleTableTest, MoneyRecordsReadForTheirUserAndTheAccountsStaffOnly)
{
    for (const QString &collection : {QStringLiteral("Billing/commerce/TransactionHistory"),
                                     QStringLiteral("Billing/commerce/Subscriptions"),
                                     QStringLiteral("Billing/commerce/DeployOrders")}) {
        SCOPED_TRACE(collection.toStdString());
        fixture.put(collection + "/mine", {{"userUid", "member"}, {"amount", 5}});
        fixture.put(collection + "/theirs", {{"userUid", "owner"}, {"amount", 7}});
        const Query all(collection);
        const Query mine = Query(collection).where("userUid", QueryOperator::Equal, "member");
        const Query theirs = Query(collection).where("userUid", QueryOperator::Equal, "owner");

        // A member: its own record and its own list, nothing of another's.
        const auto member = as("member");
        EXPECT_TRUE(test::runTask(member->get(collection + "/mine")).exists);
        EXPECT_EQ(storeCodeThrownBy([&] { test::runTask(member->get(collection + "/theirs")); }),
                  StoreCode::PermissionDenied);
        EXPECT_FALSE(test::runTask(member->get(collection + "/domain_s1")).exists) << "a missing record is absent";
        EXPECT_EQ(test::runTask(member->get(mine)).docs.size(), 1u);
        for (const Query *refused : {&all, &theirs})
            EXPECT_EQ(storeCodeThrownBy([&] { test::runTask(member->get(*refused)); }), StoreCode::PermissionDenied);
        std::optional<StoreError> failure;
        Subscription live = member->listenQuery(
            all, [](const QuerySnapshot &) { FAIL() << "a refused listing delivered documents"; },
            [&](const StoreError &error) { failure = error; });
        test::StoreFixture::deliver();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->code(), StoreCode::PermissionDenied);

        // Support staff keep no accounts; no caller reads nothing.
        for (const QString &reader : {QStringLiteral("staff"), QString()}) {
            EXPECT_EQ(storeCodeThrownBy([&] { test::runTask(as(reader)->get(all)); }), StoreCode::PermissionDenied);
            EXPECT_EQ(storeCodeThrownBy([&] { test::runTask(as(reader)->get(collection + "/mine")); }),
                      StoreCode::PermissionDenied);
        }
        // Accountants and administrators list everything, unfiltered.
        for (const QString &staff : {QStringLiteral("books"), QStringLiteral("chief")}) {
            EXPECT_EQ(test::runTask(as(staff)->get(all)).docs.size(), 2u) << staff.toStdString();
            EXPECT_TRUE(test::runTask(as(staff)->get(collection + "/theirs")).exists);
        }
    }
}

TEST_F(StoreRuleTableTest, TicketsAndStaffOnlyMessagesReachOnlyTheirReaders)
{
    fixture.put(kTicket + "/Messages/m1", withField(message("member", false), "staffOnly", false));
    fixture.put(kTicket + "/Messages/m2", withField(message("staff", true), "staffOnly", true));
    fixture.put("Support/tickets/SupportTickets/t2", ticket("owner"));
    const auto ids = [](const QuerySnapshot &snapshot) {
        QStringList out;
        for (const DocumentSnapshot &doc : snapshot.docs)
            out << doc.id;
        return out;
    };
    const Query messages(kTicket + "/Messages");
    const Query forCustomer = Query(messages).where("staffOnly", QueryOperator::Equal, false);
    const Query tickets("Support/tickets/SupportTickets");
    const Query ownTickets = Query(tickets).where("ownerUid", QueryOperator::Equal, "member");
    const auto refused = [](const std::function<void()> &read) {
        return storeCodeThrownBy(read) == StoreCode::PermissionDenied;
    };

    // The owner: its ticket and the messages meant for it, listed by the
    // filters that prove them its own; never the staff-only note.
    const auto owner = as("member");
    EXPECT_TRUE(test::runTask(owner->get(kTicket)).exists);
    EXPECT_EQ(ids(test::runTask(owner->get(ownTickets))), QStringList{"t1"});
    EXPECT_EQ(ids(test::runTask(owner->get(forCustomer))), QStringList{"m1"});
    EXPECT_TRUE(refused([&] { test::runTask(owner->get(tickets)); }));
    EXPECT_TRUE(refused([&] { test::runTask(owner->get(messages)); }));
    EXPECT_TRUE(refused([&] { test::runTask(owner->get(kTicket + "/Messages/m2")); }));
    // A filter on the note's own fields finds nothing out about it either.
    EXPECT_TRUE(refused([&] {
        test::runTask(owner->get(Query(messages).where("body", QueryOperator::GreaterThanOrEqual, "h")));
    }));

    // A stranger, staff by no role: nothing of it, filtered or not.
    const auto stranger = as("books");
    EXPECT_TRUE(refused([&] { test::runTask(stranger->get(kTicket)); }));
    EXPECT_TRUE(refused([&] { test::runTask(stranger->get(kTicket + "/Messages/m1")); }));
    EXPECT_TRUE(refused([&] { test::runTask(stranger->get(forCustomer)); }));
    EXPECT_TRUE(refused([&] { test::runTask(stranger->get(ownTickets)); }));

    // Support staff, in any spelling of the role: everything, unfiltered.
    for (const QString &staff : {QStringLiteral("staff"), QStringLiteral("chief")}) {
        EXPECT_EQ(ids(test::runTask(as(staff)->get(messages))), (QStringList{"m1", "m2"}));
        EXPECT_EQ(ids(test::runTask(as(staff)->get(tickets))), (QStringList{"t1", "t2"}));
    }

    // The owner's live list follows new messages and never carries a note.
    std::vector<QStringList> seen;
    Subscription live =
        owner->listenQuery(forCustomer, [&](const QuerySnapshot &snapshot) { seen.push_back(ids(snapshot)); });
    test::StoreFixture::deliver();
    fixture.put(kTicket + "/Messages/m3", withField(message("staff", true), "staffOnly", true));
    fixture.put(kTicket + "/Messages/m4", withField(message("staff", true), "staffOnly", false));
    test::StoreFixture::deliver();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), QStringList{"m1"});
    EXPECT_EQ(seen.back(), (QStringList{"m1", "m4"}));
}

TEST(EmbeddedStoreUpgradeTest, OldRecordsAreMadeReadableUnderTheRulesWhenTheStoreOpens)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("documents.sqlite3");
    const QString messages = QStringLiteral("Support/tickets/SupportTickets/t1/Messages");
    {
        const auto old = EmbeddedDocumentStore::openFile(file);
        test::runTask(old->set("Users/mia", {{"userRole", "member"}, {"personalCursorApiKey", " key_0123456789abcd "}}));
        test::runTask(old->set("Users/kim", {{"userRole", "member"},
                                             {"personalCursorApiKey", "key_kim_99999999"},
                                             {"personalCursorApiKeyFingerprint", "kept"}}));
        test::runTask(old->set("Users/odd", {{"userRole", "member"}, {"personalCursorApiKey", 42}}));
        test::runTask(old->set("Support/tickets/SupportTickets/t1", {{"ownerUid", "mia"}}));
        test::runTask(old->set(messages + "/old", {{"senderUid", "mia"}, {"body", "hi"}}));
        test::runTask(old->set(messages + "/note", {{"senderUid", "staff"}, {"staffOnly", true}}));
    }
    const auto store = EmbeddedDocumentStore::openFile(file);
    const auto read = [&](const QString &path) { return test::runTask(store->get(path)); };

    // Each key moved to its user's private record, and is in no user record.
    EXPECT_EQ(read("Users/mia/Private/agent").data.value("personalCursorApiKey"), "key_0123456789abcd");
    EXPECT_EQ(read("Users/kim/Private/agent").data.value("personalCursorApiKey"), "key_kim_99999999");
    EXPECT_FALSE(read("Users/odd/Private/agent").exists) << "a key that is not text is no key";
    for (const QString &uid : {QStringLiteral("mia"), QStringLiteral("kim"), QStringLiteral("odd")})
        EXPECT_FALSE(read("Users/" + uid).data.contains("personalCursorApiKey")) << uid.toStdString();
    EXPECT_EQ(read("Users/mia").data.value("personalCursorApiKeyFingerprint"), "\u2022\u2022\u2022\u2022abcd");
    EXPECT_EQ(read("Users/kim").data.value("personalCursorApiKeyFingerprint"), "kept");

    // The customer's list of its messages still finds the old one.
    const auto mia = store->boundTo([] { return std::optional<StoreCaller>(StoreCaller{"mia", "mia@x.dev"}); });
    QStringList listed;
    for (const DocumentSnapshot &doc :
         test::runTask(mia->get(Query(messages).where("staffOnly", QueryOperator::Equal, false))).docs)
        listed << doc.id;
    EXPECT_EQ(listed, QStringList{"old"});
}

TEST_F(StoreRuleTableTest, TheFileStoreChecksEachCallerAgainstTheFileRules)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The back end's own handle on the same folder places the objects.
    EmbeddedFileStore backEnd(folder.path());
    EmbeddedFileStore files(folder.path());
    QString acting;
    files.bindCallers([&acting]() -> std::optional<StoreCaller> {
        if (acting.isEmpty())
            return std::nullopt;
        return StoreCaller{acting, acting + QStringLiteral("@x.dev")};
    }, fixture.shared());
    fixture.put("Product/roadmap/feedback/f2", {{"authorUid", "owner"}});
    const QString chat = QStringLiteral("Projects/p1/Chats/c1/picture.png");
    const QString ticketFile = QStringLiteral("Support/t1/Messages/m1/log.txt");
    const QString pendingUpload = QStringLiteral("Feedback/f1/a1/sketch.png"); // its item was never written
    const QString itemFile = QStringLiteral("Feedback/f2/a1/sketch.png");
    const QString skill = QStringLiteral("Skills/flutter/SKILL.md");
    const QString installer = QStringLiteral("AppReleases/public/setup.exe");
    const QString elsewhere = QStringLiteral("Photos/member/me.png");
    const QStringList stored{chat, ticketFile, pendingUpload, itemFile, skill, installer, elsewhere};

    using Access = StoreAccessRules::FileAccess;
    struct Case {
        const char *name;
        QString caller;
        Access access;
        QString path; // for Create a name that holds nothing yet
        bool allowed;
    };
    const Case cases[] = {
        {"a member reads its chat's attachment", "member", Access::Read, chat, true},
        {"support staff read it", "staff", Access::Read, chat, true},
        {"a stranger reads it", "books", Access::Read, chat, false},
        {"a stranger overwrites it", "books", Access::Overwrite, chat, false},
        {"a stranger deletes it", "books", Access::Delete, chat, false},
        {"nobody signed in reads it", "", Access::Read, chat, false},
        {"a member deletes it", "member", Access::Delete, chat, true},
        {"the ticket's owner reads its file", "member", Access::Read, ticketFile, true},
        {"another user reads the ticket's file", "owner", Access::Read, ticketFile, false},
        {"another user writes to the ticket", "owner", Access::Overwrite, ticketFile, false},
        {"support staff read the ticket's file", "staff", Access::Read, ticketFile, true},
        {"a user uploads before its item exists", "owner", Access::Create, "Feedback/f3/a1/new.png", true},
        {"any user reads a board attachment", "books", Access::Read, itemFile, true},
        {"a user overwrites a board attachment", "owner", Access::Overwrite, pendingUpload, false},
        {"an upload whose item never came goes again", "member", Access::Delete, pendingUpload, true},
        {"an item's attachment is deleted", "owner", Access::Delete, itemFile, false},
        {"nobody signed in uploads to the board", "", Access::Create, "Feedback/f3/a2/new.png", false},
        {"a user reads a skill", "member", Access::Read, skill, true},
        {"an administrator rewrites a skill", "chief", Access::Overwrite, skill, false},
        {"anyone downloads a published installer", "", Access::Read, installer, true},
        {"a user replaces a published installer", "member", Access::Overwrite, installer, false},
        {"an administrator publishes an installer", "chief", Access::Overwrite, installer, true},
        {"a developer stages a release", "staff", Access::Create, "AppReleases/staging/r2/setup.exe", false},
        {"an administrator stages a release", "chief", Access::Create, "AppReleases/staging/r2/setup.exe", true},
        {"a user writes outside every prefix", "member", Access::Create, "Photos/member/new.png", false},
        {"a user reads outside every prefix", "member", Access::Read, elsewhere, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &path : stored)
            test::runTask(backEnd.putData(path, "was"));
        acting = c.caller;
        QString code;
        try {
            switch (c.access) {
            case Access::Read:
                EXPECT_EQ(test::runTask(files.getData(c.path, 1024)), "was");
                break;
            case Access::Create:
            case Access::Overwrite:
                test::runTask(files.putData(c.path, "new"));
                break;
            case Access::Delete:
                test::runTask(files.deleteObject(c.path));
                break;
            }
        } catch (const FileStoreError &error) {
            code = error.code();
        }
        EXPECT_EQ(code, c.allowed ? QString() : QStringLiteral("unauthorized"));
        // The address of a local upload is read under the same rule.
        if (c.access == Access::Read) {
            const std::optional<QString> address = backEnd.localAddressOf(c.path);
            ASSERT_TRUE(address);
            EXPECT_EQ(files.readLocalAddress(*address).has_value(), c.allowed);
        }
        if (!c.allowed && c.access != Access::Create) {
            EXPECT_EQ(test::runTask(backEnd.getData(c.path, 1024)), "was") << "a refused call changes nothing";
        } else if (!c.allowed) {
            EXPECT_FALSE(backEnd.localAddressOf(c.path)) << "a refused call changes nothing";
        } else if (c.access == Access::Create) {
            test::runTask(backEnd.deleteObject(c.path));
        }
    }

    // A folder's listing is a read of it.
    acting = QStringLiteral("books");
    EXPECT_THROW(test::runTask(files.list("Projects/p1/Chats/c1", 10, {})), FileStoreError);
    acting = QStringLiteral("member");
    EXPECT_EQ(test::runTask(files.list("Projects/p1/Chats/c1/", 10, {})).items, QStringList{chat});
    EXPECT_THROW(test::runTask(files.list("Projects", 10, {})), FileStoreError) << "no one project's folder";
}

TEST(BackendAppRulesTest, InProcessFunctionsWriteThroughTheBackEndsOwnHandle)
{
    test::InstalledFakeAuth auth;
    BackendApp::reset();
    BackendApp::initialize(BackendOptions{QString(), true});
    auth->setUser(test::FakeAuthClient::sampleUser("user-1"));
    const QVariantMap balance{{"tokenBalance", 1000}};
    EXPECT_EQ(storeCodeThrownBy(
                  [&] { test::runTask(BackendApp::documentStore()->set("Users/user-1", balance, WriteMode::Merge)); }),
              StoreCode::PermissionDenied);
    test::runTask(BackendApp::backEndStore()->set("Users/user-1", balance, WriteMode::Merge));
    EXPECT_EQ(test::runTask(BackendApp::documentStore()->get("Users/user-1")).data.value("tokenBalance"), 1000);
    BackendApp::reset();
    EXPECT_EQ(storeCodeThrownBy([] { BackendApp::backEndStore(); }), StoreCode::FailedPrecondition);
}

} // namespace
} // namespace orvane
