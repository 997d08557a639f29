/*
 * Checks how the back end is chosen from the application settings. Each case writes its settings
 * as overrides, calls BackendChoice::read() and looks at which alternative the result holds:
 * monostate for the embedded back end, HostedBackendSettings for an accepted hosted one, or a
 * QString with the reason for a refusal. Cases start from one complete project and change a single
 * setting, so a refusal can be traced to that setting. The overrides are shared by the whole
 * process, so they are cleared before every read and after every test.
 */
#include "app/platform/app_settings.h"
#include "app/platform/backend/hosted/hosted_backend_settings.h"

#include <QHash>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Settings = QHash<QString, QString>;

// A complete hosted set-up for a real project.
Settings realProject()
{
    // This must stay complete: the refusal cases below break one entry each, and a second gap here
    // could make them fail for the wrong setting. Addresses are left out on purpose, so that the
    // defaults can be checked.
    return {{QStringLiteral("backend"), QStringLiteral("hosted")},
            {QStringLiteral("firebaseProjectId"), QStringLiteral("team-project")},
            {QStringLiteral("firebaseApiKey"), QStringLiteral("key-1")},
            {QStringLiteral("googleDesktopOAuthClientId"), QStringLiteral("client.apps.example")},
            {QStringLiteral("storageBucket"), QStringLiteral("gs://team-project.appspot.com")},
            {QStringLiteral("firebaseAppId"), QStringLiteral("1:123:web:abc")}};
}

// Takes the settings by value, so the caller's set is untouched and calls can be nested. An
// existing name is replaced; an empty value stays in the set as an empty override and does not
// remove the entry.
Settings with(Settings settings, const QString &name, const QString &value)
{
    settings.insert(name, value);
    return settings;
}

class BackendChoiceTest : public ::testing::Test {
protected:
    void TearDown() override { AppSettings::clearOverrides(); }

    BackendChoice::Result readWith(const Settings &settings)
    {
        // Overrides from an earlier call in the same test would otherwise leak into this one, for
        // example a plain text address from the previous case.
        AppSettings::clearOverrides();
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            AppSettings::setOverride(it.key(), it.value());
        return BackendChoice::read();
    }
};

TEST_F(BackendChoiceTest, TheEmbeddedBackEndIsTheDefaultAndHostedNeedsEverySettingItNames)
{
    // No setting at all and the explicit word "embedded" must give the same result.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(readWith({})));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(readWith({{QStringLiteral("backend"), QStringLiteral("embedded")}})));

    struct Case {
        const char *what;
        Settings settings;
        QString refusedFor; // empty: accepted
    };
    const QString loopbackAccounts = QStringLiteral("http://127.0.0.1:9099/identitytoolkit.googleapis.com");
    const QString loopbackTokens = QStringLiteral("http://127.0.0.1:9099/securetoken.googleapis.com");
    // The emulator set-up drops the OAuth client id but points both account addresses at this
    // machine. That combination is accepted, while the same gap with the default addresses is
    // refused. It also shows that plain http is allowed for loopback.
    Settings emulator = with(with(realProject(), QStringLiteral("googleDesktopOAuthClientId"), QString()),
                             QStringLiteral("identityToolkitBaseUrl"), loopbackAccounts);
    emulator.insert(QStringLiteral("secureTokenBaseUrl"), loopbackTokens);
    // Missing values come in two forms, an empty string and a lone space, and both must be
    // refused. The document host ":443" has a port but no host name, so it counts as missing too.
    const Case cases[] = {
        {"complete", realProject(), {}},
        {"no project", with(realProject(), QStringLiteral("firebaseProjectId"), QStringLiteral(" ")),
         QStringLiteral("firebaseProjectId")},
        {"no key", with(realProject(), QStringLiteral("firebaseApiKey"), QString()), QStringLiteral("firebaseApiKey")},
        {"no client for a real project", with(realProject(), QStringLiteral("googleDesktopOAuthClientId"), QString()),
         QStringLiteral("googleDesktopOAuthClientId")},
        {"no client for the emulator", emulator, {}},
        {"plain text to another machine",
         with(realProject(), QStringLiteral("identityToolkitBaseUrl"), QStringLiteral("http://auth.example.com")),
         QStringLiteral("identityToolkitBaseUrl")},
        {"plain text tokens to another machine",
         with(realProject(), QStringLiteral("secureTokenBaseUrl"), QStringLiteral("http://tokens.example.com")),
         QStringLiteral("secureTokenBaseUrl")},
        {"no bucket", with(realProject(), QStringLiteral("storageBucket"), QString()), QStringLiteral("storageBucket")},
        {"no app id", with(realProject(), QStringLiteral("firebaseAppId"), QStringLiteral(" ")),
         QStringLiteral("firebaseAppId")},
        {"plain text files to another machine",
         with(realProject(), QStringLiteral("fileStoreBaseUrl"), QStringLiteral("http://files.example.com")),
         QStringLiteral("fileStoreBaseUrl")},
        {"plain text update stream to another machine",
         with(realProject(), QStringLiteral("remoteConfigRealtimeBaseUrl"), QStringLiteral("http://rc.example.com")),
         QStringLiteral("remoteConfigRealtimeBaseUrl")},
        {"no document host", with(realProject(), QStringLiteral("firestoreHost"), QStringLiteral(":443")),
         QStringLiteral("firestoreHost")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BackendChoice::Result result = readWith(c.settings);
        if (c.refusedFor.isEmpty()) {
            ASSERT_TRUE(std::holds_alternative<HostedBackendSettings>(result));
        } else {
            ASSERT_TRUE(std::holds_alternative<QString>(result));
            // Comparing the whole sentence proves that the refusal names the right setting: "no
            // bucket" must end in "the setting storageBucket."
            EXPECT_EQ(std::get<QString>(result),
                      QStringLiteral("The hosted back end needs the setting %1.").arg(c.refusedFor));
        }
    }
}

TEST_F(BackendChoiceTest, AHostedChoiceCarriesItsEndpointsAndAMisspeltChoiceIsRefused)
{
    const BackendChoice::Result real = readWith(realProject());
    ASSERT_TRUE(std::holds_alternative<HostedBackendSettings>(real));
    const HostedBackendSettings &settings = std::get<HostedBackendSettings>(real);
    // None of these addresses is in realProject(), so the values checked here are the defaults.
    EXPECT_EQ(settings.identityToolkitBaseUrl, QUrl(QStringLiteral("https://identitytoolkit.googleapis.com")));
    EXPECT_EQ(settings.secureTokenBaseUrl, QUrl(QStringLiteral("https://securetoken.googleapis.com")));
    EXPECT_EQ(settings.firestoreHost, QStringLiteral("firestore.googleapis.com:443"));
    EXPECT_EQ(settings.fileStoreBaseUrl, QUrl(QStringLiteral("https://firebasestorage.googleapis.com")));
    EXPECT_EQ(settings.installationsBaseUrl, QUrl(QStringLiteral("https://firebaseinstallations.googleapis.com")));
    EXPECT_EQ(settings.remoteConfigBaseUrl, QUrl(QStringLiteral("https://firebaseremoteconfig.googleapis.com")));
    EXPECT_EQ(settings.remoteConfigRealtimeBaseUrl,
              QUrl(QStringLiteral("https://firebaseremoteconfigrealtime.googleapis.com")));
    EXPECT_EQ(settings.storageBucket, QStringLiteral("gs://team-project.appspot.com"));
    EXPECT_EQ(settings.firebaseAppId, QStringLiteral("1:123:web:abc"));
    // The database name is built from the project id: "team-project" gives
    // "projects/team-project/databases/(default)".
    EXPECT_EQ(settings.databaseName(), QStringLiteral("projects/team-project/databases/(default)"));
    EXPECT_FALSE(settings.firestoreIsLoopback());
    EXPECT_FALSE(settings.accountsAreLoopback());

    // The IPv6 loopback is written in brackets, so that its own colons are not taken for the one
    // before the port.
    const BackendChoice::Result local = readWith(with(realProject(), QStringLiteral("firestoreHost"), QStringLiteral("[::1]:8080")));
    ASSERT_TRUE(std::holds_alternative<HostedBackendSettings>(local));
    EXPECT_TRUE(std::get<HostedBackendSettings>(local).firestoreIsLoopback());

    // A misspelt choice must not quietly become the embedded default, so it comes back as a
    // message.
    const BackendChoice::Result misspelt = readWith({{QStringLiteral("backend"), QStringLiteral("hostd")}});
    ASSERT_TRUE(std::holds_alternative<QString>(misspelt));
    EXPECT_EQ(std::get<QString>(misspelt), QStringLiteral("The setting backend must be \"embedded\" or \"hosted\"."));
}

} // namespace
} // namespace orvane
