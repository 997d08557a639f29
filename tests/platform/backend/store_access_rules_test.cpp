#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/backend/embedded_file_store.h"
#include "app/platform/backend/field_value.h"
#include "app/platform/backend/hosted/grpc/hosted_document_store.h"

#include "app/platform/backend/backend_app.h"

#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_firestore/fake_firestore_server.h"
#include "tests/fixtures/source_tree.h"
#include "tests/fixtures/store_fixture.h"
#include "tests/fixtures/task_runner.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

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

QVariantMap withField(QVariantMap map, const QString &key, const QVariant &value)
{
    map.insert(key, value);
    return map;
}

// The rule rows the embedded store runs here and the hosted rules run
// wherever a document emulator is (scripts/peers/check_hosted_rules.js).
struct RuleCaseFile {
    QVariantMap documents;     // in place before every case
    QVariantMap readDocuments; // also in place before a read
    QJsonArray cases;
};

const RuleCaseFile &ruleCaseFile()
{
    static const RuleCaseFile file = [] {
        const QString path = test::sourceTreePath(QStringLiteral("tests/fixtures/store_rules_cases.json"));
        QFile input(path);
        if (!input.open(QIODevice::ReadOnly))
            throw std::runtime_error(path.toStdString() + " cannot be read");
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &error);
        if (!document.isObject())
            throw std::runtime_error(path.toStdString() + " is not valid JSON: " + error.errorString().toStdString());
        const QJsonObject root = document.object();
        // Qt reads whole numbers as integers, as the program writes them.
        return RuleCaseFile{root.value("documents").toObject().toVariantMap(),
                            root.value("readDocuments").toObject().toVariantMap(), root.value("cases").toArray()};
    }();
    return file;
}

std::optional<StoreCaller> ruleCaseCaller(const QJsonObject &row)
{
    const QJsonObject caller = row.value("caller").toObject();
    if (caller.value("uid").toString().isEmpty())
        return std::nullopt;
    return StoreCaller{caller.value("uid").toString(), caller.value("email").toString()};
}

std::optional<QVariantMap> ruleCaseDocument(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    return value.toObject().toVariantMap();
}

// One write as the rules see it: the document before (none: absent) is put
// in place by the back end, then the caller replaces it with `after` (none:
// deletes it).
struct WriteCase {
    QString name;
    std::optional<StoreCaller> caller;
    QString path;
    std::optional<QVariantMap> before;
    std::optional<QVariantMap> after;
    bool allowed;
};

std::vector<WriteCase> writeCases()
{
    std::vector<WriteCase> cases;
    for (const QJsonValue &value : ruleCaseFile().cases) {
        const QJsonObject row = value.toObject();
        const QString operation = row.value("operation").toString();
        if (operation != QLatin1String("create") && operation != QLatin1String("update") &&
            operation != QLatin1String("delete"))
            continue;
        cases.push_back({row.value("name").toString(), ruleCaseCaller(row), row.value("path").toString(),
                         ruleCaseDocument(row.value("before")),
                         operation == QLatin1String("delete") ? std::nullopt : ruleCaseDocument(row.value("data")),
                         row.value("allowed").toBool()});
    }
    return cases;
}

// Users with roles in every spelling the program reads, a project of
// "owner" with "member", and a support ticket of "member".
class StoreRuleTableTest : public ::testing::Test {
protected:
    StoreRuleTableTest()
    {
        const QVariantMap &documents = ruleCaseFile().documents;
        for (auto it = documents.begin(); it != documents.end(); ++it)
            fixture.put(it.key(), it.value().toMap());
    }

    static inline const QString kTicket = QStringLiteral("Support/tickets/SupportTickets/t1");

    // The member's own record as the case file places it.
    static QVariantMap memberRecord() { return ruleCaseFile().documents.value(QStringLiteral("Users/member")).toMap(); }

    static QVariantMap ticket(const QString &owner)
    {
        return {{"ownerUid", owner}, {"projectId", "p1"},   {"status", "open"},
                {"unreadCount", 0},  {"ownerUnreadCount", 1}, {"subject", "Support"}};
    }

    static QVariantMap message(const QString &sender, bool asStaff)
    {
        return {{"ticketId", "t1"}, {"senderUid", sender}, {"body", "hi"}, {"isStaff", asStaff}};
    }

    std::shared_ptr<DocumentStore> as(const std::optional<StoreCaller> &caller)
    {
        return fixture.shared()->boundTo([caller] { return caller; });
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
    const std::vector<WriteCase> cases = writeCases();
    ASSERT_FALSE(cases.empty());
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        place(c.path, c.before);
        // A write the caller may make rides in the same batch: a refused
        // change must take it down too.
        const QString companion = !c.caller ? QStringLiteral("Errors/companion")
                                            : QStringLiteral("Users/%1/Errors/companion").arg(c.caller->uid);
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
    QString name;
    std::optional<StoreCaller> caller;
    Verdict verdict;
    QString path; // a document, or the collection of a list
    ReadKind kind = ReadKind::Alone;
    std::optional<Query> query; // a list: its filters and limit
};

QueryOperator ruleCaseOperator(const QString &name)
{
    for (QueryOperator op : {QueryOperator::Equal, QueryOperator::NotEqual, QueryOperator::LessThan,
                             QueryOperator::LessThanOrEqual, QueryOperator::GreaterThan,
                             QueryOperator::GreaterThanOrEqual, QueryOperator::In, QueryOperator::NotIn,
                             QueryOperator::ArrayContains, QueryOperator::ArrayContainsAny}) {
        if (toWire(op) == name)
            return op;
    }
    throw std::runtime_error("store_rules_cases.json: unknown operator " + name.toStdString());
}

std::vector<ReadCase> readCases()
{
    std::vector<ReadCase> cases;
    for (const QJsonValue &value : ruleCaseFile().cases) {
        const QJsonObject row = value.toObject();
        const QString operation = row.value("operation").toString();
        if (operation != QLatin1String("get") && operation != QLatin1String("list"))
            continue;
        ReadCase c{row.value("name").toString(), ruleCaseCaller(row),
                   row.value("allowed").toBool() ? Verdict::Allowed : Verdict::Refused, row.value("path").toString(),
                   operation == QLatin1String("get") ? ReadKind::Alone : ReadKind::List};
        if (c.kind == ReadKind::List) {
            c.query = Query(c.path);
            for (const QJsonValue &filter : row.value("filters").toArray()) {
                const QJsonArray parts = filter.toArray();
                c.query = c.query->where(parts.at(0).toString(), ruleCaseOperator(parts.at(1).toString()),
                                        parts.at(2).toVariant());
            }
            if (row.contains("limit"))
                c.query = c.query->limit(row.value("limit").toInt());
        }
        cases.push_back(c);
    }
    return cases;
}

// Every read of a caller-bound handle: the code it fails with, or none.
std::optional<StoreCode> readCode(DocumentStore &store, const ReadCase &c)
{
    if (c.kind == ReadKind::Alone) {
        return storeCodeThrownBy([&] { test::runTask(store.get(c.path)); });
    }
    return storeCodeThrownBy([&] { test::runTask(store.get(*c.query)); });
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
        live = store.listenQuery(*c.query, [&](const QuerySnapshot &) { answered = true; }, onError);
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

// The documents the read rows read, beside the fixture's.
void putReadDocuments(const std::function<void(const QString &, const QVariantMap &)> &put)
{
    const QVariantMap &documents = ruleCaseFile().readDocuments;
    for (auto it = documents.begin(); it != documents.end(); ++it)
        put(it.key(), it.value().toMap());
}

TEST_F(StoreRuleTableTest, EveryReadCollectionHasItsRuleAloneInListsAndLive)
{
    putReadDocuments([this](const QString &path, const QVariantMap &data) { fixture.put(path, data); });
    const std::vector<ReadCase> cases = readCases();
    ASSERT_FALSE(cases.empty());
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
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
    const QVariantMap &documents = ruleCaseFile().documents;
    for (auto it = documents.begin(); it != documents.end(); ++it)
        hosted.put(it.key(), it.value().toMap());
    putReadDocuments([&hosted](const QString &path, const QVariantMap &data) { hosted.put(path, data); });
    for (const ReadCase &c : readCases()) {
        if (!c.caller)
            continue; // a call without a token is the service's to answer
        SCOPED_TRACE(c.name.toStdString());
        const QString token = test::FakeFirestoreServer::idTokenFor(c.caller->uid, c.caller->email);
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
