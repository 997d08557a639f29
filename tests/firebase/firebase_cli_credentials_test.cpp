#include "app/core/errors.h"
#include "app/firebase/integrations/integration_identity_vault_helper.h"
#include "app/firebase/tooling/firebase_cli_helper.h"
#include "app/platform/auth_client.h"
#include "app/platform/memory_secure_store.h"
#include "tests/fixtures/fake_auth_client.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Cli = FirebaseCliHelper;

Json readCredentialTestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return Json::parse(file.readAll().toStdString(), nullptr, false);
}

// A home of its own and a configuration folder elsewhere: two candidates.
class FirebaseCliCredentialsTest : public ::testing::Test {
protected:
    FirebaseCliCredentialsTest() { SecureStore::install(secrets); }
    ~FirebaseCliCredentialsTest() override
    {
        SecureStore::install(std::make_shared<MemorySecureStore>());
        AuthClient::install(nullptr);
    }

    QString homeFile() const { return home.path() + "/.config/configstore/firebase-tools.json"; }
    QString configFile() const { return config.path() + "/configstore/firebase-tools.json"; }
    static void put(const QString &path, const Json &object)
    {
        ASSERT_TRUE(test::writeTestFile(path, QByteArray::fromStdString(object.dump())));
    }

    QTemporaryDir home;
    QTemporaryDir config;
    test::ScopedEnv homeVar{"HOME", QFile::encodeName(home.path())};
    test::ScopedEnv configVar{"XDG_CONFIG_HOME", QFile::encodeName(config.path())};
    std::shared_ptr<MemorySecureStore> secrets = std::make_shared<MemorySecureStore>();
};

TEST_F(FirebaseCliCredentialsTest, TheCandidateWithARefreshTokenWins)
{
    EXPECT_EQ(Cli::_firebaseToolsConfigFiles(), (QStringList{homeFile(), configFile()}));
    EXPECT_EQ(Cli::firebaseToolsConfigPathCandidates(home.path(), home.path()).size(), 2);
    EXPECT_EQ(Cli::firebaseToolsConfigPathCandidates(" ", std::nullopt), QStringList());
    EXPECT_EQ(Cli::firebaseToolsConfigPathCandidates(home.path() + "/.config", home.path()), QStringList{homeFile()});
    EXPECT_EQ(Cli::readLegacyConfigstoreBlob(), std::nullopt);

    put(homeFile(), Json{{"first", true}});
    put(configFile(), Json{{"tokens", {{"refresh_token", "r"}}}});
    EXPECT_EQ(jsonText((*Cli::readLegacyConfigstoreBlob())["tokens"], "refresh_token"), "r");
    put(configFile(), Json{{"tokens", {{"refresh_token", "  "}}}});
    EXPECT_TRUE(Cli::readLegacyConfigstoreBlob()->contains("first"));
    // A damaged file counts as absent.
    ASSERT_TRUE(test::writeTestFile(homeFile(), "{damaged"));
    EXPECT_TRUE(Cli::readLegacyConfigstoreBlob()->contains("tokens"));
}

TEST_F(FirebaseCliCredentialsTest, WrittenFilesAreTheOwnersAlone)
{
    Cli::writeConfigstoreBlob(Json{{"tokens", {{"refresh_token", "r"}}}});
    for (const QString &path : {homeFile(), configFile()}) {
        EXPECT_EQ(QFileInfo(path).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser) << path.toStdString();
        EXPECT_EQ(QFileInfo(QFileInfo(path).path()).permissions() & 0x0077, 0) << "folder closed to others";
        EXPECT_EQ(jsonText(readCredentialTestFile(path)["tokens"], "refresh_token"), "r");
    }
    QFile text(homeFile());
    ASSERT_TRUE(text.open(QIODevice::ReadOnly));
    EXPECT_TRUE(text.readAll().startsWith("{\n  \"tokens\"")) << "two-space indentation";
}

TEST_F(FirebaseCliCredentialsTest, ProjectsArePinnedPerAbsoluteFolder)
{
    put(homeFile(), Json{{"activeProjects", {{"/other", "p0"}}}});
    Cli::pinActiveProjectForDirectory(" p1 ", "relative-app");
    Cli::pinActiveProjectForDirectory("p2", "cloud://proj-9");
    Cli::pinActiveProjectForDirectory("", "/x");
    const Json pinned = readCredentialTestFile(homeFile())["activeProjects"];
    EXPECT_EQ(pinned, (Json{{"/other", "p0"}, {QDir::current().absoluteFilePath("relative-app").toStdString(), "p1"}}));
    Cli::pinActiveProjectForDirectory("p3", "relative-app");
    EXPECT_EQ(readCredentialTestFile(homeFile())["activeProjects"].size(), 2u);
}

TEST_F(FirebaseCliCredentialsTest, SigningOutKeepsTheToolsOtherSettings)
{
    put(homeFile(), Json{{"user", {{"email", "a@b.c"}}},
                         {"tokens", {{"refresh_token", "r"}}},
                         {"loginScopes", {"email"}},
                         {"activeProjects", {{"/a", "p"}}},
                         {"usage", true},
                         {"gemini", false}});
    Cli::clearStoredCredentials();
    EXPECT_EQ(readCredentialTestFile(homeFile()), (Json{{"activeProjects", {{"/a", "p"}}}, {"usage", true}, {"gemini", false}}));
}

TEST_F(FirebaseCliCredentialsTest, TheVaultsAccountReplacesAnotherOneInTheFile)
{
    auto auth = std::make_shared<test::FakeAuthClient>();
    auth->setUser(test::FakeAuthClient::sampleUser("u1"));
    AuthClient::install(auth);
    const Json mine{{"user", {{"email", "me@example.com"}}}, {"tokens", {{"refresh_token", "mine"}}}};
    test::runTask(IntegrationIdentityVaultHelper::saveCredential(mine, "u1", "google", {}));
    put(homeFile(), Json{{"user", {{"email", "other@example.com"}}}, {"tokens", {{"refresh_token", "other"}}}});

    test::runTask(Cli::_materializeVaultCredentialsIfNeeded());
    for (const QString &path : {homeFile(), configFile()})
        EXPECT_EQ(jsonText(readCredentialTestFile(path)["user"], "email"), "me@example.com");

    // A fresh sign-in merges into the file and becomes the vault's record.
    test::runTask(Cli::_writeFirebaseCredentials({"email", "openid"}, Json{{"refresh_token", "new"}},
                                                 Json{{"email", "new@example.com"}}));
    const Json file = readCredentialTestFile(homeFile());
    EXPECT_EQ(file["usage"], false);
    EXPECT_EQ(file["loginScopes"], (Json{"email", "openid"}));
    const std::optional<Json> vault = test::runTask(IntegrationIdentityVaultHelper::readCredentialBlob("u1"));
    ASSERT_TRUE(vault);
    EXPECT_EQ(jsonText((*vault)["user"], "email"), "new@example.com");
}

TEST_F(FirebaseCliCredentialsTest, ASignedInFileIsImportedIntoAnEmptyVault)
{
    auto auth = std::make_shared<test::FakeAuthClient>();
    auth->setUser(test::FakeAuthClient::sampleUser("u1"));
    AuthClient::install(auth);
    put(homeFile(), Json{{"user", {{"email", "cli@example.com"}}}, {"tokens", {{"refresh_token", "cli"}}},
                         {"loginScopes", {"email"}}});
    test::runTask(Cli::_materializeVaultCredentialsIfNeeded());
    const std::optional<IntegrationIdentityModel> active =
        test::runTask(IntegrationIdentityVaultHelper::activeIdentity("u1", "google"));
    ASSERT_TRUE(active);
    EXPECT_EQ(active->accountLabel, "cli@example.com");
    EXPECT_EQ(active->scopes, QStringList{"email"});
}

} // namespace
} // namespace orvane
