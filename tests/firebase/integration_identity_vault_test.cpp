/*
 * Drives the identity vault from its public calls and checks both what they return and what lies
 * in the secure store beneath. The fixture installs a MemorySecureStore as the process-wide store,
 * so a test can save through the vault, then read, damage or seed raw entries under the vault's
 * own keys. Vault calls are tasks, which runTask carries through to their result, while
 * resolveIdentityId and compactIdentitiesByAccountLabel are tested directly on plain lists. The
 * last test adds an embedded back end, whose process-wide installs have to be undone at its end.
 */
#include "app/core/errors.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/firebase/integrations/integration_vault_embedded_functions.h"
#include "app/platform/auth_client.h"
#include "app/platform/backend/backend_app.h"
#include "app/platform/backend/embedded_document_store.h"
#include "app/platform/memory_secure_store.h"
#include "app/remote/embedded_functions.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Vault = IntegrationIdentityVaultHelper;

// The vault takes the account label from user.email when no label is passed to the save, and the
// refresh token is what the tests later read back to tell one sign-in from another.
Json googleRecord(const char *email, const char *refresh)
{
    return Json{{"user", {{"email", email}}}, {"tokens", {{"refresh_token", refresh}}}, {"loginScopes", {"email"}}};
}

// Without updatedMs the model keeps its default updatedAt, which gives the compaction test
// identities that carry no set time.
IntegrationIdentityModel vaultIdentity(const char *id, const char *label, std::optional<qint64> updatedMs = std::nullopt)
{
    IntegrationIdentityModel identity;
    identity.identityId = id;
    identity.providerId = "google";
    identity.accountLabel = label;
    if (updatedMs)
        identity.updatedAt = QDateTime::fromMSecsSinceEpoch(*updatedMs, Qt::UTC);
    return identity;
}

// Keeps the list's order, so comparing the result checks the sorting as well as which identities
// are there.
QStringList vaultIds(const QList<IntegrationIdentityModel> &identities)
{
    QStringList ids;
    for (const IntegrationIdentityModel &identity : identities)
        ids.append(identity.identityId);
    return ids;
}

class IntegrationIdentityVaultTest : public ::testing::Test {
protected:
    // The member initialisers run before this body, so secrets already points at a store when it
    // is installed.
    IntegrationIdentityVaultTest() { SecureStore::install(secrets); }
    // Puts an empty store in place of this test's, so that its entries are not seen by whatever
    // runs next in the process.
    ~IntegrationIdentityVaultTest() override { SecureStore::install(std::make_shared<MemorySecureStore>()); }

    IntegrationIdentityModel save(const Json &record, const char *provider = "google",
                                  std::optional<QString> label = std::nullopt)
    {
        return test::runTask(Vault::saveCredential(record, "u1", provider, {"email"}, label));
    }

    test::FakeClock clock;
    std::shared_ptr<MemorySecureStore> secrets = std::make_shared<MemorySecureStore>();
};

TEST_F(IntegrationIdentityVaultTest, ASecondSignInToTheSameAccountKeepsItsIdentity)
{
    const IntegrationIdentityModel first = save(googleRecord("Ada@Example.com", "r1"));
    EXPECT_EQ(first.identityId.size(), 36);
    clock.advance(1000);
    const IntegrationIdentityModel second = save(googleRecord("  ada@example.COM ", "r2"));
    EXPECT_EQ(second.identityId, first.identityId);
    const QList<IntegrationIdentityModel> listed = test::runTask(Vault::listIdentities("u1", "google"));
    ASSERT_EQ(listed.size(), 1);
    // Only the comparison ignores case: the stored label is trimmed but keeps the spelling of the
    // latest sign-in.
    EXPECT_EQ(listed[0].accountLabel, "ada@example.COM");
    // The padded user id finds the entries saved under "u1", so user ids are trimmed before a key
    // is built from them.
    EXPECT_EQ(test::runTask(Vault::activeIdentityId(" u1 ")), first.identityId);
    const std::optional<Json> blob = test::runTask(Vault::readCredentialBlob("u1"));
    ASSERT_TRUE(blob);
    // The credential is replaced under the kept id: "r2" from the second sign-in, no longer "r1".
    EXPECT_EQ(jsonText((*blob)["tokens"], "refresh_token"), "r2");
    EXPECT_TRUE(test::runTask(Vault::hasStoredCredential("u1")));

    // Figma sign-ins are all labelled "Figma": a new one replaces the old.
    const IntegrationIdentityModel figma = save(Json{{"access", "a1"}}, "figma", QString("Figma"));
    EXPECT_EQ(save(Json{{"access", "a2"}}, "figma", QString("Figma")).identityId, figma.identityId);
    EXPECT_EQ(test::runTask(Vault::listIdentities("u1", "figma")).size(), 1);
}

TEST_F(IntegrationIdentityVaultTest, OneUnlabelledIdentityIsTakenOverButNotTwo)
{
    const auto newId = [] { return QStringLiteral("new"); };
    // A single identity without a label is taken to be the account now signing in, so its id is
    // reused and newId's value does not appear.
    EXPECT_EQ(Vault::resolveIdentityId("ada@example.com", newId, {vaultIdentity("a", "")}), "a");
    // A label of one space counts as blank, so there are two candidates here. Nothing tells which
    // is meant, and a fresh id is given.
    EXPECT_EQ(Vault::resolveIdentityId("ada@example.com", newId, {vaultIdentity("a", ""), vaultIdentity("b", " ")}),
              "new");
    EXPECT_EQ(Vault::resolveIdentityId("", newId, {vaultIdentity("a", "x@example.com")}), "new");

    // The same rule through real saves: this record has no user.email, so its identity is stored
    // unlabelled, and the next save with an address takes over its id.
    const IntegrationIdentityModel unlabelled = save(Json{{"tokens", {{"refresh_token", "r"}}}});
    EXPECT_EQ(save(googleRecord("ada@example.com", "r2")).identityId, unlabelled.identityId);
}

TEST_F(IntegrationIdentityVaultTest, CompactionKeepsOneIdentityPerAccount)
{
    // "old" and "new" are one account once case and spaces are ignored, with times 1000 and 2000.
    // "zed" has no rival, and "blank" has no label to be matched by.
    const QList<IntegrationIdentityModel> identities{vaultIdentity("old", "Ada@example.com", 1000),
                                                     vaultIdentity("zed", "zed@example.com"),
                                                     vaultIdentity("new", " ada@example.com ", 2000),
                                                     vaultIdentity("blank", "")};
    // With no active id, "new" beats "old" because 2000 is later than 1000, and the labels then
    // sort as empty, ada, zed. An active " old " is trimmed and wins in spite of its earlier time.
    // An active "zed" only moves to the front, so the ada pair is still settled by time.
    const struct {
        std::optional<QString> active;
        QStringList kept;
        QStringList removed;
    } cases[] = {
        // The later save wins; unlabelled ones stay; ordered by label.
        {std::nullopt, {"blank", "new", "zed"}, {"old"}},
        // The active one always wins, and comes first.
        {QString(" old "), {"old", "blank", "zed"}, {"new"}},
        {QString("zed"), {"zed", "blank", "new"}, {"old"}},
    };
    for (const auto &c : cases) {
        const auto [kept, removed] = Vault::compactIdentitiesByAccountLabel(c.active, identities);
        EXPECT_EQ(vaultIds(kept), c.kept) << c.active.value_or("none").toStdString();
        EXPECT_EQ(removed, c.removed);
    }

    // Stored: the loser's credential goes and the index is rewritten.
    Json index = Json::array();
    for (const IntegrationIdentityModel &identity : identities)
        index.push_back(identity.toJson());
    // The index is written straight to the store because saving through the vault would have
    // merged the two ada entries on the way. No active key is written, so the order expected below
    // is that of the first case.
    secrets->writeNow(Vault::indexKey("u1", "google"), jsonToQString(index));
    secrets->writeNow(Vault::credentialKey("old", "u1", "google"), "{}");
    secrets->writeNow(Vault::credentialKey("new", "u1", "google"), "{}");
    EXPECT_EQ(vaultIds(test::runTask(Vault::compactDuplicateIdentities("u1", "google"))),
              (QStringList{"blank", "new", "zed"}));
    EXPECT_EQ(secrets->readNow(Vault::credentialKey("old", "u1", "google")), std::nullopt);
    EXPECT_TRUE(secrets->readNow(Vault::credentialKey("new", "u1", "google")));
    EXPECT_EQ(vaultIds(test::runTask(Vault::listIdentities("u1", "google"))), (QStringList{"blank", "new", "zed"}));
}

TEST_F(IntegrationIdentityVaultTest, DeletingTheActiveIdentityActivatesTheFirstRemaining)
{
    const QString a = save(googleRecord("a@example.com", "ra")).identityId;
    const QString b = save(googleRecord("b@example.com", "rb")).identityId;
    const QString c = save(googleRecord("c@example.com", "rc")).identityId;
    EXPECT_EQ(test::runTask(Vault::activeIdentityId("u1")), c);
    // The stored list goes [a], then [a, b], then [b, a, c], since b was active when c was saved.
    // Taking c out leaves [b, a].
    test::runTask(Vault::deleteIdentity(c, "u1", "google"));
    // Each save wrote the compacted list (the active one first) before the
    // new identity, so b leads.
    EXPECT_EQ(vaultIds(test::runTask(Vault::listIdentities("u1", "google"))), (QStringList{b, a}));
    // The active key must move on to an id that still exists, here the first in the remaining
    // list.
    EXPECT_EQ(secrets->readNow(Vault::activeKey("u1", "google")), b);
    EXPECT_EQ(secrets->readNow(Vault::credentialKey(c, "u1", "google")), std::nullopt);
    // Deleting a, which is not active, leaves b in place. Deleting b then empties the list, and
    // the active key has to go with it so that it names no missing identity.
    test::runTask(Vault::deleteIdentity(a, "u1", "google"));
    test::runTask(Vault::deleteIdentity(b, "u1", "google"));
    EXPECT_EQ(secrets->readNow(Vault::activeKey("u1", "google")), std::nullopt);
    EXPECT_EQ(test::runTask(Vault::activeIdentity("u1", "google")), std::nullopt);
}

TEST_F(IntegrationIdentityVaultTest, BadInputReadsAsNothing)
{
    try {
        // A user id of spaces is blank after trimming. The save has to throw, otherwise the next
        // line records a failure.
        test::runTask(Vault::saveCredential(googleRecord("a@example.com", "r"), "  ", "google", {}));
        ADD_FAILURE() << "saved without a user";
    } catch (const OrvaneError &error) {
        EXPECT_EQ(error.text(), "Orvane user id required to store integration identity.");
    }
    // The user id is checked before any write, so a refused save leaves no stray key behind.
    EXPECT_EQ(secrets->size(), 0);
    // Three kinds of damage: text that does not parse, valid JSON that is an object and not an
    // array, and an array in which no element is a usable identity (a number, a string, an object
    // with an empty id).
    for (const char *damaged : {"not json", "{\"a\":1}", "[1, \"x\", {\"identityId\": \"\"}]"}) {
        secrets->writeNow(Vault::indexKey("u1", "google"), damaged);
        EXPECT_TRUE(test::runTask(Vault::listIdentities("u1", "google")).isEmpty()) << damaged;
    }
    // The next save overwrites the damaged index.
    save(googleRecord("a@example.com", "r"));
    EXPECT_EQ(test::runTask(Vault::listIdentities("u1", "google")).size(), 1);
    // A refresh token of spaces counts as absent, even though the record has an email.
    EXPECT_FALSE(Vault::legacyBlobLooksSignedIn(googleRecord("a@example.com", "   ")));
}

// With the embedded back end the vault's back-end copy lives in the secure
// store under the caller's id: a damaged local credential comes back from
// it, and the secret is neither in the document database nor in the log.
TEST_F(IntegrationIdentityVaultTest, EmbeddedBackEndCopyRestoresADamagedLocalCredential)
{
    QTemporaryDir folder;
    const QString databaseFile = folder.filePath("store.sqlite");
    std::shared_ptr<EmbeddedDocumentStore> store = EmbeddedDocumentStore::openFile(databaseFile);
    BackendApp::installDocumentStore(store->boundTo(&BackendApp::signedInCaller), store);
    auto auth = std::make_shared<test::FakeAuthClient>();
    // The signed-in user has to be "u1", the user id that save passes, because the back end files
    // its copy under the caller's id.
    auth->setUser(test::FakeAuthClient::sampleUser("u1"));
    AuthClient::install(auth);
    IntegrationVaultEmbeddedFunctions::install();
    // Capturing starts before the first save, so the log lines of the save, the restore and the
    // deletion are all searched below.
    test::LogCapture logs;

    const QString id = save(googleRecord("ada@example.com", "secret-refresh-token")).identityId;
    EXPECT_TRUE(secrets->readNow("integration_vault_u1_google_" + id)->contains("secret-refresh-token"));
    // Only the local entry is broken. It no longer parses, so the read has to fall back on the
    // back end's copy under its separate key.
    secrets->writeNow(Vault::credentialKey(id, "u1", "google"), "{broken");
    const std::optional<Json> restored = test::runTask(Vault::readCredentialBlob("u1"));
    ASSERT_TRUE(restored);
    EXPECT_EQ(jsonText((*restored)["tokens"], "refresh_token"), "secret-refresh-token");
    EXPECT_EQ(jsonText((*restored)["user"], "email"), "ada@example.com");

    // Deleting clears the back end's entry too.
    test::runTask(Vault::deleteIdentity(id, "u1", "google"));
    EXPECT_EQ(secrets->readNow("integration_vault_u1_google_" + id), std::nullopt);

    // The test's own handle and the back end's are both let go before the files are read.
    store.reset();
    BackendApp::reset();
    // Goes through every file in the folder, so a journal that SQLite may keep beside the database
    // is searched too.
    for (const QString &name : QDir(folder.path()).entryList(QDir::Files)) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("secret-refresh-token")) << name.toStdString();
    }
    for (const QString &line : logs.lines())
        EXPECT_FALSE(line.contains("secret-refresh-token")) << line.toStdString();
    // The embedded functions and the auth client are process-wide, and the fixture resets only the
    // secure store, so they are cleared here.
    EmbeddedFunctions::clear();
    AuthClient::install(nullptr);
}

} // namespace
} // namespace orvane
