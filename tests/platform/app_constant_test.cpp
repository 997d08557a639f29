/*
 * Checks the app's constants and the settings behind them: which source wins when several give a
 * value, how endpoint, download and store addresses are put together, and where numeric limits
 * begin and end. Tests that touch settings use a fixture that feeds values in through environment
 * variables, a temporary settings file or in-process overrides. Those three sources are shared by
 * the whole process, so the fixture clears them after each test. The plain tests at the end change
 * no settings and need no fixture.
 */
#include "app/platform/app_constant.h"
#include "app/platform/app_settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvane;

// Leaves the settings as it found them: no overrides, no settings file, and
// none of the environment variables a test set.
class AppConstantSettingsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A name may be listed twice, as after two settings files in one test; unsetting it again
        // does no harm.
        for (const auto &name : m_envNames)
            qunsetenv(name.constData());
        AppSettings::clearOverrides();
        // Must come after the variables are unset: reloading while ORVANE_SETTINGS_FILE still
        // names the temporary file would carry its values into the next test.
        AppSettings::reload();
    }

    void setEnv(const QString &settingName, const QByteArray &value)
    {
        // The variable name is derived by the settings code itself, so these tests don't depend on
        // how names are spelled. No reload is needed afterwards.
        const QByteArray name = AppSettings::environmentName(settingName).toLatin1();
        m_envNames << name;
        qputenv(name.constData(), value);
    }

    void useSettingsFile(const QByteArray &json)
    {
        // The path is the same on each call and WriteOnly truncates, so a second call replaces the
        // earlier settings rather than adding to them.
        const QString path = m_dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(json);
        // Closing flushes the text to disk, which has to happen before the reload reads it.
        file.close();
        m_envNames << QByteArrayLiteral("ORVANE_SETTINGS_FILE");
        qputenv("ORVANE_SETTINGS_FILE", path.toLocal8Bit());
        AppSettings::reload();
    }

    // Googletest builds a new fixture for each test, so each gets its own folder, removed only
    // after TearDown has run.
    QTemporaryDir m_dir;
    QList<QByteArray> m_envNames;
};

TEST_F(AppConstantSettingsTest, SecretsDefaultToEmptyAndAreListed)
{
    // Pairs each setting name with its getter, so one loop checks both the empty default and the
    // listing as secret.
    const std::vector<std::pair<QString, QString (*)()>> secrets{
        {QStringLiteral("ga4WindowsApiSecret"), &AppConstant::ga4WindowsApiSecret},
        {QStringLiteral("macInstallerDownloadToken"), &AppConstant::macInstallerDownloadToken},
        {QStringLiteral("windowsInstallerDownloadToken"), &AppConstant::windowsInstallerDownloadToken},
        {QStringLiteral("googleOAuthClientSecret"), &AppConstant::googleOAuthClientSecret},
        {QStringLiteral("firebaseCliOAuthClientSecret"), &AppConstant::firebaseCliOAuthClientSecret},
    };
    for (const auto &[name, read] : secrets) {
        EXPECT_EQ(read(), QString()) << name.toStdString();
        EXPECT_TRUE(AppConstant::isSecretSetting(name)) << name.toStdString();
    }
    // Fails when a secret is added to the app's list but not to the table above.
    EXPECT_EQ(AppConstant::secretSettingNames().size(), qsizetype(secrets.size()));
    EXPECT_FALSE(AppConstant::isSecretSetting(QStringLiteral("ga4MeasurementId")));
}

TEST_F(AppConstantSettingsTest, EnvironmentBeatsSettingsFileWhichBeatsDefault)
{
    EXPECT_EQ(AppConstant::reachabilityProbeHost(), QStringLiteral("google.com"));
    useSettingsFile(R"({"ga4MeasurementId": "G-FILE", "reachabilityProbeHost": "probe.example",
                        "googleOAuthClientSecret": "file-secret"})");
    // The file also beats the default seen above: google.com gives way to probe.example.
    EXPECT_EQ(AppConstant::ga4MeasurementId(), QStringLiteral("G-FILE"));
    EXPECT_EQ(AppConstant::reachabilityProbeHost(), QStringLiteral("probe.example"));
    EXPECT_EQ(AppConstant::googleOAuthClientSecret(), QStringLiteral("file-secret"));

    // The file stays loaded, so these values win by precedence and not because the file has gone.
    setEnv(QStringLiteral("ga4MeasurementId"), "G-ENV");
    setEnv(QStringLiteral("googleOAuthClientSecret"), "env-secret");
    EXPECT_EQ(AppConstant::ga4MeasurementId(), QStringLiteral("G-ENV"));
    EXPECT_EQ(AppConstant::googleOAuthClientSecret(), QStringLiteral("env-secret"));
    // Values are read at every call, so a changed setting shows at once.
    AppSettings::setOverride(QStringLiteral("ga4MeasurementId"), QStringLiteral("G-OVERRIDE"));
    EXPECT_EQ(AppConstant::ga4MeasurementId(), QStringLiteral("G-OVERRIDE"));
}

TEST_F(AppConstantSettingsTest, FunctionEndpointsComeFromOwnSettingThenBase)
{
    // With neither an own setting nor a base address, the endpoint is an empty string.
    EXPECT_EQ(AppConstant::backendFunctionEndpoint(QStringLiteral("beginAiTurn")), QString());

    // The base ends in a slash, and the joined address must still have just one before the
    // function name.
    setEnv(QStringLiteral("functionsBaseUrl"), "https://functions.example/api/");
    EXPECT_EQ(AppConstant::backendFunctionEndpoint(QStringLiteral("beginAiTurn")),
              QStringLiteral("https://functions.example/api/beginAiTurn"));

    // The base is still set in the environment, so this shows that the function's own setting
    // wins. The spaces around the address must be trimmed.
    useSettingsFile(R"({"functionEndpoint.beginAiTurn": " https://run.example/begin "})");
    EXPECT_EQ(AppConstant::backendFunctionEndpoint(QStringLiteral("beginAiTurn")),
              QStringLiteral("https://run.example/begin"));
    const auto all = AppConstant::backendFunctionEndpoints();
    // Adding or removing a backend function means changing this count.
    EXPECT_EQ(all.size(), 38);
    EXPECT_EQ(all.value(QStringLiteral("recoverAiTurns")), QStringLiteral("https://functions.example/api/recoverAiTurns"));
    EXPECT_EQ(all.value(QStringLiteral("beginAiTurn")), QStringLiteral("https://run.example/begin"));
}

TEST_F(AppConstantSettingsTest, InstallerDownloadAddressesNeedBucketAndToken)
{
    EXPECT_EQ(AppConstant::appDownloadWindowsUrl(), QString());
    AppSettings::setOverride(QStringLiteral("storageBucket"), QStringLiteral("orvane-test.appspot.com"));
    // An empty token turns the default address off.
    EXPECT_EQ(AppConstant::appDownloadWindowsUrl(), QString());

    AppSettings::setOverride(QStringLiteral("windowsInstallerDownloadToken"),
                             QStringLiteral("6e1c9a3d-7b4f-4d2a-9e8c-3f0b6d5a2e7c"));
    AppSettings::setOverride(QStringLiteral("macInstallerDownloadToken"),
                             QStringLiteral("5b2d8e4f-1a7c-4e3b-8f6d-2c9a0b7e1d4f"));
    // The slashes inside the object name are written as %2F, because the storage service takes the
    // whole name as one path segment.
    EXPECT_EQ(AppConstant::appDownloadWindowsUrl(),
              QStringLiteral("https://firebasestorage.googleapis.com/v0/b/orvane-test.appspot.com/o/"
                             "AppReleases%2Fpublic%2Flatest-windows-setup.exe"
                             "?alt=media&token=6e1c9a3d-7b4f-4d2a-9e8c-3f0b6d5a2e7c"));
    EXPECT_EQ(AppConstant::appDownloadMacUrl(),
              QStringLiteral("https://firebasestorage.googleapis.com/v0/b/orvane-test.appspot.com/o/"
                             "AppReleases%2Fpublic%2Flatest-mac.dmg"
                             "?alt=media&token=5b2d8e4f-1a7c-4e3b-8f6d-2c9a0b7e1d4f"));
}

TEST(AppConstantTest, UploadTimeoutFollowsByteCount)
{
    // Results stay between 180 and 900 seconds. The cases between fit 2.2 seconds per 409600
    // bytes, rounded up: 100000000 bytes give 537.1, so 538. 167377454 bytes fall just short of
    // 899 and give 899; one byte more passes it and gives 900.
    const std::vector<std::pair<qint64, qint64>> cases{
        {-5, 180},       {0, 180},          {1, 180},           {409600, 180},      {1000000, 180},
        {100000000, 538}, {167377454, 899}, {167377455, 900},   {500000000, 900},   {1LL << 40, 900},
    };
    for (const auto &[bytes, seconds] : cases) {
        EXPECT_EQ(AppConstant::projectCloudUploadTimeoutForBytes(bytes), std::chrono::seconds(seconds))
            << bytes << " bytes";
    }
}

TEST(AppConstantTest, StorePathsAreBuiltFromTheTable)
{
    EXPECT_EQ(AppConstant::projectDocumentPath(QStringLiteral("p1")), QStringLiteral("Projects/p1"));
    EXPECT_EQ(AppConstant::projectSubcollectionPath(QStringLiteral("p1"), AppConstant::firebaseConfigSubcollection),
              QStringLiteral("Projects/p1/FirebaseConfig"));
    // List comparison includes order, so reordering the names fails too.
    EXPECT_EQ(AppConstant::knownProjectSubcollectionNames(),
              QStringList({"Chats", "GitRefs", "FirebaseConfig", "EditorPresence"}));
    EXPECT_EQ(AppConstant::chatMessagesPath(QStringLiteral("p1"), QStringLiteral("c9")),
              QStringLiteral("Projects/p1/Chats/c9/Messages"));
    EXPECT_EQ(AppConstant::supportMessagesPath(QStringLiteral("t7")),
              QStringLiteral("Support/tickets/SupportTickets/t7/Messages"));
    EXPECT_EQ(AppConstant::aiFeedbackPath(), QStringLiteral("AI/agent/feedback"));
    EXPECT_EQ(AppConstant::projectStoragePrefixes(QStringLiteral("p1")), QStringList{QStringLiteral("Projects/p1")});
    EXPECT_EQ(AppConstant::SalesFields::legacyFlatField(AppConstant::SalesFields::teamOverrideMonthlyVolumeUsd),
              QStringLiteral("salesTeamOverrideMonthlyVolumeUsd"));
    // Pins the Windows key to index 3; a key inserted before it would break this.
    EXPECT_EQ(AppConstant::lastRemoteAppVersionKeys().at(3), QStringLiteral("last_remote_app_version_windows"));
}

TEST(AppConstantTest, AttachmentLimitAppliesOnlyInsideItsRange)
{
    // The built-in maximum itself counts as no limit, and so does zero; 1 and 2147483646 are both
    // inside the range.
    EXPECT_FALSE(AppConstant::attachmentLimitApplies(AppConstant::maxAttachmentsPerMessage));
    EXPECT_FALSE(AppConstant::attachmentLimitApplies(0));
    EXPECT_TRUE(AppConstant::attachmentLimitApplies(1));
    EXPECT_TRUE(AppConstant::attachmentLimitApplies(2147483646));
    EXPECT_EQ(AppConstant::attachmentLimitText(3), QStringLiteral("You can attach up to 3 files per message."));
}
