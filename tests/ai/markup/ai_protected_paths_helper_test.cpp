#include "app/ai/markup/ai_confidential_asset_catalog.h"
#include "app/ai/markup/ai_protected_paths_helper.h"
#include "app/ai/markup/ai_security_rules.h"
#include "tests/ai/qstring_printer.h"

#include <gtest/gtest.h>

using namespace orvane;

TEST(AiProtectedPathsHelperTest, DecidesWhatTheAgentMaySee)
{
    struct Case {
        const char *path;
        bool isProtected;
    };
    const Case cases[] = {
        {"README.md", false},
        {"Readme.md", false},
        {"readme.md", false},
        {"docs/README.md", true},
        {"docs/api/README.md", false},
        {"docs\\guide\\setup.md", false},
        {"lib/screens/notes.md", true},
        {"CHANGELOG.md", true},
        {".cursor/rules/x.md", true},
        {"lib/main.dart", false},
        {".env", true},
        {".env.local", true},
        {"android/key.properties", true},
        {"android/app/upload.jks", true},
        {"ios/Runner/GoogleService-Info.plist", true},
        {"lib/firebase_options.dart", true},
        {"lib/FIREBASE_OPTIONS.DART", true},
        {"lib/firebase_options_dev.dart", false},
        {"lib/my_firebase_options.dart", false},
        {"lib/.env.dart", true},
        {"android/app/google-services.json", true},
        {"keys/my-firebase-adminsdk-x1.json", true},
        {"Service_Account_prod.json", true},
        {"certs/server.PEM", true},
        {"lib/env_config.dart", false},
        {"lib/web_skill/a.dart", true},
        {"tools/ux_ui_app_skill.txt", true},
        {"assets/skills/anything.txt", true},
        {"assets\\skills\\web\\SKILL.txt", true},
        {".cursor/skills/flutter-app-skill/x.txt", true},
        {".cursor/skills/my-skill/x.txt", false},
        {"   ", false},
        {"", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AiProtectedPathsHelper::isProtectedFromAi(QString::fromUtf8(c.path)), c.isProtected) << c.path;
        EXPECT_EQ(AiProtectedPathsHelper::isAllowedInAiContext(QString::fromUtf8(c.path)), !c.isProtected) << c.path;
    }
    EXPECT_FALSE(AiConfidentialAssetCatalog::isConfidentialPath(QStringLiteral("  ")));
    EXPECT_TRUE(AiConfidentialAssetCatalog::isConfidentialPath(QStringLiteral("C:\\Users\\a\\Documents\\Skills\\x")));
    EXPECT_TRUE(AiConfidentialAssetCatalog::isConfidentialPath(QStringLiteral("work/_orvane/skills/web")));
    EXPECT_TRUE(AiConfidentialAssetCatalog::isConfidentialPath(QStringLiteral("Downloads/orvane-skills.zip")));
    EXPECT_FALSE(AiConfidentialAssetCatalog::isConfidentialPath(QStringLiteral("lib/skills_view.dart")));
}

TEST(AiProtectedPathsHelperTest, FilterFileMapKeepsOrderAndDropsProtectedEntries)
{
    const QList<QPair<QString, QString>> files{{"lib/b.dart", "b"},
                                               {".env", "KEY=1"},
                                               {"lib/a.dart", "a"},
                                               {"notes.md", "n"},
                                               {"README.md", "r"}};
    const QList<QPair<QString, QString>> expected{{"lib/b.dart", "b"}, {"lib/a.dart", "a"}, {"README.md", "r"}};
    EXPECT_EQ(AiProtectedPathsHelper::filterFileMap(files), expected);
}

TEST(AiSecurityRulesTest, MasksSecretsInTheirOrder)
{
    const QString google = QStringLiteral("AIza") + QString(35, QLatin1Char('x'));
    struct Case {
        QString text;
        QString masked;
    };
    const std::vector<Case> cases{
        {"const apiKey = 'abcdefgh';", "const apiKey: [redacted];"},
        {"password: \"hunter22\"", "password: [redacted]"},
        {"password: 'hunter2'", "password: 'hunter2'"},
        {"Secret : 'abcdefgh1'", "Secret: [redacted]"},
        {"api_key='abcdefgh'", "api_key: [redacted]"},
        {"CLIENT_SECRET = \"s3cr3t-value\"", "CLIENT_SECRET: [redacted]"},
        {"client-secret: 'abcdefghij'", "client-secret: [redacted]"},
        {"Authorization: bearer abc.def-ghi_jk", "Authorization: Bearer [redacted]"},
        {"Authorization: Bearer dGVzdA+/x9Zz==~ tail", "Authorization: Bearer [redacted] tail"},
        {"key " + google + " end", "key [redacted key] end"},
        {"-----BEGIN PRIVATE KEY-----\nMIIB\n-----END PRIVATE KEY-----", "[redacted secret]"},
        {"a\n-----BEGIN RSA PRIVATE KEY-----\nMIIE\n-----END RSA PRIVATE KEY-----\nb", "a\n[redacted secret]\nb"},
        {"-----BEGIN EC PRIVATE KEY-----\nMHc\n-----END EC PRIVATE KEY-----", "[redacted secret]"},
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3Bl\nbnNz\n-----END OPENSSH PRIVATE KEY-----", "[redacted secret]"},
        {"-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIF\n-----END ENCRYPTED PRIVATE KEY-----", "[redacted secret]"},
        {"-----BEGIN PUBLIC KEY-----\nMII\n-----END PUBLIC KEY-----",
         "-----BEGIN PUBLIC KEY-----\nMII\n-----END PUBLIC KEY-----"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiSecurityRules::redactSecrets(c.text), c.masked) << c.text.toStdString();

    // One of each in one text: each replaced once.
    const QString all = QStringLiteral("-----BEGIN PRIVATE KEY-----\nAIzaInside\n-----END PRIVATE KEY-----\n") + google +
                        QStringLiteral("\nBearer tok123\ntoken: 'abcdefgh'");
    EXPECT_EQ(AiSecurityRules::redactSecrets(all),
              QStringLiteral("[redacted secret]\n[redacted key]\nBearer [redacted]\ntoken: [redacted]"));
}

TEST(AiSecurityRulesTest, MasksEveryTextInsideAJsonValue)
{
    const Json value = Json::parse(R"({"command":"curl -H 'Authorization: Bearer abc'","n":3,"list":["password: 'longpassword'",true]})");
    const Json masked = AiSecurityRules::redactSecretsInValue(value);
    EXPECT_EQ(masked.dump(),
              R"({"command":"curl -H 'Authorization: Bearer [redacted]'","n":3,"list":["password: [redacted]",true]})");
}

TEST(AiProtectedPathsHelperTest, ScrubsVisibleText)
{
    struct Case {
        QString text;
        QString scrubbed;
    };
    const std::vector<Case> cases{
        {"Read lib/docs/notes.md now", "Read [redacted] now"},
        {"see (.cursor/rules/team.md)", "see ([redacted])"},
        {"from assets/skills/web/tiers.txt and Documents/Skills/x", "from [redacted] and [redacted]"},
        {"zip at Downloads/orvane-skills/web", "zip at [redacted]"},
        {"load web_skill / core", "load [redacted]"},
        {"Built like Dunlo and quarry comets", "Built like [Orvane app] and [Orvane app]"},
        // The product label is in place before the secret rules run.
        {"token: 'dunlo_secret_1'", "token: [redacted]"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AiProtectedPathsHelper::redactFromVisibleText(c.text), c.scrubbed) << c.text.toStdString();
}
