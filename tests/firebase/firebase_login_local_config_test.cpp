#include "app/firebase/tooling/firebase_login_local_config_helper.h"
#include "app/platform/memory_secure_store.h"
#include "tests/fixtures/log_capture.h"
#include "tests/fixtures/scoped_env.h"
#include "tests/fixtures/task_runner.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvane {
namespace {

using Login = FirebaseLoginLocalConfigHelper;

QString readLoginTestFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

const char *const kRunnerPbxproj =
    "\t\tA1 /* Debug */ = {\n\t\t\tbuildSettings = {\n\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = com.shop.app;\n\t\t\t};\n\t\t};\n"
    "\t\tA2 /* Release */ = {\n\t\t\tbuildSettings = {\n\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = com.shop.app;\n\t\t\t};\n\t\t};\n"
    "\t\tA3 /* Tests */ = {\n\t\t\tbuildSettings = {\n\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = com.shop.app.RunnerTests;\n"
    "\t\t\t};\n\t\t};\n"
    "\t\tA4 /* Profile */ = {\n\t\t\tbuildSettings = {\n\t\t\t\tCODE_SIGN_ENTITLEMENTS = Runner/Profile.entitlements;\n"
    "\t\t\t\tPRODUCT_BUNDLE_IDENTIFIER = com.shop.app;\n\t\t\t};\n\t\t};\n";

TEST(FirebaseLoginLocalConfigTest, PropertyListEditsKeepOtherValues)
{
    const QString plist = "<plist>\n<dict>\n\t<key>GIDClientID</key>\n\t<true/>\n\t<key>Next</key>\n"
                          "\t<string>keep</string>\n</dict>\n</plist>\n";
    test::LogCapture logs;
    EXPECT_EQ(Login::upsertPlistString(plist, "GIDClientID", "ios.apps"), plist) << "the next key's value stays";
    EXPECT_TRUE(logs.contains("FirebaseLoginLocalConfigHelper: GIDClientID holds no string value; left as it is"));
    EXPECT_EQ(Login::upsertPlistString("<dict>\n\t<key>GIDClientID</key>\n\t<string>old</string>\n</dict>", "GIDClientID",
                                       " new "),
              "<dict>\n\t<key>GIDClientID</key>\n\t<string>new</string>\n</dict>");
    EXPECT_EQ(Login::upsertPlistString("<dict>\n</dict>", "K", "v"), "<dict>\n\t<key>K</key>\n\t<string>v</string>\n</dict>");
    EXPECT_EQ(Login::upsertPlistString("<plist/>", "K", "v"), "<plist/>") << "no </dict>, nothing inserted";
    EXPECT_EQ(Login::plistStringValue("<key>CLIENT_ID</key>\n <string> abc </string>", "CLIENT_ID"), QString("abc"));
    EXPECT_EQ(Login::plistStringValue("<key>CLIENT_ID</key><string> </string>", "CLIENT_ID"), std::nullopt);

    const QString types = "<dict>\n\t<key>CFBundleURLTypes</key>\n\t<array>\n\t\t<dict>old</dict>\n\t</array>\n</dict>\n";
    const QString withScheme = Login::ensureGoogleUrlScheme(types, "com.googleusercontent.apps.1");
    EXPECT_TRUE(withScheme.startsWith("<dict>\n\t<key>CFBundleURLTypes</key>\n\t<array>\n\t\t<dict>\n"
                                      "\t\t\t<key>CFBundleTypeRole</key>"))
        << withScheme.toStdString();
    EXPECT_LT(withScheme.indexOf("com.googleusercontent.apps.1"), withScheme.indexOf("<dict>old</dict>"));
    EXPECT_EQ(Login::ensureGoogleUrlScheme(withScheme, "com.googleusercontent.apps.1"), withScheme);

    const QString groups = "<dict>\n\t<key>keychain-access-groups</key>\n\t<array>\n\t\t<string>x</string>\n\t</array>\n</dict>";
    EXPECT_EQ(Login::ensureKeychainAccessGroups(groups),
              "<dict>\n\t<key>keychain-access-groups</key>\n\t<array>\n\t\t<string>$(AppIdentifierPrefix)com.google.GIDSignIn"
              "</string>\n\t\t<string>x</string>\n\t</array>\n</dict>");
}

TEST(FirebaseLoginLocalConfigTest, OnlyRunnerBlocksWithoutEntitlementsOfTheirOwnGetTheReference)
{
    const QString patched = Login::ensureIosCodeSignEntitlements(kRunnerPbxproj);
    EXPECT_EQ(patched.count("CODE_SIGN_ENTITLEMENTS = Runner/Runner.entitlements;"), 2);
    EXPECT_EQ(patched.count("CODE_SIGN_ENTITLEMENTS"), 3);
    EXPECT_FALSE(patched.contains("RunnerTests;\n\t\t\t\tCODE_SIGN_ENTITLEMENTS"));
    EXPECT_TRUE(patched.contains("PRODUCT_BUNDLE_IDENTIFIER = com.shop.app;\n\t\t\t\tCODE_SIGN_ENTITLEMENTS = "
                                 "Runner/Runner.entitlements;\n\t\t\t};\n\t\t};\n\t\tA2"));
    EXPECT_EQ(Login::ensureIosCodeSignEntitlements(patched), patched);
}

TEST(FirebaseLoginLocalConfigTest, SecretsRoundTripThroughTheSourceForm)
{
    const QString source = Login::googleOauthClientIdDart(QString(" web.apps "), QString("it's \\ $x"));
    EXPECT_EQ(source, "/// Filled by Orvane when Firebase login is configured. Do not edit by hand.\n"
                      "const String? kGoogleOAuthWebClientId = 'web.apps';\n"
                      "const String? kGoogleOAuthWebClientSecret = 'it\\'s \\\\ \\$x';\n"
                      "const int kGoogleOAuthDesktopLoopbackPort = 47823;\n");
    EXPECT_EQ(Login::parseDartStringConstant(source), QString("it's \\ $x"));
    EXPECT_EQ(Login::parseDartStringConstant(Login::googleOauthClientIdDart(std::nullopt, QString("  "))), std::nullopt);
    EXPECT_EQ(Login::webClientIdFromGoogleServices(R"({"client":[{"oauth_client":[{"client_type":1,"client_id":"a"},)"
                                                   R"({"client_type":"3","client_id":"b"},{"client_type":3,"client_id":" c "}]}]})"),
              QString("c"));
    EXPECT_EQ(Login::webClientIdFromGoogleServices("not json"), std::nullopt);
}

// A FlutterFire-configured app: service files, property lists, entitlements.
class FirebaseLoginApplyTest : public ::testing::Test {
protected:
    FirebaseLoginApplyTest()
    {
        SecureStore::install(secrets);
        write("ios/Runner/GoogleService-Info.plist",
              "<dict>\n<key>CLIENT_ID</key>\n<string>ios.apps</string>\n<key>REVERSED_CLIENT_ID</key>\n"
              "<string>com.googleusercontent.apps.ios</string>\n</dict>\n");
        write("android/app/google-services.json",
              R"({"client":[{"oauth_client":[{"client_type":3,"client_id":"web.apps"}]}]})");
        write("ios/Runner/Info.plist", "<plist>\n<dict>\n\t<key>CFBundleName</key>\n\t<string>Shop</string>\n</dict>\n</plist>\n");
        write("macos/Runner/Release.entitlements", "<plist>\n<dict>\n</dict>\n</plist>\n");
        write("macos/Runner/DebugProfile.entitlements", "<plist>\n<dict>\n</dict>\n</plist>\n");
        write("ios/Runner.xcodeproj/project.pbxproj", kRunnerPbxproj);
    }
    ~FirebaseLoginApplyTest() override { SecureStore::install(std::make_shared<MemorySecureStore>()); }

    void write(const QString &relative, const QByteArray &text) { ASSERT_TRUE(test::writeTestFile(path(relative), text)); }
    QString path(const QString &relative) const { return project.path() + "/" + relative; }
    QMap<QString, QDateTime> stamps() const
    {
        QMap<QString, QDateTime> out;
        QDirIterator it(project.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            out.insert(file, QFileInfo(file).metadataChangeTime());
        }
        return out;
    }
    QStringList filesHolding(const QString &text) const
    {
        QStringList holding;
        QDirIterator it(project.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (readLoginTestFile(file).contains(text))
                holding.append(file);
        }
        return holding;
    }

    std::shared_ptr<MemorySecureStore> secrets = std::make_shared<MemorySecureStore>();
    QTemporaryDir project;
};

TEST_F(FirebaseLoginApplyTest, ASecondApplyWritesNoFileAndTheSecretStaysOutOfTheProject)
{
    const QString secret = "s'e\\cret";
    const FirebaseLoginLocalConfigResult result =
        test::runTask(Login::apply(project.path(), std::nullopt, secret, "shop-1"));
    EXPECT_EQ(result, (FirebaseLoginLocalConfigResult{QString("com.googleusercontent.apps.ios"), QString("ios.apps"),
                                                      QString("web.apps")}));
    const QString info = readLoginTestFile(path("ios/Runner/Info.plist"));
    EXPECT_TRUE(info.contains("<key>GIDClientID</key>\n\t<string>ios.apps</string>"));
    EXPECT_TRUE(info.contains("<key>GIDServerClientID</key>\n\t<string>web.apps</string>"));
    EXPECT_TRUE(info.contains("<string>com.googleusercontent.apps.ios</string>"));
    EXPECT_TRUE(readLoginTestFile(path("macos/Runner/Release.entitlements")).contains("com.google.GIDSignIn"));
    EXPECT_EQ(readLoginTestFile(path("macos/Runner/DebugProfile.entitlements")), "<plist>\n<dict>\n</dict>\n</plist>\n");
    const QString entitlements = readLoginTestFile(path("ios/Runner/Runner.entitlements"));
    EXPECT_TRUE(entitlements.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC"));
    EXPECT_TRUE(entitlements.contains("<key>com.apple.developer.applesignin</key>"));
    EXPECT_EQ(readLoginTestFile(path("ios/Runner.xcodeproj/project.pbxproj")).count("Runner/Runner.entitlements;"), 2);
    EXPECT_EQ(readLoginTestFile(path(Login::clientIdSourcePath)),
              Login::googleOauthClientIdDart(QString("web.apps"), std::nullopt));

    EXPECT_TRUE(filesHolding("e\\cret").isEmpty() && filesHolding("e\\\\cret").isEmpty()) << "no file holds the secret";
    EXPECT_EQ(test::runTask(Login::storedClientSecret("shop-1")), secret);

    const QMap<QString, QDateTime> before = stamps();
    test::runTask(Login::apply(project.path(), std::nullopt, secret, "shop-1"));
    test::runTask(Login::apply(project.path(), QString(" "), QString(" "), "shop-1"));
    EXPECT_EQ(stamps(), before) << "a second apply writes no file";
    EXPECT_EQ(test::runTask(Login::storedClientSecret("shop-1")), secret) << "a blank secret keeps the stored one";
}

TEST_F(FirebaseLoginApplyTest, ASecretAnOlderVersionWroteMovesToTheSecretStore)
{
    write(Login::clientIdSourcePath, Login::googleOauthClientIdDart(QString("web.apps"), QString("old'\\one")).toUtf8());
    test::runTask(Login::apply(project.path(), std::nullopt, std::nullopt, "shop-1"));
    EXPECT_EQ(test::runTask(Login::storedClientSecret("shop-1")), QString("old'\\one"));
    EXPECT_TRUE(readLoginTestFile(path(Login::clientIdSourcePath)).contains("kGoogleOAuthWebClientSecret = null;"));
    EXPECT_TRUE(test::runTask(Login::apply("  ", QString("x"), QString("y"), "shop-1")) == FirebaseLoginLocalConfigResult{});
}

} // namespace
} // namespace orvane
