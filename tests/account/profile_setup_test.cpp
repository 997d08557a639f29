#include "app/account/account_profile_setup_helper.h"
#include "app/account/email_sender_helper.h"
#include "app/platform/get_secure_storage_helper.h"
#include "app/platform/memory_secure_store.h"
#include "tests/account/account_fixture.h"
#include "tests/fixtures/fake_clock.h"
#include "tests/fixtures/fake_http_server.h"
#include "tests/fixtures/log_capture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace orvane;
using namespace orvane::test;

namespace {

class ProfileTest : public ProfileEnvironment {
protected:
    std::unique_ptr<FakeHttpServer> functions;

    void SetUp() override
    {
        ProfileEnvironment::SetUp();
        UserModel user;
        user.userProvider = UserProvider{"u1", "Ada", std::nullopt, false, false, std::nullopt};
        user.provider = "google";
        account().setUser(user);
    }
    void serveFunctions()
    {
        functions = std::make_unique<FakeHttpServer>();
        functions->setHandler([](const FakeRequest &) { return FakeResponse{200, R"({"result":{"ok":true}})"}; });
        AppSettings::setOverride("functionsBaseUrl", functions->url("/fn").toString());
    }
    QString stored(const char *key) { return runTask(secrets->read(QString::fromLatin1(key))).value_or("<none>"); }
    QString sentCode() const
    {
        const FakeRequest last = functions->requests().last();
        return QJsonDocument::fromJson(last.body).object().value("data").toObject().value("code").toString();
    }
    QString sendError(const QString &email)
    {
        try {
            runTask(AccountProfileSetupHelper::sendEmailVerificationCode(email));
        } catch (const AccountProfileSetupException &e) {
            return e.message();
        }
        return QString();
    }
};

} // namespace

TEST_F(ProfileTest, ThreeSendsPerWindowThenAWaitOfFifteenMinutes)
{
    serveFunctions();
    FakeClock clock;
    for (const char *left : {"2", "1", "0"}) {
        EXPECT_EQ(sendError("ada@example.com"), QString());
        EXPECT_EQ(stored("email_verification_code_count"), left);
    }
    const QString code = stored("email_verification_code");
    const QString sentAt = stored("email_verification_code_recived_at");
    EXPECT_EQ(sendError("ada@example.com"), "Too many attempts. Wait 15 minutes and try again.");
    EXPECT_EQ(stored("email_verification_code"), code);
    EXPECT_EQ(stored("email_verification_code_count"), "0");
    EXPECT_EQ(stored("email_verification_code_recived_at"), sentAt);
    EXPECT_EQ(functions->requestCount(), 3);

    clock.advance(EmailSenderHelper::windowMs);
    EXPECT_EQ(sendError("ada@example.com"), QString());
    EXPECT_EQ(stored("email_verification_code_count"), "2");
    EXPECT_EQ(functions->requestCount(), 4);
}

TEST_F(ProfileTest, CodesVerifyOnlyTheirAddressAndOnlyWithinTheirTries)
{
    serveFunctions();
    ASSERT_EQ(sendError("ada@example.com"), QString());
    const QString code = sentCode();
    ASSERT_EQ(code.size(), 5);
    ASSERT_EQ(stored("email_verification_code"), code);
    // Another address typed in afterwards does not take the code.
    EXPECT_FALSE(runTask(AccountProfileSetupHelper::verifyEmailCode(code, "bob@example.com")));
    for (int i = 0; i < EmailSenderHelper::maxWrongTries; ++i)
        EXPECT_FALSE(runTask(AccountProfileSetupHelper::verifyEmailCode(code == "11111" ? "22222" : "11111",
                                                                        "ada@example.com")));
    EXPECT_FALSE(runTask(AccountProfileSetupHelper::verifyEmailCode(code, "ada@example.com")));

    // A new send starts over; the right code with blanks verifies once.
    ASSERT_EQ(sendError("ada@example.com"), QString());
    const QString fresh = sentCode();
    EXPECT_TRUE(runTask(AccountProfileSetupHelper::verifyEmailCode(" " + fresh + " ", " Ada@Example.com ")));
    EXPECT_EQ(account().user()->userProvider->email, QString("ada@example.com"));
    EXPECT_TRUE(account().user()->userProvider->emailVerified);
    EXPECT_EQ(stored("email_verification_code"), "<none>");
    EXPECT_FALSE(runTask(AccountProfileSetupHelper::verifyEmailCode(fresh, "ada@example.com")));
}

TEST_F(ProfileTest, CodesExpireAfterFifteenMinutes)
{
    serveFunctions();
    FakeClock clock;
    ASSERT_EQ(sendError("ada@example.com"), QString());
    const QString code = sentCode();
    clock.advance(EmailSenderHelper::codeLifetimeMs);
    EXPECT_FALSE(runTask(AccountProfileSetupHelper::verifyEmailCode(code, "ada@example.com")));
}

TEST_F(ProfileTest, WithoutAnEndpointNothingIsStoredOrPretendsToBeSent)
{
    LogCapture logs;
    EXPECT_EQ(sendError("ada@example.com"), "Email verification is not configured on this installation.");
    EXPECT_EQ(stored("email_verification_code"), "<none>");
    EXPECT_EQ(stored("email_verification_code_count"), "<none>");
    EXPECT_FALSE(runTask(EmailSenderHelper().sendWelcomeEmail(QString("Ada"), "ada@example.com")));
    EXPECT_TRUE(logs.contains("Welcome email skipped"));
}

TEST_F(ProfileTest, SendChecksComeBeforeAnything)
{
    EXPECT_EQ(sendError("not-an-address"), "Enter a valid email address.");
    EXPECT_EQ(sendError("x@privaterelay.appleid.com"),
              "Apple Hide My Email addresses cannot be used. Enter your work email.");
    auth->setUser(std::nullopt);
    EXPECT_EQ(sendError("ada@example.com"), "You are not signed in.");
}

TEST_F(ProfileTest, StepsSaveOnlyClientOwnedFieldsAndFinalizeNeedsEveryPart)
{
    store->put("Users/u1", QVariantMap{{"userProvider", QVariantMap{{"uid", "u1"}}}, {"tokenBalance", 900},
                                       {"userRole", "admin"}});
    runTask(AccountProfileSetupHelper::savePersonalDetails(" Paris ", " France ", " Ada Lovelace "));
    runTask(AccountProfileSetupHelper::saveCompanyDetails(" Analytical ", " "));
    EXPECT_EQ(auth->currentUser()->displayName, "Ada Lovelace");
    const auto doc = store->read("Users/u1");
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->value("tokenBalance").toInt(), 900);
    EXPECT_EQ(doc->value("userRole").toString(), "admin");
    EXPECT_EQ(doc->value("profile").toMap().value("companyName").toString(), "Analytical");
    EXPECT_FALSE(doc->value("profile").toMap().contains("jobTitle"));

    try {
        runTask(AccountProfileSetupHelper::finalizeProfile());
        ADD_FAILURE() << "an incomplete profile was finalised";
    } catch (const AccountProfileSetupException &e) {
        EXPECT_EQ(e.message(), "Complete your email and phone number before continuing.");
    }
    try {
        runTask(AccountProfileSetupHelper::savePhoneNumber("+1", "United States", "US", "12"));
        ADD_FAILURE() << "a short number was saved";
    } catch (const AccountProfileSetupException &e) {
        EXPECT_TRUE(e.message().startsWith("Enter a ")) << e.message().toStdString();
    }
    runTask(AccountProfileSetupHelper::savePhoneNumber("+1", "United States", "US", "(201) 555-0123"));
    EXPECT_EQ(account().user()->userProvider->phoneNumber, QString("+12015550123"));
}
