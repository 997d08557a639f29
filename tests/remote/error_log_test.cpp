#include "app/platform/backend/timestamp.h"
#include "app/remote/error_log.h"
#include "app/remote/error_log_redaction.h"
#include "tests/fixtures/credential_forms.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/remote/crud_test_store.h"

using namespace orvane;
using namespace orvane::test;

class ErrorLogTest : public CrudTestBase {
protected:
    QList<DocumentSnapshot> errors(const QString &collection = QStringLiteral("Errors"))
    {
        return runTask(store().get(Query(collection))).docs;
    }
    void report(const QString &code, const QString &description, const QString &text,
                std::optional<QString> stack = {})
    {
        runTask(errorLog.exception(code, description, text, stack));
    }

    InstalledFakeAuth auth;
    ErrorLog errorLog{CRUDFirestore::instance()};
};

TEST_F(ErrorLogTest, SignedInErrorsAreStoredTwiceUnderOneId)
{
    auth->setUser(FakeAuthClient::sampleUser("u1"));
    report("44991", "  Uncaught async error ", "  StateError: boom  ", QStringLiteral("#0 main\n#1 run"));

    const auto top = errors();
    const auto copy = errors("Users/u1/Errors");
    ASSERT_EQ(top.size(), 1);
    ASSERT_EQ(copy.size(), 1);
    EXPECT_EQ(top[0].id, copy[0].id);
    EXPECT_EQ(QUuid(top[0].id).version(), QUuid::Random);
    const QVariantMap doc = top[0].data;
    EXPECT_EQ(doc.value("errorCode").toString(), QStringLiteral("44991"));
    EXPECT_EQ(doc.value("uid").toString(), QStringLiteral("u1"));
    EXPECT_EQ(doc.value("exception").toString(), QStringLiteral("StateError: boom"));
    EXPECT_EQ(doc.value("errorDescription").toString(), QStringLiteral("  Uncaught async error "));
    EXPECT_EQ(doc.value("platform").toString(), QStringLiteral("windows"));
    EXPECT_FALSE(doc.value("appVersion").toString().isEmpty());
    EXPECT_EQ(doc.value("stackTrace").toString(), QStringLiteral("#0 main\n#1 run"));
    EXPECT_TRUE(doc.value("createdAt").canConvert<Timestamp>());
    EXPECT_EQ(doc.size(), 8);
    EXPECT_EQ(copy[0].data, doc);
    EXPECT_TRUE(logs.contains("[44991]   Uncaught async error :   StateError: boom  "));
}

TEST_F(ErrorLogTest, SignedOutErrorsHaveANullUidAndNoUserCopy)
{
    report("44990", "View build error", "boom", QStringLiteral(" \n\t "));
    const auto top = errors();
    ASSERT_EQ(top.size(), 1);
    ASSERT_TRUE(top[0].data.contains("uid"));
    EXPECT_TRUE(top[0].data.value("uid").isNull());
    EXPECT_FALSE(top[0].data.contains("stackTrace"));
    EXPECT_EQ(runTask(store().get(Query("Users"))).size(), 0);
    EXPECT_EQ(crudLines(), QStringList());
}

TEST_F(ErrorLogTest, TheSameErrorIsStoredOnceIn30Seconds)
{
    struct Case {
        qint64 afterMs;
        QString description;
        QString text;
        int documents;
    };
    const std::vector<Case> cases{
        {0, "label", "boom", 1},
        {29000, " label ", "boom\n", 1}, // only surrounding white space differs: the same error
        {500, "label", "other", 2},      // a different error
        {500, "label", "boom", 3},       // 30 s after the first
    };
    for (const Case &c : cases) {
        clock.advance(c.afterMs);
        report("44992", c.description, c.text);
        EXPECT_EQ(errors().size(), c.documents) << c.text.toStdString() << " after " << c.afterMs;
    }
    EXPECT_EQ(logs.count("[44992]"), 4);
}

TEST_F(ErrorLogTest, AReportWhileOneIsBeingWrittenIsOnlyPrinted)
{
    auto scripted = script();
    scripted->commitDelayMs = 500;
    auto first = observe(errorLog.exception("44991", "zone", "first"));
    auto second = observe(errorLog.exception("44990", "view", "second"));
    EXPECT_TRUE(second->done);
    clock.advance(500);
    ASSERT_TRUE(first->done);
    EXPECT_TRUE(logs.contains("[44991] zone: first"));
    EXPECT_TRUE(logs.contains("[44990] view: second"));
    const auto stored = errors();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].data.value("exception").toString(), QStringLiteral("first"));

    // Not queued: nothing more arrives later, and the next report is written.
    clock.advance(5000);
    EXPECT_EQ(errors().size(), 1);
    auto third = observe(errorLog.exception("44990", "view", "second"));
    clock.advance(500);
    EXPECT_TRUE(third->done);
    EXPECT_EQ(errors().size(), 2);
}

TEST_F(ErrorLogTest, LongTextsAreClippedAndTheDescriptionIsKeptWhole)
{
    const QString text = "  " + QString(10000, QLatin1Char('x')) + "  ";
    const QString description = QString(9000, QLatin1Char('d'));
    report("44994", description, text, "  " + QString(8500, QLatin1Char('s')));
    const auto stored = errors();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].data.value("exception").toString(), QString(8000, QLatin1Char('x')));
    EXPECT_EQ(stored[0].data.value("stackTrace").toString(), QString(8000, QLatin1Char('s')));
    EXPECT_EQ(stored[0].data.value("errorDescription").toString(), description);
    EXPECT_EQ(CRUDFirestore::clipLoggedText("  short \n"), QStringLiteral("short"));
}

TEST_F(ErrorLogTest, NothingIsStoredBeforeTheBackEndExists)
{
    BackendApp::reset();
    report("44991", "zone", "early");
    EXPECT_TRUE(logs.contains("[44991] zone: early"));
    EXPECT_EQ(crudLines(), QStringList());
    BackendApp::installDocumentStore(fixture.shared());
    EXPECT_EQ(errors().size(), 0);
    // The early report was not remembered either.
    report("44991", "zone", "early");
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(ErrorLogTest, AFailedTopLevelWriteStillWritesTheUserCopy)
{
    auth->setUser(FakeAuthClient::sampleUser("u1"));
    store().faults().failNext(StoreOperation::Set, "Errors", StoreCode::PermissionDenied);
    report("44994", "download", "failed");
    EXPECT_EQ(errors().size(), 0);
    EXPECT_EQ(errors("Users/u1/Errors").size(), 1);
    ASSERT_EQ(crudLines().size(), 1);
    EXPECT_TRUE(crudLines()[0].startsWith("CRUDFirestore.setDocument: [document-store/permission-denied]"));
    // Recorded before the write: the same error is not tried again at once.
    report("44994", "download", "failed");
    EXPECT_EQ(errors("Users/u1/Errors").size(), 1);
}

TEST_F(ErrorLogTest, CredentialsAreMaskedInDocumentsAndLogLines)
{
    auth->setUser(FakeAuthClient::sampleUser("u1"));
    const QString text = QStringLiteral(
        "GET https://files.example/o/a.png?alt=media&token=abc123def&page=2 failed; "
        "Authorization: Bearer eyJhbGciOi.payload.sig");
    report("44982", "download key=AIzaSecretKey", text, QStringLiteral("at fetch(?api_secret=s3cr3t)"));

    const QVariantMap doc = errors().value(0).data;
    const QString stored = doc.value("exception").toString() + doc.value("errorDescription").toString() +
                           doc.value("stackTrace").toString();
    for (const QString secret : {"abc123def", "eyJhbGciOi", "AIzaSecretKey", "s3cr3t"}) {
        EXPECT_FALSE(stored.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(logs.lines().join('\n').contains(secret)) << secret.toStdString();
    }
    EXPECT_TRUE(stored.contains("token=<redacted>&page=2"));
    EXPECT_TRUE(stored.contains("Bearer <redacted>"));
    EXPECT_TRUE(stored.contains("api_secret=<redacted>"));
}

TEST_F(ErrorLogTest, EveryCredentialFormIsMaskedInTheDocumentAndTheLogLine)
{
    for (const CredentialForm &form : credentialForms()) {
        SCOPED_TRACE(form.label);
        const QString input = QString::fromUtf8(form.input);
        const QString expected = form.expected(ErrorLogRedaction::kMask);
        EXPECT_EQ(ErrorLogRedaction::redact(input), expected);
        report("44982", "download", input, input);
        EXPECT_TRUE(logs.contains(QStringLiteral("[44982] download: ") + expected));
    }
    const auto stored = errors();
    ASSERT_EQ(stored.size(), qsizetype(credentialForms().size()));
    for (const CredentialForm &form : credentialForms()) {
        SCOPED_TRACE(form.label);
        const QString expected = form.expected(ErrorLogRedaction::kMask).trimmed();
        const auto found = std::find_if(stored.begin(), stored.end(), [&](const DocumentSnapshot &doc) {
            return doc.data.value("exception").toString() == expected;
        });
        ASSERT_NE(found, stored.end());
        EXPECT_EQ(found->data.value("stackTrace").toString(), expected);
    }
}
